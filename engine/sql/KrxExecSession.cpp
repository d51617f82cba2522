/*
 * Gives every session its shared behaviour: a temporary database made on first use, another
 * database file opened as a session of its own, and a savepoint around each statement run inside a
 * transaction. TKrxDirectExecSession keeps its own transaction flag over a database object it is
 * handed. StartTransaction only sets that flag; Commit and Rollback check it before they reach the
 * database.
 */
#include "KrxExecSession.h"

#include "KrxDatabaseDataDisk.h"
#include "KrxExecExternal.h"
#include "KrxException.h"
#include "KrxTableDataDisk.h"
#include "KrxTemporaryDatabaseData.h"

namespace krx {

TKrxExecSession::TKrxExecSession() = default;

TKrxExecSession::~TKrxExecSession() = default;

TKrxTemporaryDatabaseData& TKrxExecSession::TemporaryDatabase() {
  // Made on the first call only; the session owns it, so every later call returns the same
  // database until the session is destroyed.
  if (!ownTemporary_) ownTemporary_ = std::make_unique<TKrxTemporaryDatabaseData>();
  return *ownTemporary_;
}

std::unique_ptr<TKrxExecSession> TKrxExecSession::OpenExternal(const std::string& fileName,
                                                               const std::string& password,
                                                               TKrxExternalUse /*use*/) {
  // The use argument is not looked at here; the new session is given this session's value format,
  // so text is read into numbers and dates the same way in both files.
  return std::make_unique<TKrxExternalExecSession>(fileName, password, ValueFormat());
}

void TKrxExecSession::RunStatement(const std::function<void()>& statement) {
  // Outside a transaction, or when FileDatabase() is null (the in-memory store), the statement
  // runs with no savepoint and its failure is passed straight on.
  TKrxDiskDatabaseData* database = InTransaction() ? FileDatabase() : nullptr;
  if (database == nullptr) {
    statement();
    return;
  }
  const int32_t session = SessionID();
  database->SetSavepoint(session);
  try {
    statement();
  } catch (...) {
    // Should taking back the statement's pages fail too, the whole transaction is rolled back;
    // errors from that rollback are swallowed so the statement's own exception is the one rethrown
    // below.
    try {
      database->RollbackToSavepoint(session);
    } catch (...) {
      try {
        if (InTransaction()) Rollback();
      } catch (...) {
      }
    }
    throw;
  }
  // Reached only when the statement returned normally; on failure the savepoint is rolled back
  // instead of released.
  database->ReleaseSavepoint(session);
}

TKrxTemporaryDatabaseData& TKrxDirectExecSession::TemporaryDatabase() {
  // A temporary database set with SetTemporaryDatabase is used; otherwise the base class makes and
  // keeps one of its own.
  return temporary_ ? *temporary_ : TKrxExecSession::TemporaryDatabase();
}

void TKrxDirectExecSession::StartTransaction() {
  if (inTransaction_) throw EKrxException(KrxError::DatabaseAlreadyInTransaction);
  inTransaction_ = true;
}

void TKrxDirectExecSession::Commit(bool flush) {
  if (!inTransaction_) throw EKrxException(KrxError::NotInTransaction);
  // The flag is cleared only after the database commit returns, so a commit that throws leaves the
  // session still in its transaction.
  database_.Commit(session_, flush);
  inTransaction_ = false;
}

void TKrxDirectExecSession::Rollback() {
  if (!inTransaction_) throw EKrxException(KrxError::NotInTransaction);
  // The flag is cleared before the database rollback, so the session is out of its transaction
  // even when that rollback throws.
  inTransaction_ = false;
  database_.Rollback(session_);
  // Shared table objects keep counters read from the rolled back pages.
  TKrxDiskTableData::CleanupLoadedAfterRollback(database_, session_);
}

}  // namespace krx
