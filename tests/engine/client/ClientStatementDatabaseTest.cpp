// Statements that name a table of another database file reach it through a
// database component made for the statement in the query's session, which
// is gone again when the statement ends, whether it worked or failed.
#include <gtest/gtest.h>

#include <regex>

#include "ClientQueryFixture.h"
#include "ClientTestMessage.h"
#include "KrxDatabaseDataRegistry.h"
#include "KrxLocale.h"
#include "KrxSession.h"
#include "KrxStatementDatabase.h"

namespace krx {
namespace {

using test::MessageOf;
using Names = std::vector<std::string>;

// Besides QUOTE, each test makes two more files: other_ with no password, and secret_ with
// kSecret, whose table t holds a single row with a = 7.
class ClientStatementDatabase : public test::ClientQueryFixture {
 protected:
  void SetUp() override {
    ClientQueryFixture::SetUp();
    MakeFile(other_, "");
    MakeFile(secret_, kSecret);
    // The PASSWORD clause in the statement gives the password for the file it names.
    Run("create table " + In(secret_, "t") + " password '" + kSecret + "' (a integer)");
    Run("insert into " + In(secret_, "t") + " password '" + kSecret + "' values(7)");
  }

  // The maker has no database name and is used only to create the file; it is destroyed at the end
  // of the call.
  static void MakeFile(const std::string& file, const std::string& password) {
    TKrxDatabase maker;
    maker.SetDatabaseFileName(file);
    maker.SetPassword(password);
    maker.CreateDataBase();
  }
  // "file".table
  static std::string In(const std::string& file, const char* table) { return "\"" + file + "\"." + table; }

  void Run(const std::string& sql) {
    q_.SetSQLText(sql);
    q_.ExecSQL();
  }
  // The rows of a query, fields joined by '|'.
  Names Rows(const std::string& sql) {
    q_.SetSQLText(sql);
    q_.Open();
    Names rows;
    for (; !q_.Eof(); q_.Next()) {
      std::string row;
      for (int i = 0; i < q_.FieldCount(); ++i) row += (i ? "|" : "") + q_.Fields(i).AsString();
      rows.push_back(row);
    }
    q_.Close();
    return rows;
  }
  // Lists the names of the components in db_'s session. Comparing this list before and after a
  // statement shows whether the statement's own component has left.
  Names SessionDatabases() {
    Names names;
    for (const TKrxDatabase* database : db_.Session().Databases()) names.push_back(database->DatabaseName());
    return names;
  }

  static constexpr const char* kSecret = "密码";
  // A file name outside ASCII reaches the file system as UTF-8.
  std::string other_ = dir_.File("其他.krx");
  std::string secret_ = dir_.File("secret.krx");
};

// Each statement kind is run against other_. After every one, the session matches its earlier
// state and the registry reports the file closed.
TEST_F(ClientStatementDatabase, EveryStatementReachesTheFileAndLeavesTheSessionAsItWas) {
  const Names before = SessionDatabases();
  const std::string t = In(other_, "t");
  const std::string statements[] = {
      "create table " + t + "(a integer, b varchar(20))",
      "insert into " + t + " values(1, 'x'), (2, 'y')",
      "update " + t + " set b = 'z' where a = 2",
      "create index ix on " + t + "(b)",
      "drop index " + t + ".ix",
      "alter table " + t + " add (c integer)",
      "delete from " + t + " where a = 1",
      "select a, b into " + In(other_, "copy") + " from " + t,
  };
  for (const std::string& sql : statements) {
    SCOPED_TRACE(sql);
    Run(sql);
    EXPECT_EQ(SessionDatabases(), before);
    EXPECT_FALSE(TKrxDatabaseDataRegistry::Instance().IsOpen(other_));
  }
  // The alter added c, which stays null for the remaining row and reads empty. Row a = 1 was
  // deleted, and b had been updated to z.
  EXPECT_EQ(Rows("select a, b, c from " + t), (Names{"2|z|"}));
  EXPECT_EQ(Rows("select a, b from " + In(other_, "copy")), (Names{"2|z"}));
  // A statement that fails leaves nothing behind either.
  EXPECT_NE(MessageOf([&] { Run("insert into " + In(other_, "missing") + " values(1)"); }), "no error");
  // The failed insert also leaves the session and the registry as they were.
  EXPECT_EQ(SessionDatabases(), before);
  EXPECT_FALSE(TKrxDatabaseDataRegistry::Instance().IsOpen(other_));
}

TEST_F(ClientStatementDatabase, PasswordFailuresReachTheCallerAndLeaveNothingBehind) {
  const std::string t = In(secret_, "t");
  EXPECT_EQ(Rows("select a from " + t + " password '" + kSecret + "'"), (Names{"7"}));
  const Names before = SessionDatabases();
  const std::string wrong = "select a from " + t + " password 'nope'";
  // When no one has the file open, a wrong password gives 30445.
  EXPECT_EQ(MessageOf([&] { Rows(wrong); }),
            "Cannot open database because incorrect password - Native error: 30445");
  {
    // A file this process has open already is joined only with its password.
    TKrxDatabase holder;
    holder.SetDatabaseName("HOLDER");
    holder.SetDatabaseFileName(secret_);
    holder.SetPassword(kSecret);
    holder.Connect();
    const Names held = SessionDatabases();
    // While holder has the file open, a wrong password gives 20298 instead. An insert with no
    // PASSWORD clause fails the same way.
    EXPECT_EQ(MessageOf([&] { Rows(wrong); }), "Database password is invalid. - Native error: 20298");
    EXPECT_EQ(MessageOf([&] { Run("insert into " + t + " values(8)"); }),
              "Database password is invalid. - Native error: 20298");
    // held already includes HOLDER, so this check shows the failed statements added nothing.
    EXPECT_EQ(SessionDatabases(), held);
  }
  // Once holder leaves its scope, the session and the file go back to their earlier state, and the
  // right password still reads 7.
  EXPECT_EQ(SessionDatabases(), before);
  EXPECT_FALSE(TKrxDatabaseDataRegistry::Instance().IsOpen(secret_));
  EXPECT_EQ(Rows("select a from " + t + " password '" + kSecret + "'"), (Names{"7"}));
}

TEST_F(ClientStatementDatabase, MissingFileIsNamedAndNotMade) {
  const std::string missing = dir_.File("缺少.krx");
  EXPECT_EQ(MessageOf([&] { Rows("select * from " + In(missing, "t")); }),
            "Database file '" + missing + "' does not exist - Native error: 22002");
  // The error names the path as given, and no file is created.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ClientStatementDatabase, ComponentIsMadeWithTheStatementsSettingsWhileItRuns) {
  // This setting on db_ has to be copied to the component made for the statement.
  db_.SetDisableTempFiles(true);
  const Names before = SessionDatabases();
  const struct {
    TKrxExternalUse use;
    const char* name;
  } kCases[] = {
      {TKrxExternalUse::Table, R"(ExternalDb\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})"},
      {TKrxExternalUse::Index, R"(TEMP_DB\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TKrxExecSession> running =
        KrxOpenStatementDatabase(db_, secret_, KrxUtf8ToGb(kSecret), c.use, TKrxValueFormat{});
    Names now = SessionDatabases();
    ASSERT_EQ(now.size(), before.size() + 1);
    EXPECT_TRUE(std::regex_match(now.back(), std::regex(c.name)));
    TKrxDatabase* made = db_.Session().FindDatabase(now.back());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Connected());
    EXPECT_EQ(made->DatabaseFileName(), secret_);
    EXPECT_EQ(made->Password(), kSecret);
    EXPECT_TRUE(made->SilentMode());
    EXPECT_TRUE(made->DisableTempFiles());
    // The session object returned shares its data with the made component's local session.
    EXPECT_EQ(&running->Database(), &made->LocalSession().Data());
    // Destroying the returned session removes the component, so the list matches its earlier state
    // again.
    running.reset();
    EXPECT_EQ(SessionDatabases(), before);
  }
  EXPECT_FALSE(TKrxDatabaseDataRegistry::Instance().IsOpen(secret_));
}

TEST_F(ClientStatementDatabase, TakenNameIsDrawnAgainForAnIndexChangeOnly) {
  TKrxDatabase blocker;
  blocker.SetDatabaseName("TEMP_DB{1}");
  // Returns a generator that hands out the given texts in order. at() throws once they are used
  // up.
  auto guids = [](Names texts) {
    return [texts, next = size_t{0}]() mutable { return texts.at(next++); };
  };
  {
    // TEMP_DB{1} is taken by blocker, so an index change keeps drawing: {1}, {1} again, then {2}.
    auto running = KrxOpenStatementDatabase(db_, KrxUtf8ToGb(other_), "", TKrxExternalUse::Index, TKrxValueFormat{},
                                            guids({"{1}", "{1}", "{2}"}));
    EXPECT_NE(db_.Session().FindDatabase("TEMP_DB{2}"), nullptr);
  }
  EXPECT_EQ(db_.Session().FindDatabase("TEMP_DB{2}"), nullptr);
  // Drawing blocker's name did not connect blocker.
  EXPECT_FALSE(blocker.Connected());

  blocker.SetDatabaseName("ExternalDb{1}");
  const Names before = SessionDatabases();
  EXPECT_EQ(MessageOf([&] {
              // For table use, a taken name fails at once with 22104, {2} is never drawn, and the
              // session is left unchanged.
              KrxOpenStatementDatabase(db_, KrxUtf8ToGb(other_), "", TKrxExternalUse::Table, TKrxValueFormat{},
                                       guids({"{1}", "{2}"}));
            }),
            "Duplicate database name 'ExternalDb{1}' - Native error: 22104");
  EXPECT_EQ(SessionDatabases(), before);
}

}  // namespace
}  // namespace krx
