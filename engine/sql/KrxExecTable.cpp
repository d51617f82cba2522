/*
 * Puts a table of a database file or of the in-memory database behind one set of calls. Each call
 * checks which of the two shared pointers is set and forwards to that store. data_ points at
 * whichever one is set and serves the record calls that both stores share. Calls that only a file
 * table has do nothing for in-memory tables. The free functions pick the store by the session's
 * InMemoryStore() and then act on its memory database or its database file.
 */
#include "KrxExecTable.h"

#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxMemoryDatabaseData.h"
#include "KrxTableDataDisk.h"
#include "KrxTableDataStream.h"

namespace krx {

// data_ is read from disk_ after the pointer has been moved in; this holds because disk_ is
// declared before data_, and members are initialised in declaration order.
TKrxExecTable::TKrxExecTable(std::shared_ptr<TKrxDiskTableData> disk) : disk_(std::move(disk)), data_(disk_.get()) {}

// As above, memory_ is declared before data_, so it is already set when data_ takes its address.
TKrxExecTable::TKrxExecTable(std::shared_ptr<TKrxStreamTableData> memory)
    : memory_(std::move(memory)), data_(memory_.get()) {}

TKrxExecTable::~TKrxExecTable() = default;

void TKrxExecTable::Attach(TKrxCursor& cursor) {
  if (memory_) {
    // Not part of any transaction: the cursor's changes are kept at once.
    cursor.inTransaction = false;
    memory_->Attach(cursor);
  } else {
    disk_->Attach(cursor);
  }
}

void TKrxExecTable::Detach(TKrxCursor& cursor) {
  if (memory_) memory_->Detach(cursor);
  else disk_->Detach(cursor);
}

void TKrxExecTable::SetActiveIndex(TKrxCursor& cursor, const std::string& indexName) {
  if (memory_) memory_->SetActiveIndex(cursor, indexName);
  else disk_->SetActiveIndex(cursor, indexName);
}

bool TKrxExecTable::LocateByKey(TKrxCursor& cursor, const std::vector<TKrxVariant>& values,
                                TKrxLocateMode mode) {
  return memory_ ? memory_->LocateByKey(cursor, values, mode) : disk_->LocateByKey(cursor, values, mode);
}

std::vector<uint8_t> TKrxExecTable::GetBlobData(TKrxCursor& cursor, int fieldNo) {
  return memory_ ? memory_->GetBlobData(cursor, fieldNo) : disk_->GetBlobData(cursor, fieldNo);
}

// Non-BLOB values come straight from the record bytes. For a BLOB, the record's null flag is
// checked first, so a null value never fetches BLOB data.
void TKrxExecTable::ReadValue(TKrxCursor& cursor, int fieldNo, TKrxVariant& value) {
  const TKrxFieldDef& field = Fields()[static_cast<size_t>(fieldNo)];
  if (!field.IsBlob()) {
    KrxGetRecordField(Fields(), cursor.record.data(), fieldNo, value);
  } else if (KrxRecordFieldIsNull(cursor.record.data(), fieldNo)) {
    // The null keeps the field's storage type.
    value.SetNull(field.storageType);
  } else {
    const std::vector<uint8_t> bytes = GetBlobData(cursor, fieldNo);
    // The BLOB bytes are stored as a string value typed with the field's storage type.
    value.SetBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), field.storageType);
  }
}

void TKrxExecTable::LockForChanges(const TKrxCursor& cursor, TKrxLockRetry retry) {
  // pauseMs and attempts from the retry setting go to the file table; for an in-memory table
  // nothing is locked.
  if (disk_) disk_->LockForChanges(cursor, retry.pauseMs, retry.attempts);
}

void TKrxExecTable::UnlockForChanges(const TKrxCursor& cursor) {
  if (disk_) disk_->UnlockForChanges(cursor);
}

void TKrxExecTable::CleanupAfterRollback(int32_t session) {
  if (disk_) disk_->CleanupAfterRollback(session);
}

// -1 stands for an in-memory table, which has no lock key.
int32_t TKrxExecTable::LockKey() const { return disk_ ? disk_->LockKey() : -1; }

void TKrxExecTable::Empty(int32_t session) {
  // In-memory tables take no session number for emptying, renaming fields or changing indexes;
  // only the file table is told which session makes the change.
  if (memory_) memory_->Empty();
  else disk_->Empty(session);
}

void TKrxExecTable::RenameField(int32_t session, const std::string& oldName, const std::string& newName) {
  if (memory_) memory_->RenameField(oldName, newName);
  else disk_->RenameField(session, oldName, newName);
}

void TKrxExecTable::AddIndex(int32_t session, const TKrxIndexDef& def) {
  if (memory_) memory_->AddIndex(def);
  else disk_->AddIndex(session, def);
}

void TKrxExecTable::DropIndex(int32_t session, const std::string& name) {
  if (memory_) memory_->DropIndex(name);
  else disk_->DropIndex(session, name);
}

std::shared_ptr<TKrxExecTable> KrxOpenExecTable(TKrxExecSession& session, const std::string& name) {
  // A session that answers InMemoryStore() must return a non-null MemoryDatabase(), since it is
  // dereferenced without a check.
  if (session.InMemoryStore())
    return std::make_shared<TKrxExecTable>(TKrxStreamTableData::OpenTable(*session.MemoryDatabase(), name));
  return std::make_shared<TKrxExecTable>(TKrxDiskTableData::OpenTable(session.Database(), name));
}

bool KrxExecTableExists(TKrxExecSession& session, const std::string& name) {
  if (session.InMemoryStore()) return TKrxStreamTableData::TableExists(*session.MemoryDatabase(), name);
  return TKrxDiskTableData::TableExists(session.Database(), name);
}

void KrxCreateExecTable(TKrxExecSession& session, const std::string& name, const TKrxTableDefinition& definition) {
  if (session.InMemoryStore()) TKrxStreamTableData::CreateTable(*session.MemoryDatabase(), name, definition);
  else TKrxDiskTableData::CreateTable(session.Database(), name, definition);
}

void KrxDropExecTable(TKrxExecSession& session, const std::string& name) {
  // Dropping and renaming a file table pass the session number; the in-memory calls do not.
  if (session.InMemoryStore()) TKrxStreamTableData::DropTable(*session.MemoryDatabase(), name);
  else TKrxDiskTableData::DropTable(session.Database(), name, session.SessionID());
}

void KrxRenameExecTable(TKrxExecSession& session, const std::string& name, const std::string& newName) {
  if (session.InMemoryStore()) TKrxStreamTableData::RenameTable(*session.MemoryDatabase(), name, newName);
  else TKrxDiskTableData::RenameTable(session.Database(), name, newName, session.SessionID());
}

void KrxRefuseInMemoryChangeInTransaction(const TKrxExecSession& query, bool inMemory, const std::string& name) {
  // Throws only when both hold: the target is in memory and the statement's session is in a
  // transaction.
  if (inMemory && query.InTransaction()) throw EKrxException(KrxError::InMemoryChangeInTransaction, name);
}

void KrxSetBlobData(TKrxTableData& table, TKrxCursor& cursor, int fieldNo, const uint8_t* data, size_t size) {
  // The pointer cast tests for an in-memory table; for any other table, the reference cast throws
  // std::bad_cast unless the table is a file table.
  if (auto* memory = dynamic_cast<TKrxStreamTableData*>(&table)) memory->SetBlobData(cursor, fieldNo, data, size);
  else dynamic_cast<TKrxDiskTableData&>(table).SetBlobData(cursor, fieldNo, data, size);
}

}  // namespace krx
