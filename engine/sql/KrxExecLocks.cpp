#include "KrxExecLocks.h"

#include "KrxAOTable.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxExecSession.h"
#include "KrxExecTable.h"

namespace krx {

TKrxStatementLocks::~TKrxStatementLocks() {
  try {
    Release();
  } catch (...) {
  }
}

void TKrxStatementLocks::Lock(TKrxDiskDatabaseData& database, int32_t session, int32_t tableKey, int type,
                              TKrxLockRetry retry, KrxError failure) {
  TKrxDatabaseTableLockManager& locks = database.TableLocks();
  if (!locks.Active() || session < 0) return;
  if (!locks.LockTable(session, tableKey, type, retry.pauseMs, retry.attempts)) {
    try {
      Release();
    } catch (...) {
    }
    throw EKrxException(failure);
  }
  held_.push_back({&database, session, tableKey, type});
}

void TKrxStatementLocks::LockTreeForReading(TKrxAO& tree, TKrxExecSession& session, TKrxLockRetry retry) {
  if (auto* table = dynamic_cast<TKrxAOTable*>(&tree)) {
    TKrxExecSession& own = table->OwnSession() ? *table->OwnSession() : session;
    // In-memory tables have no table locks.
    if (!table->Table().InMemory())
      Lock(own.Database(), own.SessionID(), table->Table().LockKey(), kKrxLockRead, retry, KrxError::QueryTableLocked);
  }
  if (tree.Left()) LockTreeForReading(*tree.Left(), session, retry);
  if (tree.Right()) LockTreeForReading(*tree.Right(), session, retry);
}

void TKrxStatementLocks::Release() {
  bool failed = false;
  while (!held_.empty()) {
    const THeld held = held_.back();
    held_.pop_back();
    try {
      held.database->TableLocks().UnlockTable(held.session, held.tableKey, held.type);
    } catch (const EKrxException&) {
      failed = true;
    }
  }
  if (failed) throw EKrxException(KrxError::QueryCannotUnlockTable);
}

}  // namespace krx
