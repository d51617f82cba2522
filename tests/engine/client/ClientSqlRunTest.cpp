// SQL text run end to end through the query component: changes, the rows
// of the last statement, national text, quotes, and the edge cases every
// window relies on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTable.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

// Each test gets its own database SQLRUN over a new file in a temporary folder, and the helpers
// all work through the one query q_.
class ClientSqlRun : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.SetDatabaseName("SQLRUN");
    db_.SetDatabaseFileName(dir_.File("cpbill"));
    db_.CreateDataBase();
    db_.Connect();
    q_.SetDatabaseName("SQLRUN");
  }

  // Runs text for its changes; returns the rows affected.
  int64_t Exec(const std::string& sql) {
    // Closing first means the helper starts from a closed query, whatever an earlier Rows or test
    // left open.
    q_.Close();
    q_.SetSQLText(sql);
    q_.ExecSQL();
    return q_.RowsAffected();
  }

  // Opens text and reads every row as the lists show it.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    // Closes for the same reason as Exec, so the query can take the new text.
    q_.Close();
    q_.SetSQLText(sql);
    q_.Open();
    std::vector<std::vector<std::string>> rows;
    for (; !q_.Eof(); q_.Next()) {
      std::vector<std::string> row;
      // Every field is read with AsString, so numbers appear as the engine formats them, such as
      // 37.5 and 12 below.
      for (int i = 0; i < q_.FieldCount(); ++i) row.push_back(q_.Fields(i).AsString());
      rows.push_back(row);
    }
    return rows;
  }

  // Returns the exception text, or "no error" when the action throws no EKrxException.
  std::string MessageOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const EKrxException& e) {
      return e.what();
    }
    return "no error";
  }

  test::TempDir dir_;
  TKrxDatabase db_;
  TKrxQuery q_{"KrxRun"};
};

using Table = std::vector<std::vector<std::string>>;

TEST_F(ClientSqlRun, CreateInsertSelectUpdateDeleteWithNationalTextAndQuotes) {
  // A create affects no rows. The next Exec runs two inserts separated by ';', and its count of 2
  // adds the rows of both statements.
  EXPECT_EQ(Exec("create table cqproduct(fitemid integer, fname varchar(60), fprice float)"), 0);
  // A single quote in a value is doubled in the text and stored as typed.
  EXPECT_EQ(Exec("insert into cqproduct(fitemid, fname, fprice) values (1, '电力电缆 YJV-3*95', 37.5);\n"
                 "insert into cqproduct(fitemid, fname, fprice) values (2, 'O''Brien''s 控制线', 12)"),
            2);
  // The ORDER BY fixes the row order. The float 12 reads back as "12", with no decimals.
  EXPECT_EQ(Rows("select fitemid, fname, fprice from cqproduct order by fitemid"),
            (Table{{"1", "电力电缆 YJV-3*95", "37.5"}, {"2", "O'Brien's 控制线", "12"}}));

  // Looking a value up by its quoted form finds it.
  EXPECT_EQ(Rows("select fitemid from cqproduct where fname = 'O''Brien''s 控制线'"), (Table{{"2"}}));
  // A prefix LIKE on Chinese text matches only row 1.
  EXPECT_EQ(Rows("select fitemid from cqproduct where fname like '电力%'"), (Table{{"1"}}));

  // In '铜芯''线''', each doubled quote stands for one quote and the last quote closes the string, so
  // the stored text is 铜芯'线'. The price doubles from 12 to 24.
  EXPECT_EQ(Exec("update cqproduct set fname = '铜芯''线''', fprice = fprice * 2 where fitemid = 2"), 1);
  EXPECT_EQ(Rows("select fname, fprice from cqproduct where fitemid = 2"), (Table{{"铜芯'线'", "24"}}));

  EXPECT_EQ(Exec("delete from cqproduct where fitemid = 1"), 1);
  // Only row 2 is left after the delete, and it keeps its updated name.
  EXPECT_EQ(Rows("select fitemid, fname from cqproduct"), (Table{{"2", "铜芯'线'"}}));
}

TEST_F(ClientSqlRun, OpenPresentsTheLastStatementsRowsOnTheFirstRow) {
  // The text holds four statements. Open runs all of them and shows the rows of the final select.
  q_.SetSQLText(
      "create table 规格(型号 varchar(20), 数量 integer);\n"
      "insert into 规格 values ('BV-2.5', 3);\n"
      "insert into 规格 values ('RVV-4', 5);\n"
      "select 型号, 数量 from 规格 order by 数量 desc");
  q_.Open();
  ASSERT_TRUE(q_.Active());
  EXPECT_FALSE(q_.Eof());
  // ORDER BY 数量 DESC puts RVV-4 (5) before BV-2.5 (3), and the query is already on that first row.
  EXPECT_EQ(q_.RecordCount(), 2);
  EXPECT_EQ(q_.FieldNames(), (std::vector<std::string>{"型号", "数量"}));
  EXPECT_EQ(q_.FieldByName("型号").AsString(), "RVV-4");
  EXPECT_EQ(q_.FieldByName("数量").AsInteger(), 5);
  q_.Next();
  EXPECT_EQ(q_.FieldByName("型号").AsString(), "BV-2.5");
  q_.Next();
  EXPECT_TRUE(q_.Eof());
  // Rows affected count the changes of the run.
  EXPECT_EQ(q_.RowsAffected(), 2);
  q_.Close();
  // Once closed, the query reports no records.
  EXPECT_EQ(q_.RecordCount(), 0);
}

TEST_F(ClientSqlRun, FieldByNameIgnoresCaseAndNamesAMissingField) {
  Exec("create table t(FName varchar(20)); insert into t values ('x')");
  q_.SetSQLText("select FName from t");
  q_.Open();
  EXPECT_EQ(q_.FieldByName("fname").AsString(), "x");
  EXPECT_EQ(q_.FieldByName("FNAME").AsString(), "x");
  // The error keeps the field name exactly as it was asked for.
  EXPECT_EQ(MessageOf([&] { q_.FieldByName("fnone"); }), "Field 'fnone' not found - Native error: 22003");
}

TEST_F(ClientSqlRun, MaxOverAnEmptyTableAndAnEmptyResultReadEmpty) {
  Exec("create table t(col integer, fname varchar(20))");
  q_.SetSQLText("select max(col) as col from t");
  q_.Open();
  // MAX over an empty table still yields one row, and its null value reads as "" and as 0.
  ASSERT_FALSE(q_.Eof());
  EXPECT_EQ(q_.FieldByName("col").AsString(), "");
  EXPECT_EQ(q_.FieldByName("col").AsInteger(), 0);
  q_.Close();

  q_.SetSQLText("select col, fname from t where col > 0");
  q_.Open();
  // The filtered select has no rows, but its fields can still be read and give "", 0 and 0.0.
  EXPECT_TRUE(q_.Eof());
  EXPECT_EQ(q_.RecordCount(), 0);
  EXPECT_EQ(q_.FieldByName("fname").AsString(), "");
  EXPECT_EQ(q_.FieldByName("col").AsInteger(), 0);
  EXPECT_EQ(q_.FieldByName("col").AsFloat(), 0.0);
}

TEST_F(ClientSqlRun, AFailingStatementLeavesTheEarlierOnesDone) {
  Exec("create table t(fitemid integer)");
  std::string message = MessageOf([&] {
    // The third statement names a missing table. Inserts 1 and 2 stay stored, and value 4 never
    // reaches the table.
    Exec("insert into t values (1);\n"
         "insert into t values (2);\n"
         "insert into tnone values (3);\n"
         "insert into t values (4)");
  });
  EXPECT_NE(message, "no error");
  EXPECT_NE(message.find("tnone"), std::string::npos) << message;
  EXPECT_EQ(Rows("select fitemid from t order by fitemid"), (Table{{"1"}, {"2"}}));
}

TEST_F(ClientSqlRun, ErrorsNamingNationalTablesComeBackInUtf8) {
  std::string message = MessageOf([&] { Rows("select * from 客户表"); });
  // The error quotes the Chinese table name as it was typed.
  EXPECT_NE(message.find("客户表"), std::string::npos) << message;
  EXPECT_FALSE(q_.Active());
}

TEST_F(ClientSqlRun, OpenOfAStatementWithoutRowsIsRefusedAfterItRan) {
  Exec("create table t(fitemid integer)");
  q_.SetSQLText("insert into t values (7)");
  // Open refuses a statement that yields no rows, but only after running it, so 7 is stored.
  EXPECT_NE(MessageOf([&] { q_.Open(); }), "no error");
  EXPECT_FALSE(q_.Active());
  EXPECT_EQ(Rows("select fitemid from t"), (Table{{"7"}}));
}

TEST_F(ClientSqlRun, TransactionsInTheTextAreTheComponentsTransactions) {
  Exec("create table t(fitemid integer)");
  // A "start transaction" in the text opens the database's own transaction, so db_.Rollback undoes
  // the insert and the count is 0.
  Exec("start transaction; insert into t values (1)");
  EXPECT_TRUE(db_.InTransaction());
  db_.Rollback();
  EXPECT_EQ(Rows("select count(*) from t"), (Table{{"0"}}));

  db_.StartTransaction();
  // The reverse also works: a transaction opened on the component is ended by "commit" in the
  // text.
  Exec("insert into t values (2); commit");
  EXPECT_FALSE(db_.InTransaction());
  EXPECT_EQ(Rows("select fitemid from t"), (Table{{"2"}}));
}

TEST_F(ClientSqlRun, ARolledBackInsertGivesItsCounterBack) {
  struct Case {
    const char* table;
    std::function<void()> rollback;
  };
  // The same insert is rolled back once by the component and once by text. Each case uses its own
  // table, so the counters start fresh.
  const Case kCases[] = {
      {"c1", [&] { db_.Rollback(); }},
      {"c2", [&] { Exec("rollback"); }},
  };
  for (const Case& c : kCases) {
    const std::string table = c.table;
    Exec("create table " + table + "(fitemid autoinc, fname varchar(10))");
    // An open table keeps the table's shared object, and its counters, alive.
    TKrxTable open("KrxOpen");
    open.SetDatabaseName("SQLRUN");
    open.SetTableName(table);
    open.Open();
    // Inside the transaction, 'gone' takes the autoinc value 1.
    Exec("start transaction; insert into " + table + "(fname) values ('gone')");
    c.rollback();
    EXPECT_FALSE(db_.InTransaction()) << table;
    Exec("insert into " + table + "(fname) values ('kept')");
    // 'kept' gets 1 again, which shows the rollback gave the counter value back.
    EXPECT_EQ(Rows("select fitemid, fname from " + table), (Table{{"1", "kept"}})) << table;
  }
}

TEST_F(ClientSqlRun, TextValuesAreReadWithTheProcessDateFormat) {
  TKrxFormatSettings saved = KrxDefaultFormatSettings();
  TKrxFormatSettings dmy = saved;
  // With dd/MM/yyyy as the process default, '03/04/2026' is read as 3 April.
  dmy.shortDateFormat = "dd/MM/yyyy";
  KrxSetDefaultFormatSettings(dmy);
  Exec("create table t(fdate date); insert into t values ('03/04/2026')");
  // The saved settings come back right after the insert, and the query gets them too. The result
  // therefore shows the stored date, 2026/4/3, in that format.
  KrxSetDefaultFormatSettings(saved);
  q_.SetFormatSettings(saved);
  EXPECT_EQ(Rows("select fdate from t"), (Table{{"2026/4/3"}}));
}

TEST_F(ClientSqlRun, TimeAndDateTimeTextsKeepTheirTimes) {
  // A time whose parts would also read as a date (year 7, month 5, day 9)
  // is a time all the same, in every statement that stores text.
  Exec("create table t(n integer, ftime time, fstamp timestamp)");
  // Row 4 shows a time without seconds reading as 12:31:00 and a null timestamp reading as "". Row
  // 2 shows a date-only timestamp reading back with no time part.
  Exec("insert into t values (1, '07:05:09', '2024/3/5 07:05:09');"
       "insert into t values (2, '17:05:09', '2024/3/5');"
       "insert into t values (3, '23:59:59', '2024/3/5 00:00:01');"
       "insert into t values (4, '12:31', null)");
  EXPECT_EQ(Rows("select n, ftime, fstamp from t order by n"),
            (Table{{"1", "07:05:09", "2024/3/5 07:05:09"},
                   {"2", "17:05:09", "2024/3/5"},
                   {"3", "23:59:59", "2024/3/5 00:00:01"},
                   {"4", "12:31:00", ""}}));
  // An update that stores time text keeps the time as well.
  EXPECT_EQ(Exec("update t set ftime = '08:09:10' where n = 2"), 1);
  EXPECT_EQ(Rows("select ftime from t where n = 2"), (Table{{"08:09:10"}}));
}

}  // namespace
}  // namespace krx
