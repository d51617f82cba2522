// Tables of the in-memory database "MEMORY" through SQL: MEMORY before a
// table name (or a query told it is in-memory) reaches the connection's
// in-memory database instead of the database file, which stays untouched.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ExecTestDatabase.h"
#include "KrxMemoryDatabaseData.h"
#include "KrxSQLQuery.h"
#include "KrxTableDataStream.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Table goods lives in the file with rows 1|wire and 2|cable; later tests join it with in-memory
// tables and count it to show the file's table is untouched.
class ExecMemoryTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Run("create table goods(code integer, name varchar(20)); insert into goods values(1, 'wire'), (2, 'cable')");
    db.Session().SetMemoryDatabase(&memory);
  }

  test::ExecDatabase db;
  TKrxMemoryDatabaseData memory;
};

// The cases run in order, each on what the earlier ones left. For example, after the insert from
// goods adds codes 11 and 12, the update doubles code 2's quantities 4 and 1 to 8 and 2. Cable
// then sums 10 and wire stays 2.5, and deleting codes above 10 leaves 3 rows.
TEST_F(ExecMemoryTableTest, StatementsReachTheInMemoryDatabase) {
  struct Case {
    std::string sql;
    int64_t affected;
    std::string check;
    Rows rows;
  } cases[] = {
      {"create table memory m(id autoinc(integer), code integer, qty float)", 0, "select * from memory m", {}},
      {"create table if not exists memory m(x integer)", 0, "select count(*) from memory m", {"0"}},
      {"insert into memory m(code, qty) values(1, 2.5), (2, 4), (2, 1)", 3, "select id, code, qty from memory m",
       {"1|1|2.5", "2|2|4", "3|2|1"}},
      {"insert into memory m(code, qty) select code + 10, code from goods", 2,
       "select code, qty from memory m where code > 10 order by code", {"11|1", "12|2"}},
      // A join of an in-memory table with a table of the file.
      {"update memory m set qty = qty * 2 where code = 2", 2,
       "select g.name, sum(x.qty) from goods g join memory m x on g.code = x.code group by g.name order by g.name",
       {"cable|10", "wire|2.5"}},
      {"delete from memory m where code > 10", 2, "select count(*) from memory m", {"3"}},
      {"create index ix on memory m(code)", 0, "select id from memory m where code = 2 order by id", {"2", "3"}},
      {"select g.name, m.qty into memory copy from goods g join memory m on g.code = m.code where m.id = 3", 0,
       "select * from memory copy", {"cable|2"}},
      {"alter table memory copy add (note varchar(10))", 0, "select name, note from memory copy", {"cable|NULL"}},
      {"truncate table memory copy", 0, "select count(*) from memory copy", {"0"}},
      {"drop table memory copy", 0, "select count(*) from memory m", {"3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.Run(c.sql), c.affected);
    EXPECT_EQ(db.Rows(c.check), c.rows);
  }
  // The table was created as "m" and is still found as "M", so in-memory names are matched without
  // regard to case; "copy" is gone after the last case dropped it.
  EXPECT_TRUE(TKrxStreamTableData::TableExists(memory, "M"));
  EXPECT_FALSE(TKrxStreamTableData::TableExists(memory, "copy"));
}

TEST_F(ExecMemoryTableTest, InMemoryTablesStayOutOfTheFile) {
  // The file's bytes are taken before any in-memory statement runs. Equal bytes at the end show
  // that none of these statements wrote to the file.
  const std::string before = FileBytes(db.Path());
  db.Run("create table memory m(a integer); insert into memory m values(7)");
  db.Run("update memory m set a = 8; select a into memory n from memory m");
  EXPECT_EQ(db.Rows("select a from memory n"), (Rows{"8"}));
  // Without MEMORY the names resolve to the file, where neither m nor n exists.
  EXPECT_EQ(db.Error("select * from m"), "Table 'm' not exists. #21143");
  EXPECT_EQ(db.Error("insert into n values(1)"), "Table 'n' not exists. #21143");
  EXPECT_EQ(FileBytes(db.Path()), before);
  // A table of the file with the same name is another table.
  db.Run("create table m(b varchar(5)); insert into m values('disk')");
  EXPECT_EQ(db.Rows("select * from m"), (Rows{"disk"}));
  EXPECT_EQ(db.Rows("select * from memory m"), (Rows{"8"}));
  // Dropping the in-memory m leaves the file's m and its row in place.
  db.Run("drop table memory m");
  EXPECT_EQ(db.Rows("select * from m"), (Rows{"disk"}));
}

// In-memory tables keep every change at once, so a roll back of the
// session's transaction could not undo one: inside a transaction their rows
// are not changed. Reading them, and changing them outside, goes on.
TEST_F(ExecMemoryTableTest, RowsAreNotChangedInsideATransaction) {
  db.Run("create table memory m(a integer); insert into memory m values(1)");
  const std::string refused =
      "Cannot change in-memory table 'm' inside a transaction: in-memory tables take no part in transactions, so a "
      "rollback could not undo the change #20301";
  const char* const kChanges[] = {
      "insert into memory m values(2)", "insert into memory m select code from goods",
      "update memory m set a = 5",      "delete from memory m",
      "truncate table memory m",        "alter table memory m add (b integer)",
  };
  // The insert into goods changes a table of the file, so the session is inside a transaction
  // before any in-memory change is tried.
  db.Run("start transaction; insert into goods values(3, 'x')");
  for (const char* sql : kChanges) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(db.Error(sql), refused);
    // A refused change does not end the session's transaction.
    EXPECT_TRUE(db.Session().InTransaction());
  }
  // Reading still works inside the transaction. Goods holds codes 1, 2 and 3 there, and only code
  // 1 matches m's single row.
  EXPECT_EQ(db.Rows("select count(*) from goods g join memory m on g.code = m.a"), (Rows{"1"}));
  db.Run("rollback");
  // The rollback takes back goods' third row, while m keeps its 1 because no change to it was ever
  // made.
  EXPECT_EQ(db.Rows("select a from memory m"), (Rows{"1"}));
  EXPECT_EQ(db.Rows("select count(*) from goods"), (Rows{"2"}));
  // Outside a transaction the same changes run one after another on m and succeed.
  for (const char* sql : kChanges) EXPECT_EQ(db.Error(sql), "") << sql;
}

// The cases depend on their order. The second CREATE fails only because the first made the table.
// The in-memory goods does not clash with the file's goods, and after the DROP the insert finds no
// in-memory goods.
TEST_F(ExecMemoryTableTest, FailuresNameTheirCause) {
  const struct {
    std::string sql;
    std::string error;
  } cases[] = {
      {"select * from memory nothing", "Table 'nothing' not exists. #21143"},
      {"create table memory goods(a integer)", ""},
      {"create table memory goods(a integer)", "Cannot create table. Table 'goods' already exists #30247"},
      {"drop table memory goods", ""},
      {"insert into memory goods values(1)", "Table 'goods' not exists. #21143"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.Error(c.sql), c.error);
  }
}

TEST_F(ExecMemoryTableTest, LastAutoIncOfAnInMemoryTable) {
  db.Run("create table memory m(id autoinc(integer), a integer)");
  db.Run("insert into memory m(a) values(5), (6)");
  // MEMORY follows the table name here. Two inserted rows make the last value 2, and code = 1
  // selects one row of goods so the result has one line.
  EXPECT_EQ(db.Rows("select lastautoinc(m memory, id) from goods where code = 1"), (Rows{"2"}));
  // Without MEMORY, lastautoinc looks for m in the file.
  EXPECT_EQ(db.Error("select lastautoinc(m, id) from goods where code = 1"), "Table 'm' not exists. #21143");
}

TEST(ExecMemoryTableUnavailable, ConnectionWithoutInMemoryDatabase) {
  test::ExecDatabase db;
  // This connection never received an in-memory database, so any MEMORY table is refused with
  // #20281.
  EXPECT_EQ(db.Error("create table memory m(a integer)"),
            "In-memory tables are not available in this database: 'm' #20281");
}

// A query component set to in-memory reads and writes in-memory tables
// also where the text names no MEMORY.
class InMemoryQuery : public TKrxSQLQuery {
 public:
  bool InMemory() const override { return true; }
};

TEST_F(ExecMemoryTableTest, InMemoryQueryComponent) {
  InMemoryQuery query;
  // The processor is bound to the in-memory query, so each statement it runs resolves its table
  // names to the in-memory database.
  TKrxSQLProcessor processor(&query);
  auto run = [&](const std::string& sql) {
    processor.SetSQL(KrxUtf8ToGb(sql));
    processor.Execute(db.Session());
    return processor.RowsAffected();
  };
  // This creates a second goods in memory although the file already holds one.
  run("create table goods(a integer)");
  EXPECT_EQ(run("insert into goods values(9)"), 1);
  run("select a into twice from goods");
  // DROP INDEX names no MEMORY: the query's setting decides.
  run("create index ix on goods(a)");
  // Index number 0 means ix is the table's first index; -1 after the DROP means no index of that
  // name.
  EXPECT_EQ(TKrxStreamTableData::OpenTable(memory, "goods")->IndexNoByName("ix"), 0);
  run("drop index goods.ix");
  EXPECT_EQ(TKrxStreamTableData::OpenTable(memory, "goods")->IndexNoByName("ix"), -1);
  // db.Rows does not go through the in-memory query, so these reads must name MEMORY.
  EXPECT_EQ(db.Rows("select a from memory twice"), (Rows{"9"}));
  EXPECT_EQ(db.Rows("select a from memory goods"), (Rows{"9"}));
  // The file's table of that name is not reached.
  EXPECT_EQ(db.Rows("select count(*) from goods"), (Rows{"2"}));
}

}  // namespace
}  // namespace krx
