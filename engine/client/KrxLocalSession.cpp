/*
 * Attaches a session to a database file through the process-wide registry, or to the shared
 * in-memory or temporary store, and tracks whether a transaction is open. Open fills the settings
 * from what the registry granted and what the file reports. Close rolls back an open transaction
 * and detaches even when the rollback throws. For a store, a transaction is only a flag: Commit
 * and Rollback touch database data only when attached to a file.
 */
#include "KrxLocalSession.h"

#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxTableDataDisk.h"
#include "KrxTableDataStream.h"
#include "KrxLocale.h"

namespace krx {

namespace {

void RollbackSession(TKrxDiskDatabaseData& data, int32_t session) {
  data.Rollback(session);
  // Shared table objects keep counters read from the rolled back pages.
  TKrxDiskTableData::CleanupLoadedAfterRollback(data, session);
}

}  // namespace

TKrxLocalSession::TKrxLocalSession(TKrxLocalSessionSettings settings) : settings_(std::move(settings)) {
  // The session name is dropped here, so a single-user session never passes one to the registry.
  if (!settings_.multiUser) settings_.multiUserSessionName.clear();
}

// Close can throw when its rollback fails; the destructor swallows that.
TKrxLocalSession::~TKrxLocalSession() {
  try {
    Close();
  } catch (...) {
  }
}

bool TKrxLocalSession::Open() {
  // A second Open attaches nothing and returns the repair flag held in attachment_.
  if (IsOpen()) return attachment_.repairNeeded;
  const std::string name = KrxUpperString(settings_.databaseName);
  TKrxDatabaseDataRegistry& registry = TKrxDatabaseDataRegistry::Instance();
  if (name == "MEMORY" || name == "TEMP") {
    // Their tables take no part in transactions and no file holds them:
    // every connection of the process shares them as session 0.
    if (name == "MEMORY") store_ = &registry.MemoryDatabase();
    else store_ = &registry.TemporaryDatabase();
    settings_.multiUser = false;
    settings_.multiUserSessionName.clear();
    return false;
  }
  TKrxAttachRequest request;
  request.fileName = settings_.fileName;
  request.multiUserSessionName = settings_.multiUserSessionName;
  request.password = settings_.password;
  request.exclusive = settings_.exclusive;
  request.multiUser = settings_.multiUser;
  request.readOnly = settings_.readOnly;
  attachment_ = registry.Attach(request);
  // Attach may change readOnly and multiUser in the request; the settings keep what was granted.
  settings_.readOnly = request.readOnly;
  settings_.multiUser = request.multiUser;
  // The page size, extent page count and connection limit come from the file, replacing the
  // requested values.
  settings_.pageSize = attachment_.data->PageSize();
  settings_.extentPageCount = attachment_.data->ExtentPageCount();
  settings_.maxConnections = attachment_.data->MaxConnections();
  // An enciphered file names its own cipher; the one asked for only makes
  // new files.
  const TKrxDiskPageManager& pages = attachment_.data->DiskPageManager();
  if (pages.MainHeader().encrypted) settings_.password.cipherID = pages.SecurityHeader().cipherID;
  return attachment_.repairNeeded;
}

void TKrxLocalSession::Close() {
  if (!IsOpen()) return;
  if (store_ != nullptr) {
    store_ = nullptr;
    inTransaction_ = false;
    return;
  }
  // attachment_ is cleared before the rollback, so IsOpen is false even if the rollback throws and
  // a later Close does nothing. The copy is detached on both paths.
  TKrxAttachment attachment = attachment_;
  attachment_ = {};
  try {
    if (inTransaction_) {
      inTransaction_ = false;
      RollbackSession(*attachment.data, attachment.sessionNumber);
    }
  } catch (...) {
    TKrxDatabaseDataRegistry::Instance().Detach(attachment);
    throw;
  }
  TKrxDatabaseDataRegistry::Instance().Detach(attachment);
}

TKrxDiskDatabaseData& TKrxLocalSession::Data() {
  if (attachment_.data == nullptr) throw EKrxException(KrxError::DatabaseClosed);
  return *attachment_.data;
}

void TKrxLocalSession::StartTransaction() {
  // Already being in a transaction is reported before a closed database.
  if (inTransaction_) throw EKrxException(KrxError::DatabaseAlreadyInTransaction);
  if (!IsOpen()) throw EKrxException(KrxError::DatabaseClosed);
  inTransaction_ = true;
}

void TKrxLocalSession::Commit(bool flush) {
  if (!inTransaction_) throw EKrxException(KrxError::NotInTransaction);
  // In-memory and temporary tables keep every change at once.
  if (store_ == nullptr) Data().Commit(attachment_.sessionNumber, flush);
  inTransaction_ = false;
}

void TKrxLocalSession::Rollback() {
  if (!inTransaction_) throw EKrxException(KrxError::NotInTransaction);
  // The flag is cleared before rolling back, so a failed rollback still leaves the session outside
  // the transaction.
  inTransaction_ = false;
  if (store_ == nullptr) RollbackSession(Data(), attachment_.sessionNumber);
}

double TKrxLocalSession::FormatVersion() { return Data().DiskPageManager().MainHeader().version; }

std::vector<std::string> TKrxLocalSession::TableNames() {
  if (store_ != nullptr) {
    // The store's table map is read under its recursive critical section while the names are
    // copied.
    std::lock_guard<std::recursive_mutex> guard(store_->CriticalSection());
    std::vector<std::string> names;
    for (const auto& [key, table] : store_->Tables()) names.push_back(table->Name());
    return names;
  }
  return TKrxDiskTableData::TableNames(Data());
}

}  // namespace krx
