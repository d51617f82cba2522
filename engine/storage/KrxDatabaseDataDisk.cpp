/*
 * Keeps one shared database object per file in the process and runs that file's life: creating it,
 * opening it, closing it, and committing or rolling back sessions. The object owns the page
 * manager and the system files built on it. The system directory records the pages of the
 * active-sessions file and the table list, and the table lock manager is rebuilt on each create,
 * open and close. Sessions come from locked slots of the active-sessions file when the file is
 * shared multi-user and not exclusive. Otherwise a process-wide claim on the whole slot region
 * makes this process the sole writer, and a failed claim reopens the file read-only.
 */
#include "KrxDatabaseDataDisk.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>

#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxRepairLog.h"
#include "KrxTableDataDisk.h"

namespace krx {

namespace {

// The process-wide list of database objects, by the file's absolute name.
struct Registry {
  std::mutex lock;
  // Weak pointers let an object die when its last user lets go. Expired entries are swept out
  // whenever a new object is created.
  std::map<std::string, std::weak_ptr<TKrxDiskDatabaseData>> byFile;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::string RegistryKey(const std::string& fileName) {
  std::error_code ec;
  // An absolute, weakly canonical path makes different spellings of one file meet on one key. On
  // any filesystem error the name is used as given.
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(fileName, ec), ec);
  return ec ? fileName : path.string();
}

}  // namespace

std::shared_ptr<TKrxDiskDatabaseData> TKrxDiskDatabaseData::Acquire(const std::string& fileName) {
  return Acquire(fileName, "");
}

std::shared_ptr<TKrxDiskDatabaseData> TKrxDiskDatabaseData::Acquire(const std::string& fileName,
                                                                     const std::string& multiUserSessionName) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  std::string key = RegistryKey(fileName);
  if (!multiUserSessionName.empty()) {
    // A named multi-user session gets its own object, keyed by the file plus a separator byte and
    // the name's key. IsOpenInProcess looks up the bare file key only.
    key += '\x01';
    key += KrxNameKey(multiUserSessionName);
  }
  // operator[] inserts an empty weak pointer for a new key; lock() on it yields null, so the
  // object is created and stored under the key.
  if (auto existing = registry.byFile[key].lock()) return existing;
  auto created = std::make_shared<TKrxDiskDatabaseData>(fileName);
  registry.byFile[key] = created;
  for (auto it = registry.byFile.begin(); it != registry.byFile.end();) {
    if (it->second.expired()) it = registry.byFile.erase(it); else ++it;
  }
  return created;
}

bool TKrxDiskDatabaseData::IsOpenInProcess(const std::string& fileName) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.byFile.find(RegistryKey(fileName));
  if (it == registry.byFile.end()) return false;
  auto data = it->second.lock();
  return data && data->IsOpen();
}

TKrxDiskDatabaseData::TKrxDiskDatabaseData(const std::string& fileName)
    : TKrxDatabaseData(fileName),
      pageManager_(std::make_unique<TKrxDiskPageManager>()),
      systemDirectory_(std::make_unique<TKrxSystemDirectory>(*pageManager_)),
      activeSessions_(std::make_unique<TKrxActiveSessionsFile>(*pageManager_)),
      tableList_(std::make_unique<TKrxTableListFile>(*pageManager_)),
      tableLocks_(std::make_unique<TKrxDatabaseTableLockManager>(*pageManager_, 0, false)) {}

// Close may throw, and a destructor must not let that escape.
TKrxDiskDatabaseData::~TKrxDiskDatabaseData() {
  try {
    Close();
  } catch (...) {
  }
}

void TKrxDiskDatabaseData::CreateDatabase(const TKrxPasswordRecord& password, uint16_t extentPageCount,
                                          uint16_t pageSize, int32_t maxConnections) {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  // The file is refused both when this object already has it open and when another object in the
  // process has it open.
  if (pageManager_->IsOpen()) throw EKrxException(KrxError::DatabaseFileInUse, name_);
  if (IsOpenInProcess(name_)) throw EKrxException(KrxError::CannotCreateDatabaseAlreadyOpen);
  pageManager_->CreateDatabaseFile(name_, password, extentPageCount, pageSize);
  try {
    systemDirectory_->Create(kKrxEngineSession);
    int32_t sessionsPage = activeSessions_->Create(maxConnections);
    int32_t tableListPage = tableList_->Create(kKrxEngineSession);
    tableList_->Save(kKrxEngineSession);
    // The directory records the root pages of the active-sessions file and the table list, which
    // Open later looks up. Everything is committed under the engine session before the object
    // takes the new settings.
    systemDirectory_->AddEntry(static_cast<uint8_t>(TKrxDirectoryEntryKind::ActiveSessions), sessionsPage);
    systemDirectory_->AddEntry(static_cast<uint8_t>(TKrxDirectoryEntryKind::TableList), tableListPage);
    systemDirectory_->Save(kKrxEngineSession);
    pageManager_->Commit(kKrxEngineSession);
    maxConnections_ = maxConnections;
    readOnly_ = false;
    multiUser_ = false;
    exclusive_ = false;
    password_ = password;
    pageManager_->SetValidateEveryUse(false);
    tableLocks_ = std::make_unique<TKrxDatabaseTableLockManager>(*pageManager_, maxConnections_, false);
  } catch (...) {
    // Any failure after the file was created leaves this object closed, and the original error is
    // rethrown.
    CloseParts();
    throw;
  }
}

bool TKrxDiskDatabaseData::Open(const TKrxPasswordRecord& password, bool& multiUser, bool exclusive, bool& readOnly) {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  // multiUser and readOnly are in/out arguments that the page manager may change, and the members
  // copy their final values. The returned flag tells the caller that a repair is needed.
  bool repairNeeded = pageManager_->OpenDatabaseFile(name_, password, multiUser, exclusive, readOnly);
  try {
    systemDirectory_->Load(kKrxEngineSession);
    int32_t sessionsPage = systemDirectory_->Find(static_cast<uint8_t>(TKrxDirectoryEntryKind::ActiveSessions));
    int32_t tableListPage = systemDirectory_->Find(static_cast<uint8_t>(TKrxDirectoryEntryKind::TableList));
    if (sessionsPage == kKrxNoPage || tableListPage == kKrxNoPage) throw EKrxException(KrxError::InvalidDatabaseFormat);
    activeSessions_->Open(sessionsPage);
    maxConnections_ = activeSessions_->MaxConnections();
    tableList_->Open(tableListPage);
    tableList_->Load(kKrxEngineSession);
    readOnly_ = readOnly;
    multiUser_ = multiUser;
    // A read-only open is never treated as exclusive.
    exclusive_ = exclusive && !readOnly;
    password_ = password;
    // Pages are checked on every use only when other processes may write the file.
    pageManager_->SetValidateEveryUse(multiUser_ && !exclusive_);
    // An exclusive file has no other users: no table lock is ever taken. A
    // read-only process locks like any other session, or it would read a
    // commit half written; its descriptor holds shared byte locks, which
    // keep every writer's lock out all the same.
    tableLocks_ = std::make_unique<TKrxDatabaseTableLockManager>(*pageManager_, maxConnections_,
                                                                 multiUser_ && !exclusive_);
  } catch (...) {
    CloseParts();
    throw;
  }
  return repairNeeded;
}

// This is the cleanup for a failed create or open. Unlike Close, it leaves session tables and the
// lock manager alone, and it swallows a close error so the caller's exception is the one rethrown.
void TKrxDiskDatabaseData::CloseParts() {
  sessions_.clear();
  singleUserClaim_ = false;
  tableList_->Close();
  activeSessions_->Close();
  systemDirectory_ = std::make_unique<TKrxSystemDirectory>(*pageManager_);
  try {
    pageManager_->CloseDatabaseFile();
  } catch (...) {
  }
}

bool TKrxDiskDatabaseData::AcceptsPassword(const std::string& password) const {
  // Cipher id 0 is AES, not "no cipher": whether the file has a password is
  // its header's encrypted flag.
  return !pageManager_->MainHeader().encrypted || password_.password == password;
}

void TKrxDiskDatabaseData::Close() {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  if (!pageManager_->IsOpen()) return;
  // Session tables are released first, while the file is still open.
  TKrxDiskTableData::ReleaseAllSessionTables(*this);
  // Closing the descriptor lets every byte lock of this object go.
  sessions_.clear();
  singleUserClaim_ = false;
  // The replacement lock manager has no connections and locking off, the same state as after
  // construction.
  tableLocks_ = std::make_unique<TKrxDatabaseTableLockManager>(*pageManager_, 0, false);
  tableList_->Close();
  activeSessions_->Close();
  systemDirectory_ = std::make_unique<TKrxSystemDirectory>(*pageManager_);
  pageManager_->CloseDatabaseFile();
}

void TKrxDiskDatabaseData::Commit(int32_t session, bool flush) {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  // When locking is active, locks on every modified table must be taken before anything is
  // written. If they cannot be taken, nothing is committed.
  if (tableLocks_->Active() && !tableLocks_->LockModifiedTablesForCommit(session))
    throw EKrxException(KrxError::CommitLocksFailed);
  // The page manager flushes the journal before the first page is written
  // and the file before the journal is emptied, so a flushed commit survives power loss.
  pageManager_->Commit(session, flush);
  // Loaded table state and transaction locks go only after the page manager has committed or
  // rolled back.
  TKrxDiskTableData::ReleaseSessionTables(*this, session);
  tableLocks_->ReleaseTransactionLocks(session);
}

void TKrxDiskDatabaseData::Rollback(int32_t session) {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  pageManager_->Rollback(session);
  TKrxDiskTableData::ReleaseSessionTables(*this, session);
  tableLocks_->ReleaseTransactionLocks(session);
}

void TKrxDiskDatabaseData::SetSavepoint(int32_t session) {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  pageManager_->SetSavepoint(session);
}

void TKrxDiskDatabaseData::RollbackToSavepoint(int32_t session) {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  pageManager_->RollbackToSavepoint(session);
  // Table locks stay held to the end of the transaction; only the tables' loaded state is brought
  // back in line with the pages.
  TKrxDiskTableData::CleanupLoadedAfterRollback(*this, session);
}

void TKrxDiskDatabaseData::ReleaseSavepoint(int32_t session) {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  pageManager_->ReleaseSavepoint(session);
}

bool TKrxDiskDatabaseData::UsesSessionSlots() const { return multiUser_ && !exclusive_; }

int32_t TKrxDiskDatabaseData::ConnectSession() {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  if (UsesSessionSlots()) {
    // The sessions lock makes the check for other users and the choice of slot one step for all
    // processes.
    if (!activeSessions_->LockSessions()) throw EKrxException(KrxError::CannotConnectSession);
    // Nobody connected, and nobody can connect while the sessions lock is
    // held: no other process holds a transaction on the file.
    const bool alone = sessions_.empty() && !readOnly_ && !activeSessions_->File().IsRegionLocked(0, maxConnections_);
    int32_t slot = -1;
    // A read-only descriptor's shared lock would be granted beside another
    // read-only process's one: a slot held by anybody is passed over.
    for (int32_t s = 0; s < maxConnections_ && slot < 0; ++s)
      if ((!readOnly_ || !activeSessions_->IsSlotLocked(s)) && activeSessions_->LockSlot(s)) slot = s;
    // Pages that no commit wrote are freed only by the first connection of a process that is alone
    // on the file. If freeing fails, the slot and the sessions lock are given back before the
    // error is rethrown.
    if (alone && slot >= 0) {
      try {
        FreeUncommittedPages();
      } catch (...) {
        activeSessions_->UnlockSlot(slot);
        activeSessions_->UnlockSessions();
        throw;
      }
    }
    // The slot number doubles as the session number.
    if (!activeSessions_->UnlockSessions()) {
      if (slot >= 0) activeSessions_->UnlockSlot(slot);
      throw EKrxException(KrxError::CannotUnlockSessionsFile);
    }
    if (slot < 0) throw EKrxException(KrxError::CannotConnectSession);
    sessions_.push_back(slot);
    return slot;
  }
  // The first session of a writable, non-exclusive file tries to claim the file. If the claim
  // fails, ClaimSingleUse reopens the file read-only, so the next line then frees nothing.
  if (sessions_.empty() && !readOnly_ && !exclusive_ && !singleUserClaim_) ClaimSingleUse();
  if (sessions_.empty() && !readOnly_ && (exclusive_ || singleUserClaim_)) FreeUncommittedPages();
  int32_t number = 0;
  while (std::find(sessions_.begin(), sessions_.end(), number) != sessions_.end()) ++number;
  sessions_.push_back(number);
  return number;
}

void TKrxDiskDatabaseData::ClaimSingleUse() {
  TKrxInternalDBDirectAccessFile& slots = activeSessions_->File();
  bool claimed = false;
  if (activeSessions_->LockSessions()) {
    // The claim is a lock on the whole slot region. It is taken only when no process holds any
    // slot, and the check and the lock happen under the sessions lock.
    claimed = !slots.IsRegionLocked(0, maxConnections_) && slots.LockRegion(0, maxConnections_);
    activeSessions_->UnlockSessions();
  }
  if (claimed) {
    singleUserClaim_ = true;
    pageManager_->SetSoleWriter(true);
    return;
  }
  // Another process is connected: this one may only read.
  Close();
  bool multiUser = false, readOnly = true;
  Open(password_, multiUser, false, readOnly);
}

void TKrxDiskDatabaseData::DisconnectSession(int32_t session) {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  auto it = std::find(sessions_.begin(), sessions_.end(), session);
  // Unknown sessions, or a call on a closed file, are ignored.
  if (it == sessions_.end() || !IsOpen()) return;
  sessions_.erase(it);
  std::exception_ptr locksLeft;
  try {
    tableLocks_->EndSession(session);
  } catch (const EKrxException&) {
    // An error from ending the session's table locks is held back until the slot or claim has been
    // let go, and is rethrown at the end.
    locksLeft = std::current_exception();
  }
  if (UsesSessionSlots()) {
    bool sessionsLocked = activeSessions_->LockSessions();
    bool unlocked = activeSessions_->UnlockSlot(session);
    if (sessionsLocked) activeSessions_->UnlockSessions();
    if (!sessionsLocked || !unlocked) throw EKrxException(KrxError::CannotDisconnectSession);
  } else if (sessions_.empty() && singleUserClaim_) {
    singleUserClaim_ = false;
    pageManager_->SetSoleWriter(false);
    if (!activeSessions_->File().UnlockRegion(0, maxConnections_)) throw EKrxException(KrxError::CannotDisconnectSession);
  }
  if (locksLeft) std::rethrow_exception(locksLeft);
}

void TKrxDiskDatabaseData::FreeUncommittedPages() {
  const std::vector<int32_t> freed = pageManager_->FreeUncommittedPages();
  if (freed.empty()) return;
  std::string text = std::to_string(freed.size()) +
                     " pages were marked in use that no commit had written (left by a process that ended inside a "
                     "transaction); they were freed:";
  // The repair log lists at most 20 page numbers, followed by "..." when there are more.
  for (size_t i = 0; i < freed.size() && i < 20; ++i) text += " " + std::to_string(freed[i]);
  if (freed.size() > 20) text += " ...";
  KrxRepairLog::Append(name_, text);
}

int32_t TKrxDiskDatabaseData::GetNextObjectID() {
  std::lock_guard<std::recursive_mutex> guard(CriticalSection());
  return pageManager_->GetNextObjectID();
}

}  // namespace krx
