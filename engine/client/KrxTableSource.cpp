/*
 * Serves a dataset's fetches and edits from a disk table through one table cursor, attached in the
 * constructor and detached in the destructor. Read and the BLOB reads put the cursor on the
 * dataset's record ID and copy out from there. BeginEdit loads the shown record into the cursor's
 * buffer and takes the table's edit locks, and Post, Cancel, Delete and the destructor let them go
 * through EndEdit. The transaction state an edit began in is remembered, so the locks are released
 * under that state even if the dataset's state has changed since.
 */
#include "KrxTableSource.h"

#include <cstring>

#include "KrxBytes.h"
#include "KrxDataTypes.h"
#include "KrxExecSession.h"
#include "KrxExecValue.h"
#include "KrxLocalBLOBStream.h"

namespace krx {

// The cursor is attached here once and detached only in the destructor; the reads and edits below
// all use this one attached cursor.
TKrxTableSource::TKrxTableSource(std::shared_ptr<TKrxDiskTableData> table, int32_t session, bool inTransaction)
    : table_(std::move(table)), cursor_(session) {
  cursor_.inTransaction = inTransaction;
  table_->Attach(cursor_);
}

// Maps each fetch mode to the table read of the same name; Current, and any value outside the
// enumeration, falls through to a re-read of the cursor's record.
TKrxReadMode KrxTableReadMode(TKrxFetchMode mode) {
  switch (mode) {
    case TKrxFetchMode::First: return TKrxReadMode::First;
    case TKrxFetchMode::Last: return TKrxReadMode::Last;
    case TKrxFetchMode::Next: return TKrxReadMode::Next;
    case TKrxFetchMode::Prior: return TKrxReadMode::Prior;
    case TKrxFetchMode::Current: break;
  }
  return TKrxReadMode::Current;
}

// Edit locks are let go before the cursor is detached; exceptions are swallowed so that
// destruction never throws.
TKrxTableSource::~TKrxTableSource() {
  try {
    EndEdit();
    table_->Detach(cursor_);
  } catch (...) {
  }
}

TKrxFetchResult TKrxTableSource::Read(TKrxFetchMode mode, TKrxRecordID& position, uint8_t* record) {
  const TKrxReadMode tableMode = KrxTableReadMode(mode);
  if (mode != TKrxFetchMode::First && mode != TKrxFetchMode::Last) {
    // Steps start from the dataset's row, wherever the table cursor is.
    cursor_.recordID = position;
    cursor_.position = TKrxCursorPosition::OnRecord;
  }
  int result = table_->ReadRecord(cursor_, tableMode);
  if (result != kKrxRecordFound) {
    // A failed re-read of the current row is an error, while a failed step tells which end was
    // passed: Next and First run off the end, Last and Prior run before the start.
    if (mode == TKrxFetchMode::Current) return TKrxFetchResult::Error;
    bool forward = mode == TKrxFetchMode::Next || mode == TKrxFetchMode::First;
    return forward ? TKrxFetchResult::AfterLast : TKrxFetchResult::BeforeFirst;
  }
  // Exactly the table's memory record size is copied, so the caller's buffer must hold at least
  // that many bytes.
  std::memcpy(record, cursor_.record.data(), table_->Fields().MemoryRecordSize());
  // The position changes only on success, so a failed step leaves the dataset's record ID as it
  // was.
  position = cursor_.recordID;
  return TKrxFetchResult::Ok;
}

bool TKrxTableSource::ReadAt(const TKrxRecordID& position) {
  cursor_.recordID = position;
  cursor_.position = TKrxCursorPosition::OnRecord;
  return table_->ReadRecord(cursor_, TKrxReadMode::Current) == kKrxRecordFound;
}

// Outside an edit the table cursor's record is the one just read.
std::string TKrxTableSource::ReadBlob(const TKrxRecordID& position, int fieldNo) {
  // A record gone since it was shown gives an empty string rather than an error.
  return ReadAt(position) ? ReadEditBlob(fieldNo) : std::string();
}

TKrxStoredBlob TKrxTableSource::ReadStoredBlob(const TKrxRecordID& position, int fieldNo) {
  return ReadAt(position) ? ReadEditStoredBlob(fieldNo) : TKrxStoredBlob();
}

int TKrxTableSource::BeginEdit(const uint8_t* shown, const TKrxRecordID& position, bool inTransaction) {
  const TKrxFieldDefs& fields = table_->Fields();
  // BLOB caches held for the cursor's previous record are released before its buffer is
  // overwritten.
  table_->ReleaseBlobCaches(cursor_, true);
  cursor_.record.resize(fields.MemoryRecordSize());
  std::memcpy(cursor_.record.data(), shown, fields.MemoryRecordSize());
  // The shown copy's BLOB cache handles belong to reads long gone.
  for (const TKrxFieldDef& f : fields)
    if (f.IsBlob()) PutU32(cursor_.record.data(), f.memoryOffset + kKrxBlobDiskSize, 0);
  cursor_.recordID = position;
  cursor_.position = TKrxCursorPosition::OnRecord;
  cursor_.inTransaction = inTransaction;
  // A nonzero result from the table's lock step is passed back as is; editLocked_ stays false, so
  // EndEdit releases nothing.
  int result = table_->BeginEdit(cursor_);
  if (result != 0) return result;
  // Recorded only once the locks are held; EndEdit later puts this transaction state back on the
  // cursor to release them.
  editInTransaction_ = inTransaction;
  editLocked_ = true;
  // Edits start from the record as stored now, which also finds a record
  // deleted since it was shown when no lock protocol runs.
  if (table_->ReadRecord(cursor_, TKrxReadMode::Current) != kKrxRecordFound) {
    // The locks just taken are released before the record is reported gone.
    EndEdit();
    return kKrxEditRecordGone;
  }
  return 0;
}

void TKrxTableSource::BeginInsert(bool inTransaction) {
  cursor_.inTransaction = inTransaction;
  // An insert takes no edit locks, so editLocked_ stays false and a later EndEdit does nothing.
  table_->PrepareNewRecord(cursor_);
}

void TKrxTableSource::SetField(int fieldNo, const TKrxVariant& value, const TKrxFormatSettings& settings) {
  // Only the short date format and the decimal separator reach the value conversion.
  TKrxValueFormat format;
  format.shortDateFormat = settings.shortDateFormat;
  format.decimalSeparator = settings.decimalSeparator;
  KrxStoreColumnValue(*table_, cursor_, fieldNo, value, format);
}

std::string TKrxTableSource::ReadEditBlob(int fieldNo) {
  std::vector<uint8_t> bytes = table_->GetBlobData(cursor_, fieldNo);
  return std::string(bytes.begin(), bytes.end());
}

TKrxStoredBlob TKrxTableSource::ReadEditStoredBlob(int fieldNo) {
  return KrxStoredBlobOf(table_->Fields().Field(fieldNo), table_->GetBlobStored(cursor_, fieldNo));
}

void TKrxTableSource::SetEditStoredBlob(int fieldNo, TKrxStoredBlob blob) {
  table_->SetBlobStored(cursor_, fieldNo, KrxBlobValueOf(std::move(blob)));
}

// The cursor's record ID after the table call is returned as the posted row's position.
TKrxRecordID TKrxTableSource::Post(bool inserting, bool inTransaction) {
  cursor_.inTransaction = inTransaction;
  if (inserting) {
    table_->InsertRecord(cursor_);
  } else {
    // Only an update holds locks to end; if UpdateRecord throws they stay held until Cancel,
    // Delete or the destructor.
    table_->UpdateRecord(cursor_);
    EndEdit();
  }
  return cursor_.recordID;
}

void TKrxTableSource::Cancel(bool editing) {
  // BLOB caches are released in either case; locks only when an edit, not an insert, is cancelled.
  table_->ReleaseBlobCaches(cursor_, true);
  if (editing) EndEdit();
}

bool TKrxTableSource::Delete(bool inTransaction, TKrxRecordID& neighbour) {
  cursor_.inTransaction = inTransaction;
  // The locks are released whether or not the delete throws.
  try {
    table_->DeleteRecord(cursor_);
  } catch (...) {
    EndEdit();
    throw;
  }
  EndEdit();
  // When no record is left for the cursor to rest on, false is returned and neighbour is left
  // untouched.
  if (cursor_.position != TKrxCursorPosition::OnRecord) return false;
  neighbour = cursor_.recordID;
  return true;
}

// Calling it again after the locks are gone does nothing. The cursor's current transaction flag is
// swapped for the one the locks were taken under and restored afterwards, so later reads keep the
// caller's state.
void TKrxTableSource::EndEdit() {
  if (!editLocked_) return;
  editLocked_ = false;
  const bool inTransaction = cursor_.inTransaction;
  cursor_.inTransaction = editInTransaction_;
  table_->EndEdit(cursor_);
  cursor_.inTransaction = inTransaction;
}

}  // namespace krx
