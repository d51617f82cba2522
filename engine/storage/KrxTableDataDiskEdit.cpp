// The multi-user edit protocol of a disk table: what the cursor layer asks
// for before it lets a record be changed, and lets go of afterwards; and
// BLOB values in their stored form for the BLOB streams of an edit.
#include <cstring>
#include <vector>

#include "KrxBytes.h"
#include "KrxException.h"
#include "KrxTableDataDisk.h"

namespace krx {

// Returns 0 at once, holding no lock, when table locks are inactive or the cursor has no session
// (negative). Otherwise it takes the table lock, as a transaction-write lock inside a transaction
// and an edit lock outside one, and then the record lock. The caller keeps both locks only when
// the result is 0.
int TKrxDiskTableData::BeginEdit(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxDatabaseTableLockManager& locks = db_.TableLocks();
  if (!locks.Active() || cursor.session < 0) return 0;
  const int32_t session = cursor.session;
  const int editType = cursor.inTransaction ? kKrxLockTransactionWrite : kKrxLockEdit;
  if (!locks.LockTable(session, LockKey(), editType, locks.EditLockPauseMs(), locks.EditLockAttempts()))
    return kKrxEditTableLocked;
  // If the record lock fails, the table lock just taken is released, so a locked result leaves the
  // session holding nothing.
  if (!locks.LockRecord(session, LockKey(), cursor.recordID, 100, 15)) {
    locks.UnlockTable(session, LockKey(), editType);
    return kKrxEditRecordLocked;
  }
  // Whatever another session committed before the lock is what counts now.
  std::vector<uint8_t> stored(fields_.MemoryRecordSize());
  int result = 0;
  // A cursor that is not on a record, or a slot that can no longer be read, counts as the record
  // being gone.
  if (cursor.position != TKrxCursorPosition::OnRecord || !ReadSlot(session, cursor.recordID, stored.data())) {
    result = kKrxEditRecordGone;
  } else {
    // Both records are converted to disk form before the compare, so only differences that survive
    // KrxRecordToDisk count as a change by another session.
    std::vector<uint8_t> mine(fields_.DiskRecordSize()), theirs(fields_.DiskRecordSize());
    KrxRecordToDisk(fields_, cursor.record.data(), mine.data());
    KrxRecordToDisk(fields_, stored.data(), theirs.data());
    if (mine != theirs) result = kKrxEditRecordChanged;
  }
  // Any nonzero result releases the record lock and then the table lock; on 0 both stay held until
  // EndEdit.
  if (result != 0) {
    locks.UnlockRecord(session, LockKey());
    locks.UnlockTable(session, LockKey(), editType);
  }
  return result;
}

// The lock kind is worked out again from cursor.inTransaction, so it must have the same value as
// at BeginEdit, or the unlock names a lock kind the session does not hold.
void TKrxDiskTableData::EndEdit(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxDatabaseTableLockManager& locks = db_.TableLocks();
  if (!locks.Active() || cursor.session < 0) return;
  locks.UnlockRecord(cursor.session, LockKey());
  locks.UnlockTable(cursor.session, LockKey(), cursor.inTransaction ? kKrxLockTransactionWrite : kKrxLockEdit);
}

}  // namespace krx

namespace krx {

// A cache entry for the field, found through the 32-bit value read at offset kKrxBlobDiskSize in
// the field's bytes, wins over the record's null flag and stored reference. Only without one is
// the value read through the reference.
TKrxBlobValue TKrxDiskTableData::GetBlobStored(TKrxCursor& cursor, int fieldNo) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  const TKrxFieldDef& f = fields_.Field(fieldNo);
  if (!f.IsBlob() || !blobs_) throw EKrxException(KrxError::CannotReadBlobFieldValue);
  const uint8_t* at = cursor.record.data() + f.memoryOffset;
  if (const TKrxBlobCacheEntry* entry = blobs_->CacheEntry(GetU32(at, kKrxBlobDiskSize))) {
    TKrxBlobValue value;
    value.blockCount = entry->blockCount;
    value.uncompressedSize = entry->uncompressedSize;
    value.stored = entry->stored;
    return value;
  }
  // A null field, or a reference with no value, yields an empty value rather than an error.
  if (KrxRecordFieldIsNull(cursor.record.data(), fieldNo)) return {};
  TKrxBlobRef ref = KrxGetBlobRef(at, 0);
  if (!ref.HasValue()) return {};
  TKrxBlobValue value = blobs_->Read(cursor.session, ref);
  // A negative size read back is rejected rather than handed to the stream.
  if (value.uncompressedSize < 0) throw EKrxException(KrxError::InvalidBlobFieldSize);
  return value;
}

// A size of zero or less clears the block count and the bytes and marks the field null. A positive
// size moves the bytes into the cache entry and clears the null flag.
void TKrxDiskTableData::SetBlobStored(TKrxCursor& cursor, int fieldNo, TKrxBlobValue value) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxBlobCacheEntry* entry = &ModifiedBlobEntry(cursor, fieldNo);
  entry->blockCount = value.uncompressedSize > 0 ? value.blockCount : 0;
  entry->uncompressedSize = value.uncompressedSize;
  entry->stored = value.uncompressedSize > 0 ? std::move(value.stored) : std::vector<uint8_t>();
  KrxRecordSetFieldNull(cursor.record.data(), fieldNo, value.uncompressedSize <= 0);
}

}  // namespace krx
