// Every join form, the set operations with ALL and CORRESPONDING, the
// quantified and set predicates, and the row form of UPDATE, run over two
// small tables with repeated and unmatched keys.
#include <gtest/gtest.h>

#include "ExecTestDatabase.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

class QueryFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Run("create table t(a integer, b varchar(20), c float); create table u(a integer, d varchar(20));"
           "insert into t values(1,'x',1.5),(2,'y',2.5),(3,'x',3),(3,'z',NULL);"
           "insert into u values(1,'p'),(2,'q'),(5,'r'),(3,'s'),(3,'s')");
  }
  void Expect(const std::vector<std::pair<std::string, Rows>>& cases) {
    for (const auto& [sql, rows] : cases) {
      SCOPED_TRACE(sql);
      EXPECT_EQ(db.Rows(sql), rows);
    }
  }
  test::ExecDatabase db;
};

TEST_F(QueryFormsTest, Joins) {
  Expect({
      {"select t.a, u.d from t cross join u where u.a = 5 order by t.a, t.b", {"1|r", "2|r", "3|r", "3|r"}},
      {"select t.a, t.b, u.d from t left join u on t.a = u.a and u.d <> 's' order by t.a, t.b",
       {"1|x|p", "2|y|q", "3|x|NULL", "3|z|NULL"}},
      {"select t.b, u.a, u.d from t right join u on t.a = u.a order by u.a, t.b",
       {"x|1|p", "y|2|q", "x|3|s", "x|3|s", "z|3|s", "z|3|s", "NULL|5|r"}},
      {"select t.b, u.a from t full join u on t.a = u.a order by 2, 1",
       {"x|1", "y|2", "x|3", "x|3", "z|3", "z|3", "NULL|5"}},
      {"select t.b, u.a from t full outer join u on t.a = u.a where u.a is null or t.b is null", {"NULL|5"}},
      {"select b, d from t join u using (a) order by b, d", {"x|p", "x|s", "x|s", "y|q", "z|s", "z|s"}},
      {"select b, d from t natural join u order by b, d", {"x|p", "x|s", "x|s", "y|q", "z|s", "z|s"}},
      {"select b, d from t natural left outer join u where t.a >= 2 order by b, d",
       {"x|s", "x|s", "y|q", "z|s", "z|s"}},
  });
}

TEST_F(QueryFormsTest, SetOperations) {
  Expect({
      {"select a from t union all select a from u order by 1", {"1", "1", "2", "2", "3", "3", "3", "3", "5"}},
      {"select a from t union select a from u order by 1", {"1", "2", "3", "5"}},
      {"select a from t intersect select a from u order by 1", {"1", "2", "3"}},
      // ALL keeps each value as often as both sides have it, or as the left
      // side has it more often than the right.
      {"select a from t intersect all select a from u order by 1", {"1", "2", "3", "3"}},
      {"select a from t minus select a from u", {}},
      {"select a from t except select a from u where a <> 2 order by 1", {"2"}},
      {"select a from u except all select a from t order by 1", {"5"}},
      // CORRESPONDING matches the columns by name, keeping those both have.
      {"select a, b from t union corresponding select d, a from u order by 1", {"1", "2", "3", "5"}},
      {"select b, a from t union corresponding by (a) select d, a from u order by 1", {"1", "2", "3", "5"}},
      // INTERSECT binds tighter than UNION.
      {"select a from t union select a from u intersect select a from t where a = 1 order by 1", {"1", "2", "3"}},
      {"(select a from t where a = 1 union select a from u where a = 5) order by a desc", {"5", "1"}},
  });
}

TEST_F(QueryFormsTest, Predicates) {
  Expect({
      {"select a from t where a > all (select a from u where a < 3) order by a", {"3", "3"}},
      {"select a from t where a < any (select a from u where d = 'q') order by a", {"1"}},
      {"select a from t where a = some (select a from u where d = 's') order by b", {"3", "3"}},
      {"select a from t where not exists (select * from u where u.a = t.a) order by a", {}},
      {"select a from t where a in (select a from u) and c is not null order by a", {"1", "2", "3"}},
      {"select a from t where a not in (select a from u where a <> 3) order by a, b", {"3", "3"}},
      {"select a from t where c between 1.5 and 2.5 order by a", {"1", "2"}},
      {"select a, b from t where b like '_' and not b like 'y' order by a, b", {"1|x", "3|x", "3|z"}},
      {"select top 2 a from t order by a desc", {"3", "3"}},
      {"select distinct a from t order by a", {"1", "2", "3"}},
  });
}

TEST_F(QueryFormsTest, RowFormOfUpdate) {
  // Each selected row takes the columns of the subquery's row for it.
  EXPECT_EQ(db.Run("update t set (b, c) = (select d, u.a * 10 from u where u.a = t.a and u.a < 3) where a < 3"), 2);
  EXPECT_EQ(db.Rows("select a, b, c from t order by a, b"), (Rows{"1|p|10", "2|q|20", "3|x|3", "3|z|NULL"}));
  EXPECT_EQ(db.Run("update t set (c) = (select max(a) from u) where b = 'z'"), 1);
  EXPECT_EQ(db.Rows("select a, b, c from t where b = 'z'"), (Rows{"3|z|5"}));
  // A qualifier naming the table is accepted.
  EXPECT_EQ(db.Run("update t set t.c = 0 where a = 1"), 1);
  EXPECT_EQ(db.Rows("select c from t where a = 1"), (Rows{"0"}));
  EXPECT_EQ(db.Error("update t set (b, c) = (select d from u where u.a = t.a)"),
            "Subquery must have only one result field, but subquery's FieldCount=1 #20246");
}

}  // namespace
}  // namespace krx
