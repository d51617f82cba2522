// Table locks a statement holds while it runs: a query locks the tables it
// reads (those of its subqueries too) for reading for as long as its tree
// runs, so that it reads one committed state of each; a change locks its
// table for writing. When a read lock cannot be had, every one taken is let
// go before the pause, so that a waiting query blocks no writer, and then
// all are tried again, a fixed number of times, before the statement fails
// with "Table is locked". Files opened by one user keep no locks.
#pragma once

#include <cstdint>
#include <vector>

#include "KrxErrors.h"

namespace krx {

class TKrxAO;
class TKrxDiskDatabaseData;
class TKrxExecSession;
class TKrxExprNode;

struct TKrxLockRetry {
  int pauseMs;
  int attempts;  // tries in all; a pause comes between two of them
};

// Queries: 900 pauses of 100 ms between 901 tries (about 90 seconds).
inline constexpr TKrxLockRetry kKrxReadLockRetry{100, 901};
// INSERT ... SELECT, UPDATE, DELETE: 1125 tries, 80 ms apart.
inline constexpr TKrxLockRetry kKrxWriteLockRetry{80, 1125};

class TKrxStatementLocks {
 public:
  TKrxStatementLocks() = default;
  ~TKrxStatementLocks();
  TKrxStatementLocks(const TKrxStatementLocks&) = delete;
  TKrxStatementLocks& operator=(const TKrxStatementLocks&) = delete;

  // Notes the stored tables the tree reads, with those of the subqueries
  // of its expressions at any depth, each in the session it is read in.
  void AddTree(TKrxAO& tree, TKrxExecSession& session);
  // Notes the tables the subqueries of a free expression read.
  void AddExpression(TKrxExprNode& node, TKrxExecSession& session);
  // Locks every noted table for reading, each once ("Table is locked",
  // 20225, when the tries run out; nothing stays locked then).
  void LockForReading(TKrxLockRetry retry = kKrxReadLockRetry);
  // AddTree, then LockForReading.
  void LockTreeForReading(TKrxAO& tree, TKrxExecSession& session, TKrxLockRetry retry = kKrxReadLockRetry);
  // Lets go of every lock ("Cannot unlock table" when one cannot be).
  void Release();
  // Whether a lock is held now.
  bool Holding() const { return !held_.empty(); }

 private:
  struct TTable {
    TKrxDiskDatabaseData* database;
    int32_t session;
    int32_t tableKey;
    bool operator==(const TTable&) const = default;
  };
  // One try at every noted table; false at the first that is refused.
  bool TryLockAll();

  std::vector<TTable> tables_;
  std::vector<TTable> held_;
};

}  // namespace krx
