/*
 * Collects the stored tables a statement reads and takes read locks on them. AddTree walks the
 * operator tree through its left and right inputs and through every subquery in its expressions.
 * It notes each (database, session, lock key) once, skipping in-memory tables, databases whose
 * lock manager is inactive and negative session numbers. LockForReading then tries them all,
 * releasing and pausing between tries. Release unlocks in reverse order and keeps going after a
 * failure.
 */
#include "KrxExecLocks.h"

#include <algorithm>

#include "KrxAOTable.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxExecBind.h"
#include "KrxExecSession.h"
#include "KrxExecTable.h"
#include "KrxExprNodeSubquery.h"

namespace krx {

TKrxStatementLocks::~TKrxStatementLocks() {
  try {
    Release();
  } catch (...) {
  }
}

void TKrxStatementLocks::AddTree(TKrxAO& tree, TKrxExecSession& session) {
  auto* table = dynamic_cast<TKrxAOTable*>(&tree);
  // In-memory tables and files of one user have no table locks.
  if (table && !table->Table().InMemory()) {
    // A table of another file is locked in that file's own session, so one key in two sessions
    // makes two entries.
    TKrxExecSession& own = table->OwnSession() ? *table->OwnSession() : session;
    const TTable noted{&own.Database(), own.SessionID(), table->Table().LockKey()};
    if (noted.database->TableLocks().Active() && noted.session >= 0 &&
        std::find(tables_.begin(), tables_.end(), noted) == tables_.end())
      tables_.push_back(noted);
  }
  tree.ForEachExpression([&](TKrxExprNode& expression) { AddExpression(expression, session); });
  if (tree.Left()) AddTree(*tree.Left(), session);
  if (tree.Right()) AddTree(*tree.Right(), session);
}

void TKrxStatementLocks::AddExpression(TKrxExprNode& node, TKrxExecSession& session) {
  node.ForEach([&](TKrxExprNode& n) {
    if (n.Operation() != eoSubquery) return;
    // A subquery without a runner fails when it is evaluated.
    if (auto* runner = dynamic_cast<TKrxSubqueryRunner*>(static_cast<const TKrxExprNodeSubquery&>(n).Runner()))
      AddTree(runner->Tree(), session);
  });
}

bool TKrxStatementLocks::TryLockAll() {
  for (const TTable& table : tables_) {
    if (!table.database->TableLocks().LockTable(table.session, table.tableKey, kKrxLockRead, 0, 1)) return false;
    // Each lock is recorded as soon as it is taken, so Release after a refusal undoes exactly
    // these.
    held_.push_back(table);
  }
  return true;
}

void TKrxStatementLocks::LockForReading(TKrxLockRetry retry) {
  // With kKrxReadLockRetry {100, 901}: tries 1 to 900 each fail, release and pause 100 ms; the
  // 901st failure releases, then throws.
  for (int attempt = 1;; ++attempt) {
    if (TryLockAll()) return;
    Release();
    if (attempt >= retry.attempts) throw EKrxException(KrxError::QueryTableLocked);
    KrxTableLockPauseFor(retry.pauseMs);
  }
}

void TKrxStatementLocks::LockTreeForReading(TKrxAO& tree, TKrxExecSession& session, TKrxLockRetry retry) {
  AddTree(tree, session);
  LockForReading(retry);
}

void TKrxStatementLocks::Release() {
  bool failed = false;
  while (!held_.empty()) {
    const TTable held = held_.back();
    // Popped before unlocking, so a throwing unlock is not tried again and the loop still ends.
    held_.pop_back();
    try {
      held.database->TableLocks().UnlockTable(held.session, held.tableKey, kKrxLockRead);
    } catch (const EKrxException&) {
      failed = true;
    }
  }
  if (failed) throw EKrxException(KrxError::QueryCannotUnlockTable);
}

}  // namespace krx
