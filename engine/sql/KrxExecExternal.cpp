/*
 * Opens a session over a named database file for one statement, and picks the session a
 * statement's table is reached through. The external session takes the shared database object and
 * opens it only when it is not open yet, noting that in openedHere_; otherwise it checks the
 * password. Its destructor disconnects, then closes the file only if this object opened it. Both
 * session kinds refuse every transaction statement.
 */
#include "KrxExecExternal.h"

#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"

namespace krx {

TKrxExternalExecSession::TKrxExternalExecSession(const std::string& fileName, const std::string& password,
                                                 TKrxValueFormat format)
    : format_(std::move(format)) {
  database_ = TKrxDiskDatabaseData::Acquire(fileName);
  if (!database_->IsOpen()) {
    bool multiUser = false;
    bool readOnly = false;
    // Nobody is asked about a repair here; the file is used as it is.
    database_->Open({password, 0}, multiUser, false, readOnly);
    openedHere_ = true;
  } else if (!database_->AcceptsPassword(password)) {
    throw EKrxException(KrxError::DatabasePasswordInvalid);
  }
  // A half-built object gets no destructor, so a file opened just above must be closed here before
  // the error goes on.
  try {
    session_ = database_->ConnectSession();
  } catch (...) {
    if (openedHere_) database_->Close();
    throw;
  }
}

TKrxExternalExecSession::~TKrxExternalExecSession() {
  // Errors are swallowed in both steps so that a failed disconnect still lets the close be tried.
  try {
    database_->DisconnectSession(session_);
  } catch (...) {
  }
  try {
    // Another session may still use the shared file, so it is closed only when none is connected.
    if (openedHere_ && database_->ConnectedSessions() == 0) database_->Close();
  } catch (...) {
  }
}

void TKrxExternalExecSession::StartTransaction() { throw EKrxException(KrxError::NotInTransaction); }

void TKrxExternalExecSession::Commit(bool /*flush*/) { throw EKrxException(KrxError::NotInTransaction); }

void TKrxExternalExecSession::Rollback() { throw EKrxException(KrxError::NotInTransaction); }

void TKrxMemoryExecSession::StartTransaction() { throw EKrxException(KrxError::NotInTransaction); }

void TKrxMemoryExecSession::Commit(bool /*flush*/) { throw EKrxException(KrxError::NotInTransaction); }

void TKrxMemoryExecSession::Rollback() { throw EKrxException(KrxError::NotInTransaction); }

TKrxExecSession& KrxTableSession(TKrxExecSession& session, const std::string& databaseName,
                                 const std::string& password, const std::string& tableName, bool inMemory,
                                 std::unique_ptr<TKrxExecSession>& external, TKrxExternalUse use) {
  // An in-memory table ignores databaseName entirely.
  if (inMemory) {
    if (!session.MemoryDatabase()) throw EKrxException(KrxError::InMemoryTablesUnavailable, tableName);
    external = std::make_unique<TKrxMemoryExecSession>(session);
    return *external;
  }
  if (databaseName.empty()) return session;
  external = session.OpenExternal(databaseName, password, use);
  return *external;
}

}  // namespace krx
