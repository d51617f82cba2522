// Statements that change a stored table's structure end by committing the
// session, so inside a transaction they are refused: a ROLLBACK must still
// undo every change made since START TRANSACTION.
#include <gtest/gtest.h>

#include "ExecTestDatabase.h"
#include "KrxMemoryDatabaseData.h"
#include "KrxTableDataDisk.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

class DDLInTransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Run("create table t(a integer, b varchar(10)); create index i_t_b on t(b); insert into t values('1','x')");
  }

  std::vector<std::string> IndexNames() {
    std::vector<std::string> names;
    auto table = TKrxDiskTableData::OpenTable(db.Data(), "t");
    for (const TKrxIndexDef& def : table->IndexDefs())
      if (!def.temporary) names.push_back(def.name);
    return names;
  }

  test::ExecDatabase db;
};

TEST_F(DDLInTransactionTest, StructureChangesAreRefusedAndRollbackUndoesTheTransaction) {
  struct Case {
    const char* sql;
    std::vector<std::string> indexesAfterwards;  // once run outside a transaction
    const char* columnsAfterwards;
  };
  const Case cases[] = {
      {"create index i_t_a on t(a)", {"i_t_b", "i_t_a"}, "1|x"},
      {"create unique index i_t_a on t(a)", {"i_t_b", "i_t_a"}, "1|x"},
      {"drop index t.i_t_b", {}, "1|x"},
      {"alter table t add (c integer)", {"i_t_b"}, "1|x|NULL"},
      {"alter table t rename column b to bb", {"i_t_b"}, "1|x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    db.Run("start transaction; insert into t values('2','y')");
    EXPECT_EQ(db.Error(c.sql), "Cannot change the structure of table 't' inside a transaction #20300");
    EXPECT_TRUE(db.Session().InTransaction());
    EXPECT_EQ(IndexNames(), (std::vector<std::string>{"i_t_b"}));
    db.Run("rollback");
    EXPECT_EQ(db.Rows("select * from t"), (Rows{"1|x"}));
    // The same statement outside a transaction does its work.
    EXPECT_EQ(db.Error(c.sql), "");
    EXPECT_EQ(IndexNames(), c.indexesAfterwards);
    EXPECT_EQ(db.Rows("select * from t"), (Rows{c.columnsAfterwards}));
    db.Run("drop table t");
    SetUp();
  }
}

TEST_F(DDLInTransactionTest, TruncateInsideATransactionKeepsTheRows) {
  db.Run("start transaction; insert into t values('2','y')");
  EXPECT_EQ(db.Error("truncate t"), "Cannot change the structure of table 't' inside a transaction #20300");
  db.Run("commit");
  EXPECT_EQ(db.Rows("select a from t order by a"), (Rows{"1", "2"}));
  db.Run("truncate t");
  EXPECT_EQ(db.Rows("select count(*) from t"), (Rows{"0"}));
}

TEST_F(DDLInTransactionTest, TablesOfTheEngineSessionAndInMemoryTablesStayAllowed) {
  TKrxMemoryDatabaseData memory;
  db.Session().SetMemoryDatabase(&memory);
  db.Run("start transaction; insert into t values('2','y')");
  // Creating, renaming and dropping a table go through the engine's own
  // session and leave the transaction's changes pending.
  EXPECT_EQ(db.Error("create table u(a integer)"), "");
  EXPECT_EQ(db.Error("rename table u to v"), "");
  EXPECT_EQ(db.Error("drop table v"), "");
  EXPECT_EQ(db.Error("create table memory m(a integer); create index i_m_a on memory m(a)"), "");
  db.Run("rollback");
  EXPECT_EQ(db.Rows("select * from t"), (Rows{"1|x"}));
}

}  // namespace
}  // namespace krx
