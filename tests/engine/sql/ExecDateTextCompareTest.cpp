// A quoted date compared with a date column is read with the connection's
// short date format, as INSERT reads it, whether the table is scanned or
// searched through an index on the column.
#include <gtest/gtest.h>

#include "ExecTestDatabase.h"

namespace krx {
namespace {

class ExecDateTextCompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Session().MutableValueFormat().shortDateFormat = "yyyy-MM-dd";
    db.Run(
        "create table t(id integer, d date);"
        "create table ti(id integer, d date);"
        "create index i_ti_d on ti(d)");
    for (const char* table : {"t", "ti"})
      db.Run(std::string("insert into ") + table + " values('1','2024-03-05');insert into " + table +
             " values('2','2024-05-03');insert into " + table + " values('3','2024-12-31')");
  }

  // The ids the condition selects from `table`, joined by ",", or the error.
  std::string Ids(const std::string& table, const std::string& condition) {
    const std::string sql = "select id from " + table + " where " + condition + " order by id";
    const std::string error = db.Error(sql);
    if (!error.empty()) return error;
    std::string ids;
    for (const std::string& row : db.Rows(sql)) ids += (ids.empty() ? "" : ",") + row;
    return ids;
  }

  test::ExecDatabase db;
};

TEST_F(ExecDateTextCompareTest, QuotedDatesAreReadWithTheShortDateFormat) {
  struct Case {
    const char* format;
    const char* condition;
    const char* ids;
  };
  const Case cases[] = {
      {"yyyy-MM-dd", "d = '2024-03-05'", "1"},
      {"yyyy/M/d", "d = '2024/3/5'", "1"},
      {"yyyy/M/d", "d > '2024/3/5'", "2,3"},
      {"dd.MM.yyyy", "d = '05.03.2024'", "1"},
      {"dd.MM.yyyy", "d = '03.05.2024'", "2"},
      {"dd.MM.yyyy", "d <> '03.05.2024'", "1,3"},
      {"dd.MM.yyyy", "d between '01.03.2024' and '31.05.2024'", "1,2"},
      {"dd.MM.yyyy", "d in ('31.12.2024', '05.03.2024')", "1,3"},
      {"dd.MM.yyyy", "case when d = '31.12.2024' then 1 else 0 end = 1", "3"},
      // Year first is still read, as INSERT reads it.
      {"dd.MM.yyyy", "d = '2024-05-03'", "2"},
      {"M/d/yyyy", "d = '3/5/2024'", "1"},
      {"M/d/yyyy", "d < '5/3/2024'", "1"},
      {"M/d/yyyy", "'12/31/2024' = d", "3"},
      {"M/d/yyyy", "d = '3/5/2024 00:00'", "1"},
      {"M/d/yyyy", "d = '3/5/2024 10:30'", ""},
  };
  for (const char* table : {"t", "ti"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(table) + " " + c.format + " " + c.condition);
      db.Session().MutableValueFormat().shortDateFormat = c.format;
      EXPECT_EQ(Ids(table, c.condition), c.ids);
    }
  }
}

TEST_F(ExecDateTextCompareTest, TextThatIsNoDateInTheFormatIsRefused) {
  struct Case {
    const char* format;
    const char* condition;
    const char* value;
  };
  // 13/5/2024 has no month 13 as M/d/yyyy; it must not match 13 May.
  const Case cases[] = {
      {"M/d/yyyy", "d = '13/5/2024'", "13/5/2024"},
      {"dd.MM.yyyy", "d = '05.13.2024'", "05.13.2024"},
      {"dd.MM.yyyy", "d > 'abc'", "abc"},
  };
  for (const char* table : {"t", "ti"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(table) + " " + c.format + " " + c.condition);
      db.Session().MutableValueFormat().shortDateFormat = c.format;
      const std::string error = Ids(table, c.condition);
      EXPECT_NE(error.find(std::string("Cannot convert value '") + c.value + "'"), std::string::npos) << error;
      EXPECT_EQ(error.substr(error.size() - 6), "#21105");
      // INSERT refuses the same text the same way.
      const std::string insert = db.Error(std::string("insert into ") + table + " values('9','" + c.value + "')");
      EXPECT_EQ(insert.substr(insert.size() < 6 ? 0 : insert.size() - 6), "#21105") << insert;
    }
  }
}

}  // namespace
}  // namespace krx
