// Queries and changes against a small bill table shaped like the program's.
#include <gtest/gtest.h>

#include "ExecTestDatabase.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

// Google Test builds a new fixture for each test, so every test gets its own ExecDatabase filled
// by SetUp with the same rows.
class QueryExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the inserts: the date texts such as '2024-03-02' are read through this
    // short date format.
    db.Session().MutableValueFormat().shortDateFormat = "yyyy-MM-dd";
    // FItemID is autoinc, so the three customers get 1, 2 and 3 in insert order. FHide defaults to
    // 0, so only the row that names it is hidden.
    db.Run(
        "create table cqsalebill(FInterID integer, FEntryID integer, fbillno varchar(40), FDate date,"
        " fcs varchar(120), fzhidan varchar(30), Fname varchar(120), fqty float, fprice float, famount float);"
        "create index i_salebill_interid on cqsalebill(FInterID);"
        "create table picuslink(FItemID autoinc, FParentID integer, FName varchar(120), FHide integer default 0)");
    // All values are quoted text, even numbers, as the program writes them; the column types
    // convert them. Bill 3 is inserted first, so storage order differs from FInterID order. Bill 1
    // has two lines, and bill 2 stores '' and reads back NULL.
    db.Run(
        "insert into cqsalebill values('3','1','XS3','2024-03-02','乙公司','王','电缆','5','2','10');"
        "insert into cqsalebill values('1','1','XS1','2024-01-15','甲公司','张','电线','2','3','6');"
        "insert into cqsalebill values('1','2','XS1','2024-01-15','甲公司','张','电缆','1','4','4');"
        "insert into cqsalebill values('2','1','XS2','2024-02-20','甲公司','李','电缆','','','');"
        "insert into picuslink(FParentID, FName) values(0,'华东');"
        "insert into picuslink(FParentID, FName) values(1,'甲公司');"
        "insert into picuslink(FParentID, FName, FHide) values(1,'丙公司',1)");
  }
  test::ExecDatabase db;
};

// Worked values: for 甲公司 in January and February, quantities 2, 1 and NULL sum to 3 and amounts to
// 10, since sums skip NULL. "top 2,2" over 1,1,2,3 gives the second and third rows, "1" and "2".
// "fqty = ''" matches the NULL row XS2. Ordering by column 2 descending puts the NULL row last.
TEST_F(QueryExecTest, StatementsGiveTheirRows) {
  struct Case {
    const char* sql;
    Rows rows;
  } cases[] = {
      {"select FInterID, FEntryID from cqsalebill where FInterID=1 order by FEntryID desc", {"1|2", "1|1"}},
      {"select * from cqsalebill where 1=2", {}},
      {"select FEntryID from cqsalebill where 1=1 and FInterID=1 order by 1", {"1", "2"}},
      {"select FEntryID from cqsalebill where 1=2 or FInterID=3", {"1"}},
      {"select count(*) from cqsalebill where 'a' = 'b'", {"0"}},
      {"select b.FName from picuslink b left join cqsalebill a on a.fcs = b.FName where 1=2", {}},
      {"select fbillno from cqsalebill where fqty > 0 order by 1", {"XS1", "XS1", "XS3"}},
      {"select fbillno, fqty from cqsalebill order by 2 desc, 1", {"XS3|5", "XS1|2", "XS1|1", "XS2|NULL"}},
      {"select distinct(fzhidan) as fzhidan from cqsalebill order by FInterID", {"张", "李", "王"}},
      {"select top 5 fbillno from cqsalebill where FInterID=1 order by FEntryID", {"XS1", "XS1"}},
      {"select top 2,2 FInterID from cqsalebill order by FInterID, FEntryID", {"1", "2"}},
      {" select fcs,sum(Fqty) as fqty,sum(FAmount) as famount \r from cqsalebill \r where "
       "TOSTRING(fdate,'yyyy-mm-dd')>='2024-01-01' and TOSTRING(fdate,'yyyy-mm-dd')<='2024-02-28' group by fcs "
       " order by fcs asc ",
       {"甲公司|3|10"}},
      {"select max(FInterID) as FInterID from cqsalebill where fcs='无'", {"NULL"}},
      {"select count(*) as n, max(famount) as m from cqsalebill", {"4|10"}},
      {"select fbillno from cqsalebill where Fname like '%缆%' and fcs like '%甲%' order by FInterID", {"XS1", "XS2"}},
      {"select a.fbillno, b.FItemID from cqsalebill a, picuslink b where a.fcs = b.FName and a.FEntryID=1 "
       "order by a.FInterID",
       {"XS1|2", "XS2|2"}},
      {"select b.FName, a.fbillno from picuslink b left join cqsalebill a on a.fcs = b.FName and a.FEntryID = 2 "
       "where b.FParentID = 1 order by b.FItemID",
       {"甲公司|XS1", "丙公司|NULL"}},
      {"select FName from picuslink where FName in (select fcs from cqsalebill) order by FName", {"甲公司"}},
      {"select FName from picuslink p where exists (select * from cqsalebill s where s.fcs = p.FName)", {"甲公司"}},
      {"select fcs from cqsalebill union select FName from picuslink where FParentID=1 order by 1",
       {"丙公司", "甲公司", "乙公司"}},
      {"select FName from picuslink except select fcs from cqsalebill order by 1", {"丙公司", "华东"}},
      {"select fcs from cqsalebill intersect select FName from picuslink", {"甲公司"}},
      {"select FInterID, count(*) as n from cqsalebill group by FInterID having count(*) > 1", {"1|2"}},
      {"select Upper(fbillno+'x') as k from cqsalebill where FInterID=3", {"XS3X"}},
      {"select fbillno from cqsalebill where fqty = '' ", {"XS2"}},
  };
  // Every case runs against the rows from SetUp; none of them changes data.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.Rows(c.sql), c.rows);
  }
}

// Groups are told apart and ordered by collation, whatever their bytes:
// case keeps groups apart (lower first), NULL comes first, Latin before
// Chinese by pinyin, and a text that differs only by a character the
// collation ignores joins the group of the text without it.
TEST_F(QueryExecTest, GroupingByTextFollowsTheCollation) {
  // Each quantity is a different power of two, so each group's sum shows exactly which rows it
  // holds. The fcs values are b, B, a, b, NULL, a\x01b, ab and a\x01b.
  db.Run(
      "insert into cqsalebill(FInterID,fcs,fqty) values('10','b','1');"
      "insert into cqsalebill(FInterID,fcs,fqty) values('11','B','2');"
      "insert into cqsalebill(FInterID,fcs,fqty) values('12','a','4');"
      "insert into cqsalebill(FInterID,fcs,fqty) values('13','b','8');"
      "insert into cqsalebill(FInterID,fqty) values('14','16');"
      "insert into cqsalebill(FInterID,fcs,fqty) values('15','a\x01" "b','32');"
      "insert into cqsalebill(FInterID,fcs,fqty) values('16','ab','64');"
      "insert into cqsalebill(FInterID,fcs,fqty) values('17','a\x01" "b','128')");
  // Without ORDER BY, groups still come in collation order. NULL comes first with 16, a has 4, and
  // a\x01b joins ab for 32+64+128=224. The two lower-case b rows give 1+8=9, and B alone gives 2.
  // Then come 甲公司 with 3 over 3 rows and 乙公司 with 5.
  EXPECT_EQ(db.Rows("select sum(fqty) as q, count(*) as n from cqsalebill group by fcs"),
            (Rows{"16|1", "4|1", "224|3", "9|2", "2|1", "3|3", "5|1"}));
  // The joined group of three rows shows its text as a\x01b. The upper-case B sorts after b, and
  // both Chinese names sort after the Latin ones.
  EXPECT_EQ(db.Rows("select fcs, count(*) as n from cqsalebill group by fcs order by fcs"),
            (Rows{"NULL|1", "a|1", "a\x01" "b|3", "b|2", "B|1", "甲公司|3", "乙公司|1"}));
  // A number after the text: groups in the order of both.
  EXPECT_EQ(db.Rows("select fcs, FInterID, count(*) as n from cqsalebill group by fcs, FInterID"),
            (Rows{"NULL|14|1", "a|12|1", "a\x01" "b|15|1", "ab|16|1", "a\x01" "b|17|1", "b|10|1", "b|13|1",
                  "B|11|1", "甲公司|1|2", "甲公司|2|1", "乙公司|3|1"}));
}

TEST_F(QueryExecTest, ResultKeepsTheColumnsOfAnEmptyQuery) {
  // A query that matches no rows still returns a result object, not null, together with its
  // columns.
  auto result = db.Query("select * from cqsalebill where 1=2");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->RowCount(), 0);
  // All ten columns of the table, in CREATE TABLE order. Index 3 is FDate, which keeps its Date
  // type even with no row to show it.
  ASSERT_EQ(result->FieldDefs().Count(), 10u);
  EXPECT_EQ(result->FieldDefs()[3].name, "FDate");
  EXPECT_EQ(result->FieldDefs()[3].advancedType, TKrxAdvancedType::Date);
}

// Error returns the engine's message in full, with its trailing code; the later tests rely on it
// being empty when the statement succeeds.
TEST_F(QueryExecTest, ErrorsOfQueries) {
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"select fbillno, fqty from cqsalebill order by 9", "Invalid field number in ORDER BY clause: 9 #20243"},
      {"select fbillno from cqsalebill order by nothing", "Column 'nothing' from ORDER BY clause not found #30195"},
      {"select fbillno from cqsalebill where nothing = 1", "Search condition is not applicable #30144"},
      {"select fcs, fbillno, sum(fqty) as q from cqsalebill group by fcs",
       "Field is not included in GROUP BY list. Table name = 'cqsalebill', Field name = 'fbillno', FieldNo = 2, "
       "Found field name = 'fbillno' #10342"},
      {"select count(*) as n from cqsalebill group by nothing",
       "Invalid field for GROUP BY. Table name = '', FieldName = 'nothing', i = 0, FieldExists = 0 #20245"},
      {"select * from nothing", "Table 'nothing' not exists. #21143"},
      {"select * from cqsalebill a join picuslink b on a.fcs = c.FName", "ON condition for JOIN is not applicable #20270"},
      {"select fbillno + fcs as k, count(*) as n from cqsalebill group by fcs",
       "Expression (Name=\"k\", DisplayName=\"k\") cannot be used with GROUP BY. Possibly expression is not "
       "aggregate, but it uses fields not included into group fields #20269"},
  };
  // Compares whole messages, so any change to a message's wording or code fails the case named by
  // the trace.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db.Error(c.sql), c.error);
  }
}

// Lines of one bill share a date, so a date's text is made once and kept
// while the same value follows: a NULL, another time of the day or another
// date must each still give their own text.
TEST_F(QueryExecTest, DateTextFollowsEveryRowsValue) {
  db.Run("create table stamps(fno integer, fwhen timestamp)");
  // The sequence covers each kind of change from one row to the next: the same value, a NULL, a
  // return to the first value, another time of the same day, another date, and the first value
  // again.
  const char* const kWhen[] = {"'2024-03-01 08:00'", "'2024-03-01 08:00'", "NULL", "'2024-03-01 08:00'",
                               "'2024-03-01 09:30'", "'2024-03-02 09:30'", "'2024-03-01 08:00'"};
  // Seven inserts matching the seven entries of kWhen, with fno taken from the loop index so ORDER
  // BY fno gives the insert order.
  for (int i = 0; i < 7; ++i)
    db.Run("insert into stamps values(" + std::to_string(i) + ", " + kWhen[i] + ")");
  EXPECT_EQ(db.Rows("select TOSTRING(fwhen,'yyyy-mm-dd hh24:nn') as t, TOSTRING(fwhen,'dd mon') as m "
                    "from stamps order by fno"),
            (Rows{"2024-03-01 08:00|01 3月", "2024-03-01 08:00|01 3月", "NULL|NULL", "2024-03-01 08:00|01 3月",
                  "2024-03-01 09:30|01 3月", "2024-03-02 09:30|02 3月", "2024-03-01 08:00|01 3月"}));
  // A date-only text ignores the time, so rows 0, 1, 3, 4 and 6 compare equal to 2024-03-01. The
  // NULL row 2 and row 5, dated 2024-03-02, drop out.
  EXPECT_EQ(db.Rows("select fno from stamps where TOSTRING(fwhen,'yyyy-mm-dd')>='2024-03-01' and "
                    "TOSTRING(fwhen,'yyyy-mm-dd')<='2024-03-01' order by fno"),
            (Rows{"0", "1", "3", "4", "6"}));
}

TEST_F(QueryExecTest, InsertConvertsTextByTheColumnType) {
  // The '' inserted in SetUp for the float columns reads back NULL.
  EXPECT_EQ(db.Rows("select TOSTRING(FDate,'yyyy-mm-dd') as d, fqty, famount from cqsalebill where FInterID=2"),
            (Rows{"2024-02-20|NULL|NULL"}));
  // Changes the session's formats for the following insert: with d/M/yyyy, '5/6/2024' is the fifth
  // of June, and with ',' as separator '1,5' stores 1.5.
  db.Session().MutableValueFormat().shortDateFormat = "d/M/yyyy";
  db.Session().MutableValueFormat().decimalSeparator = ',';
  db.Run("insert into cqsalebill(FInterID, FDate, fqty) values('9', '5/6/2024', '1,5')");
  EXPECT_EQ(db.Rows("select TOSTRING(FDate,'yyyy-mm-dd') as d, fqty from cqsalebill where FInterID=9"),
            (Rows{"2024-06-05|1.5"}));
  // 'abc' cannot become an integer, so the insert fails. The count of 5, the four SetUp rows plus
  // FInterID 9, shows it added no row.
  EXPECT_NE(db.Error("insert into cqsalebill(FInterID) values('abc')"), "");
  EXPECT_EQ(db.Rows("select count(*) as n from cqsalebill").front(), "5");
}

// A value standing alone in VALUES is taken as it is, without an expression
// being built for it: what it stores, and what it refuses, must be what the
// same value gives as an expression (here in parentheses).
TEST_F(QueryExecTest, LiteralValuesStoreWhatTheSameValueAsAnExpressionStores) {
  // One column of each type; each value goes into one column at a time, alone under fkey 1 and in
  // parentheses under fkey 2.
  db.Run("create table lit(fkey integer, fint integer, fbig largeint, ffloat float, ftext varchar(20), fdate date)");
  const char* kColumns[] = {"fint", "fbig", "ffloat", "ftext", "fdate"};
  const char* kValues[] = {"'12'", "''", "'O''Neil'", "'中文'", "' 7 '", "'2024-03-01'", "'1.5'", "'abc'",
                           "12", "0", "2147483646", "2147483647", "9223372036854775807",
                           "99999999999999999999", "1.5", ".5", "1e3", "2.5E-2", "'a' || 'b'", "1 + 2"};
  // Covers each column-value pair: quoted and bare numbers, values at the integer limits and
  // beyond them, empty and padded text, concatenation and arithmetic.
  for (const char* column : kColumns) {
    for (const char* value : kValues) {
      SCOPED_TRACE(std::string(column) + " = " + value);
      const std::string target = std::string("insert into lit(fkey, ") + column + ") values(";
      const std::string alone = db.Error(target + "1, " + value + ")");
      const std::string expression = db.Error(target + "2, (" + value + "))");
      // Either both forms are accepted or both are refused. The two messages are printed on
      // failure to show which form differed.
      EXPECT_EQ(alone.empty(), expression.empty()) << alone << " / " << expression;
      const std::string read = std::string("select ") + column + " from lit where fkey=";
      // When both inserts fail, both reads are empty and still compare equal.
      EXPECT_EQ(db.Rows(read + "1"), db.Rows(read + "2"));
      // Clears the table so the next pair starts empty and each fkey holds at most one row.
      db.Run("delete from lit");
    }
  }
  // Column 41 is where "1.2.3" starts in the statement.
  EXPECT_EQ(db.Error("insert into lit(fkey, ffloat) values(1, 1.2.3)"),
            "Invalid number '1.2.3' at line 1, column 41 #20609");
  // Column 33 is the ')' that stands where a value should be.
  EXPECT_EQ(db.Error("insert into lit(fkey) values(1, )"), "Error parsing parameter ')' at line 1, column 33 #30357");
}

TEST_F(QueryExecTest, UpdateChangesTheRowsSelectedBeforeTheFirstChange) {
  // Each of the 4 rows is changed exactly once, giving 2,2,3,4. None is raised a second time,
  // although its new value still meets FInterID >= 1 and the index moves it.
  EXPECT_EQ(db.Run("update cqsalebill set FInterID = FInterID + 1 where FInterID >= 1"), 4);
  EXPECT_EQ(db.Rows("select FInterID from cqsalebill order by FInterID, FEntryID"), (Rows{"2", "2", "3", "4"}));
  // Both assignments use the row's own values: 2*3 gives 6 and 1*4 gives 4 for the two XS1 lines.
  EXPECT_EQ(db.Run("update cqsalebill set famount = fqty * fprice, fzhidan = 'x' where fbillno = 'XS1'"), 2);
  EXPECT_EQ(db.Rows("select famount, fzhidan from cqsalebill where fbillno='XS1' order by FEntryID"),
            (Rows{"6|x", "4|x"}));
  // The index follows the changed keys.
  EXPECT_EQ(db.Rows("select fbillno from cqsalebill where FInterID = 4"), (Rows{"XS3"}));
}

TEST_F(QueryExecTest, FailedUpdateChangesNothing) {
  // The third record fails to convert after two have been changed.
  EXPECT_NE(db.Error("update cqsalebill set fqty = case when FInterID = 2 then 'bad' else '7' end"), "");
  // No row keeps 7, and bill 3 still reads 5, so the changes made before the failure are undone.
  EXPECT_EQ(db.Rows("select count(*) as n from cqsalebill where fqty = 7"), (Rows{"0"}));
  EXPECT_EQ(db.Rows("select fqty from cqsalebill where FInterID = 3"), (Rows{"5"}));
}

TEST_F(QueryExecTest, DeleteRemovesTheSelectedRecords) {
  // Bill 1 has two lines, so 2 rows go. Running the same delete again removes nothing and returns
  // 0 rather than failing.
  EXPECT_EQ(db.Run("delete from cqsalebill where FInterID=1"), 2);
  EXPECT_EQ(db.Rows("select FInterID from cqsalebill order by FInterID"), (Rows{"2", "3"}));
  EXPECT_EQ(db.Run("delete from cqsalebill where FInterID=1"), 0);
  // Without WHERE it removes the two remaining bills.
  EXPECT_EQ(db.Run("delete from cqsalebill"), 2);
  EXPECT_TRUE(db.Rows("select * from cqsalebill").empty());
}

TEST_F(QueryExecTest, InsertFromAQueryAndInto) {
  // The count is 4, not more, so the select reads only the rows that were there before the insert
  // began.
  EXPECT_EQ(db.Run("insert into cqsalebill(FInterID, fbillno) select FInterID + 10, fbillno from cqsalebill"), 4);
  EXPECT_EQ(db.Rows("select count(*) as n from cqsalebill where FInterID > 10"), (Rows{"4"}));
  // SELECT INTO creates totals from the grouped result. The four copies just inserted have NULL
  // fcs and amount, so they form the NULL group. 甲公司 sums 6+4+NULL to 10.
  db.Run("select fcs, sum(famount) as total into totals from cqsalebill group by fcs");
  EXPECT_EQ(db.Rows("select * from totals order by fcs"), (Rows{"NULL|NULL", "甲公司|10", "乙公司|10"}));
}

TEST_F(QueryExecTest, RolledBackChangesAreGone) {
  db.Run("start transaction");
  db.Run("delete from cqsalebill where FInterID=1");
  db.Run("insert into cqsalebill(FInterID) values(7)");
  // Inside the transaction the change is visible: 4 rows, minus 2 deleted, plus 1 inserted, gives
  // 3.
  EXPECT_EQ(db.Rows("select count(*) as n from cqsalebill"), (Rows{"3"}));
  db.Run("rollback");
  // Rollback brings back both deleted lines of bill 1 and drops the inserted 7.
  EXPECT_EQ(db.Rows("select FInterID from cqsalebill order by FInterID"), (Rows{"1", "1", "2", "3"}));
  // Start, update and commit run in one call, and the committed change stays.
  db.Run("start transaction; update cqsalebill set fcs='丁' where FInterID=2; commit");
  EXPECT_EQ(db.Rows("select fcs from cqsalebill where FInterID=2"), (Rows{"丁"}));
}

}  // namespace
}  // namespace krx
