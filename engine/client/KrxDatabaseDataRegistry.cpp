/*
 * Attach finds or creates an entry keyed by the file's canonical path plus the multi-user session
 * name, opening the disk data only for a new entry and connecting one session number per attach.
 * Detach removes that number and closes the data when the entry's last number leaves. Every public
 * member takes lock_ first; Find and the entries it returns are only used under that lock.
 */
#include "KrxDatabaseDataRegistry.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "KrxException.h"
#include "KrxLocale.h"

namespace krx {

TKrxDatabaseDataRegistry& TKrxDatabaseDataRegistry::Instance() {
  static TKrxDatabaseDataRegistry registry;
  return registry;
}

std::string TKrxDatabaseDataRegistry::FileKey(const std::string& fileName) {
  // File names on this platform are case-sensitive: two names that differ
  // only in case are two files, so the key is the canonical path itself.
  std::error_code ec;
  // On any filesystem error the name exactly as given becomes the key.
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(fileName, ec), ec);
  return ec ? fileName : path.string();
}

TKrxDatabaseDataRegistry::Entry* TKrxDatabaseDataRegistry::Find(const std::string& key,
                                                                const std::string& multiUserSessionName) {
  for (auto& entry : entries_) {
    // The path key must match exactly, but the session name is compared upper-cased, so "Sess" and
    // "SESS" share one entry.
    if (entry->key == key && KrxUpperString(entry->multiUserSessionName) == KrxUpperString(multiUserSessionName)) {
      return entry.get();
    }
  }
  return nullptr;
}

TKrxAttachment TKrxDatabaseDataRegistry::Attach(TKrxAttachRequest& request) {
  std::lock_guard<std::mutex> guard(lock_);
  std::string key = FileKey(request.fileName);
  Entry* entry = Find(key, request.multiUserSessionName);
  // A writable request is checked against every writable entry of the same file, whatever its
  // session name. For example, a file held writable in single-user mode makes a writable
  // multi-user request fail with MixedUserModes. Read-only requests and read-only entries are
  // skipped.
  if (!request.readOnly) {
    for (const auto& other : entries_) {
      if (other->key != key || other->data->ReadOnly()) continue;
      if (other->data->MultiUser() != request.multiUser) throw EKrxException(KrxError::MixedUserModes);
    }
  }
  int32_t number = 0;
  if (entry == nullptr) {
    auto made = std::make_unique<Entry>();
    made->key = key;
    made->multiUserSessionName = request.multiUserSessionName;
    made->data = TKrxDiskDatabaseData::Acquire(request.fileName,
                                               request.multiUser ? request.multiUserSessionName : std::string());
    // Open's verdict is kept on the entry and handed to every later attacher as well.
    made->repairNeeded = made->data->Open(request.password, request.multiUser, request.exclusive, request.readOnly);
    try {
      // If the session cannot connect, the data just opened is closed and the entry is never
      // listed.
      number = made->data->ConnectSession();
    } catch (...) {
      made->data->Close();
      throw;
    }
    // The single-user claim may have failed: then the file is read-only.
    request.readOnly = made->data->ReadOnly();
    // The request is also an output: it reports the mode the data actually ended up in.
    request.multiUser = made->data->MultiUser();
    entry = made.get();
    entries_.push_back(std::move(made));
  } else {
    // A joiner does not call Open, so its exclusive and read-only wishes are replaced by the
    // entry's state.
    if (!entry->data->AcceptsPassword(request.password.password)) throw EKrxException(KrxError::DatabasePasswordInvalid);
    number = entry->data->ConnectSession();
    request.readOnly = entry->data->ReadOnly();
    request.multiUser = entry->data->MultiUser();
  }
  entry->sessionNumbers.push_back(number);
  return {entry->data, number, entry->repairNeeded};
}

void TKrxDatabaseDataRegistry::Detach(const TKrxAttachment& attachment) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& entry) { return entry->data == attachment.data; });
  // A Detach with unknown data or an unknown session number returns quietly, so a second Detach of
  // the same attachment does nothing.
  if (it == entries_.end()) return;
  Entry& entry = **it;
  auto number = std::find(entry.sessionNumbers.begin(), entry.sessionNumbers.end(), attachment.sessionNumber);
  if (number == entry.sessionNumbers.end()) return;
  entry.sessionNumbers.erase(number);
  // A disconnect failure is held back so the entry is still removed and closed when it was the
  // last session. It is raised afterwards.
  std::exception_ptr failure;
  try {
    entry.data->DisconnectSession(attachment.sessionNumber);
  } catch (const EKrxException&) {
    failure = std::current_exception();
  }
  if (entry.sessionNumbers.empty()) {
    // The local copy keeps the data alive after erase destroys the entry's pointer.
    std::shared_ptr<TKrxDiskDatabaseData> data = entry.data;
    entries_.erase(it);
    data->Close();
  }
  if (failure) std::rethrow_exception(failure);
}

size_t TKrxDatabaseDataRegistry::OpenCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

bool TKrxDatabaseDataRegistry::IsOpen(const std::string& fileName) {
  std::lock_guard<std::mutex> guard(lock_);
  std::string key = FileKey(fileName);
  // Any session name matches here.
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry->key == key; });
}

}  // namespace krx
