// Table locks of statements on a file shared by several sessions: a query
// locks its tables for reading while it runs and lets them go afterwards; a
// table another session holds for writing makes the lock fail after its
// tries with "Table is locked", and nothing taken before stays locked.
// INSERT ... SELECT waits for its target with the rows already copied.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

#include "../KrxTempDir.h"
#include "KrxAOJoin.h"
#include "KrxAOTable.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxExecLocks.h"
#include "KrxExecSession.h"
#include "KrxProcessor.h"
#include "KrxResultCursor.h"
#include "KrxTableDataDisk.h"
#include "KrxTableDataStream.h"
#include "KrxTemporaryDatabaseData.h"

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

// While the target stays locked by another session the rows already wait
// in a temporary table; once the lock is let go they are written and the
// table is dropped.
TEST_F(ExecLocksTest, InsertSelectWaitsForItsTargetWithTheRowsInATemporaryTable) {
  ASSERT_TRUE(data->TableLocks().LockTable(other, keyB, kKrxLockWrite, 0, 1));
  TKrxTemporaryDatabaseData temp(true);
  std::atomic<int64_t> affected{-1};
  std::string failure;
  std::thread insert([&] {
    TKrxDirectExecSession session(*data, mine);
    session.SetTemporaryDatabase(&temp);
    TKrxSQLProcessor processor(nullptr);
    processor.SetSQL("insert into b select x from a");
    failure = Failure([&] { processor.Execute(session); });
    affected = processor.RowsAffected();
  });
  // The temporary table's name and its rows, once it shows.
  auto waiting = [&](std::string& name) {
    std::lock_guard<std::recursive_mutex> guard(temp.CriticalSection());
    for (const auto& [key, table] : temp.Tables()) {
      name = table->Name();
      TKrxCursor cursor(other);
      table->Attach(cursor);
      const int64_t rows = table->RecordCount(cursor);
      table->Detach(cursor);
      return rows;
    }
    return int64_t{-1};
  };
  std::string name;
  int64_t rows = -1;
  for (int i = 0; i < 500 && rows < 0; ++i) {
    rows = waiting(name);
    if (rows < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  data->TableLocks().UnlockTable(other, keyB, kKrxLockWrite);
  insert.join();

  EXPECT_TRUE(std::regex_match(
      name, std::regex("TmpTableForInsert\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}")))
      << name;
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(affected.load(), 1);
  std::string left;
  EXPECT_EQ(waiting(left), -1) << left;
  TKrxDirectExecSession session(*data, mine);
  TKrxSQLProcessor processor(nullptr);
  processor.SetSQL("select y from b");
  processor.Execute(session);
  auto result = processor.TakeResult();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->RowCount(), 1);
  EXPECT_EQ(result->Value(0, 0).AsInt64(), 1);
}

}  // namespace
}  // namespace krx
