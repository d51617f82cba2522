// INSERT ... SELECT: the query's rows are copied into a temporary table of
// the connection's temporary database before the target is locked, then
// appended to the target by position in one write batch; the temporary
// table is gone afterwards, whether the statement succeeded or not (that
// the rows wait there while the target is locked: ExecLocksTest).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ExecTestDatabase.h"
#include "KrxMemoryDatabaseData.h"
#include "KrxTableDataStream.h"
#include "KrxTemporaryDatabaseData.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

// Names of the tables the temporary database holds.
std::vector<std::string> TableNames(TKrxTemporaryDatabaseData& temp) {
  std::lock_guard<std::recursive_mutex> guard(temp.CriticalSection());
  std::vector<std::string> names;
  for (const auto& [key, table] : temp.Tables()) names.push_back(table->Name());
  return names;
}

class ExecInsertSelectTest : public ::testing::Test {
 protected:
  void SetUp() override { db.Session().SetTemporaryDatabase(&temp); }

  test::ExecDatabase db;
  TKrxTemporaryDatabaseData temp{true};
};

TEST_F(ExecInsertSelectTest, SelectFromTheTargetItselfDoublesItsRows) {
  db.Run("create table t(id integer, name varchar(10)); insert into t values(1, 'a'), (2, 'b'), (3, NULL)");
  EXPECT_EQ(db.Run("insert into t select * from t"), 3);
  EXPECT_EQ(db.Rows("select id, name from t order by id"), (Rows{"1|a", "1|a", "2|b", "2|b", "3|NULL", "3|NULL"}));
  EXPECT_EQ(db.Run("insert into t select id + 10, name from t where id < 3"), 4);
  EXPECT_EQ(db.Rows("select count(*) from t"), Rows{"10"});
  EXPECT_TRUE(TableNames(temp).empty());
}

TEST_F(ExecInsertSelectTest, EveryColumnKindIsCopiedByPosition) {
  struct Kind {
    std::string type;
    std::string value;
  } kinds[] = {
      {"varchar(20)", "'铜芯电缆 YJV'"}, {"char(6)", "'BV'"},          {"widestring(10)", "'铝芯'"},
      {"smallint", "-7"},               {"integer", "123456"},        {"largeint", "9000000000"},
      {"word", "65000"},                {"float", "2.25"},            {"money", "19.99"},
      {"boolean", "true"},              {"date", "'2026/1/5'"},       {"time", "'08:30:05'"},
      {"timestamp", "'2026/1/5 08:30:05'"}, {"memo", "'多芯 软线'"},   {"blob", "'raw bytes'"},
      {"widememo", "'宽文本'"},
  };
  std::string source = "create table src(", target = "create table dst(", values, nulls, joined;
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const std::string sep = i ? ", " : "";
    source += sep + "s" + std::to_string(i) + " " + kinds[i].type;
    target += sep + "d" + std::to_string(i) + " " + kinds[i].type;
    values += sep + kinds[i].value;
    nulls += sep + "NULL";
    joined += sep + "b.s" + std::to_string(i);
  }
  db.Run(source + "); " + target + ")");
  db.Run("insert into src values(" + values + "), (" + nulls + ")");
  const Rows stored = db.Rows("select * from src order by s4");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].find("NULL"), std::string::npos) << stored[1];

  EXPECT_EQ(db.Run("insert into dst select * from src"), 2);
  EXPECT_EQ(db.Rows("select * from dst order by d4"), stored);
  // Sorted and from a join: the rows come through a run of the whole tree.
  db.Run("delete from dst");
  EXPECT_EQ(db.Run("insert into dst select " + joined + " from src a, src b where a.s4 = b.s4 order by b.s4"), 1);
  EXPECT_EQ(db.Rows("select * from dst"), Rows{stored[1]});
  db.Reopen();
  db.Session().SetTemporaryDatabase(&temp);
  EXPECT_EQ(db.Rows("select * from dst"), Rows{stored[1]});
  EXPECT_TRUE(TableNames(temp).empty());
}

TEST_F(ExecInsertSelectTest, ColumnListTakesTheValuesConvertedToItsTypes) {
  db.Run(
      "create table src(id integer, num varchar(10), amount float, fday varchar(12), note varchar(20));"
      "insert into src values(1, '12', 2.5, '2026/1/5', '铜芯电缆'), (2, NULL, NULL, NULL, NULL)");
  db.Run("create table dst(a varchar(30), b integer, c money, d date, e memo, f varchar(40))");
  EXPECT_EQ(db.Run("insert into dst(b, a, c, d, e, f) select num, id, amount, fday, note, note || '/' || note from src"),
            2);
  EXPECT_EQ(db.Rows("select a, b, c, TOSTRING(d, 'yyyy-mm-dd'), e, f from dst order by a"),
            (Rows{"1|12|2.5|2026-01-05|铜芯电缆|铜芯电缆/铜芯电缆", "2|NULL|NULL|NULL|NULL|/"}));
  // Without a list the values go to the first columns in order.
  EXPECT_EQ(db.Run("insert into dst select note, id from src where id = 1"), 1);
  EXPECT_EQ(db.Rows("select a, b, e from dst where b = 1"), Rows{"铜芯电缆|1|NULL"});
}

TEST_F(ExecInsertSelectTest, FailureCancelsTheBatchAndDropsTheTemporaryTable) {
  db.Run("create table src(id integer); insert into src values(1), (2), (2), (3)");
  db.Run("create table dst(id integer primary key); insert into dst values(100)");
  const std::string error = db.Error("insert into dst select id from src");
  EXPECT_NE(error.find("#21172"), std::string::npos) << error;
  EXPECT_EQ(db.Rows("select id from dst"), Rows{"100"});
  EXPECT_TRUE(TableNames(temp).empty());
  // Nothing is left behind that would stop the next statement.
  EXPECT_EQ(db.Run("insert into dst select id from src where id <> 2"), 2);
  EXPECT_EQ(db.Rows("select id from dst order by id"), (Rows{"1", "3", "100"}));
  EXPECT_TRUE(TableNames(temp).empty());
}

TEST_F(ExecInsertSelectTest, TargetInMemoryGetsTheRowsAndNoTemporaryTableStays) {
  TKrxMemoryDatabaseData memory;
  db.Session().SetMemoryDatabase(&memory);
  db.Run("create table src(id integer, name varchar(8)); insert into src values(1, 'a'), (2, 'b')");
  db.Run("create table memory m(id integer, name varchar(8))");
  EXPECT_EQ(db.Run("insert into memory m select * from src"), 2);
  EXPECT_EQ(db.Run("insert into memory m select * from memory m"), 2);
  EXPECT_EQ(db.Rows("select id, name from memory m order by id"), (Rows{"1|a", "1|a", "2|b", "2|b"}));
  EXPECT_TRUE(TableNames(temp).empty());
}

// A joined row of two wide tables is larger than a page of the temporary
// and in-memory databases: their tables keep it all the same, as a result,
// through SELECT ... INTO and through INSERT ... SELECT.
TEST_F(ExecInsertSelectTest, JoinedRowsLargerThanAPageGoThroughTemporaryAndInMemoryTables) {
  TKrxMemoryDatabaseData memory;
  db.Session().SetMemoryDatabase(&memory);
  const std::string left(3000, 'L'), right(2900, 'R');
  db.Run("create table a(id integer, text char(3000)); create table b(id integer, text char(3000))");
  db.Run("insert into a values(1, '" + left + "'), (2, 'short'); insert into b values(1, '" + right + "')");
  const Rows joined{"1|" + left + "|" + right};
  const std::string join = "a.id, a.text as lefttext, b.text as righttext from a, b where a.id = b.id";
  EXPECT_EQ(db.Rows("select " + join), joined);
  EXPECT_EQ(db.Run("select " + join.substr(0, join.find(" from")) + " into memory wide" +
                   join.substr(join.find(" from"))),
            0);
  EXPECT_EQ(db.Rows("select * from memory wide"), joined);
  db.Run("create table memory target(id integer, lefttext char(3000), righttext char(3000))");
  EXPECT_EQ(db.Run("insert into memory target select " + join), 1);
  EXPECT_EQ(db.Rows("select * from memory target"), joined);
  EXPECT_TRUE(TableNames(temp).empty());
}

}  // namespace
}  // namespace krx
