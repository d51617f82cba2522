/*
 * Keeps the process-wide list of sessions and the sessions themselves. The list is made on the
 * first call to KrxSessions and owns the default session. It holds plain pointers to every other
 * session, each of which adds itself on construction and removes itself on destruction. Names
 * match with ASCII letters folded to upper case. List and session changes take the list's
 * recursive mutex, so a session method may call back into the list while already holding it.
 */
#include "KrxSession.h"

#include <algorithm>

#include "KrxDatabase.h"
#include "KrxException.h"

namespace krx {

bool KrxSameComponentName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only a-z are shifted, by subtracting 32, so "abc" matches "ABC" while bytes outside ASCII
    // letters must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

TKrxSessionList& KrxSessions() {
  // A function-local static is built once, on first call, and C++ makes that first construction
  // thread-safe.
  static TKrxSessionList list;
  return list;
}

// ---- session list ----

TKrxSessionList::TKrxSessionList() {
  // The default session cannot go through KrxSessions() while the list is
  // being made: it registers here directly.
  defaultSession_.reset(new TKrxSession(kKrxDefaultSessionName, TKrxSession::DefaultTag{}));
  // The default session is pushed directly, without Add's duplicate check.
  sessions_.push_back(defaultSession_.get());
}

TKrxSessionList::~TKrxSessionList() {
  // The default session is destroyed before the pointers are cleared. Its isDefault_ flag keeps
  // its destructor from calling back into this list.
  std::unique_ptr<TKrxSession> last = std::move(defaultSession_);
  last.reset();
  sessions_.clear();
}

TKrxSession* TKrxSessionList::FindSession(std::string_view name) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // An empty name means the default session.
  if (name.empty()) return defaultSession_.get();
  for (TKrxSession* session : sessions_) {
    if (KrxSameComponentName(session->SessionName(), name)) return session;
  }
  return nullptr;
}

TKrxSession& TKrxSessionList::SessionByName(std::string_view name) {
  TKrxSession* session = FindSession(name);
  if (session == nullptr) throw EKrxException(KrxError::InvalidSessionName, std::string(name));
  return *session;
}

std::vector<std::string> TKrxSessionList::SessionNames() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<std::string> names;
  for (TKrxSession* session : sessions_) names.push_back(session->SessionName());
  return names;
}

void TKrxSessionList::Add(TKrxSession* session) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (TKrxSession* other : sessions_) {
    // The session itself is skipped. On a clash the throw escapes the session's constructor, so
    // the session is never listed.
    if (other != session && KrxSameComponentName(other->SessionName(), session->SessionName())) {
      throw EKrxException(KrxError::DuplicateSessionName, session->SessionName());
    }
  }
  sessions_.push_back(session);
}

void TKrxSessionList::Remove(TKrxSession* session) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
}

// ---- session ----

TKrxSession::TKrxSession(std::string sessionName) : sessionName_(std::move(sessionName)) {
  // An empty name is refused before registration.
  if (sessionName_.empty()) throw EKrxException(KrxError::SessionNameMissing);
  KrxSessions().Add(this);
}

TKrxSession::~TKrxSession() {
  // Temporary components go first; components owned elsewhere only lose
  // their connection.
  std::vector<std::unique_ptr<TKrxDatabase>> temporary = std::move(temporaryDatabases_);
  temporary.clear();
  // The loop walks a copy, so it is unaffected if these calls change databases_.
  for (TKrxDatabase* database : std::vector<TKrxDatabase*>(databases_)) {
    // Disconnect errors are swallowed so every component is still detached and the destructor does
    // not throw.
    try {
      database->Disconnect();
    } catch (...) {
    }
    database->DetachSession();
  }
  databases_.clear();
  // The default session was never added through Add and leaves the list only when the list itself
  // is destroyed.
  if (!isDefault_) KrxSessions().Remove(this);
}

void TKrxSession::SetSessionName(std::string name) {
  std::lock_guard<std::recursive_mutex> guard(KrxSessions().Lock());
  if (active_) throw EKrxException(KrxError::SessionActive);
  if (name.empty()) throw EKrxException(KrxError::SessionNameMissing);
  // Finding this session itself is allowed, so a rename that only changes case succeeds.
  TKrxSession* other = KrxSessions().FindSession(name);
  if (other != nullptr && other != this) throw EKrxException(KrxError::DuplicateSessionName, name);
  sessionName_ = std::move(name);
}

void TKrxSession::SetActive(bool active) {
  std::lock_guard<std::recursive_mutex> guard(KrxSessions().Lock());
  if (active == active_) return;
  if (!active) {
    // Only deactivation acts on the components; activation just sets the flag.
    for (TKrxDatabase* database : std::vector<TKrxDatabase*>(databases_)) database->Disconnect();
  }
  active_ = active;
}

TKrxDatabase* TKrxSession::FindDatabase(std::string_view name) const {
  for (TKrxDatabase* database : databases_) {
    if (KrxSameComponentName(database->DatabaseName(), name)) return database;
  }
  return nullptr;
}

TKrxDatabase& TKrxSession::OpenDatabase(std::string_view name) {
  std::lock_guard<std::recursive_mutex> guard(KrxSessions().Lock());
  TKrxDatabase* database = FindDatabase(name);
  // Without a component of that name, a temporary one is made. The session owns it, and it
  // inherits keepConnections_.
  if (database == nullptr) {
    auto made = std::make_unique<TKrxDatabase>(sessionName_);
    made->MakeTemporary(std::string(name), keepConnections_);
    database = made.get();
    temporaryDatabases_.push_back(std::move(made));
  }
  if (!database->Connected()) database->Connect();
  // The use count rises on every open, whether or not this call connected.
  database->AddUse();
  return *database;
}

void TKrxSession::CloseDatabase(TKrxDatabase& database) {
  std::lock_guard<std::recursive_mutex> guard(KrxSessions().Lock());
  // While other users remain, the component stays as it is.
  if (database.ReleaseUse() > 0) return;
  if (database.KeepConnection() || database.Disconnecting()) return;
  database.Disconnect();
  // A temporary component is destroyed here, so the reference passed in must not be used after
  // this call.
  if (database.Temporary()) {
    auto it = std::find_if(temporaryDatabases_.begin(), temporaryDatabases_.end(),
                           [&](const auto& owned) { return owned.get() == &database; });
    if (it != temporaryDatabases_.end()) temporaryDatabases_.erase(it);
  }
}

void TKrxSession::AddDatabase(TKrxDatabase* database) {
  std::lock_guard<std::recursive_mutex> guard(KrxSessions().Lock());
  databases_.push_back(database);
}

void TKrxSession::RemoveDatabase(TKrxDatabase* database) {
  std::lock_guard<std::recursive_mutex> guard(KrxSessions().Lock());
  databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

}  // namespace krx
