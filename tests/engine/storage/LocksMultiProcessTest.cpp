// Table locks between processes in multi-user mode: exclusive opens, locks
// kept to their own table, the write locks of a commit, readers beside a
// waiting writer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ErrorMessage.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"
#include "SessionsTestChild.h"

namespace krx {
namespace {

using Clock = std::chrono::steady_clock;

// Returns whole milliseconds elapsed on the steady clock since start, truncated by duration_cast.
// The tests use it to show that a refused or delayed call really spent its retries waiting.
int64_t MillisSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One connected multi-user session on its own database object.
struct MultiUser {
  // Opens the file with multiUser true and readOnly false, then connects one session. That session
  // number is what every lock call in these tests passes, since the lock manager takes the session
  // as an argument rather than from the object.
  explicit MultiUser(const std::string& path) : data(std::make_unique<TKrxDiskDatabaseData>(path)) {
    bool multiUser = true, readOnly = false;
    data->Open({}, multiUser, false, readOnly);
    session = data->ConnectSession();
  }
  // Any exception from DisconnectSession is swallowed so that destruction never throws. The last
  // test shows a disconnect throws "Some table locks still exist" when the session still holds
  // locks.
  ~MultiUser() {
    try {
      data->DisconnectSession(session);
    } catch (...) {
    }
  }
  // Goes through OpenTable on each call. Tests that attach cursors keep the returned pointer and
  // attach to that object.
  std::shared_ptr<TKrxDiskTableData> Table(const std::string& name) {
    return TKrxDiskTableData::OpenTable(*data, name);
  }
  // One lock manager per database object. Several sessions of the same object all go through it,
  // as the session test near the end does.
  TKrxDatabaseTableLockManager& Locks() { return data->TableLocks(); }

  std::unique_ptr<TKrxDiskDatabaseData> data;
  // Stays -1 only until the constructor's ConnectSession assigns it.
  int32_t session = -1;
};

// The three calls must run in this order: PrepareNewRecord readies the cursor's new record,
// SetField fills field 0 (FID, the only field of every table made here), and InsertRecord writes
// it. On a cursor in a transaction the insert takes the transaction write lock, as the rollback
// test checks.
void Insert(TKrxDiskTableData& t, TKrxCursor& c, int id) {
  t.PrepareNewRecord(c);
  t.SetField(c, 0, TKrxVariant::FromInt32(id));
  t.InsertRecord(c);
}


// The loops check, over every lock type, that exclusive covers all of them, that each type covers
// itself, and that compatibility gives the same answer in both orders.
TEST(LockTypesTest, CompatibilityIsSymmetricAndCoverageFollowsIt) {
  for (int a = 0; a < kKrxTableLockTypeCount; ++a) {
    EXPECT_TRUE(KrxTableLockCovers(kKrxLockExclusive, a));
    EXPECT_TRUE(KrxTableLockCovers(a, a));
    for (int b = 0; b < kKrxTableLockTypeCount; ++b) EXPECT_EQ(KrxTableLocksCompatible(a, b), KrxTableLocksCompatible(b, a));
  }
  // Write and transaction write each cover read, but transaction write does not cover write, and
  // read covers neither. Open does not cover read, so an open lock never stands in for a reader.
  EXPECT_TRUE(KrxTableLockCovers(kKrxLockWrite, kKrxLockRead));
  EXPECT_TRUE(KrxTableLockCovers(kKrxLockTransactionWrite, kKrxLockRead));
  EXPECT_FALSE(KrxTableLockCovers(kKrxLockRead, kKrxLockWrite));
  EXPECT_FALSE(KrxTableLockCovers(kKrxLockOpen, kKrxLockRead));
  EXPECT_FALSE(KrxTableLockCovers(kKrxLockTransactionWrite, kKrxLockWrite));
  // Two readers may share a table and a reader keeps a writer out. An edit lock can sit beside a
  // write lock but not beside a transaction write lock.
  EXPECT_TRUE(KrxTableLocksCompatible(kKrxLockRead, kKrxLockRead));
  EXPECT_FALSE(KrxTableLocksCompatible(kKrxLockRead, kKrxLockWrite));
  EXPECT_FALSE(KrxTableLocksCompatible(kKrxLockEdit, kKrxLockTransactionWrite));
  EXPECT_TRUE(KrxTableLocksCompatible(kKrxLockEdit, kKrxLockWrite));
}

class LocksMultiProcessTest : public ::testing::Test {
 protected:
  // Builds a fresh database with two one-field tables. Only T1 gets a record (FID 1), so T1 counts
  // 1 and T2 counts 0 at the start of each test.
  void SetUp() override {
    TKrxDiskDatabaseData data(path_);
    data.CreateDatabase({}, 8, 4096, 8);
    for (const char* name : {"T1", "T2"}) {
      TKrxTableDefinition def;
      def.fields.Add("FID", TKrxAdvancedType::Integer);
      TKrxDiskTableData::CreateTable(data, name, def);
    }
    {
      auto t1 = TKrxDiskTableData::OpenTable(data, "T1");
      TKrxCursor c(data.ConnectSession());
      t1->Attach(c);
      Insert(*t1, c, 1);
      t1->Detach(c);
    }
    // Closes this single-session object before the test body, so the test and its child processes
    // can open the file in multi-user mode.
    data.Close();
  }

  // dir_ is declared before path_ because members initialize in declaration order, and path_ is
  // built from dir_.File.
  test::TempDir dir_;
  std::string path_ = dir_.File("locks.krx");
};

TEST_F(LocksMultiProcessTest, ExclusiveOpenKeepsOtherSessionsOutOfThatTableOnly) {
  std::string path = path_;
  // The child waits for 'g', attaches T1 with an exclusive cursor, answers 'h', and holds T1 until
  // the next 'g'. Exit code 3 means it got an unexpected message.
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    MultiUser mu(path);
    auto t1 = mu.Table("T1");
    TKrxCursor c(mu.session);
    c.exclusive = true;
    t1->Attach(c);
    self.Tell('h');
    if (self.Await() != 'g') return 3;
    t1->Detach(c);
    return 0;
  });
  // The 'g'/'h' exchange makes sure the exclusive attach is done before this process tries T1.
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'h');
  MultiUser mu(path_);
  auto t1 = mu.Table("T1");
  TKrxCursor c(mu.session);
  // start is taken just before the attach so the elapsed time covers every retry. The bound below
  // counts the 49 gaps between 50 attempts at their 50 ms minimum: 49 × 50 = 2450 ms.
  auto start = Clock::now();
  // The attach throws once its retries run out. ErrorMessageOf catches the exception and returns
  // its text for the exact comparison.
  EXPECT_EQ(test::ErrorMessageOf([&] { t1->Attach(c); }), "Cannot open table 'T1'. Table is locked");
  // 50 attempts, 50 to 99 ms apart.
  EXPECT_GE(MillisSince(start), 49 * 50);
  // The other table is free.
  auto t2 = mu.Table("T2");
  TKrxCursor c2(mu.session);
  // Attaching T2 succeeds despite the child's exclusive hold on T1, and T2 holds no records since
  // SetUp filled only T1.
  t2->Attach(c2);
  EXPECT_EQ(t2->RecordCount(c2), 0);
  t2->Detach(c2);

  // The second 'g' lets the child detach. Finish returns its exit code, which is 0 only after that
  // detach, so by the attach below T1 is free again and shows SetUp's one record.
  child.Send('g');
  EXPECT_EQ(child.Finish(), 0);
  t1->Attach(c);
  EXPECT_EQ(t1->RecordCount(c), 1);
  // Now this session has it open: another process cannot have it exclusively.
  test::ChildProcess second([path = path_](test::ChildProcess&) {
    MultiUser other(path);
    auto table = other.Table("T1");
    TKrxCursor exclusive(other.session);
    exclusive.exclusive = true;
    std::string error = test::ErrorMessageOf([&] { table->Attach(exclusive); });
    return error == "Cannot access table 'T1' in exclusive mode. Probably the table is open by another user" ? 0 : 2;
  });
  EXPECT_EQ(second.Finish(), 0);
  // Detached only after the second child has finished, so T1 stays open by this process for the
  // whole of that child's attempt.
  t1->Detach(c);
}

TEST_F(LocksMultiProcessTest, LockOnOneTableGrantsNothingOnAnother) {
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    MultiUser mu(path);
    // The child takes its read lock on T2 only, and exits 2 if that is refused. It releases the
    // lock on the second 'g'.
    if (!mu.Locks().LockTable(mu.session, mu.Table("T2")->LockKey(), kKrxLockRead, 40, 10)) return 2;
    self.Tell('h');
    if (self.Await() != 'g') return 3;
    mu.Locks().UnlockTable(mu.session, mu.Table("T2")->LockKey(), kKrxLockRead);
    return 0;
  });
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'h');
  MultiUser mu(path_);
  // LockKey gives the int that identifies a table in the lock manager. All the lock calls below
  // work on these keys, not on table objects.
  int32_t t1 = mu.Table("T1")->LockKey(), t2 = mu.Table("T2")->LockKey();
  // Granted because nothing holds T1: the child's only lock is on T2.
  ASSERT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockExclusive, 40, 10));
  // Covered on its own table, written nowhere.
  EXPECT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockWrite, 0, 1));
  // The exclusive lock on T1 says nothing about T2, where the reader is.
  EXPECT_FALSE(mu.Locks().LockTable(mu.session, t2, kKrxLockWrite, 20, 3));
  // A refused request leaves no lock of that type behind for this session.
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t2, kKrxLockWrite));
  // Read is granted on T2 because read is compatible with the child's read.
  EXPECT_TRUE(mu.Locks().LockTable(mu.session, t2, kKrxLockRead, 20, 3));
  // Each granted LockTable is matched by one UnlockTable of the same type. The nested-lock test
  // shows a lock stays until its last matching release.
  mu.Locks().UnlockTable(mu.session, t2, kKrxLockRead);
  mu.Locks().UnlockTable(mu.session, t1, kKrxLockWrite);
  mu.Locks().UnlockTable(mu.session, t1, kKrxLockExclusive);
  child.Send('g');
  EXPECT_EQ(child.Finish(), 0);
  // Once the child has finished, its read on T2 is gone and the write lock that was refused before
  // is granted.
  EXPECT_TRUE(mu.Locks().LockTable(mu.session, t2, kKrxLockWrite, 20, 3));
  mu.Locks().UnlockTable(mu.session, t2, kKrxLockWrite);
}

TEST_F(LocksMultiProcessTest, FailedCommitLockReleasesTheWriteLockAlreadyTaken) {
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    MultiUser mu(path);
    int32_t t1 = mu.Table("T1")->LockKey(), t2 = mu.Table("T2")->LockKey();
    // A reader of T2 lets the transaction write but not commit.
    if (!mu.Locks().LockTable(mu.session, t2, kKrxLockRead, 40, 10)) return 2;
    self.Tell('h');
    if (self.Await() != 'g') return 3;
    // No write lock may be left on T1 now.
    bool readT1 = mu.Locks().LockTable(mu.session, t1, kKrxLockRead, 20, 3);
    self.Tell(readT1 ? 'y' : 'n');
    if (readT1) mu.Locks().UnlockTable(mu.session, t1, kKrxLockRead);
    mu.Locks().UnlockTable(mu.session, t2, kKrxLockRead);
    return 0;
  });
  MultiUser mu(path_);
  // Sets the retries the commit uses for its table locks, kept small so the commit below fails
  // quickly against the child's reader.
  mu.Locks().SetCommitLockRetry(3, 20);
  auto t1 = mu.Table("T1"), t2 = mu.Table("T2");
  TKrxCursor c1(mu.session), c2(mu.session);
  // Both cursors are in a transaction, so the inserts below hold transaction write locks and wait
  // for the commit.
  c1.inTransaction = c2.inTransaction = true;
  t1->Attach(c1);
  t2->Attach(c2);
  // The child's read lock is taken after both attaches, and 'h' confirms it before any insert.
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'h');
  Insert(*t1, c1, 10);
  Insert(*t2, c2, 20);
  // The commit needs a write lock on each modified table. T2's is refused while the child reads
  // it, so the commit throws.
  EXPECT_EQ(test::ErrorMessageOf([&] { mu.data->Commit(mu.session, false); }),
            "Cannot commit changes. Locks of modified tables failed");
  // After the failure the T1 write lock is gone, but the transaction write lock stays because the
  // transaction is still open.
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockWrite));
  EXPECT_TRUE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockTransactionWrite));
  child.Send('g');
  EXPECT_EQ(child.Receive(), 'y');
  EXPECT_EQ(child.Finish(), 0);
  // The transaction is still open: with the reader gone it commits.
  mu.data->Commit(mu.session, false);
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockTransactionWrite));
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockWrite));
  // Cleared before counting, so the counts read the committed state: T1 has SetUp's 1 plus 10 (2
  // records) and T2 has 20 (1 record).
  c1.inTransaction = c2.inTransaction = false;
  EXPECT_EQ(t1->RecordCount(c1), 2);
  EXPECT_EQ(t2->RecordCount(c2), 1);
  t1->Detach(c1);
  t2->Detach(c2);
}

TEST_F(LocksMultiProcessTest, RollbackLetsTheTransactionLocksGoAndDropsItsRecords) {
  MultiUser mu(path_);
  auto t1 = mu.Table("T1");
  TKrxCursor c(mu.session);
  c.inTransaction = true;
  t1->Attach(c);
  Insert(*t1, c, 7);
  // The insert inside the transaction took the transaction write lock on T1.
  EXPECT_TRUE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockTransactionWrite));
  // Another process can read the committed state but not write.
  test::ChildProcess child([path = path_](test::ChildProcess&) {
    MultiUser other(path);
    auto table = other.Table("T1");
    TKrxCursor oc(other.session);
    table->Attach(oc);
    // 1 is the committed count: the uncommitted record 7 is not visible to the other process.
    bool sawCommitted = table->RecordCount(oc) == 1;
    // The write lock is refused while this process holds the transaction write lock on T1.
    bool writeRefused = !other.Locks().LockTable(other.session, table->LockKey(), kKrxLockWrite, 20, 3);
    table->Detach(oc);
    return sawCommitted && writeRefused ? 0 : 2;
  });
  EXPECT_EQ(child.Finish(), 0);
  // Rollback ends the transaction, then the table object is cleaned up for the session. The checks
  // after it expect the transaction write lock gone and the count back to 1.
  mu.data->Rollback(mu.session);
  t1->CleanupAfterRollback(mu.session);
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockTransactionWrite));
  c.inTransaction = false;
  EXPECT_EQ(t1->RecordCount(c), 1);
  t1->Detach(c);
}

TEST_F(LocksMultiProcessTest, TwoProcessesReadTogetherWhileAPostWaitsForTheReader) {
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    MultiUser mu(path);
    auto t1 = mu.Table("T1");
    TKrxCursor c(mu.session);
    t1->Attach(c);
    if (t1->RecordCount(c) != 1) return 4;
    // A long read: the read lock held as a read operation holds it.
    if (!mu.Locks().LockTable(mu.session, t1->LockKey(), kKrxLockRead, 40, 10)) return 2;
    self.Tell('r');
    if (self.Await() != 'g') return 3;
    // The child holds the read 300 ms after the 'g' before releasing it. The parent starts its
    // insert right after sending 'g' and expects at least 250 ms, leaving 50 ms for the message to
    // arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mu.Locks().UnlockTable(mu.session, t1->LockKey(), kKrxLockRead);
    // 'v' is sent only after the parent's insert has returned, so record 2 is committed before the
    // child scans.
    if (self.Await() != 'v') return 3;
    // The other process's committed record is seen here.
    int64_t count = t1->RecordCount(c);
    int found = 0;
    // Scans from First until ReadRecord stops returning found, counting records whose FID is 2.
    // The expected result is count 2 and exactly one match.
    for (int r = t1->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound;
         r = t1->ReadRecord(c, TKrxReadMode::Next))
      found += t1->GetField(c, 0).AsInt32() == 2 ? 1 : 0;
    t1->Detach(c);
    // On a mismatch the child prints what it saw to stderr before exiting 5, since the parent sees
    // only the exit code.
    if (count != 2 || found != 1) std::fprintf(stderr, "child sees count %lld, found %d\n", static_cast<long long>(count), found);
    return count == 2 && found == 1 ? 0 : 5;
  });
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'r');
  MultiUser mu(path_);
  auto t1 = mu.Table("T1");
  TKrxCursor c(mu.session);
  t1->Attach(c);
  // Reading beside the reader.
  EXPECT_EQ(t1->RecordCount(c), 1);
  EXPECT_EQ(t1->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  child.Send('g');
  auto start = Clock::now();
  // This insert is outside a transaction, so it needs the write lock and blocks until the child
  // lets go of its read at about 300 ms.
  Insert(*t1, c, 2);
  EXPECT_GE(MillisSince(start), 250);
  child.Send('v');
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_EQ(t1->RecordCount(c), 2);
  t1->Detach(c);
}

TEST_F(LocksMultiProcessTest, EditLocksTheRecordAndFindsWhatOthersChanged) {
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    MultiUser mu(path);
    auto t1 = mu.Table("T1");
    TKrxCursor c(mu.session);
    t1->Attach(c);
    if (t1->ReadRecord(c, TKrxReadMode::First) != kKrxRecordFound) return 4;
    // BeginEdit returns 0 on success. The child keeps the record in edit until the parent's next
    // 'g'.
    if (t1->BeginEdit(c) != 0) return 5;
    self.Tell('e');
    if (self.Await() != 'g') return 3;
    t1->SetField(c, 0, TKrxVariant::FromInt32(11));
    // UpdateRecord writes FID 11 and EndEdit ends the edit. Only after that does the child answer
    // 'p'.
    t1->UpdateRecord(c);
    t1->EndEdit(c);
    self.Tell('p');
    if (self.Await() != 'g') return 3;
    if (t1->ReadRecord(c, TKrxReadMode::First) != kKrxRecordFound) return 4;
    t1->DeleteRecord(c);
    t1->Detach(c);
    self.Tell('d');
    return 0;
  });
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'e');
  MultiUser mu(path_);
  auto t1 = mu.Table("T1");
  TKrxCursor c(mu.session);
  t1->Attach(c);
  ASSERT_EQ(t1->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  // The same record under another process's edit gives kKrxEditRecordLocked, and the refused edit
  // leaves no edit lock for this session.
  EXPECT_EQ(t1->BeginEdit(c), kKrxEditRecordLocked);
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockEdit));
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'p');
  // This cursor's copy is older than the committed record.
  EXPECT_EQ(t1->BeginEdit(c), kKrxEditRecordChanged);
  // Re-reading the current record refreshes the cursor's copy to 11, so the next BeginEdit
  // succeeds and takes the edit lock.
  ASSERT_EQ(t1->ReadRecord(c, TKrxReadMode::Current), kKrxRecordFound);
  EXPECT_EQ(t1->GetField(c, 0).AsInt32(), 11);
  EXPECT_EQ(t1->BeginEdit(c), 0);
  EXPECT_TRUE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockEdit));
  // EndEdit lets the edit lock go at once, outside a transaction.
  t1->EndEdit(c);
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockEdit));
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'd');
  // Once the child has deleted the record, an edit on this cursor's stale position reports
  // kKrxEditRecordGone.
  EXPECT_EQ(t1->BeginEdit(c), kKrxEditRecordGone);
  EXPECT_EQ(child.Finish(), 0);
  t1->Detach(c);
}

// The edit's table lock fails against another process's lock it cannot
// share the table with; nothing stays locked.
TEST_F(LocksMultiProcessTest, EditFailsWhileAnotherProcessHoldsAnIncompatibleTableLock) {
  // Each case pairs the edit's mode with a lock the other process holds that the edit's lock type
  // cannot share the table with.
  struct Case {
    bool inTransaction;  // the edit asks for type 3, else type 2
    int held;            // what the other process holds
  };
  const std::vector<Case> cases = {{false, kKrxLockTransactionWrite}, {true, kKrxLockWrite},
                                   {true, kKrxLockTransactionWrite}};
  std::string path = path_;
  // The child walks the same cases in the same order. For each it waits for 'g', takes the held
  // lock and answers 'h', then on the next 'g' releases it and answers 'u'.
  test::ChildProcess child([path, cases](test::ChildProcess& self) {
    MultiUser mu(path);
    int32_t key = mu.Table("T1")->LockKey();
    for (const Case& test : cases) {
      if (self.Await() != 'g') return 3;
      if (!mu.Locks().LockTable(mu.session, key, test.held, 20, 50)) return 2;
      self.Tell('h');
      if (self.Await() != 'g') return 3;
      mu.Locks().UnlockTable(mu.session, key, test.held);
      self.Tell('u');
    }
    return 0;
  });
  MultiUser mu(path_);
  // Small edit-lock retries make each refused BeginEdit return quickly.
  mu.Locks().SetEditLockRetry(3, 20);
  auto t1 = mu.Table("T1");
  TKrxCursor c(mu.session);
  t1->Attach(c);
  ASSERT_EQ(t1->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  for (const Case& test : cases) {
    c.inTransaction = test.inTransaction;
    // The table lock type BeginEdit asks for. It is checked below to be absent both after the
    // refusal and after each edit ends.
    const int editType = test.inTransaction ? kKrxLockTransactionWrite : kKrxLockEdit;
    child.Send('g');
    ASSERT_EQ(child.Receive(), 'h') << test.held;
    EXPECT_EQ(t1->BeginEdit(c), kKrxEditTableLocked) << test.held;
    EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), editType)) << test.held;
    // A refused edit leaves no record lock either, so nothing stays locked.
    EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), kKrxLockRecord)) << test.held;
    child.Send('g');
    ASSERT_EQ(child.Receive(), 'u') << test.held;
    // With the other lock gone the same edit goes ahead.
    EXPECT_EQ(t1->BeginEdit(c), 0) << test.held;
    t1->EndEdit(c);
    // The transaction cases end with Rollback; the check after it expects the edit's lock type
    // gone in every case.
    if (test.inTransaction) mu.data->Rollback(mu.session);
    EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1->LockKey(), editType)) << test.held;
  }
  c.inTransaction = false;
  EXPECT_EQ(child.Finish(), 0);
  t1->Detach(c);
}

TEST_F(LocksMultiProcessTest, SessionLeavingWithLocksLetsThemGoAndSaysSo) {
  MultiUser mu(path_);
  int32_t key = mu.Table("T1")->LockKey();
  // A second session on the same database object shares this object's lock manager.
  int32_t other = mu.data->ConnectSession();
  ASSERT_TRUE(mu.Locks().LockTable(other, key, kKrxLockOpen, 10, 3));
  ASSERT_TRUE(mu.Locks().LockTable(other, key, kKrxLockRead, 10, 3));
  // Sessions of one process keep each other out as other processes would.
  EXPECT_FALSE(mu.Locks().LockTable(mu.session, key, kKrxLockExclusive, 10, 3));
  // The disconnect throws the message but still releases the session's locks, since the exclusive
  // request just after is granted.
  EXPECT_EQ(test::ErrorMessageOf([&] { mu.data->DisconnectSession(other); }), "Some table locks still exist");
  EXPECT_TRUE(mu.Locks().LockTable(mu.session, key, kKrxLockExclusive, 10, 3));
  mu.Locks().UnlockTable(mu.session, key, kKrxLockExclusive);
  // A slot the lock file was not made for.
  EXPECT_EQ(test::ErrorMessageOf([&] { mu.Locks().LockTable(8, key, kKrxLockRead, 10, 3); }),
            "Cannot set table lock. Try to repair database or to increase number of allowed connections");
}

TEST_F(LocksMultiProcessTest, CoveredLockIsWrittenWhenTheLockCoveringItGoesAndNestedLocksCount) {
  std::string path = path_;
  // The child answers whether it can take a write lock on T1 now.
  test::ChildProcess child([path](test::ChildProcess& self) {
    MultiUser mu(path);
    int32_t t1 = mu.Table("T1")->LockKey();
    // Each 'w' asks whether a write lock on T1 can be taken. A granted lock is released at once so
    // the probe leaves nothing held, and any other character ends the loop.
    for (char c = self.Await(); c == 'w'; c = self.Await()) {
      bool granted = mu.Locks().LockTable(mu.session, t1, kKrxLockWrite, 10, 3);
      if (granted) mu.Locks().UnlockTable(mu.session, t1, kKrxLockWrite);
      self.Tell(granted ? 'y' : 'n');
    }
    return 0;
  });
  // One round trip to the child: true when it could take the write lock at that moment.
  auto childCanWrite = [&] {
    child.Send('w');
    return child.Receive() == 'y';
  };
  MultiUser mu(path_);
  int32_t t1 = mu.Table("T1")->LockKey();
  ASSERT_TRUE(childCanWrite());

  // A read lock granted by the session's write lock stands on its own once
  // the write lock goes.
  ASSERT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockWrite, 10, 3));
  // Granted without waiting because this session's own write lock covers read.
  ASSERT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockRead, 0, 1));
  EXPECT_FALSE(childCanWrite());
  // With the write lock gone the read lock still keeps the child from writing, so a covered lock
  // is recorded even while it is covered.
  mu.Locks().UnlockTable(mu.session, t1, kKrxLockWrite);
  EXPECT_FALSE(childCanWrite()) << "the covered read lock was not written";
  mu.Locks().UnlockTable(mu.session, t1, kKrxLockRead);
  EXPECT_TRUE(childCanWrite());

  // Nested requests: the lock goes with the last release, or at once when
  // forced; a second edit lock is refused.
  ASSERT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockRead, 10, 3));
  ASSERT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockRead, 10, 3));
  // Two reads were taken, so one release still leaves a read lock that blocks the child.
  mu.Locks().UnlockTable(mu.session, t1, kKrxLockRead);
  EXPECT_FALSE(childCanWrite());
  mu.Locks().UnlockTable(mu.session, t1, kKrxLockRead);
  EXPECT_TRUE(childCanWrite());
  ASSERT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockRead, 10, 3));
  ASSERT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockRead, 10, 3));
  // Passing true drops the lock at once, whatever the nesting count, so no read lock is left after
  // one call.
  mu.Locks().UnlockTable(mu.session, t1, kKrxLockRead, true);
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1, kKrxLockRead));
  EXPECT_TRUE(childCanWrite());
  ASSERT_TRUE(mu.Locks().LockTable(mu.session, t1, kKrxLockEdit, 10, 3));
  // A second edit lock from the same session that already holds one is refused, so edit locks do
  // not nest.
  EXPECT_FALSE(mu.Locks().LockTable(mu.session, t1, kKrxLockEdit, 10, 3));
  mu.Locks().UnlockTable(mu.session, t1, kKrxLockEdit);
  EXPECT_FALSE(mu.Locks().HoldsLock(mu.session, t1, kKrxLockEdit));

  // Any character but 'w' ends the child's loop and lets it exit 0.
  child.Send('q');
  EXPECT_EQ(child.Finish(), 0);
}

TEST_F(LocksMultiProcessTest, TableMadeByAnotherProcessCanBeOpened) {
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    MultiUser mu(path);
    TKrxTableDefinition def;
    def.fields.Add("FID", TKrxAdvancedType::Integer);
    TKrxDiskTableData::CreateTable(*mu.data, "T3", def);
    auto t3 = mu.Table("T3");
    TKrxCursor c(mu.session);
    t3->Attach(c);
    Insert(*t3, c, 30);
    t3->Detach(c);
    self.Tell('m');
    return 0;
  });
  MultiUser mu(path_);
  // Before the child runs, T3 does not exist and opening it throws.
  EXPECT_EQ(test::ErrorMessageOf([&] { mu.Table("T3"); }), "Table 'T3' not exists.");
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'm');
  EXPECT_EQ(child.Finish(), 0);
  // This database object was opened before T3 existed, yet after the child has finished it opens
  // T3 and sees its one record.
  auto t3 = mu.Table("T3");
  TKrxCursor c(mu.session);
  t3->Attach(c);
  EXPECT_EQ(t3->RecordCount(c), 1);
  t3->Detach(c);
}

}  // namespace
}  // namespace krx
