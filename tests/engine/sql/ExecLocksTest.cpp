// Table locks of statements on a file shared by several sessions: a query
// locks its tables for reading while it runs and lets them go afterwards; a
// table another session holds for writing makes the lock fail after its
// tries with "Table is locked", and nothing taken before stays locked.
#include <gtest/gtest.h>

#include "../KrxTempDir.h"
#include "KrxAOJoin.h"
#include "KrxAOTable.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxExecLocks.h"
#include "KrxExecSession.h"
#include "KrxProcessor.h"
#include "KrxTableDataDisk.h"

namespace krx {
namespace {

class ExecLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      auto created = TKrxDiskDatabaseData::Acquire(path);
      created->CreateDatabase({}, 8, 4096, 8);
      TKrxDirectExecSession session(*created, created->ConnectSession());
      TKrxSQLProcessor processor(nullptr);
      processor.SetSQL("create table a(x integer); create table b(y integer); insert into a values(1)");
      processor.Execute(session);
      created->DisconnectSession(session.SessionID());
      created->Close();
    }
    data = TKrxDiskDatabaseData::Acquire(path);
    bool multiUser = true, readOnly = false;
    data->Open({}, multiUser, false, readOnly);
    ASSERT_TRUE(data->TableLocks().Active());
    mine = data->ConnectSession();
    other = data->ConnectSession();
    keyA = TKrxDiskTableData::OpenTable(*data, "a")->LockKey();
    keyB = TKrxDiskTableData::OpenTable(*data, "b")->LockKey();
  }
  void TearDown() override {
    data->TableLocks().UnlockTable(other, keyB, kKrxLockWrite, true);
    data->DisconnectSession(other);
    data->DisconnectSession(mine);
    data->Close();
  }
  // The message and code of the failure of `action` ("" when none).
  template <typename F>
  static std::string Failure(F action) {
    try {
      action();
    } catch (const EKrxException& e) {
      return e.Message() + " #" + std::to_string(e.NativeError());
    }
    return {};
  }

  test::TempDir dir;
  std::string path = dir.File("locks.krx");
  std::shared_ptr<TKrxDiskDatabaseData> data;
  int32_t mine = -1, other = -1, keyA = 0, keyB = 0;
};

TEST_F(ExecLocksTest, QueryHoldsReadLocksOnlyWhileItRuns) {
  TKrxDirectExecSession session(*data, mine);
  TKrxStatementLocks locks;
  auto tree = std::make_unique<TKrxAOJoin>(std::make_unique<TKrxAOTable>(session, "a", ""),
                                           std::make_unique<TKrxAOTable>(session, "b", ""), jtCross);
  locks.LockTreeForReading(*tree, session, {1, 3});
  EXPECT_TRUE(data->TableLocks().HoldsLock(mine, keyA, kKrxLockRead));
  EXPECT_TRUE(data->TableLocks().HoldsLock(mine, keyB, kKrxLockRead));
  // Another session cannot write meanwhile.
  EXPECT_FALSE(data->TableLocks().LockTable(other, keyA, kKrxLockWrite, 1, 2));
  locks.Release();
  EXPECT_FALSE(data->TableLocks().HoldsLock(mine, keyA, kKrxLockRead));
  EXPECT_FALSE(data->TableLocks().HoldsLock(mine, keyB, kKrxLockRead));

  // Through SQL: the rows come and no lock stays.
  TKrxSQLProcessor processor(nullptr);
  processor.SetSQL("select a.x from a, b where 1=1 union select x from a");
  processor.Execute(session);
  ASSERT_TRUE(processor.TakeResult());
  EXPECT_FALSE(data->TableLocks().HoldsLock(mine, keyA, kKrxLockRead));
  EXPECT_FALSE(data->TableLocks().HoldsLock(mine, keyB, kKrxLockRead));
}

TEST_F(ExecLocksTest, TableLockedForWritingFailsTheQueryAndFreesTheOthers) {
  ASSERT_TRUE(data->TableLocks().LockTable(other, keyB, kKrxLockWrite, 0, 1));
  TKrxDirectExecSession session(*data, mine);
  auto tree = std::make_unique<TKrxAOJoin>(std::make_unique<TKrxAOTable>(session, "a", ""),
                                           std::make_unique<TKrxAOTable>(session, "b", ""), jtCross);
  TKrxStatementLocks locks;
  EXPECT_EQ(Failure([&] { locks.LockTreeForReading(*tree, session, {1, 3}); }), "Table is locked #20225");
  // Table a was locked first; it is free again.
  EXPECT_FALSE(data->TableLocks().HoldsLock(mine, keyA, kKrxLockRead));
  EXPECT_TRUE(data->TableLocks().LockTable(other, keyA, kKrxLockWrite, 1, 2));
  data->TableLocks().UnlockTable(other, keyA, kKrxLockWrite);

  // Once the writer lets go the same tree locks.
  data->TableLocks().UnlockTable(other, keyB, kKrxLockWrite);
  locks.LockTreeForReading(*tree, session, {1, 3});
  EXPECT_TRUE(data->TableLocks().HoldsLock(mine, keyB, kKrxLockRead));
}

}  // namespace
}  // namespace krx
