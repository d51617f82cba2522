/*
 * Grants and releases table and record locks for the sessions of one database. A request is
 * settled first from the session's own list: a lock already held is nested by its count, and a
 * held lock that covers the request grants it without touching the file. Otherwise, under the lock
 * file's master lock, the other slots' lock bytes and the other sessions' lists of this process
 * are checked, and the session's own byte is locked. When a lock written to the file is released,
 * the weaker locks it covered get their own bytes first. The lists and the open lock files are
 * shared state guarded by criticalSection_, which is let go during every pause so that other
 * sessions of the process can release locks meanwhile.
 */
#include "KrxDatabaseTableLockManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <unistd.h>

#include "KrxBytes.h"
#include "KrxException.h"

namespace krx {

namespace {

// Row a, column b: 1 when different sessions may hold a and b together.
constexpr uint8_t kCompatible[kKrxTableLockTypeCount][kKrxTableLockTypeCount] = {
    {1, 1, 1, 1, 1, 1, 0},  //
    {1, 1, 1, 1, 0, 1, 0},  //
    {1, 1, 1, 0, 1, 1, 0},  //
    {1, 1, 0, 0, 0, 1, 0},  //
    {1, 0, 1, 0, 0, 1, 0},  //
    {1, 1, 1, 1, 1, 1, 0},  //
    {0, 0, 0, 0, 0, 0, 0},  //
};

constexpr int kFileLockTypes = 5;  // types 0..4 have lock bytes
// 4500 attempts of 20 ms keep retrying an unlock for about 90 seconds before giving up.
constexpr int kUnlockAttempts = 4500;
constexpr int kUnlockPauseMs = 20;

void SleepFor(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Atomic, so a pause set from one thread is seen by sessions pausing on others without any mutex.
std::atomic<TKrxTableLockPause> lockPause{&SleepFor};

int Millis(std::chrono::steady_clock::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

void KrxSetTableLockPause(TKrxTableLockPause pause) { lockPause = pause ? pause : &SleepFor; }

void KrxTableLockPauseFor(int ms) { lockPause.load()(ms); }

bool KrxTableLocksCompatible(int a, int b) { return kCompatible[a][b] != 0; }

// a covers b when every type compatible with a is also compatible with b. For a = 4 and b = 1, row
// 4 allows only types 0, 2 and 5, and row 1 allows all three, so a write lock covers a read lock.
// Type 6, compatible with nothing, covers every type, and every type covers itself.
bool KrxTableLockCovers(int a, int b) {
  for (int x = 0; x < kKrxTableLockTypeCount; ++x)
    if (KrxTableLocksCompatible(a, x) && !KrxTableLocksCompatible(b, x)) return false;
  return true;
}

void TKrxTableLockList::CheckEmpty() const {
  if (!locks_.empty()) throw EKrxException(KrxError::TableLocksStillExist);
}

TKrxTableLock* TKrxTableLockList::Find(uint8_t type, int32_t tableKey) {
  for (TKrxTableLock& lock : locks_)
    if (lock.type == type && lock.tableKey == tableKey) return &lock;
  return nullptr;
}

TKrxDatabaseTableLockManager::TKrxDatabaseTableLockManager(TKrxDiskPageManager& pageManager, int32_t maxConnections,
                                                           bool active)
    : pageManager_(pageManager), maxConnections_(maxConnections), active_(active) {}

TKrxInternalDBDirectAccessFile& TKrxDatabaseTableLockManager::File(int32_t tableKey) {
  // operator[] leaves a null entry; when Open throws, the entry stays null and the next call tries
  // to open the file again.
  auto& file = files_[tableKey];
  if (!file) {
    auto opened = std::make_unique<TKrxInternalDBDirectAccessFile>(pageManager_, static_cast<uint16_t>(7));
    opened->Open(tableKey);
    file = std::move(opened);
  }
  return *file;
}

void TKrxDatabaseTableLockManager::ForgetFile(int32_t tableKey) {
  std::lock_guard<std::recursive_mutex> guard(criticalSection_);
  files_.erase(tableKey);
}

void TKrxDatabaseTableLockManager::Pause(int pauseMs) {
  if (pauseMs <= 0) return;
  // Sessions of several processes that collide must not retry in step.
  thread_local std::minstd_rand random(static_cast<unsigned>(
      getpid() ^ std::chrono::steady_clock::now().time_since_epoch().count()));
  int half = pauseMs / 2;
  // Waits from half the pause up to just under the whole: 100 gives 50 to 99 ms; for 1, half is 0,
  // so the wait is raised to 1 ms.
  int ms = half + (half > 0 ? static_cast<int>(random() % static_cast<unsigned>(half)) : 0);
  KrxTableLockPauseFor(std::max(ms, 1));
}

bool TKrxDatabaseTableLockManager::LockMaster(TKrxInternalDBDirectAccessFile& file, int attempts, int pauseMs) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (file.LockFile()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  return false;
}

bool TKrxDatabaseTableLockManager::Conflicts(int32_t session, int32_t tableKey, TKrxInternalDBDirectAccessFile& file,
                                             int type) {
  // Each slot owns 12 bytes of the file: lock bytes for types 0 to 5 and a 6-byte record ID. A
  // 192-byte file therefore has 16 slots.
  const int32_t c = file.GetSize() / 12;
  // The lock bytes of the other slots (the record bytes stand for type 5);
  // a descriptor counts its own locks as held, so this session's byte is
  // left out.
  for (int held = 0; held <= kKrxLockRecord; ++held) {
    if (KrxTableLocksCompatible(type, held)) continue;
    // The table marks these two as incompatible, but a transaction write is granted while other
    // sessions hold edit locks.
    if (type == kKrxLockTransactionWrite && held == kKrxLockEdit) continue;
    // Every slot's byte but this session's own.
    const int32_t base = held * c;
    // Two ranges around the session's own byte: with c = 8 and session 3, bytes base..base+2 and
    // base+4..base+7. Slot 0 has no first range, and the last slot has no second.
    if (session > 0 && file.IsRegionLocked(base, session)) return true;
    if (session + 1 < c && file.IsRegionLocked(base + session + 1, c - session - 1)) return true;
  }
  // Sessions of this process hold locks granted by coverage that no byte
  // shows: their lists speak for them.
  for (auto& [slot, list] : lists_) {
    if (slot == session) continue;
    for (const TKrxTableLock& lock : list.Locks()) {
      if (lock.tableKey != tableKey || KrxTableLocksCompatible(type, lock.type)) continue;
      if (type == kKrxLockTransactionWrite && lock.type == kKrxLockEdit) continue;
      return true;
    }
  }
  return false;
}

bool TKrxDatabaseTableLockManager::HoldsLock(int32_t session, int32_t tableKey, int type) {
  // Only the exact type in the session's list counts; a lock held only by coverage of a stronger
  // one is not reported.
  if (!Tracked(session)) return false;
  std::lock_guard<std::recursive_mutex> guard(criticalSection_);
  auto it = lists_.find(session);
  return it != lists_.end() && it->second.Find(static_cast<uint8_t>(type), tableKey) != nullptr;
}

bool TKrxDatabaseTableLockManager::LockTable(int32_t session, int32_t tableKey, int type, int pauseMs,
                                             int attempts) {
  // Untracked sessions (manager inactive, or a negative session) are granted every lock without
  // anything being recorded.
  if (!Tracked(session)) return true;
  std::unique_lock<std::recursive_mutex> guard(criticalSection_);
  const uint8_t t = static_cast<uint8_t>(type);
  if (TKrxTableLock* held = List(session).Find(t, tableKey)) {
    // An edit lock cannot be nested: asking for it again fails.
    if (t == kKrxLockEdit) return false;
    ++held->count;
    return true;
  }
  for (const TKrxTableLock& lock : List(session).Locks()) {
    // Record locks never grant table locks by coverage. A lock granted by coverage is listed with
    // no byte in the file.
    if (lock.tableKey != tableKey || lock.type == kKrxLockRecord || !KrxTableLockCovers(lock.type, t)) continue;
    List(session).Locks().push_back({t, tableKey, 1, false, 0, {}});
    return true;
  }
  TKrxInternalDBDirectAccessFile& file = File(tableKey);
  const int32_t c = file.GetSize() / 12;
  // The slot count comes from the file's size, so a slot number beyond that file is refused.
  if (session >= c) throw EKrxException(KrxError::TableLockSlotBeyondFile);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) {
      guard.unlock();
      Pause(pauseMs);
      guard.lock();
    }
    // A busy master lock counts as a failed attempt; with attempts at 0 the loop never runs, and
    // false is returned.
    if (!file.LockFile()) continue;
    bool granted = !Conflicts(session, tableKey, file, t);
    // An exclusive lock sets no byte: the master lock kept at this point is the lock.
    if (granted && t != kKrxLockExclusive && !file.LockByte(t * c + session)) {
      file.UnlockFile();
      throw EKrxException(KrxError::CannotSetTableLock);
    }
    if (!granted || t != kKrxLockExclusive) file.UnlockFile();
    if (granted) {
      List(session).Locks().push_back({t, tableKey, 1, true, 1, {}});
      return true;
    }
  }
  return false;
}

// Runs while the caller holds the master lock; gives a byte to each unwritten lock on the table
// that the released type covered.
void TKrxDatabaseTableLockManager::WriteCoveredLocks(int32_t session, int32_t tableKey,
                                                     TKrxInternalDBDirectAccessFile& file, uint8_t releasedType) {
  const int32_t c = file.GetSize() / 12;
  for (TKrxTableLock& lock : List(session).Locks()) {
    if (lock.tableKey != tableKey || lock.writtenToFile || lock.type >= kFileLockTypes) continue;
    if (!KrxTableLockCovers(releasedType, lock.type)) continue;
    if (!file.LockByte(lock.type * c + session)) throw EKrxException(KrxError::CannotSetTableLock);
    lock.writtenToFile = true;
  }
}

void TKrxDatabaseTableLockManager::UnlockTable(int32_t session, int32_t tableKey, int type, bool force) {
  if (!Tracked(session)) return;
  std::lock_guard<std::recursive_mutex> guard(criticalSection_);
  std::vector<TKrxTableLock>& locks = List(session).Locks();
  auto it = std::find_if(locks.begin(), locks.end(),
                         [&](const TKrxTableLock& l) { return l.type == type && l.tableKey == tableKey; });
  if (it == locks.end()) return;
  // force drops the entry whatever its nesting count.
  if (--it->count > 0 && !force) return;
  const bool written = it->writtenToFile;
  locks.erase(it);
  // A lock that was never written to the file only leaves the list.
  if (!written) return;
  TKrxInternalDBDirectAccessFile& file = File(tableKey);
  const int32_t c = file.GetSize() / 12;
  const bool exclusive = type == kKrxLockExclusive;
  // An exclusive lock is the master lock itself.
  if (!exclusive && !LockMaster(file, kUnlockAttempts, kUnlockPauseMs))
    throw EKrxException(KrxError::CannotUnlockTable);
  try {
    // What the released lock granted by coverage must now stand on its own.
    WriteCoveredLocks(session, tableKey, file, static_cast<uint8_t>(type));
  } catch (...) {
    file.UnlockFile();
    throw;
  }
  bool unlocked = exclusive;
  // For an exclusive lock no byte was set, so unlocked starts true and only the master lock is
  // released.
  for (int attempt = 0; !unlocked && attempt < kUnlockAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kUnlockPauseMs));
    unlocked = file.UnlockByte(type * c + session);
  }
  bool masterReleased = false;
  for (int attempt = 0; !masterReleased && attempt < kUnlockAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kUnlockPauseMs));
    masterReleased = file.UnlockFile();
  }
  if (!unlocked || !masterReleased) throw EKrxException(KrxError::CannotUnlockTable);
}

bool TKrxDatabaseTableLockManager::LockRecord(int32_t session, int32_t tableKey, const TKrxRecordID& id, int pauseMs,
                                              int attempts) {
  if (!Tracked(session)) return true;
  std::unique_lock<std::recursive_mutex> guard(criticalSection_);
  // A session holds at most one record lock per table: asking for a second fails.
  if (List(session).Find(kKrxLockRecord, tableKey)) return false;
  // An exclusive or transaction write lock on the table makes the record lock a list entry only.
  if (List(session).Find(kKrxLockExclusive, tableKey) || List(session).Find(kKrxLockTransactionWrite, tableKey)) {
    List(session).Locks().push_back({kKrxLockRecord, tableKey, 1, false, 0, id});
    return true;
  }
  TKrxInternalDBDirectAccessFile& file = File(tableKey);
  const int32_t c = file.GetSize() / 12;
  if (session >= c) throw EKrxException(KrxError::TableLockSlotBeyondFile);
  // The wait is bounded by time, not by the number of tries: 100 ms and 900 attempts allow 90000
  // ms.
  const int budgetMs = pauseMs * attempts;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (file.LockFile()) {
      bool taken = false;
      // The bytes of other sessions of this process are invisible through the shared descriptor,
      // so their lists are searched for the same record.
      for (auto& [slot, list] : lists_) {
        if (slot == session) continue;
        for (const TKrxTableLock& lock : list.Locks())
          taken = taken || (lock.type == kKrxLockRecord && lock.tableKey == tableKey && lock.recordID == id);
      }
      if (!taken) {
        idBuffer_.resize(static_cast<size_t>(6) * c);
        file.DirectReadBuffer(idBuffer_.data(), 6 * c, 6 * c);
        for (int32_t s = 0; s < c && !taken; ++s) {
          if (s == session || GetI32(idBuffer_.data(), 6 * s) != id.pageNo ||
              GetU16(idBuffer_.data(), 6 * s + 4) != id.slot)
            continue;
          // A stored ID counts only while its slot's record byte is locked, so IDs left by
          // released slots are ignored.
          taken = file.IsByteLocked(5 * c + s);
        }
      }
      if (!taken) {
        if (!file.LockByte(5 * c + session)) {
          file.UnlockFile();
          throw EKrxException(KrxError::CannotLockRecord);
        }
        uint8_t stored[6];
        PutI32(stored, 0, id.pageNo);
        PutU16(stored, 4, id.slot);
        // The ID is stored under the master lock, after the byte is set, so readers holding that
        // lock never see the byte without its ID.
        file.DirectWriteBuffer(stored, 6, 6 * c + 6 * session);
      }
      file.UnlockFile();
      if (!taken) {
        List(session).Locks().push_back({kKrxLockRecord, tableKey, 1, true, 1, id});
        return true;
      }
    }
    // At least one try is made before the budget is checked.
    if (Millis(start) >= budgetMs) return false;
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(pauseMs, 1)));
    guard.lock();
  }
}

void TKrxDatabaseTableLockManager::UnlockRecord(int32_t session, int32_t tableKey) {
  if (!Tracked(session)) return;
  std::lock_guard<std::recursive_mutex> guard(criticalSection_);
  std::vector<TKrxTableLock>& locks = List(session).Locks();
  auto it = std::find_if(locks.begin(), locks.end(),
                         [&](const TKrxTableLock& l) { return l.type == kKrxLockRecord && l.tableKey == tableKey; });
  if (it == locks.end()) return;
  const bool written = it->writtenToFile;
  locks.erase(it);
  if (!written) return;
  TKrxInternalDBDirectAccessFile& file = File(tableKey);
  const int32_t c = file.GetSize() / 12;
  if (!LockMaster(file, kUnlockAttempts, kUnlockPauseMs)) throw EKrxException(KrxError::CannotUnlockRecord);
  bool unlocked = false;
  for (int attempt = 0; !unlocked && attempt < kUnlockAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kUnlockPauseMs));
    unlocked = file.UnlockByte(5 * c + session);
  }
  file.UnlockFile();
  if (!unlocked) throw EKrxException(KrxError::CannotUnlockRecord);
}

bool TKrxDatabaseTableLockManager::LockModifiedTablesForCommit(int32_t session) {
  if (!Tracked(session)) return true;
  std::vector<int32_t> modified;
  {
    std::lock_guard<std::recursive_mutex> guard(criticalSection_);
    for (const TKrxTableLock& lock : List(session).Locks())
      if (lock.type == kKrxLockTransactionWrite && !List(session).Find(kKrxLockWrite, lock.tableKey))
        modified.push_back(lock.tableKey);
  }
  std::vector<int32_t> taken;
  for (int32_t key : modified) {
    if (LockTable(session, key, kKrxLockWrite, commitPauseMs_, commitAttempts_)) {
      taken.push_back(key);
      continue;
    }
    // Forced unlocks undo only the write locks this call took, whatever their nesting.
    for (int32_t k : taken) UnlockTable(session, k, kKrxLockWrite, true);
    return false;
  }
  return true;
}

void TKrxDatabaseTableLockManager::ReleaseTransactionLocks(int32_t session) {
  if (!Tracked(session)) return;
  std::vector<int32_t> recordTables, transactionTables, writeTables;
  {
    std::lock_guard<std::recursive_mutex> guard(criticalSection_);
    for (const TKrxTableLock& lock : List(session).Locks()) {
      if (lock.type == kKrxLockRecord) recordTables.push_back(lock.tableKey);
      if (lock.type == kKrxLockTransactionWrite) transactionTables.push_back(lock.tableKey);
    }
    // The write locks of the commit; a post outside a transaction lets go
    // of its own.
    for (int32_t key : transactionTables)
      if (List(session).Find(kKrxLockWrite, key)) writeTables.push_back(key);
  }
  // A record still being edited keeps its table's edit lock once the
  // transaction lock that covered it is gone.
  for (int32_t key : recordTables)
    if (!HoldsLock(session, key, kKrxLockEdit)) LockTable(session, key, kKrxLockEdit, 100, 900);
  // The write locks go before the transaction write locks on the same tables.
  for (int32_t key : writeTables) UnlockTable(session, key, kKrxLockWrite, true);
  for (int32_t key : transactionTables) UnlockTable(session, key, kKrxLockTransactionWrite, true);
}

void TKrxDatabaseTableLockManager::EndSession(int32_t session) {
  if (!Tracked(session)) return;
  std::vector<TKrxTableLock> left;
  {
    std::lock_guard<std::recursive_mutex> guard(criticalSection_);
    auto it = lists_.find(session);
    if (it == lists_.end()) return;
    // A copy is needed because each unlock erases from the session's own list.
    left = it->second.Locks();
  }
  // Strongest last: what they covered is written as they go, then released.
  for (auto lock = left.rbegin(); lock != left.rend(); ++lock) {
    try {
      if (lock->type == kKrxLockRecord) UnlockRecord(session, lock->tableKey);
      else UnlockTable(session, lock->tableKey, lock->type, true);
    } catch (const EKrxException&) {
    }
  }
  std::lock_guard<std::recursive_mutex> guard(criticalSection_);
  lists_.erase(session);
  // The session's list is erased first, so the error is raised only after every lock has been
  // tried.
  if (!left.empty()) throw EKrxException(KrxError::TableLocksStillExist);
}

}  // namespace krx
