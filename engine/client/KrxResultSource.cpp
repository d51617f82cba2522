/*
 * Adapts a result cursor to the record-source interface, using the row number as the pageNo of the
 * record ID. Each call runs inside InUtf8, which rethrows engine errors as they are and re-raises
 * other engine exceptions with the message converted from the national code page to UTF-8, keeping
 * the native error. Read turns each fetch mode into a row index, reads that row and writes it back
 * into position.
 */
#include "KrxResultSource.h"

#include "KrxEngineError.h"
#include "KrxException.h"
#include "KrxLocale.h"

namespace krx {

namespace {

// Runs a step of the result; the core's messages are in the national code
// page, callers read UTF-8.
template <typename F>
auto InUtf8(F step) {
  // EKrxEngineError is caught first so those errors pass through unconverted; only other
  // EKrxException messages are rebuilt.
  try {
    return step();
  } catch (const EKrxEngineError&) {
    throw;
  } catch (const EKrxException& e) {
    throw EKrxException(KrxGbToUtf8(e.Message()), e.NativeError());
  }
}

}  // namespace

TKrxResultSource::TKrxResultSource(std::unique_ptr<TKrxResultCursor> result) : result_(std::move(result)) {}

TKrxFetchResult TKrxResultSource::Read(TKrxFetchMode mode, TKrxRecordID& position, uint8_t* record) {
  return InUtf8([&] {
    int64_t row = 0;
    switch (mode) {
      case TKrxFetchMode::First:
        // An empty result fails the read of row 0, which is reported as AfterLast.
        if (!result_->ReadRecord(0, record)) return TKrxFetchResult::AfterLast;
        break;
      case TKrxFetchMode::Last: {
        // With 5 rows Last reads row 4; with none it gives BeforeFirst. The read's result is not
        // checked here.
        const int64_t count = result_->RowCount();
        if (count == 0) return TKrxFetchResult::BeforeFirst;
        row = count - 1;
        result_->ReadRecord(row, record);
        break;
      }
      case TKrxFetchMode::Current:
        row = position.pageNo;
        if (!result_->ReadRecord(row, record)) return TKrxFetchResult::Error;
        break;
      case TKrxFetchMode::Next:
        // Widened to 64 bits before adding, so a pageNo at the int32 maximum does not overflow.
        row = static_cast<int64_t>(position.pageNo) + 1;
        if (!result_->ReadRecord(row, record)) return TKrxFetchResult::AfterLast;
        break;
      case TKrxFetchMode::Prior:
        row = static_cast<int64_t>(position.pageNo) - 1;
        // From row 0 the target is -1, so BeforeFirst is returned without reading.
        if (row < 0) return TKrxFetchResult::BeforeFirst;
        // A position past the end falls back to the last row: pageNo 10 with 5 rows fails on row 9
        // and then reads row 4.
        if (!result_->ReadRecord(row, record)) {
          // Past the end: the last row.
          const int64_t count = result_->RowCount();
          if (count == 0) return TKrxFetchResult::BeforeFirst;
          row = count - 1;
          result_->ReadRecord(row, record);
        }
        break;
    }
    // The row is narrowed back to int32, and the second member is reset to 0.
    position = {static_cast<int32_t>(row), 0};
    return TKrxFetchResult::Ok;
  });
}

int64_t TKrxResultSource::RecordCount() {
  return InUtf8([&] { return result_->RowCount(); });
}

std::string TKrxResultSource::ReadBlob(const TKrxRecordID& position, int fieldNo) {
  // A negative row returns an empty string without touching the cursor.
  if (position.pageNo < 0) return {};
  return InUtf8([&] { return result_->BlobBytes(position.pageNo, fieldNo); });
}

}  // namespace krx
