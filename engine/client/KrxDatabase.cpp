/*
 * Manages a database component that registers itself by name with a session and holds connection
 * settings that can change only while it is disconnected. Connect opens a local session, retrying
 * while the engine asks for a password and OnPassword supplies one. It then copies the file's
 * actual settings back into the component. A file flagged for repair is converted without asking
 * when its format is old, and otherwise repaired only after asking. Datasets register with the
 * database and are all closed on Disconnect, queries first. Transactions pass straight to the
 * local session.
 */
#include "KrxDatabase.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "KrxDataSet.h"
#include "KrxDatabaseRepair.h"
#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxSession.h"

namespace krx {

namespace {
// This is compared with the native error of a failed open; a match lets OnPassword be asked and
// the open be tried again.
constexpr int32_t kPasswordNeeded = 30445;
}

// An empty session name means the default session. Registration happens at once, so the session
// knows the component from construction on.
TKrxDatabase::TKrxDatabase(std::string sessionName)
    : sessionName_(sessionName.empty() ? std::string(kKrxDefaultSessionName) : std::move(sessionName)) {
  session_ = &KrxSessions().SessionByName(sessionName_);
  session_->AddDatabase(this);
}

// The destructor never throws, because disconnect failures are swallowed. Loops over dataSets_
// iterate a copy, so they stay valid if closing a dataset changes the list.
TKrxDatabase::~TKrxDatabase() {
  try {
    Disconnect();
  } catch (...) {
  }
  for (TKrxDataSet* dataSet : std::vector<TKrxDataSet*>(dataSets_)) dataSet->Close();
  if (session_ != nullptr) session_->RemoveDatabase(this);
}

void TKrxDatabase::CheckInactive() const {
  if (Connected()) throw EKrxException(KrxError::DatabaseOpen);
}

void TKrxDatabase::CheckActive() const {
  if (!Connected()) throw EKrxException(KrxError::DatabaseClosed);
}

TKrxSession& TKrxDatabase::Session() {
  if (session_ == nullptr) throw EKrxException(KrxError::InvalidSessionName, sessionName_);
  return *session_;
}

// Setting the same name does nothing, even while connected. Any other name requires disconnection,
// and a non-empty name held by another database of the session is refused.
void TKrxDatabase::SetDatabaseName(std::string name) {
  if (name == databaseName_) return;
  CheckInactive();
  if (!name.empty() && session_ != nullptr) {
    TKrxDatabase* other = session_->FindDatabase(name);
    if (other != nullptr && other != this) throw EKrxException(KrxError::DuplicateDatabaseName, name);
  }
  databaseName_ = std::move(name);
}

// Unlike the other setters, changing the file disconnects instead of raising.
void TKrxDatabase::SetDatabaseFileName(std::string fileName) {
  if (fileName == fileName_) return;
  Disconnect();
  fileName_ = std::move(fileName);
}

void TKrxDatabase::SetSessionName(std::string name) {
  if (name.empty()) name = kKrxDefaultSessionName;
  if (KrxSameComponentName(name, sessionName_) && session_ != nullptr) return;
  CheckInactive();
  TKrxSession& target = KrxSessions().SessionByName(name);
  // Duplicates are checked before leaving the old session, so a refusal leaves the registration
  // unchanged.
  if (!databaseName_.empty() && target.FindDatabase(databaseName_) != nullptr) {
    throw EKrxException(KrxError::DuplicateDatabaseName, databaseName_);
  }
  if (session_ != nullptr) session_->RemoveDatabase(this);
  session_ = &target;
  session_->AddDatabase(this);
  sessionName_ = std::move(name);
}

// These setters raise DatabaseOpen while connected. Connect later replaces their values with the
// file's own.
void TKrxDatabase::SetExclusive(bool exclusive) {
  CheckInactive();
  exclusive_ = exclusive;
}

void TKrxDatabase::SetMultiUser(bool multiUser) {
  CheckInactive();
  multiUser_ = multiUser;
}

void TKrxDatabase::SetMaxConnections(int32_t count) {
  CheckInactive();
  maxConnections_ = count;
}

void TKrxDatabase::SetReadOnly(bool readOnly) {
  CheckInactive();
  readOnly_ = readOnly;
}

void TKrxDatabase::SetPassword(std::string password) {
  CheckInactive();
  password_ = std::move(password);
}

void TKrxDatabase::SetCipherID(uint8_t id) {
  CheckInactive();
  cipherID_ = id;
}

void TKrxDatabase::SetPageSize(uint16_t size) {
  CheckInactive();
  pageSize_ = size;
}

void TKrxDatabase::SetExtentPageCount(uint16_t count) {
  CheckInactive();
  extentPageCount_ = count;
}

void TKrxDatabase::SetConnected(bool connected) {
  if (connected) Connect();
  else Disconnect();
}

// This sets the fields directly, without CheckInactive or the duplicate check. silentMode_ skips
// the repair handling in Connect, and temporary_ allows a missing file and lets the alias name the
// file.
void TKrxDatabase::MakeTemporary(std::string databaseName, bool keepConnection) {
  databaseName_ = std::move(databaseName);
  keepConnection_ = keepConnection;
  silentMode_ = true;
  temporary_ = true;
}

bool TKrxDatabase::AskPassword() {
  if (OnPassword) return OnPassword(*this);
  // Without a handler there is nobody to ask here: the window layer that
  // shows the password dialog sets OnPassword.
  return false;
}

void TKrxDatabase::Connect() {
  if (Connected()) return;
  if (databaseName_.empty()) throw EKrxException(KrxError::DatabaseNameMissing);
  if (sessionName_.empty()) throw EKrxException(KrxError::SessionNameMissing);
  Session().SetActive(true);
  const std::string fileName = ResolvedFileName();
  // "MEMORY" and "TEMP" are the process's own databases, without a file.
  const std::string upperName = KrxUpperString(databaseName_);
  const bool store = upperName == "MEMORY" || upperName == "TEMP";
  // Only a database that is neither temporary nor MEMORY or TEMP needs an existing file.
  if (!temporary_ && !store && !std::filesystem::exists(std::filesystem::path(fileName))) {
    throw EKrxException(KrxError::DatabaseFileDoesNotExist, fileName_);
  }
  OpenLocalSession(fileName);
  if (needsRepair_ && !silentMode_) HandleNeedRepair();
  // The engine's values replace the requested ones; for example, readOnly_ turns true when the
  // file could only be opened read-only.
  readOnly_ = localSession_->ReadOnly();
  multiUser_ = localSession_->MultiUser();
  pageSize_ = localSession_->Settings().pageSize;
  extentPageCount_ = localSession_->Settings().extentPageCount;
  maxConnections_ = localSession_->Settings().maxConnections;
  cipherID_ = localSession_->Settings().password.cipherID;
}

std::string TKrxDatabase::ResolvedFileName() const {
  // A temporary component names its file by its alias.
  return fileName_.empty() && temporary_ ? databaseName_ : fileName_;
}

void TKrxDatabase::OpenLocalSession(const std::string& fileName) {
  for (;;) {
    TKrxLocalSessionSettings settings;
    settings.databaseName = databaseName_;
    settings.fileName = fileName;
    // The engine keeps the password in the national code page.
    settings.password = {KrxUtf8ToGb(password_), cipherID_};
    settings.pageSize = pageSize_;
    settings.extentPageCount = extentPageCount_;
    settings.maxConnections = maxConnections_;
    settings.readOnly = readOnly_;
    settings.exclusive = exclusive_;
    settings.multiUser = multiUser_;
    // A multi-user open also passes the session name.
    if (multiUser_) settings.multiUserSessionName = sessionName_;
    auto local = std::make_unique<TKrxLocalSession>(std::move(settings));
    try {
      needsRepair_ = local->Open();
    } catch (const EKrxException& error) {
      // When the native error matches and AskPassword answers true, the loop builds fresh settings
      // from password_ and opens again. Any other failure is raised, and the failed local session
      // is discarded.
      if (error.NativeError() == kPasswordNeeded && AskPassword()) continue;
      throw;
    }
    // localSession_ is set only after a successful open.
    localSession_ = std::move(local);
    return;
  }
}

void TKrxDatabase::HandleNeedRepair() {
  // A read-only connection (asked for, or another process holds the file)
  // must not replace the file under its owner.
  if (localSession_->ReadOnly()) return;
  // When converting an old file fails, the connection is dropped and CannotConvertDatabase is
  // raised, so Connect fails.
  if (localSession_->FormatVersion() < kKrxOldestSoundVersion) {
    // An old file is converted without asking; the user is only told.
    Tell(TKrxMessageKind::Information, KrxErrorText(KrxError::OldFormatNotice));
    try {
      RebuildConnected();
    } catch (...) {
      localSession_.reset();
      throw EKrxException(KrxError::CannotConvertDatabase);
    }
    return;
  }
  // A declined or failed repair leaves the connection open on the unrepaired file. Failures become
  // warnings through OnMessage, not exceptions.
  if (!AskRepair()) return;
  try {
    RebuildConnected();
  } catch (const EKrxException& error) {
    Tell(TKrxMessageKind::Warning, error.Message());
  } catch (const std::exception& error) {
    Tell(TKrxMessageKind::Warning, error.what());
  } catch (...) {
    Tell(TKrxMessageKind::Warning, KrxErrorText(KrxError::UnknownError));
  }
}

bool TKrxDatabase::AskRepair() {
  // OnNeedRepair takes precedence over the general OnQuestion. With neither handler, no repair
  // happens.
  if (OnNeedRepair) return OnNeedRepair(*this);
  if (OnQuestion) return OnQuestion(*this, KrxErrorText(KrxError::RepairNeeded));
  return false;
}

void TKrxDatabase::Tell(TKrxMessageKind kind, const std::string& text) {
  if (OnMessage) OnMessage(*this, kind, text);
}

// The session is closed so the file can be rebuilt. The file is reopened whether the rebuild
// succeeded or not, then the rebuild's failure is raised. A failed reopen raises its own error
// instead.
void TKrxDatabase::RebuildConnected() {
  const std::string fileName = localSession_->Settings().fileName;
  localSession_.reset();
  std::exception_ptr failure;
  try {
    RebuildFile(fileName);
  } catch (...) {
    failure = std::current_exception();
  }
  // The original is untouched after a failure: connect to it as it is.
  OpenLocalSession(fileName);
  if (failure) std::rethrow_exception(failure);
}

void TKrxDatabase::RebuildFile(const std::string& fileName) {
  const std::string password = KrxUtf8ToGb(password_);
  // If any repair event is set, the events replace the default progress display. AfterRepair runs
  // on failure as well as on success.
  if (BeforeRepair || OnRepairProgress || AfterRepair) {
    if (BeforeRepair) BeforeRepair(*this);
    int reported = -1;
    auto step = [&](int64_t done, int64_t total) {
      // For example, 37 done of 200 gives 18, and a later 18 is not reported again. A total of 0
      // or less reports 100.
      int percent = total <= 0 ? 100 : static_cast<int>(done * 100 / total);
      if (percent == reported || !OnRepairProgress) return;
      reported = percent;
      OnRepairProgress(*this, percent);
    };
    try {
      KrxRebuildDatabaseFile(fileName, password, step);
    } catch (...) {
      if (AfterRepair) AfterRepair(*this);
      throw;
    }
    if (AfterRepair) AfterRepair(*this);
    return;
  }
  TKrxProgressScope progress(MakeProgress(), kKrxRepairingMessage);
  KrxRebuildDatabaseFile(fileName, password, [&](int64_t done, int64_t total) { progress.Step(done, total); });
}

void TKrxDatabase::Repair() {
  const bool wasConnected = Connected();
  Disconnect();
  const std::string fileName = ResolvedFileName();
  if (!std::filesystem::exists(std::filesystem::path(fileName))) {
    throw EKrxException(KrxError::DatabaseFileDoesNotExist, fileName);
  }
  // Another process holding the file would have it replaced under it: then
  // this process only gets the file read-only.
  TKrxLocalSessionSettings probe;
  probe.databaseName = databaseName_;
  probe.fileName = fileName;
  probe.password = {KrxUtf8ToGb(password_), cipherID_};
  // The probe opens with only name, file and password. A read-only result is taken to mean the
  // file is held elsewhere.
  TKrxLocalSession session(std::move(probe));
  session.Open();
  const bool heldElsewhere = session.ReadOnly();
  session.Close();
  if (heldElsewhere) throw EKrxException(KrxError::DatabaseFileInUse, fileName);
  RebuildFile(fileName);
  needsRepair_ = false;
  // The component reconnects only if it was connected before the repair.
  if (wasConnected) Connect();
}

void TKrxDatabase::Disconnect() {
  // The flag stops a re-entrant Disconnect, for instance one reached while closing datasets.
  if (!Connected() || disconnecting_) return;
  disconnecting_ = true;
  try {
    for (TKrxDataSet* dataSet : std::vector<TKrxDataSet*>(dataSets_)) {
      if (dataSet->IsQuery()) dataSet->Close();
    }
    for (TKrxDataSet* dataSet : std::vector<TKrxDataSet*>(dataSets_)) dataSet->Close();
    std::unique_ptr<TKrxLocalSession> local = std::move(localSession_);
    local.reset();
  } catch (...) {
    localSession_.reset();
    disconnecting_ = false;
    throw;
  }
  disconnecting_ = false;
}

void TKrxDatabase::CreateDataBase() {
  CheckInactive();
  // This uses fileName_ directly, not the name resolved for temporary components.
  std::shared_ptr<TKrxDiskDatabaseData> data = TKrxDiskDatabaseData::Acquire(fileName_);
  data->CreateDatabase({KrxUtf8ToGb(password_), cipherID_}, extentPageCount_, pageSize_, maxConnections_);
  data->Close();
}

// A connection is opened only for the listing and closed afterwards. Names are converted to UTF-8
// and appended; the caller's vector is not cleared first.
void TKrxDatabase::GetTableNames(std::vector<std::string>& names) {
  bool wasConnected = Connected();
  try {
    if (!wasConnected) Connect();
    for (const std::string& name : localSession_->TableNames()) names.push_back(KrxGbToUtf8(name));
  } catch (...) {
    // Listing never raises: the list stays as far as it was filled.
  }
  if (!wasConnected) {
    try {
      Disconnect();
    } catch (...) {
    }
  }
}

TKrxLocalSession& TKrxDatabase::LocalSession() {
  CheckActive();
  return *localSession_;
}

void TKrxDatabase::StartTransaction() { LocalSession().StartTransaction(); }

void TKrxDatabase::Commit(bool flush) { LocalSession().Commit(flush); }

void TKrxDatabase::Rollback() { LocalSession().Rollback(); }

// This answers false when disconnected instead of raising as LocalSession does.
bool TKrxDatabase::InTransaction() const { return Connected() && localSession_->InTransaction(); }

void TKrxDatabase::AddDataSet(TKrxDataSet* dataSet) {
  // Adding a dataset twice keeps one entry; RemoveDataSet does nothing for an absent one.
  if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end()) dataSets_.push_back(dataSet);
}

void TKrxDatabase::RemoveDataSet(TKrxDataSet* dataSet) {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}

}  // namespace krx
