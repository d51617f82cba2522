// The row pipeline reads only the columns a statement uses and streams rows
// into the grouping: queries whose columns are read in one place only, and
// groupings over no rows, many groups and expressions of several columns.
#include <gtest/gtest.h>

#include "ExecTestDatabase.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

// A statement and the rows it must give.
struct Case {
  const char* sql;
  Rows rows;
};

class QueryPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Session().MutableValueFormat().shortDateFormat = "yyyy-MM-dd";
    db.Run(
        "create table cqsalebill(FInterID integer, FEntryID integer, fbillno varchar(40), FDate date,"
        " fcs varchar(120), fzhidan varchar(30), Fname varchar(120), fqty float, fprice float, famount float);"
        "create table picuslink(FItemID autoinc, FParentID integer, FName varchar(120), FHide integer default 0);"
        "create table empty(FA integer, FB varchar(10), FC float)");
    db.Run(
        "insert into cqsalebill values('3','1','XS3','2024-03-02','乙公司','王','电缆','5','2','10');"
        "insert into cqsalebill values('1','1','XS1','2024-01-15','甲公司','张','电线','2','3','6');"
        "insert into cqsalebill values('1','2','XS1','2024-01-15','甲公司','张','电缆','1','4','4');"
        "insert into cqsalebill values('2','1','XS2','2024-02-20','甲公司','李','电缆','','','');"
        "insert into cqsalebill values('4','1','XS4','2024-03-05','','王','电线','3','1','3');"
        "insert into picuslink(FParentID, FName) values(0,'华东');"
        "insert into picuslink(FParentID, FName) values(1,'甲公司');"
        "insert into picuslink(FParentID, FName, FHide) values(1,'丙公司',1)");
  }
  void ExpectRows(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.sql);
      EXPECT_EQ(db.Rows(c.sql), c.rows);
    }
  }
  test::ExecDatabase db;
};

TEST_F(QueryPipelineTest, ColumnsReadInOnePlaceOnly) {
  ExpectRows({
      // ORDER BY only, also under DISTINCT and through a derived table.
      {"select fbillno from cqsalebill where FEntryID = 1 order by FDate desc", {"XS4", "XS3", "XS2", "XS1"}},
      {"select distinct fzhidan from cqsalebill order by famount", {"李", "张", "王"}},
      {"select x.fbillno from (select fbillno, fqty from cqsalebill) x order by x.fqty desc, 1",
       {"XS3", "XS4", "XS1", "XS1", "XS2"}},
      // HAVING only.
      {"select fzhidan, count(*) from cqsalebill group by fzhidan having max(fprice) > 2 order by 1",
       {"张|2"}},
      {"select fzhidan from cqsalebill group by fzhidan having sum(fqty * fprice) >= 10 order by 1",
       {"王", "张"}},
      // Join conditions only: ON, a comma join's WHERE equality, USING.
      {"select b.FItemID from picuslink b join cqsalebill a on a.fcs = b.FName and a.fprice > 3", {"2"}},
      {"select b.FItemID, a.FEntryID from cqsalebill a, picuslink b where a.fcs = b.FName and a.FInterID = 1 "
       "order by 2",
       {"2|1", "2|2"}},
      {"select count(*) from cqsalebill a left join picuslink b on b.FName = a.fcs where b.FHide = 0", {"3"}},
      // The outer column is read only by a correlated subquery.
      {"select FItemID from picuslink p where exists (select * from cqsalebill s where s.fcs = p.FName)", {"2"}},
      {"select FItemID, (select count(*) from cqsalebill s where s.fcs = p.FName) as n from picuslink p "
       "order by 1",
       {"1|0", "2|3", "3|0"}},
      {"select FItemID from picuslink p where FParentID = 1 and "
       "(select max(s.fqty) from cqsalebill s where s.fcs = p.FName) > 1",
       {"2"}},
      // WHERE of an outer query over a derived table's column it does not show.
      {"select x.fbillno from (select * from cqsalebill) x where x.fqty > 2 order by 1", {"XS3", "XS4"}},
      // Every column of every kind still comes back where the list asks.
      {"select * from cqsalebill where FInterID = 3",
       {"3|1|XS3|2024-03-02|乙公司|王|电缆|5|2|10"}},
      {"select fcs from cqsalebill union select FName from picuslink order by 1",
       {"NULL", "丙公司", "华东", "甲公司", "乙公司"}},
  });
}

TEST_F(QueryPipelineTest, GroupingStreams) {
  ExpectRows({
      // Over no rows: no group, except the one row of aggregates without GROUP BY.
      {"select FB, count(*) from empty group by FB", {}},
      {"select count(*), max(FA), sum(FC), avg(FC), min(FB) from empty", {"0|NULL|NULL|NULL|NULL"}},
      {"select count(*) from cqsalebill where fqty > 100", {"0"}},
      {"select fcs, sum(fqty) from cqsalebill where fqty > 100 group by fcs", {}},
      // Aggregates of expressions over two columns, groups in order of their values (NULL first).
      {"select fcs, sum(fqty * fprice) as v, count(fprice) from cqsalebill group by fcs order by fcs",
       {"NULL|3|1", "甲公司|10|2", "乙公司|10|1"}},
      {"select fcs, fzhidan, max(fqty + fprice) from cqsalebill group by fcs, fzhidan",
       {"NULL|王|4", "甲公司|李|NULL", "甲公司|张|5", "乙公司|王|7"}},
      // Non-aggregate items take the values of the group's first row.
      {"select FInterID, min(FEntryID), max(FEntryID), count(*) from cqsalebill group by FInterID",
       {"1|1|2|2", "2|1|1|1", "3|1|1|1", "4|1|1|1"}},
      {"select max(FInterID) as FInterID from cqsalebill", {"4"}},
      {"select count(*) * 10 + max(FEntryID) from cqsalebill", {"52"}},
      // Grouping inside a subquery that runs again for every outer row.
      {"select FName, (select sum(famount) from cqsalebill s where s.fcs = p.FName) "
       "from picuslink p order by FItemID",
       {"华东|NULL", "甲公司|10", "丙公司|NULL"}},
      // A grouping over a join.
      {"select b.FName, count(*) from cqsalebill a join picuslink b on a.fcs = b.FName group by b.FName",
       {"甲公司|3"}},
      // ORDER BY of leading GROUP BY columns ascending takes the groups' order; others sort.
      {"select fzhidan, fcs, count(*) from cqsalebill group by fzhidan, fcs order by fzhidan",
       {"李|甲公司|1", "王|NULL|1", "王|乙公司|1", "张|甲公司|2"}},
      {"select fzhidan, fcs, count(*) from cqsalebill group by fzhidan, fcs order by fcs",
       {"王|NULL|1", "李|甲公司|1", "张|甲公司|2", "王|乙公司|1"}},
      {"select fzhidan, fcs, count(*) from cqsalebill group by fzhidan, fcs order by fzhidan desc, 2",
       {"张|甲公司|2", "王|NULL|1", "王|乙公司|1", "李|甲公司|1"}},
      {"select count(*), fzhidan from cqsalebill group by fzhidan order by 1 desc, fzhidan",
       {"2|王", "2|张", "1|李"}},
      // DISTINCT over a grouping, TOP over it.
      {"select distinct count(*) from cqsalebill group by fzhidan", {"1", "2"}},
      {"select top 1 fzhidan, count(*) from cqsalebill group by fzhidan order by 2 desc, 1", {"王|2"}},
  });
}

TEST_F(QueryPipelineTest, HavingReadsPlainColumnAliases) {
  ExpectRows({
      {"select fcs as c, sum(fqty) as q from cqsalebill group by fcs having c = '甲公司'", {"甲公司|3"}},
      {"select fcs as c, count(*) from cqsalebill group by fcs having c like '%公司' and count(*) = 1",
       {"乙公司|1"}},
      {"select a.fzhidan as w, max(a.famount) from cqsalebill a group by a.fzhidan having a.w <> '张' order by 1",
       {"李|NULL", "王|10"}},
      // The alias hides nothing that is not a column of the list.
      {"select fzhidan as fcs, count(*) from cqsalebill group by fzhidan having fcs = '王'", {"王|2"}},
  });
  // Aliases of expressions are not columns of the input.
  EXPECT_EQ(db.Error("select fcs, sum(fqty) as q from cqsalebill group by fcs having q > 1"),
            "Having condition is not applicable #20244");
}

TEST_F(QueryPipelineTest, JoinValuesThatDoNotCompare) {
  const std::string error =
      db.Error("select a.fbillno from cqsalebill a join picuslink b on a.FDate = b.FName");
  EXPECT_EQ(error.rfind("Cannot compare values for fields: FDate, FName. Error: ", 0), 0u) << error;
  EXPECT_EQ(error.substr(error.size() - 7), " #10335") << error;
  EXPECT_NE(db.Error("select a.fbillno from cqsalebill a, picuslink b where b.FName = a.FDate").find("#10335"),
            std::string::npos);
  // Values of kinds that compare still match; NULLs match nothing.
  EXPECT_EQ(db.Rows("select a.fbillno from cqsalebill a join picuslink b on a.FInterID = b.FItemID "
                    "where a.FEntryID = 1 order by 1"),
            (Rows{"XS1", "XS2", "XS3"}));
  EXPECT_EQ(db.Rows("select count(*) from cqsalebill a join empty e on e.FA = a.FInterID"), (Rows{"0"}));
}

TEST_F(QueryPipelineTest, JoinOnTwoColumnsOfOneTable) {
  struct Failing {
    const char* sql;
    const char* error;
  };
  const Failing kFailing[] = {
      {"select a.fbillno from cqsalebill a join picuslink b on a.FInterID = a.FEntryID",
       "Both join fields are from the same table. Field1 = 'FInterID', Field2 = 'FEntryID', No1 = 0, No2 = 1. #10334"},
      // Unqualified names, and beside a pair that does join the two sides.
      {"select * from picuslink join cqsalebill on FParentID = FItemID",
       "Both join fields are from the same table. Field1 = 'FParentID', Field2 = 'FItemID', No1 = 1, No2 = 0. #10334"},
      {"select * from cqsalebill a join picuslink b on a.fcs = b.FName and b.FHide = b.FParentID",
       "Both join fields are from the same table. Field1 = 'FHide', Field2 = 'FParentID', No1 = 3, No2 = 1. #10334"},
      // Through a nested join, and a derived table is one table reference.
      {"select * from cqsalebill a join picuslink b on a.fcs = b.FName join empty e on a.FInterID = a.fqty",
       "Both join fields are from the same table. Field1 = 'FInterID', Field2 = 'fqty', No1 = 0, No2 = 7. #10334"},
      {"select * from (select fcs, fzhidan from cqsalebill) s join empty e on s.fcs = s.fzhidan",
       "Both join fields are from the same table. Field1 = 'fcs', Field2 = 'fzhidan', No1 = 0, No2 = 1. #10334"},
  };
  for (const Failing& c : kFailing) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.Error(c.sql), c.error);
  }
  ExpectRows({
      // A self-join: two references of one table are two tables.
      {"select c.FName from picuslink p join picuslink c on c.FParentID = p.FItemID where p.FName = '华东' "
       "order by 1",
       {"丙公司", "甲公司"}},
      // Two columns of one side in WHERE, or in an outer join's ON, judge rows.
      {"select a.fbillno from cqsalebill a, picuslink b where a.FInterID = a.FEntryID and b.FItemID = a.FInterID",
       {"XS1"}},
      {"select b.FItemID, a.fbillno from picuslink b left join cqsalebill a on a.FInterID = a.FEntryID "
       "and a.FInterID = b.FItemID order by 1",
       {"1|XS1", "2|NULL", "3|NULL"}},
  });
}

TEST_F(QueryPipelineTest, ChangesStillSeeWholeRows) {
  // INSERT ... SELECT copies the columns its query shows; UPDATE and DELETE
  // work on whole records, whatever their statement reads.
  db.Run("create table copy(a varchar(40), b float)");
  EXPECT_EQ(db.Run("insert into copy select fbillno, famount from cqsalebill where fqty > 1"), 3);
  EXPECT_EQ(db.Rows("select a, b from copy order by a"), (Rows{"XS1|6", "XS3|10", "XS4|3"}));
  EXPECT_EQ(db.Run("update cqsalebill set famount = fqty * 100 where fprice = 4"), 1);
  EXPECT_EQ(db.Rows("select * from cqsalebill where fprice = 4"),
            (Rows{"1|2|XS1|2024-01-15|甲公司|张|电缆|1|4|100"}));
  EXPECT_EQ(db.Run("delete from cqsalebill where fzhidan = '王'"), 2);
  EXPECT_EQ(db.Rows("select fbillno, fcs from cqsalebill order by FInterID, FEntryID"),
            (Rows{"XS1|甲公司", "XS1|甲公司", "XS2|甲公司"}));
}

}  // namespace
}  // namespace krx
