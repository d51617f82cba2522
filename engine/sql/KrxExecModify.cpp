// Running INSERT, UPDATE, DELETE and the transaction statements. Changes
// made by one UPDATE, DELETE or INSERT ... SELECT form one write batch: it
// commits at the end (outside a transaction) or is cancelled as a whole.
// INSERT ... SELECT writes its rows from a temporary table holding the
// query's result.
#include <chrono>
#include <memory>
#include <thread>

#include "KrxAOTable.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxExecBuilder.h"
#include "KrxExecExternal.h"
#include "KrxExecLocks.h"
#include "KrxExecSession.h"
#include "KrxExecValue.h"
#include "KrxExpression.h"
#include "KrxInsertTemporaryTable.h"
#include "KrxSQLModify.h"
#include "KrxExecTable.h"

namespace krx {

namespace {

// A cursor attached to a table for the time of a statement.
class TableWriter {
 public:
  // `locked`: the statement's "Table is locked" when the table stays
  // locked by another session.
  TableWriter(std::shared_ptr<TKrxExecTable> table, TKrxExecSession& session, KrxError locked)
      : table_(std::move(table)), cursor_(session.SessionID()) {
    cursor_.inTransaction = explicitTransaction_ = session.InTransaction();
    table_->Attach(cursor_);
    try {
      table_->LockForChanges(cursor_, kKrxWriteLockRetry);
    } catch (const EKrxException& e) {
      table_->Detach(cursor_);
      if (e.NativeError() == KrxErrorCode(KrxError::TableIsLocked)) throw EKrxException(locked);
      throw;
    } catch (...) {
      table_->Detach(cursor_);
      throw;
    }
  }
  ~TableWriter() {
    try {
      if (!explicitTransaction_) table_->UnlockForChanges(cursor_);
    } catch (...) {
    }
    table_->Detach(cursor_);
  }
  TKrxExecTable& Table() { return *table_; }
  TKrxCursor& Cursor() { return cursor_; }
  // Moves to a record; false when it is gone.
  bool GoTo(const TKrxRecordID& id) {
    cursor_.recordID = id;
    cursor_.position = TKrxCursorPosition::OnRecord;
    return table_->Data().ReadRecord(cursor_, TKrxReadMode::Current) == kKrxRecordFound;
  }

 private:
  std::shared_ptr<TKrxExecTable> table_;
  TKrxCursor cursor_;
  bool explicitTransaction_ = false;
};

// Holds the changes of one statement back from committing one by one.
// In-memory tables keep every change at once and take no part.
class WriteBatch {
 public:
  WriteBatch(TKrxExecSession& session, TableWriter& writer)
      : session_(session), writer_(writer), own_(!session.InTransaction()) {
    if (writer_.Table().InMemory()) {
      done_ = true;
      return;
    }
    writer_.Cursor().inTransaction = true;
  }
  ~WriteBatch() {
    if (!done_) Cancel();
  }
  void End() {
    if (done_) return;
    done_ = true;
    writer_.Cursor().inTransaction = session_.InTransaction();
    if (own_) session_.Database().Commit(session_.SessionID(), false);
  }
  void Cancel() {
    done_ = true;
    writer_.Cursor().inTransaction = session_.InTransaction();
    if (!own_) return;
    try {
      session_.Database().Rollback(session_.SessionID());
      writer_.Table().CleanupAfterRollback(session_.SessionID());
    } catch (...) {
    }
  }

 private:
  TKrxExecSession& session_;
  TableWriter& writer_;
  bool own_;
  bool done_ = false;
};


TKrxAOTable& RowsTable(TKrxAO& tree) {
  auto* table = dynamic_cast<TKrxAOTable*>(&tree);
  if (!table) throw EKrxException(KrxError::SearchNotApplicable);
  return *table;
}

// Runs `attempt` again after 100 ms when it fails, 15 tries in all; inside
// a transaction a failure cannot be undone alone and is raised at once.
template <typename F>
void WithRetries(TKrxExecSession& session, F attempt) {
  constexpr int kAttempts = 15;
  for (int i = 1;; ++i) {
    try {
      attempt();
      return;
    } catch (const EKrxException& e) {
      // A table that stayed locked through the whole wait is not waited
      // for again.
      const bool lockTimedOut = e.NativeError() == KrxErrorCode(KrxError::ChangeTableLocked) ||
                                e.NativeError() == KrxErrorCode(KrxError::QueryTableLocked);
      if (i >= kAttempts || session.InTransaction() || lockTimedOut) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

// ---- INSERT ----

void TKrxSQLInsert::Execute(TKrxExecSession& session) {
  rowsAffected_ = 0;
  std::unique_ptr<TKrxExecSession> external;
  TKrxExecSession& target =
      KrxTableSession(session, target_.databaseName, target_.password, target_.tableName, target_.inMemory, external);
  std::shared_ptr<TKrxExecTable> targetTable = KrxOpenExecTable(target, target_.tableName);
  KrxRefuseInMemoryChangeInTransaction(session, targetTable->InMemory(), target_.tableName);
  TKrxTableData& table = targetTable->Data();
  const TKrxFieldDefs& fields = table.Fields();
  const TKrxValueFormat& format = target.ValueFormat();
  TKrxExecRuntime runtime(session);
  TKrxQueryBuilder builder(session, &runtime);

  auto targetsFor = [&](size_t valueCount) {
    std::vector<int> targets;
    if (!columns_.empty() && columns_.size() == valueCount) {
      // Column lists mostly follow the table's order: each name is looked
      // for from the field after the one found last (names are unique).
      size_t next = 0;
      for (const std::string& name : columns_) {
        int fieldNo = -1;
        for (size_t k = 0; k < fields.Count() && fieldNo < 0; ++k) {
          const size_t i = (next + k) % fields.Count();
          if (KrxSameName(std::string_view(fields[i].name), std::string_view(name))) fieldNo = static_cast<int>(i);
        }
        if (fieldNo < 0) fieldNo = fields.FieldNoByName(name);  // "Field '%s' not found"
        next = static_cast<size_t>(fieldNo) + 1;
        targets.push_back(fieldNo);
      }
    } else {
      for (size_t i = 0; i < valueCount; ++i) targets.push_back(fields.Field(static_cast<int>(i)).fieldNo);
    }
    return targets;
  };

  if (sourceQuery_) {
    // The rows are copied in full before the first is written, so a query
    // over the target itself sees none of the new records, and the target
    // is locked only for the writing.
    std::unique_ptr<TKrxInsertTemporaryTable> rows;
    {
      std::unique_ptr<TKrxAO> tree = builder.BuildQuery(*sourceQuery_);
      KrxLeaveUnreadColumns(*tree);
      TKrxStatementLocks readLocks;
      readLocks.LockTreeForReading(*tree, session);
      rows = KrxRunIntoTemporaryTable(*tree, session);
      readLocks.Release();
    }
    const std::vector<int> targets = targetsFor(rows->ColumnCount());
    TableWriter writer(targetTable, target, KrxError::InsertTableLocked);
    TKrxCursor& cursor = writer.Cursor();
    WriteBatch batch(target, writer);
    int64_t posted = 0;
    rows->ReadRows([&](const TKrxAORow& row) {
      table.PrepareNewRecord(cursor);
      for (size_t i = 0; i < targets.size(); ++i) KrxStoreColumnValue(table, cursor, targets[i], row[i], format);
      table.InsertRecord(cursor);
      ++posted;
    });
    batch.End();
    rowsAffected_ = posted;
    return;
  }

  TableWriter writer(targetTable, target, KrxError::InsertTableLocked);
  TKrxCursor& cursor = writer.Cursor();
  for (const auto& row : rows_) {
    const std::vector<int> targets = targetsFor(row.size());
    // The tables the row's subqueries read are locked while its values are
    // worked out.
    TKrxStatementLocks readLocks;
    for (size_t i = 0; i < row.size(); ++i) {
      TKrxExpression* expression = row[i].expression.get();
      if (!expression) continue;  // a literal
      if (!expression->Root()) {
        const TKrxFieldDef& f = fields.Field(targets[i]);
        throw EKrxException(KrxError::ParameterValueUndefined, f.name, KrxAdvancedTypeName(f.advancedType));
      }
      builder.PrepareExpression(*expression, {});
      readLocks.AddExpression(*expression->Root(), session);
    }
    readLocks.LockForReading();
    table.PrepareNewRecord(cursor);
    for (size_t i = 0; i < row.size(); ++i) {
      const TKrxInsertValue& value = row[i];
      KrxStoreColumnValue(table, cursor, targets[i], value.expression ? value.expression->GetValue() : value.literal,
                          format);
    }
    readLocks.Release();
    table.InsertRecord(cursor);
    ++rowsAffected_;
  }
}

// ---- UPDATE ----

void TKrxSQLUpdate::Execute(TKrxExecSession& session) {
  WithRetries(session, [&] {
    rowsAffected_ = 0;
    TKrxExecRuntime runtime(session);
    TKrxQueryBuilder builder(session, &runtime);
    std::unique_ptr<TKrxAO> tree = builder.BuildRows(*rowSelect_);
    TKrxAOTable& rows = RowsTable(*tree);
    // The rows of a table of another file are changed in that file's session.
    TKrxExecSession& target = rows.OwnSession() ? *rows.OwnSession() : session;
    std::shared_ptr<TKrxExecTable> targetTable = KrxOpenExecTable(target, target_.tableName);
    KrxRefuseInMemoryChangeInTransaction(session, targetTable->InMemory(), target_.tableName);
    TableWriter writer(targetTable, target, KrxError::ChangeTableLocked);
    TKrxTableData& table = writer.Table().Data();
    const TKrxFieldDefs& fields = table.Fields();

    std::vector<int> targets;
    bool valuesReadBlobs = rowQuery_ != nullptr;
    for (const TKrxAssignment& a : assignments_) {
      targets.push_back(fields.FieldNoByName(a.columnName));
      if (a.value) builder.PrepareExpression(*a.value, {&rows});
      if (a.value && a.value->Root() && rows.ReadsBlob(*a.value->Root())) valuesReadBlobs = true;
    }
    // BLOB values are read from their pages only when a new value needs them.
    rows.SetKeepBlobValues(valuesReadBlobs);
    std::unique_ptr<TKrxSubqueryRunner> rowQuery;
    std::vector<int> rowTargets;
    if (rowQuery_) {
      rowQuery = std::make_unique<TKrxSubqueryRunner>(*rowQuery_, session, TKrxRowSources{&rows});
      for (const std::string& name : rowColumns_) rowTargets.push_back(fields.FieldNoByName(name));
      if (rowQuery->FieldCount() != static_cast<int>(rowTargets.size()))
        throw EKrxException(KrxError::SubqueryFieldCount, rowQuery->FieldCount());
    }

    // The rows and the values are read under the statement's read locks:
    // the target's own is covered by its write lock, the subqueries'
    // tables are locked here.
    TKrxStatementLocks readLocks;
    readLocks.AddTree(*tree, session);
    for (const TKrxAssignment& a : assignments_)
      if (a.value && a.value->Root()) readLocks.AddExpression(*a.value->Root(), session);
    if (rowQuery) readLocks.AddTree(rowQuery->Tree(), session);
    readLocks.LockForReading();
    tree->Execute(session);
    const std::vector<TKrxRecordID>& ids = rows.RecordIDs();
    std::vector<TKrxAORow>& selected = rows.Rows();
    std::vector<TKrxVariant> values(targets.size() + rowTargets.size());
    WriteBatch batch(target, writer);
    int64_t posted = 0;
    for (size_t r = 0; r < ids.size(); ++r) {
      // The values are worked out from the row as selected, before any change.
      rows.SetCurrent(&selected[r]);
      for (size_t i = 0; i < targets.size(); ++i) {
        TKrxExpression* value = assignments_[i].value.get();
        if (value && value->Root()) values[i] = value->GetValue();
        else values[i].SetNull();
      }
      if (rowQuery) {
        rowQuery->Open();
        const bool any = rowQuery->Next();
        for (size_t i = 0; i < rowTargets.size(); ++i) {
          if (any) values[targets.size() + i] = rowQuery->Value(static_cast<int>(i));
          else values[targets.size() + i].SetNull();
        }
      }
      if (!writer.GoTo(ids[r])) continue;
      for (size_t i = 0; i < targets.size(); ++i)
        KrxStoreColumnValue(table, writer.Cursor(), targets[i], values[i], target.ValueFormat());
      for (size_t i = 0; i < rowTargets.size(); ++i)
        KrxStoreColumnValue(table, writer.Cursor(), rowTargets[i], values[targets.size() + i], target.ValueFormat());
      table.UpdateRecord(writer.Cursor());
      ++posted;
    }
    rows.SetCurrent(nullptr);
    readLocks.Release();
    batch.End();
    rowsAffected_ = posted;
  });
}

// ---- DELETE ----

void TKrxSQLDelete::Execute(TKrxExecSession& session) {
  rowsAffected_ = 0;
  TKrxExecRuntime runtime(session);
  TKrxQueryBuilder builder(session, &runtime);
  std::unique_ptr<TKrxAO> tree = builder.BuildRows(*rowSelect_);
  TKrxAOTable& rows = RowsTable(*tree);
  rows.SetKeepBlobValues(false);  // the records go, their values are not read
  TKrxExecSession& target = rows.OwnSession() ? *rows.OwnSession() : session;
  std::shared_ptr<TKrxExecTable> targetTable = KrxOpenExecTable(target, rows.TableName());
  KrxRefuseInMemoryChangeInTransaction(session, targetTable->InMemory(), rows.TableName());
  // Locked before the rows are chosen, as for UPDATE: no other session can
  // change a chosen record so that it no longer meets the condition before
  // it is deleted.
  TableWriter writer(targetTable, target, KrxError::ChangeTableLocked);
  TKrxStatementLocks readLocks;
  readLocks.LockTreeForReading(*tree, session);
  tree->Execute(session);
  readLocks.Release();
  WriteBatch batch(target, writer);
  int64_t deleted = 0;
  for (const TKrxRecordID& id : rows.RecordIDs()) {
    if (!writer.GoTo(id)) continue;
    writer.Table().Data().DeleteRecord(writer.Cursor());
    ++deleted;
  }
  batch.End();
  rowsAffected_ = deleted;
}

// ---- transactions ----

void TKrxSQLStartTransaction::Execute(TKrxExecSession& session) { session.StartTransaction(); }

void TKrxSQLCommit::Execute(TKrxExecSession& session) { session.Commit(flush_); }

void TKrxSQLRollback::Execute(TKrxExecSession& session) { session.Rollback(); }

}  // namespace krx
