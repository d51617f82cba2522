/*
 * Serves a shared stream table through a single cursor of its own, attached in the constructor and
 * detached in the destructor. Reads and edits use that cursor: Read and ReadAt first place it on
 * the dataset's record ID, an edit fills cursor_.record, and Post inserts or updates from it. The
 * transaction flags are ignored, and Cancel does nothing.
 */
#include "KrxStreamTableSource.h"

#include <cstring>

#include "KrxExecSession.h"
#include "KrxExecValue.h"
#include "KrxLocalBLOBStream.h"
#include "KrxTableDataDisk.h"
#include "KrxTableSource.h"

namespace krx {

TKrxStreamTableSource::TKrxStreamTableSource(std::shared_ptr<TKrxStreamTableData> table, int32_t session)
    : table_(std::move(table)), cursor_(session) {
  table_->Attach(cursor_);
}

TKrxStreamTableSource::~TKrxStreamTableSource() {
  try {
    // Detach errors are swallowed so destruction never throws.
    table_->Detach(cursor_);
  } catch (...) {
  }
}

TKrxFetchResult TKrxStreamTableSource::Read(TKrxFetchMode mode, TKrxRecordID& position, uint8_t* record) {
  const TKrxReadMode tableMode = KrxTableReadMode(mode);
  // First and Last ignore the given position. Every other mode starts from it.
  if (mode != TKrxFetchMode::First && mode != TKrxFetchMode::Last) {
    // Steps start from the dataset's row, wherever the table cursor is.
    cursor_.recordID = position;
    cursor_.position = TKrxCursorPosition::OnRecord;
  }
  if (table_->ReadRecord(cursor_, tableMode) != kKrxRecordFound) {
    // A failed Current read is Error. Next and First run past the end and give AfterLast, while
    // Last and Prior give BeforeFirst.
    if (mode == TKrxFetchMode::Current) return TKrxFetchResult::Error;
    bool forward = mode == TKrxFetchMode::Next || mode == TKrxFetchMode::First;
    return forward ? TKrxFetchResult::AfterLast : TKrxFetchResult::BeforeFirst;
  }
  // Exactly MemoryRecordSize bytes are copied, so the record buffer must hold at least that many.
  std::memcpy(record, cursor_.record.data(), table_->Fields().MemoryRecordSize());
  position = cursor_.recordID;
  return TKrxFetchResult::Ok;
}

bool TKrxStreamTableSource::ReadAt(const TKrxRecordID& position) {
  cursor_.recordID = position;
  cursor_.position = TKrxCursorPosition::OnRecord;
  return table_->ReadRecord(cursor_, TKrxReadMode::Current) == kKrxRecordFound;
}

std::string TKrxStreamTableSource::ReadBlob(const TKrxRecordID& position, int fieldNo) {
  // A record that can no longer be read gives an empty string.
  return ReadAt(position) ? ReadEditBlob(fieldNo) : std::string();
}

int TKrxStreamTableSource::BeginEdit(const uint8_t* /*shown*/, const TKrxRecordID& position, bool /*inTransaction*/) {
  // Another dataset may have deleted the record since it was shown.
  return ReadAt(position) ? 0 : kKrxEditRecordGone;
}

void TKrxStreamTableSource::BeginInsert(bool /*inTransaction*/) { table_->PrepareNewRecord(cursor_); }

void TKrxStreamTableSource::SetField(int fieldNo, const TKrxVariant& value, const TKrxFormatSettings& settings) {
  // Only the short date format and the decimal separator carry over; every other format setting
  // keeps its default.
  TKrxValueFormat format;
  format.shortDateFormat = settings.shortDateFormat;
  format.decimalSeparator = settings.decimalSeparator;
  KrxStoreColumnValue(*table_, cursor_, fieldNo, value, format);
}

std::string TKrxStreamTableSource::ReadEditBlob(int fieldNo) {
  std::vector<uint8_t> bytes = table_->GetBlobData(cursor_, fieldNo);
  return std::string(bytes.begin(), bytes.end());
}

TKrxStoredBlob TKrxStreamTableSource::ReadEditStoredBlob(int fieldNo) {
  TKrxStoredBlob blob;
  blob.bytes = table_->GetBlobData(cursor_, fieldNo);
  // The table stores values plain, so the uncompressed size is simply the byte count.
  blob.settings.uncompressedSize = static_cast<int64_t>(blob.bytes.size());
  return blob;
}

void TKrxStreamTableSource::SetEditStoredBlob(int fieldNo, TKrxStoredBlob blob) {
  TKrxLocalBLOBStream stored(table_->Fields().Field(fieldNo), std::move(blob), true, false);
  std::vector<uint8_t> plain(static_cast<size_t>(stored.GetSize()));
  // The stream yields the decoded value, and the whole of it is read. An empty value skips the
  // Read.
  if (!plain.empty()) stored.Read(plain.data(), static_cast<int64_t>(plain.size()));
  table_->SetBlobData(cursor_, fieldNo, plain.data(), plain.size());
}

TKrxRecordID TKrxStreamTableSource::Post(bool inserting, bool /*inTransaction*/) {
  if (inserting) table_->InsertRecord(cursor_);
  else table_->UpdateRecord(cursor_);
  // After an insert this is the new record's ID.
  return cursor_.recordID;
}

void TKrxStreamTableSource::Cancel(bool /*editing*/) {}

bool TKrxStreamTableSource::Delete(bool /*inTransaction*/, TKrxRecordID& neighbour) {
  table_->DeleteRecord(cursor_);
  // If the delete leaves the cursor on a record, that record becomes the neighbour. Otherwise
  // false is returned.
  if (cursor_.position != TKrxCursorPosition::OnRecord) return false;
  neighbour = cursor_.recordID;
  return true;
}

}  // namespace krx
