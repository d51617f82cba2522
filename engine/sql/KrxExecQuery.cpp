// Running queries: the tree is built at each execution, run, and its
// output rows become the statement's result; INTO copies them into a new
// table.
#include <memory>

#include "KrxAO.h"
#include "KrxException.h"
#include "KrxExecBuilder.h"
#include "KrxExecExternal.h"
#include "KrxExecLocks.h"
#include "KrxExecSession.h"
#include "KrxExecValue.h"
#include "KrxSQLSelect.h"
#include "KrxSQLUnion.h"
#include "KrxExecTable.h"
#include "KrxResultCursor.h"

namespace krx {

TKrxSQLCursorCommand::~TKrxSQLCursorCommand() = default;

std::unique_ptr<TKrxResultCursor> TKrxSQLCursorCommand::TakeResult() { return std::move(result_); }

void TKrxSQLCursorCommand::WriteInto(TKrxExecSession& querySession) {
  if (!into_.present || !result_) return;
  // Every row is made (and the tables read let go) before the target is made.
  result_->MakeAll();
  std::unique_ptr<TKrxExecSession> external;
  TKrxExecSession& session = KrxTableSession(querySession, into_.databaseName, std::string(), into_.tableName,
                                             into_.inMemory || inMemory_, external);
  TKrxTableDefinition definition;
  const TKrxFieldDefs& resultFields = result_->FieldDefs();
  for (const TKrxFieldDef& f : resultFields) definition.fields.Add(f.name, f.advancedType, f.size);
  KrxCreateExecTable(session, into_.tableName, definition);
  try {
    auto table = KrxOpenExecTable(session, into_.tableName);
    TKrxCursor cursor(session.SessionID());
    cursor.inTransaction = session.InTransaction();
    table->Attach(cursor);
    try {
      for (int64_t row = 0; row < result_->RowCount(); ++row) {
        table->Data().PrepareNewRecord(cursor);
        for (size_t c = 0; c < resultFields.Count(); ++c)
          KrxStoreColumnValue(table->Data(), cursor, static_cast<int>(c), result_->Value(row, static_cast<int>(c)),
                              session.ValueFormat());
        table->Data().InsertRecord(cursor);
      }
    } catch (...) {
      table->Detach(cursor);
      throw;
    }
    table->Detach(cursor);
  } catch (const EKrxException& e) {
    throw EKrxException(KrxError::ImportCopyFailed, e.Message());
  }
}

namespace {

// Opens the tree of a query under its read locks and makes it the result.
// A statement that holds table locks (a file shared by several users)
// makes every row before it lets them go; otherwise the rows are made as
// the reader asks for them.
std::unique_ptr<TKrxResultCursor> OpenResult(std::unique_ptr<TKrxAO> tree, std::unique_ptr<TKrxExecRuntime> runtime,
                                             TKrxExecSession& session) {
  KrxLeaveUnreadColumns(*tree);
  TKrxStatementLocks locks;
  locks.LockTreeForReading(*tree, session);
  auto result = std::make_unique<TKrxResultCursor>(std::move(tree), session,
                                                   std::shared_ptr<TKrxExecRuntime>(std::move(runtime)));
  if (locks.Holding()) result->MakeAll();
  locks.Release();
  return result;
}

}  // namespace

void TKrxSQLUnion::Execute(TKrxExecSession& session) {
  result_.reset();
  auto runtime = std::make_unique<TKrxExecRuntime>(session);
  TKrxQueryBuilder builder(session, runtime.get());
  std::unique_ptr<TKrxAO> tree = builder.BuildQuery(*this);
  result_ = OpenResult(std::move(tree), std::move(runtime), session);
  WriteInto(session);
}

void TKrxSQLSelect::Execute(TKrxExecSession& session) {
  result_.reset();
  auto runtime = std::make_unique<TKrxExecRuntime>(session);
  TKrxQueryBuilder builder(session, runtime.get());
  std::unique_ptr<TKrxAO> tree = builder.BuildSelect(*this);
  result_ = OpenResult(std::move(tree), std::move(runtime), session);
  WriteInto(session);
}

}  // namespace krx
