// Statements that name a table of another database file ("file".table): the
// file is opened for the statement with the statement's password and closed
// again afterwards, and the query's own database is left alone.
#include <gtest/gtest.h>

#include "../KrxTempDir.h"
#include "ExecTestDatabase.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

class ExecExternalDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    other = dir.File("other.krx");
    secret = dir.File("secret.krx");
    // One file is created with no password and one with "pw". Each is closed so that the
    // statements must open it themselves.
    for (const auto& [file, password] : {std::pair{other, std::string()}, std::pair{secret, std::string("pw")}}) {
      auto data = TKrxDiskDatabaseData::Acquire(file);
      data->CreateDatabase({password, 0}, 8, 4096, 10);
      data->Close();
    }
    // The query's own t holds a single row, 100 'own', which the cases copy from and finally join
    // with.
    db.Run("create table t(a integer, b varchar(20)); insert into t values(100, 'own')");
  }
  // "file".table
  std::string In(const std::string& file, const char* table) { return "\"" + file + "\"." + table; }

  test::TempDir dir;
  std::string other, secret;
  test::ExecDatabase db;
};

TEST_F(ExecExternalDatabaseTest, EveryStatementReachesTheOtherFile) {
  // t names table t in the other file, written as the quoted file name followed by .t.
  const std::string t = In(other, "t");
  struct Case {
    std::string sql;
    int64_t affected;
    std::string check;
    Rows rows;
  } cases[] = {
      {"create table " + t + "(a integer, b varchar(20), c float)", 0, "select * from " + t, {}},
      {"insert into " + t + " values(1, 'x', 1.5), (2, 'y', '2.5')", 2, "select a, b from " + t + " order by a",
       {"1|x", "2|y"}},
      {"insert into " + t + "(a, b) select a + 1, b from t", 1, "select count(*) from " + t + " where a = 101", {"1"}},
      {"update " + t + " set b = 'z', c = c * 2 where a < 2", 1, "select a, b, c from " + t + " where a = 1",
       {"1|z|3"}},
      {"update " + t + " x set b = 'w' where x.a = 2", 1, "select b from " + t + " where a = 2", {"w"}},
      {"delete from " + t + " where a = 101", 1, "select a from " + t + " order by a", {"1", "2"}},
      {"alter table " + t + " add (d varchar(10))", 0, "select a, d from " + t + " where a = 1", {"1|NULL"}},
      {"create index ix on " + t + "(b)", 0, "select a from " + t + " where b = 'w'", {"2"}},
      {"drop index " + t + ".ix", 0, "select a from " + t + " where b = 'z'", {"1"}},
      {"select a, b into " + In(other, "copy") + " from t", 0, "select a, b from " + In(other, "copy"), {"100|own"}},
      {"truncate table " + In(other, "copy"), 0, "select count(*) from " + In(other, "copy"), {"0"}},
      {"drop table " + In(other, "copy"), 0, "select count(*) from " + t, {"2"}},
      // A join of a table of each file.
      {"insert into " + t + "(a, b) values(100, 'theirs')", 1,
       "select o.b, x.b from t o join " + t + " x on o.a = x.a", {"own|theirs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // Run returns the rows affected. DDL statements and SELECT INTO return 0. The insert from t
    // yields 101, and c*2 turns 1.5 into 3.
    EXPECT_EQ(db.Run(c.sql), c.affected);
    EXPECT_EQ(db.Rows(c.check), c.rows);
    // The file is closed again after each statement.
    EXPECT_FALSE(TKrxDiskDatabaseData::IsOpenInProcess(other));
  }
  // The query's own table is untouched.
  EXPECT_EQ(db.Rows("select a, b from t"), (Rows{"100|own"}));
}

// The matching password is needed both to create the table and to reach it afterwards.
TEST_F(ExecExternalDatabaseTest, PasswordOpensAnEncryptedFile) {
  const std::string t = In(secret, "t");
  db.Run("create table " + t + " password 'pw' (a integer)");
  db.Run("insert into " + t + " password 'pw' values(7)");
  EXPECT_EQ(db.Rows("select a from " + t + " password 'pw'"), (Rows{"7"}));
  // A wrong password and no password fail alike with #30445, and the file is closed again
  // afterwards.
  EXPECT_EQ(db.Error("select a from " + t + " password 'nope'"),
            "Cannot open database because incorrect password #30445");
  EXPECT_EQ(db.Error("select a from " + t), "Cannot open database because incorrect password #30445");
  EXPECT_FALSE(TKrxDiskDatabaseData::IsOpenInProcess(secret));
}

TEST_F(ExecExternalDatabaseTest, AFileOpenAlreadyStillWantsItsPassword) {
  const std::string t = In(secret, "t");
  db.Run("create table " + t + " password 'pw' (a integer)");
  // The file is held open here with the right password. A statement with a wrong or no password
  // then gets #20298 instead, while 'pw' still works.
  auto held = TKrxDiskDatabaseData::Acquire(secret);
  bool multiUser = false, readOnly = false;
  held->Open({"pw", 0}, multiUser, false, readOnly);
  EXPECT_EQ(db.Error("insert into " + t + " password 'nope' values(1)"), "Database password is invalid. #20298");
  EXPECT_EQ(db.Error("select a from " + t), "Database password is invalid. #20298");
  EXPECT_EQ(db.Rows("select count(*) from " + t + " password 'pw'"), (Rows{"0"}));
  held->Close();
}

// A table name given by a parameter whose text starts with a quote names
// the file in the quotes and the table after the character that follows.
TEST_F(ExecExternalDatabaseTest, ParameterNamesFileAndTable) {
  db.Run("create table " + In(other, "t") + "(a integer); insert into " + In(other, "t") + " values(5)");
  // Here the character after the closing quote is '.', so the table is t. A plain "t" names the
  // query's own table.
  db.Params().Add("T").SetValue(TKrxVariant::FromString("\"" + other + "\".t"));
  EXPECT_EQ(db.Rows("select a from :T"), (Rows{"5"}));
  db.Params().Clear();
  db.Params().Add("T").SetValue(TKrxVariant::FromString("t"));
  EXPECT_EQ(db.Rows("select a from :T"), (Rows{"100"}));
}

TEST_F(ExecExternalDatabaseTest, FailuresNameTheirCause) {
  // An unknown table in the other file is reported by name, and the file is still closed
  // afterwards.
  EXPECT_EQ(db.Error("select * from " + In(other, "nothing")), "Table 'nothing' not exists. #21143");
  EXPECT_FALSE(TKrxDiskDatabaseData::IsOpenInProcess(other));
  EXPECT_NE(db.Error("select * from " + In(dir.File("missing.krx"), "t")), "");
  // A file that does not exist gives an error and is not created.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.krx")));
  // A memory table is refused with #20281 when the session has no in-memory database.
  EXPECT_EQ(db.Error("select * from memory t"), "In-memory tables are not available in this database: 't' #20281");
}

}  // namespace
}  // namespace krx
