// Conditions on an indexed column read only a range of the index. Every
// condition must find exactly the rows a full scan finds: the same rows are
// kept in a table with indexes and in one without, NULLs included, and the
// two answers compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ExecTestDatabase.h"
#include "KrxMemoryDatabaseData.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

class IndexRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Session().SetMemoryDatabase(&memory);
    db.Session().MutableValueFormat().shortDateFormat = "yyyy-MM-dd";
    const char* columns = "(id integer, qty float, fday date, small smallint, name varchar(10))";
    db.Run(std::string("create table indexed ") + columns);
    db.Run(std::string("create table plain ") + columns);
    db.Run(std::string("create table memory indexed ") + columns);
    for (const char* index : {"create index i_id on %s (id)", "create index i_qty on %s (qty)",
                              "create index i_day on %s (fday)", "create index i_small on %s (small)",
                              "create index i_name on %s (name)"}) {
      for (const char* table : {"indexed", "memory indexed"}) {
        char text[96];
        std::snprintf(text, sizeof text, index, table);
        db.Run(text);
      }
    }
    // Written in falling order, so the physical order is not the index's.
    const char* rows[] = {
        "(9, 9.5, '2024-03-09', 9, 'i')", "(8, NULL, '2024-03-08', 8, 'h')", "(7, 7.25, NULL, 7, 'g')",
        "(6, 6, '2024-03-06', NULL, 'f')", "(5, 5, '2024-03-05', 5, 'e')",   "(5, -5, '2024-03-05', 5, 'e2')",
        "(NULL, 4, '2024-03-04', 4, 'd')", "(3, 3, '2024-03-03', 3, 'c')",   "(2, -2.5, '2024-03-02', -20000, 'b')",
        "(1, 1, '2024-02-29', 1, 'a')",
    };
    for (const char* table : {"indexed", "plain", "memory indexed"})
      for (const char* row : rows) db.Run(std::string("insert into ") + table + " values " + row);
  }

  test::ExecDatabase db;
  TKrxMemoryDatabaseData memory;
};

TEST_F(IndexRangeTest, EveryConditionFindsWhatAFullScanFinds) {
  const char* conditions[] = {
      "id = 5",
      "id > 5",
      "id >= 5",
      "5 < id",
      "5 >= id",
      "id < 3",
      "id <= 3",
      "id between 2 and 6",
      "id not between 2 and 6",
      "id > 2 and id < 7",
      "id >= 8 and id <= 3",
      "id > 2.5",
      "id < 2.5",
      "id = 2.5",
      "id > -9999999999",
      "id < 9999999999",
      "id > NULL",
      "qty > 0",
      "qty >= -2.5 and qty < 6",
      "qty <= 5",
      "small > -70000",
      "small > -100000",
      "small >= -100000 and small < 100000",
      "small < 70000",
      "small >= 5 and small <= 70000",
      // Against a quoted date NULL is the greatest value: it passes `>`.
      "fday > '2024-03-04'",
      "fday >= '2024-03-02' and fday <= '2024-03-06'",
      "fday < '2024-03-03'",
      "fday between '2024-03-01' and '2024-03-05'",
      "fday > '2024-03-04' and fday < '2024-03-09'",
      "id > 2 and fday < '2024-03-08'",
      "id > 2 or id < 1",
      "name = 'e'",
      // LIKE 'e%' reads as a comparison that matches every value starting so.
      "name like 'e%'",
  };
  for (const char* condition : conditions) {
    const Rows expected = Sorted(db.Rows(std::string("select * from plain where ") + condition));
    EXPECT_EQ(Sorted(db.Rows(std::string("select * from indexed where ") + condition)), expected) << condition;
    EXPECT_EQ(Sorted(db.Rows(std::string("select * from memory indexed where ") + condition)), expected)
        << "MEMORY: " << condition;
  }
}

// MIN or MAX alone over a table is read from an end of an index on the
// column, walking past the NULLs; it must give what the scan gives, for
// descending indexes too, and leave every other statement to the scan.
TEST_F(IndexRangeTest, MinAndMaxAreWhatAFullScanGives) {
  db.Run("create table falling (id integer, qty float, fday date, small smallint, name varchar(10))");
  for (const char* column : {"id", "qty", "fday", "small"})
    db.Run(std::string("create index i_") + column + " on falling (" + column + " desc)");
  db.Run("insert into falling select * from plain");
  const char* statements[] = {
      "select max(id) from %s",
      "select min(id) from %s",
      "select max(qty) as most, max(qty) from %s",
      "select min(qty) from %s",
      "select max(fday) from %s",
      "select min(fday) from %s",
      "select min(small) from %s",
      "select max(small) from %s",
      "select min(name), max(name) from %s",
      "select min(id), max(id) from %s",
      "select max(id), count(*) from %s",
      "select max(id) from %s where id < 5",
      "select min(qty) from %s where name > 'c'",
      "select max(id) from %s having max(id) > 100",
      "select max(id) from %s group by small",
  };
  for (const char* statement : statements) {
    char text[160];
    std::snprintf(text, sizeof text, statement, "plain");
    const Rows expected = db.Rows(text);
    for (const char* table : {"indexed", "falling", "memory indexed"}) {
      std::snprintf(text, sizeof text, statement, table);
      EXPECT_EQ(db.Rows(text), expected) << text;
    }
  }
  // All NULL, and no rows at all.
  for (const char* table : {"plain", "indexed", "falling"}) {
    db.Run(std::string("update ") + table + " set qty = NULL");
    db.Run(std::string("delete from ") + table + " where id is not null");
    EXPECT_EQ(db.Rows(std::string("select max(qty), max(qty) from ") + table), (Rows{"NULL|NULL"})) << table;
    EXPECT_EQ(db.Rows(std::string("select min(qty) from ") + table), (Rows{"NULL"})) << table;
    EXPECT_EQ(db.Rows(std::string("select min(id) from ") + table), (Rows{"NULL"})) << table;
    db.Run(std::string("delete from ") + table);
    EXPECT_EQ(db.Rows(std::string("select max(id) from ") + table), (Rows{"NULL"})) << table;
  }
}

TEST_F(IndexRangeTest, ARangeIsReadInTheIndexOrder) {
  // Without ORDER BY the rows come as the index holds them: the range was
  // read from the index, not from a scan of the records as written.
  EXPECT_EQ(db.Rows("select name from indexed where id > 2 and id <= 6"), (Rows{"c", "e", "e2", "f"}));
  EXPECT_EQ(db.Rows("select name from indexed where id < 3"), (Rows{"a", "b"}));
  EXPECT_EQ(db.Rows("select name from plain where id < 3"), (Rows{"b", "a"}));
}

}  // namespace
}  // namespace krx
