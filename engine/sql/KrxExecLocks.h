// Table locks a statement holds while it runs: a query locks its tables for
// reading for as long as its tree runs, so that it reads one committed state
// of each; a change locks its table for writing. A lock that cannot be had
// is tried again after a pause, a fixed number of times, and then the
// statement fails with "Table is locked". Files opened by one user keep no
// locks: every request is granted at once.
#pragma once

#include <cstdint>
#include <vector>

#include "KrxErrors.h"

namespace krx {

class TKrxAO;
class TKrxDiskDatabaseData;
class TKrxExecSession;

struct TKrxLockRetry {
  int pauseMs;
  int attempts;
};

// Queries: 100 ms between 900 tries (about 90 seconds).
inline constexpr TKrxLockRetry kKrxReadLockRetry{100, 900};
// INSERT ... SELECT, UPDATE, DELETE: 80 ms between 1125 tries.
inline constexpr TKrxLockRetry kKrxWriteLockRetry{80, 1125};

class TKrxStatementLocks {
 public:
  TKrxStatementLocks() = default;
  ~TKrxStatementLocks();
  TKrxStatementLocks(const TKrxStatementLocks&) = delete;
  TKrxStatementLocks& operator=(const TKrxStatementLocks&) = delete;

  // Takes a lock of `type` on the table whose lock key is `tableKey`; when
  // every try fails, lets go of what it holds and raises `failure`.
  void Lock(TKrxDiskDatabaseData& database, int32_t session, int32_t tableKey, int type, TKrxLockRetry retry,
            KrxError failure);
  // Locks every stored table of the tree for reading, each in the session
  // it is read in ("Table is locked", 20225).
  void LockTreeForReading(TKrxAO& tree, TKrxExecSession& session, TKrxLockRetry retry = kKrxReadLockRetry);
  // Lets go of every lock ("Cannot unlock table" when one cannot be).
  void Release();

 private:
  struct THeld {
    TKrxDiskDatabaseData* database;
    int32_t session;
    int32_t tableKey;
    int type;
  };
  std::vector<THeld> held_;
};

}  // namespace krx
