// Read operations in multi-user mode: each holds the table's read lock for
// its duration, so it waits while another process holds the write lock, in
// a process that opened the file read-only as well; emptying the table
// waits for the other process's locks; and a temporary index is rebuilt
// when another process changed the table.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"
#include "MultiUserConnection.h"
#include "SessionsTestChild.h"

namespace krx {
namespace {

using Clock = std::chrono::steady_clock;

using test::Connection;

// PrepareNewRecord, SetField on field 0 (FID) and InsertRecord must run in this order. Outside a
// transaction the insert needs the write lock.
void Insert(TKrxDiskTableData& t, TKrxCursor& c, int id) {
  t.PrepareNewRecord(c);
  t.SetField(c, 0, TKrxVariant::FromInt32(id));
  t.InsertRecord(c);
}

class LocksReadOperationsTest : public ::testing::Test {
 protected:
  // Builds table T with index I$FID on FID and records 10, 20 and 30, so FID order and insert
  // order agree.
  void SetUp() override {
    TKrxDiskDatabaseData data(path_);
    data.CreateDatabase({}, 8, 4096, 8);
    TKrxTableDefinition def;
    def.fields.Add("FID", TKrxAdvancedType::Integer);
    def.indexes.push_back(KrxIndexDefFromLists("I$FID", "FID", "", "", true, false));
    TKrxDiskTableData::CreateTable(data, "T", def);
    auto t = TKrxDiskTableData::OpenTable(data, "T");
    TKrxCursor c(data.ConnectSession());
    t->Attach(c);
    for (int id : {10, 20, 30}) Insert(*t, c, id);
    t->Detach(c);
    data.Close();
  }

  test::TempDir dir_;
  std::string path_ = dir_.File("reads.krx");
};

// The cases run in order on one cursor with I$FID active, so each depends on the last. "next"
// after "first" lands on 20, the record number there is 2, going to record 3 gives 30, and locate
// moves back to 20.
TEST_F(LocksReadOperationsTest, EveryReadOperationWaitsForAnotherProcesssWriteLock) {
  struct Case {
    const char* name;
    std::function<bool(TKrxDiskTableData&, TKrxCursor&)> read;  // true when it read the right thing
  };
  const std::vector<Case> cases = {
      {"record count", [](TKrxDiskTableData& t, TKrxCursor& c) { return t.RecordCount(c) == 3; }},
      {"first", [](TKrxDiskTableData& t, TKrxCursor& c) {
         return t.ReadRecord(c, TKrxReadMode::First) == kKrxRecordFound && t.GetField(c, 0).AsInt32() == 10;
       }},
      {"next", [](TKrxDiskTableData& t, TKrxCursor& c) {
         return t.ReadRecord(c, TKrxReadMode::Next) == kKrxRecordFound && t.GetField(c, 0).AsInt32() == 20;
       }},
      {"record number", [](TKrxDiskTableData& t, TKrxCursor& c) { return t.GetRecordNumber(c) == 2; }},
      {"go to record number", [](TKrxDiskTableData& t, TKrxCursor& c) {
         t.GoToRecordNumber(c, 3);
         return t.GetField(c, 0).AsInt32() == 30;
       }},
      {"locate", [](TKrxDiskTableData& t, TKrxCursor& c) {
         return t.LocateByKey(c, {TKrxVariant::FromInt32(20)}) && t.GetField(c, 0).AsInt32() == 20;
       }},
      {"approximate position", [](TKrxDiskTableData& t, TKrxCursor& c) {
         double share = t.GetRecordPosition(c);
         // The position is a share of the table, in the range 0 up to but not including 1.
         return share >= 0 && share < 1;
       }},
      {"upper bound of record positions", [](TKrxDiskTableData& t, TKrxCursor& c) {
         // The upper bound must lie above the position of the cursor's current record.
         return t.RecordPositionUpperBound(c) > t.RecordPosition(c.recordID);
       }},
  };
  std::string path = path_;
  // The child gets the case count so its loop takes the write lock once per case, in step with the
  // parent.
  const int count = static_cast<int>(cases.size());
  // For each case the child holds the write lock for 300 ms.
  test::ChildProcess writer([path, count](test::ChildProcess& self) {
    Connection w(path);
    int32_t key = TKrxDiskTableData::OpenTable(*w.data, "T")->LockKey();
    for (int i = 0; i < count; ++i) {
      if (self.Await() != 'g') return 3;
      // The child takes the write lock, answers 'h', holds it 300 ms and then releases it. The
      // parent checks for at least 200 ms, leaving 100 ms for the time between 'h' and the
      // parent's start.
      if (!w.data->TableLocks().LockTable(w.session, key, kKrxLockWrite, 20, 50)) return 2;
      self.Tell('h');
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      w.data->TableLocks().UnlockTable(w.session, key, kKrxLockWrite);
    }
    return 0;
  });
  Connection r(path_);
  auto t = TKrxDiskTableData::OpenTable(*r.data, "T");
  TKrxCursor c(r.session);
  t->Attach(c);
  // Set once before the loop, so every case reads in FID order.
  t->SetActiveIndex(c, "I$FID");
  for (const Case& test : cases) {
    writer.Send('g');
    ASSERT_EQ(writer.Receive(), 'h') << test.name;
    auto start = Clock::now();
    EXPECT_TRUE(test.read(*t, c)) << test.name;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 200)
        << test.name << " did not wait for the write lock";
    // After the read no read lock is left: a read operation holds the lock only for its duration.
    EXPECT_FALSE(r.data->TableLocks().HoldsLock(r.session, t->LockKey(), kKrxLockRead)) << test.name;
  }
  EXPECT_EQ(writer.Finish(), 0);
  t->Detach(c);
}

// A process that opened the file read-only locks like any other: its reads
// wait for a writer, and a writer waits for its read lock.
TEST_F(LocksReadOperationsTest, ReadOnlyProcessTakesTheReadLock) {
  std::string path = path_;
  test::ChildProcess writer([path](test::ChildProcess& self) {
    Connection w(path);
    auto t = TKrxDiskTableData::OpenTable(*w.data, "T");
    if (self.Await() != 'g') return 3;
    if (!w.data->TableLocks().LockTable(w.session, t->LockKey(), kKrxLockWrite, 20, 50)) return 2;
    self.Tell('h');
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w.data->TableLocks().UnlockTable(w.session, t->LockKey(), kKrxLockWrite);
    if (self.Await() != 'g') return 3;
    TKrxCursor c(w.session);
    t->Attach(c);
    auto start = Clock::now();
    Insert(*t, c, 40);
    // The insert counts as having waited at 200 ms or more. The parent holds its read lock 300 ms
    // after sending 'g'.
    bool waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() >= 200;
    t->Detach(c);
    self.Tell(waited ? 'w' : 'n');
    return 0;
  });
  // The second argument opens the file read-only. The two asserts show the lock manager is still
  // active for such a process.
  Connection r(path_, true);
  ASSERT_TRUE(r.data->ReadOnly());
  ASSERT_TRUE(r.data->TableLocks().Active());
  auto t = TKrxDiskTableData::OpenTable(*r.data, "T");
  TKrxCursor c(r.session);
  t->Attach(c);
  writer.Send('g');
  ASSERT_EQ(writer.Receive(), 'h');
  auto start = Clock::now();
  EXPECT_EQ(t->RecordCount(c), 3);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 200)
      << "the read did not wait for the write lock";
  // The read-only process takes an explicit read lock before telling the writer to insert, then
  // holds it 300 ms.
  ASSERT_TRUE(r.data->TableLocks().LockTable(r.session, t->LockKey(), kKrxLockRead, 40, 10));
  writer.Send('g');
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  r.data->TableLocks().UnlockTable(r.session, t->LockKey(), kKrxLockRead);
  EXPECT_EQ(writer.Receive(), 'w') << "the post did not wait for the read-only process's read lock";
  EXPECT_EQ(writer.Finish(), 0);
  // The writer's record 40 has been added to the original three.
  EXPECT_EQ(t->RecordCount(c), 4);
  t->Detach(c);
}

// Emptying commits at its end: it waits for every lock another process
// holds that a write lock cannot share the table with.
TEST_F(LocksReadOperationsTest, EmptyingWaitsForAnotherProcesssLocks) {
  // Each lock type the other process holds is one that a write lock cannot share the table with.
  const std::vector<int> held = {kKrxLockRead, kKrxLockTransactionWrite, kKrxLockWrite};
  std::string path = path_;
  test::ChildProcess other([path, held](test::ChildProcess& self) {
    Connection w(path);
    int32_t key = TKrxDiskTableData::OpenTable(*w.data, "T")->LockKey();
    for (int type : held) {
      if (self.Await() != 'g') return 3;
      if (!w.data->TableLocks().LockTable(w.session, key, type, 20, 50)) return 2;
      self.Tell('h');
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      w.data->TableLocks().UnlockTable(w.session, key, type);
    }
    return 0;
  });
  Connection r(path_);
  auto t = TKrxDiskTableData::OpenTable(*r.data, "T");
  TKrxCursor c(r.session);
  t->Attach(c);
  for (int type : held) {
    // Refills the table if an earlier case emptied it, so each Empty has a record to remove. The
    // first case starts with SetUp's three.
    if (t->RecordCount(c) == 0) Insert(*t, c, 40);
    other.Send('g');
    ASSERT_EQ(other.Receive(), 'h') << type;
    auto start = Clock::now();
    // Empty is called with the session, not the cursor. It returns only after the other process's
    // lock is released at about 300 ms.
    t->Empty(r.session);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 200)
        << "emptying did not wait for lock type " << type;
    EXPECT_EQ(t->RecordCount(c), 0) << type;
    // Emptying leaves no write lock held by this session.
    EXPECT_FALSE(r.data->TableLocks().HoldsLock(r.session, t->LockKey(), kKrxLockWrite)) << type;
  }
  EXPECT_EQ(other.Finish(), 0);
  t->Detach(c);
}

TEST_F(LocksReadOperationsTest, TemporaryIndexIsRebuiltAfterAnotherProcessChangedTheTable) {
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    Connection w(path);
    auto t = TKrxDiskTableData::OpenTable(*w.data, "T");
    TKrxCursor c(w.session);
    t->Attach(c);
    Insert(*t, c, 25);
    if (t->ReadRecord(c, TKrxReadMode::First) != kKrxRecordFound) return 4;  // 10, in physical order
    t->DeleteRecord(c);
    t->Detach(c);
    self.Tell('d');
    return 0;
  });
  Connection r(path_);
  auto t = TKrxDiskTableData::OpenTable(*r.data, "T");
  TKrxCursor c(r.session);
  t->Attach(c);
  // The orders checked below show this temporary index sorts FID from high to low.
  std::string name = t->AddTemporaryIndex(r.session, {{"FID", true, false, 20}});
  t->SetActiveIndex(c, name);
  auto order = [&] {
    std::vector<int> ids;
    for (int found = t->ReadRecord(c, TKrxReadMode::First); found == kKrxRecordFound;
         found = t->ReadRecord(c, TKrxReadMode::Next))
      ids.push_back(t->GetField(c, 0).AsInt32());
    return ids;
  };
  EXPECT_EQ(order(), (std::vector<int>{30, 20, 10}));
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'd');
  EXPECT_EQ(child.Finish(), 0);
  // The child added 25 and deleted 10, so the rebuilt index now gives 30, 25, 20.
  EXPECT_EQ(order(), (std::vector<int>{30, 25, 20}));
  // This session's own insert goes into the rebuilt index as well.
  Insert(*t, c, 27);
  EXPECT_EQ(order(), (std::vector<int>{30, 27, 25, 20}));
  // CheckIndexes throws on an inconsistency, so passing shows the rebuilt indexes agree with the
  // table after both processes' changes.
  EXPECT_NO_THROW(t->CheckIndexes(r.session));
  t->Detach(c);
}

}  // namespace
}  // namespace krx
