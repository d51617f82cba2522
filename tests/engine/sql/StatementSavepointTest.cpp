// Inside a transaction a statement is atomic all the same: one that fails
// part-way takes back what it changed so far, the transaction goes on, and
// COMMIT stores only the work of the other statements.
#include <gtest/gtest.h>

#include "ExecTestDatabase.h"
#include "KrxBytes.h"
#include "KrxPageCheck.h"
#include "KrxRecordPage.h"
#include "KrxTableDataDisk.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

class StatementSavepointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // fv may not pass 104: adding 101 to 0, 1, 2, 3 works, to 4 it fails.
    db.Run("create table t(fid integer, fv integer maxvalue 104, fname varchar(20));"
           "create index i_t_fv on t(fv); create unique index u_t_fid on t(fid)");
    for (int i = 1; i <= 10; ++i)
      db.Run("insert into t values(" + std::to_string(i) + ", " + std::to_string(i - 1) + ", 'n" + std::to_string(i) +
             "')");
    original = Table();
  }

  Rows Table() { return db.Rows("select fid, fv, fname from t order by fid"); }

  // Both indexes hold every record, and every page of the file is held.
  void ExpectSoundFile() {
    auto t = TKrxDiskTableData::OpenTable(db.Data(), "t");
    t->CheckIndexes(0);
    t->CheckRecordPageIndex(0);
    const size_t rows = db.Rows("select fid from t").size();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(t->IndexOrder(0, i).size(), rows) << i;
    EXPECT_TRUE(KrxCheckPages(db.Data(), 0).Sound());
  }

  test::ExecDatabase db;
  Rows original;
};

TEST_F(StatementSavepointTest, UpdateFailingOnItsFifthRowKeepsNoneOfItsChanges) {
  db.Run("start transaction; update t set fname = 'before' where fid = 10");
  const std::string error = db.Error("update t set fv = fv + 101, fname = 'changed'");
  EXPECT_NE(error.find("cannot be greater than"), std::string::npos) << error;
  ASSERT_TRUE(db.Session().InTransaction());
  Rows expected = original;
  expected.back() = "10|9|before";
  EXPECT_EQ(Table(), expected);
  EXPECT_EQ(db.Rows("select fid from t where fv > 100"), Rows{});  // through the index on fv
  // The transaction goes on.
  db.Run("update t set fname = 'after' where fid = 1");
  expected.front() = "1|0|after";
  db.Run("commit");
  db.Reopen();
  EXPECT_EQ(Table(), expected);
  ExpectSoundFile();
}

TEST_F(StatementSavepointTest, DeleteFailingOnItsFifthRowKeepsNoneOfItsChanges) {
  // The fifth record's stored key no longer matches its entry in the unique
  // index (as a damaged page would have it): deleting it fails after the
  // four before it are gone.
  {
    auto t = TKrxDiskTableData::OpenTable(db.Data(), "t");
    TKrxCursor c(0);
    t->Attach(c);
    ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
    for (int k = 0; k < 4; ++k) ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::Next), kKrxRecordFound);
    const TKrxRecordID fifth = c.recordID;
    t->Detach(c);
    TKrxHeldPage page(db.Data().PageManager().GetPage(0, fifth.pageNo));
    TKrxRecordPageView view(page->Data(), t->RecordsPerPage(), t->DiskRecordSize());
    PutI32(view.Slot(fifth.slot), t->Fields()[0].diskOffset, 55);
    page->MarkDirty();
    page.Reset();
    db.Data().Commit(0, false);
  }
  original[4] = "55|4|n5";
  db.Run("start transaction; insert into t values(11, 1, 'new')");
  EXPECT_EQ(db.Error("delete from t"), "Index error: cannot delete entry. Entry not found #21210");
  ASSERT_TRUE(db.Session().InTransaction());
  Rows expected = original;
  expected.push_back("11|1|new");
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::stoi(a) < std::stoi(b);
  });
  EXPECT_EQ(Table(), expected);
  db.Run("commit");
  db.Reopen();
  EXPECT_EQ(Table(), expected);
}

TEST_F(StatementSavepointTest, InsertsFailingPartWayKeepNoneOfTheirRows) {
  struct Case {
    const char* sql;
    const char* why;
  };
  const Case kCases[] = {
      {"insert into t select 15 - fid, fv, 'copy' from t", "the fifth row's key 10 is taken"},
      {"insert into t values(21, 1, 'a'), (22, 2, 'b'), (3, 3, 'c')", "the third row's key 3 is taken"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    db.Run("start transaction");
    EXPECT_EQ(db.Error(c.sql), "Constraint unique 'u_t_fid' violated. Duplicate found. #21173") << c.why;
    EXPECT_EQ(Table(), original);
    db.Run("commit");
    EXPECT_EQ(Table(), original);
  }
  ExpectSoundFile();
}

TEST_F(StatementSavepointTest, PagesAFailedStatementAllocatedAreFreeAgain) {
  db.Run("create table big(fid integer, fname char(200))");
  db.Run("start transaction");
  for (int i = 1; i <= 300; ++i) db.Run("insert into big values(" + std::to_string(i + 100) + ", 'b')");
  db.Run("insert into big values(5, 'last')");
  db.Run("commit");
  const int32_t lastUsed = db.Data().DiskPageManager().ReloadMainHeader().lastUsedPageNo;
  db.Run("start transaction");
  // 300 rows and their index entries go in before the last row's key is
  // found taken.
  EXPECT_EQ(db.Error("insert into t select fid, 0, 'x' from big"),
            "Constraint unique 'u_t_fid' violated. Duplicate found. #21173");
  db.Run("insert into t values(11, 1, 'kept')");
  db.Run("commit");
  EXPECT_EQ(db.Rows("select count(*) from t"), Rows{"11"});
  EXPECT_LE(db.Data().DiskPageManager().ReloadMainHeader().lastUsedPageNo, lastUsed + 2);
  ExpectSoundFile();
}

TEST_F(StatementSavepointTest, RollbackAfterAFailedStatementUndoesTheWholeTransaction) {
  db.Run("start transaction; delete from t where fid > 8; insert into t values(20, 1, 'x')");
  EXPECT_NE(db.Error("update t set fv = fv + 101"), "");
  db.Run("rollback");
  EXPECT_EQ(Table(), original);
  ExpectSoundFile();
}

}  // namespace
}  // namespace krx
