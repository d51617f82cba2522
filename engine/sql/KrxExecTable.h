// A stored table a statement works on: a table of a database file or of the
// in-memory database "MEMORY". Both stores answer the same record
// operations; what only a file has (table locks, transactions) is skipped
// for in-memory tables, whose changes are kept at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KrxExecLocks.h"
#include "KrxExecSession.h"
#include "KrxTableData.h"

namespace krx {

class TKrxDiskTableData;
class TKrxStreamTableData;

class TKrxExecTable {
 public:
  explicit TKrxExecTable(std::shared_ptr<TKrxDiskTableData> disk);
  explicit TKrxExecTable(std::shared_ptr<TKrxStreamTableData> memory);
  ~TKrxExecTable();

  bool InMemory() const { return memory_ != nullptr; }
  TKrxTableData& Data() { return *data_; }
  const TKrxFieldDefs& Fields() const { return data_->Fields(); }
  const std::vector<TKrxIndexDef>& IndexDefs() const { return data_->IndexDefs(); }
  const std::vector<std::unique_ptr<TKrxConstraintDef>>& Constraints() const { return data_->Constraints(); }

  void Attach(TKrxCursor& cursor);
  void Detach(TKrxCursor& cursor);
  void SetActiveIndex(TKrxCursor& cursor, const std::string& indexName);
  bool LocateByKey(TKrxCursor& cursor, const std::vector<TKrxVariant>& values,
                   TKrxLocateMode mode = TKrxLocateMode::Equal);
  std::vector<uint8_t> GetBlobData(TKrxCursor& cursor, int fieldNo);
  // A field's value in the cursor's record; a BLOB value is read from
  // where the table keeps it.
  void ReadValue(TKrxCursor& cursor, int fieldNo, TKrxVariant& value);

  // Table locks and roll back exist for tables of a file only.
  void LockForChanges(const TKrxCursor& cursor, TKrxLockRetry retry);
  void UnlockForChanges(const TKrxCursor& cursor);
  void CleanupAfterRollback(int32_t session);
  int32_t LockKey() const;

  void Empty(int32_t session);
  void RenameField(int32_t session, const std::string& oldName, const std::string& newName);
  void AddIndex(int32_t session, const TKrxIndexDef& def);
  void DropIndex(int32_t session, const std::string& name);

 private:
  std::shared_ptr<TKrxDiskTableData> disk_;
  std::shared_ptr<TKrxStreamTableData> memory_;
  TKrxTableData* data_;
};

// The tables of the store a session stands for: its database file, or the
// in-memory database for a session from KrxTableSession with MEMORY.
std::shared_ptr<TKrxExecTable> KrxOpenExecTable(TKrxExecSession& session, const std::string& name);
bool KrxExecTableExists(TKrxExecSession& session, const std::string& name);
void KrxCreateExecTable(TKrxExecSession& session, const std::string& name, const TKrxTableDefinition& definition);
void KrxDropExecTable(TKrxExecSession& session, const std::string& name);
void KrxRenameExecTable(TKrxExecSession& session, const std::string& name, const std::string& newName);

// In-memory tables keep every change at once: a ROLLBACK could not undo a
// change made to one inside a transaction of the statement's session, so
// such a change is refused ("Cannot change in-memory table '%s' inside a
// transaction...").
void KrxRefuseInMemoryChangeInTransaction(const TKrxExecSession& query, bool inMemory, const std::string& name);

// Sets a BLOB field of the cursor's record in either store.
void KrxSetBlobData(TKrxTableData& table, TKrxCursor& cursor, int fieldNo, const uint8_t* data, size_t size);

}  // namespace krx
