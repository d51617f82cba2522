// Table locks of statements on a file shared by several sessions: a query
// locks its tables (those its subqueries read too) for reading while it runs
// and lets them go afterwards; a table another session holds for writing
// makes the lock fail after its tries with "Table is locked", and nothing
// taken before stays locked. The pauses between tries are counted through
// the lock pause instead of being slept. INSERT ... SELECT waits for its
// target with the rows already copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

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

// Stands in for the pause between lock tries while it lives: notes each
// pause's length and runs `onPause`, without sleeping.
class PauseRecorder {
 public:
  explicit PauseRecorder(std::function<void()> onPause = {}) {
    Pauses().clear();
    OnPause() = std::move(onPause);
    KrxSetTableLockPause(&Record);
  }
  ~PauseRecorder() {
    KrxSetTableLockPause(nullptr);
    OnPause() = {};
  }
  static std::vector<int>& Pauses() {
    static std::vector<int> pauses;
    return pauses;
  }

 private:
  static std::function<void()>& OnPause() {
    static std::function<void()> onPause;
    return onPause;
  }
  static void Record(int ms) {
    Pauses().push_back(ms);
    if (OnPause()) OnPause()();
  }
};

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

  // The failure of one statement run in this test's session.
  std::string StatementFailure(const std::string& sql) {
    TKrxDirectExecSession session(*data, mine);
    TKrxSQLProcessor processor(nullptr);
    processor.SetSQL(sql);
    return Failure([&] { processor.Execute(session); });
  }
  // The first column of every row a query gives in this test's session.
  std::vector<int64_t> FirstColumn(const std::string& sql) {
    TKrxDirectExecSession session(*data, mine);
    TKrxSQLProcessor processor(nullptr);
    processor.SetSQL(sql);
    processor.Execute(session);
    std::vector<int64_t> values;
    auto result = processor.TakeResult();
    if (!result) ADD_FAILURE() << sql << ": no rows";
    for (int64_t r = 0; result && r < result->RowCount(); ++r) values.push_back(result->Value(r, 0).AsInt64());
    return values;
  }
  // Whether this test's session holds any read or write lock on the table.
  bool HoldsAnyLock(int32_t key) {
    for (int type : {kKrxLockRead, kKrxLockEdit, kKrxLockTransactionWrite, kKrxLockWrite})
      if (data->TableLocks().HoldsLock(mine, key, type)) return true;
    return false;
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
  // The temporary table's name and its rows, once it shows (it is made
  // before the row goes in: wait for the row).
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
  for (int i = 0; i < 500 && rows < 1; ++i) {
    rows = waiting(name);
    if (rows < 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
  EXPECT_EQ(FirstColumn("select y from b"), std::vector<int64_t>{1});
}

TEST_F(ExecLocksTest, TablesReadOnlyBySubqueriesAreLockedWithTheStatement) {
  // Table b is read by a subquery only, and another session writes it.
  ASSERT_TRUE(data->TableLocks().LockTable(other, keyB, kKrxLockWrite, 0, 1));
  const char* const kStatements[] = {
      "select x from a where x in (select y from b)",
      "select x, (select count(*) from b) from a",
      "select x from a group by x having count(*) > (select count(*) from b)",
      "select a.x from a left join a a2 on a.x = a2.x and exists(select y from b)",
      "select x from a where exists(select * from a a2 where a2.x in (select y from b))",
      "select x from (select x from a where x not in (select y from b)) d",
      "select x from a union select x from a where x in (select y from b)",
      "insert into a select x from a where x in (select y from b)",
      "insert into a values((select count(*) from b))",
      "update a set x = 2 where x in (select y from b)",
      "update a set x = (select count(*) from b)",
      "delete from a where x in (select y from b)",
  };
  for (const char* sql : kStatements) {
    SCOPED_TRACE(sql);
    PauseRecorder pauses;
    EXPECT_EQ(StatementFailure(sql), "Table is locked #20225");
    // 900 waits of 100 ms, once: an UPDATE does not start again.
    EXPECT_EQ(PauseRecorder::Pauses(), std::vector<int>(900, 100));
    EXPECT_FALSE(HoldsAnyLock(keyA));
    EXPECT_FALSE(HoldsAnyLock(keyB));
  }
  // Nothing of this session stays in the file either.
  EXPECT_TRUE(data->TableLocks().LockTable(other, keyA, kKrxLockWrite, 0, 1));
  data->TableLocks().UnlockTable(other, keyA, kKrxLockWrite);
  EXPECT_EQ(StatementFailure("select count(*) from a"), "");
}

TEST_F(ExecLocksTest, AWaitingQueryHoldsNoLockAndRunsOnceTheWriterLetsGo) {
  ASSERT_TRUE(data->TableLocks().LockTable(other, keyB, kKrxLockWrite, 0, 1));
  // Table a, read twice and locked before b, is let go at every pause; the
  // writer finishes during the third.
  std::vector<bool> heldWhilePausing;
  PauseRecorder pauses([&] {
    heldWhilePausing.push_back(HoldsAnyLock(keyA));
    if (heldWhilePausing.size() == 3) data->TableLocks().UnlockTable(other, keyB, kKrxLockWrite);
  });
  EXPECT_EQ(StatementFailure("select x from a where x in (select x from a) and not exists(select y from b)"), "");
  EXPECT_EQ(heldWhilePausing, std::vector<bool>(3, false));
  EXPECT_FALSE(HoldsAnyLock(keyA));
  EXPECT_FALSE(HoldsAnyLock(keyB));
}

TEST_F(ExecLocksTest, StatementsWaitTheirFixedPausesForATableLockedForWriting) {
  ASSERT_TRUE(data->TableLocks().LockTable(other, keyB, kKrxLockWrite, 0, 1));
  struct Case {
    const char* sql;
    const char* error;
    size_t pauses;
    int shortestMs, longestMs;
  };
  // A query waits 100 ms between its tries; a change tries 1125 times, 80
  // ms apart, each pause drawn from the second half of that so that
  // colliding processes do not retry in step.
  const Case kCases[] = {
      {"select y from b", "Table is locked #20225", 900, 100, 100},
      {"insert into b select x from a", "Table is locked #20224", 1124, 40, 79},
      {"update b set y = 1", "Table is locked #20223", 1124, 40, 79},
      {"delete from b", "Table is locked #20223", 1124, 40, 79},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    PauseRecorder pauses;
    EXPECT_EQ(StatementFailure(c.sql), c.error);
    const std::vector<int>& waited = PauseRecorder::Pauses();
    ASSERT_EQ(waited.size(), c.pauses);
    EXPECT_GE(*std::min_element(waited.begin(), waited.end()), c.shortestMs);
    EXPECT_LE(*std::max_element(waited.begin(), waited.end()), c.longestMs);
    EXPECT_FALSE(HoldsAnyLock(keyA));
    EXPECT_FALSE(HoldsAnyLock(keyB));
  }
}

// A table that a session of another process has open, or locks, stays as it
// is: dropping or renaming it would leave that session with pages that are
// no longer the table's.
TEST_F(ExecLocksTest, ATableInUseElsewhereIsNeitherDroppedNorRenamedNorEmptied) {
  PauseRecorder pauses;
  ASSERT_TRUE(data->TableLocks().LockTable(other, keyA, kKrxLockOpen, 0, 1));
  EXPECT_EQ(StatementFailure("drop table a"),
            "Error dropping table: 'Cannot delete table 'a'. Table is open by another dataset' #30250");
  EXPECT_EQ(StatementFailure("rename table a to c"),
            "Error altering table: 'Cannot rename table 'a'. Table is open by another dataset' #30265");
  // A restructure writes a new table and drops the old one: it stops there
  // and leaves no table of its own behind.
  EXPECT_EQ(StatementFailure("alter table a add (z integer)"),
            "Error altering table: 'Restructure table error: 'Cannot delete table 'a'. Table is open by another "
            "dataset'' #30265");
  EXPECT_EQ(data->TableList().TableNames().size(), 2u);
  ASSERT_TRUE(data->TableLocks().LockTable(other, keyA, kKrxLockWrite, 0, 1));
  EXPECT_EQ(StatementFailure("truncate table a"), "Error truncating table: 'Table is locked' #30491");
  data->TableLocks().UnlockTable(other, keyA, kKrxLockWrite);
  data->TableLocks().UnlockTable(other, keyA, kKrxLockOpen);
  EXPECT_FALSE(HoldsAnyLock(keyA));
  EXPECT_EQ(FirstColumn("select x from a"), std::vector<int64_t>{1});
  // Once the other session has let go, the table goes.
  EXPECT_EQ(StatementFailure("rename table a to c"), "");
  EXPECT_EQ(StatementFailure("drop table c"), "");
}

}  // namespace
}  // namespace krx
