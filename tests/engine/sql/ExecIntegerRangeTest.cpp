// An integer column keeps only the values its width holds: a value past it
// is refused, never stored as what is left of its low bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExecTestDatabase.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

struct RangeCase {
  const char* type;
  const char* lowest;
  const char* highest;
  const char* below;
  const char* above;
};

TEST(ExecIntegerRange, ValuesPastAColumnsWidthAreRefused) {
  const RangeCase cases[] = {
      {"shortint", "-128", "127", "-129", "128"},
      {"smallint", "-32768", "32767", "-32769", "32768"},
      {"integer", "-2147483648", "2147483647", "-2147483649", "2147483648"},
      {"byte", "0", "255", "-1", "256"},
      {"word", "0", "65535", "-1", "65536"},
      {"cardinal", "0", "4294967295", "-1", "4294967296"},
      {"largeint", "-9223372036854775807", "9223372036854775807", "-1e19", "1e19"},
  };
  for (const RangeCase& c : cases) {
    test::ExecDatabase db;
    db.Run(std::string("create table t (n ") + c.type + ")");
    db.Run(std::string("insert into t values (") + c.lowest + "), (" + c.highest + ")");
    // Inside a transaction a failed UPDATE is not tried again.
    db.Run("start transaction");
    for (const char* value : {c.below, c.above}) {
      for (std::string sql : {std::string("insert into t values (") + value + ")",
                              std::string("insert into t values ('") + value + "')",
                              std::string("update t set n = ") + value}) {
        EXPECT_NE(db.Error(sql).find("#21105"), std::string::npos) << c.type << ": " << sql;
      }
    }
    db.Run("commit");
    EXPECT_EQ(db.Rows("select n from t order by n"), (Rows{c.lowest, c.highest})) << c.type;
    // A condition with such a value reads the whole table and finds nothing.
    db.Run("create index i on t (n)");
    EXPECT_EQ(db.Rows(std::string("select n from t where n = ") + c.above), Rows{}) << c.type;
  }
}

}  // namespace
}  // namespace krx
