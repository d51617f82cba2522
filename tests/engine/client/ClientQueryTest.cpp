// The query component: its text, parameters, preparing and the errors the
// engine gives back through it.
#include <gtest/gtest.h>

#include "ClientQueryFixture.h"
#include "KrxException.h"

namespace krx {
namespace {

// Runs the action and returns the text of the EKrxException it throws, or "no error" when it
// throws none. Exceptions of any other type pass through.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EKrxException& e) {
    return e.what();
  }
  return "no error";
}

using ClientQuery = test::ClientQueryFixture;

TEST_F(ClientQuery, TooLittleTextIsNoStatement) {
  // An empty text gives error 20034. Text that holds no statement, such as "x", gives 30142 for
  // both Open and ExecSQL, so the two numbers tell the cases apart.
  EXPECT_EQ(MessageOf([&] { q_.Open(); }), "No SQL statement available - Native error: 20034");
  q_.SQLAdd("x");
  EXPECT_EQ(MessageOf([&] { q_.Open(); }), "No SQL statement available - Native error: 30142");
  EXPECT_EQ(MessageOf([&] { q_.ExecSQL(); }), "No SQL statement available - Native error: 30142");
  EXPECT_FALSE(q_.Active());
  EXPECT_EQ(q_.RecordCount(), 0);
}

TEST_F(ClientQuery, QueryWithoutDatabaseNameIsRefused) {
  TKrxQuery lone("KrxQ2");
  lone.SQLAdd("select * from cqproduct");
  // The query has text but was never given a database name, and Open refuses it with 22101.
  EXPECT_EQ(MessageOf([&] { lone.Open(); }), "DatabaseName property is blank - Native error: 22101");
}

TEST_F(ClientQuery, EngineErrorsComeBackInUtf8AndTheQueryStaysClosed) {
  q_.SQLAdd("select '型号 from cqproduct");
  // The message gives the position of the opening quote: column 8, right after "select ".
  EXPECT_EQ(MessageOf([&] { q_.Open(); }), "Unterminated string at line 1, column 8 - Native error: 30061");
  q_.SQLClear();
  q_.SQLAdd("select fname from t where fname = :name");
  // ExecSQL reports an unset named value the same way Open does.
  EXPECT_EQ(MessageOf([&] { q_.ExecSQL(); }), "Value for parameter 'name' not found - Native error: 30358");
  EXPECT_FALSE(q_.Active());
  // The database keeps its connection and no dataset is left on it.
  EXPECT_TRUE(db_.Connected());
  // After both failures no dataset stays registered on the database.
  EXPECT_TRUE(db_.DataSets().empty());
}

TEST_F(ClientQuery, ParametersAreParsedFromTheText) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  };
  const Case kCases[] = {
      {"select * from t where a = :a and b = :B1", {"a", "B1"}},
      {"select * from t where a = :a or c = :A", {"a"}},
      {"select TOSTRING(fdate,'hh:nn:ss') from t where x = \"a:b\"", {}},
      {"select * from t where a = :\"名 称\" and b = :[x y]", {"名 称", "x y"}},
      {"select * from t -- :skipped\n where a = :客户 /* :no */", {"客户"}},
      {"select a::b from t", {}},
  };
  // Names that differ only in case collapse to the first spelling (:a then :A gives "a"). A colon
  // in a quoted string or in "::" starts no name. Quoted or bracketed names may hold spaces, and
  // colons in comments are skipped.
  for (const Case& c : kCases) EXPECT_EQ(TKrxParams::ParseNames(c.sql), c.names) << c.sql;
}

TEST_F(ClientQuery, ChangingTextUnpreparesAndKeepsValuesOfParametersThatStay) {
  q_.SQLAdd("select * from t where a = :a and b = :b");
  q_.ParamByName("A").SetAsInteger(7);
  q_.ParamByName("b").SetAsString("电缆");
  q_.Prepare();
  EXPECT_TRUE(q_.Prepared());
  // The CRLF splits the text into two lines. b survives with its value, a is dropped, and the new
  // c is unbound.
  q_.SetSQLText("select * from t\r\nwhere b = :b and c = :c");
  EXPECT_FALSE(q_.Prepared());
  EXPECT_EQ(q_.SQL().size(), 2u);
  EXPECT_EQ(q_.Params().Count(), 2);
  EXPECT_EQ(q_.ParamByName("b").value.AsUtf8(), "电缆");
  EXPECT_FALSE(q_.ParamByName("c").bound);
  EXPECT_EQ(MessageOf([&] { q_.ParamByName("a"); }), "Parameter 'a' not found - Native error: 22009");
  // With the check off, changing the text leaves the parameter list untouched, so the count stays
  // 2 instead of becoming the single z.
  q_.SetParamCheck(false);
  q_.SQLClear();
  q_.SQLAdd("select :z from t");
  EXPECT_EQ(q_.Params().Count(), 2);  // left as they were
}

TEST_F(ClientQuery, InMemoryFollowsTheDatabaseName) {
  TKrxQuery q("KrxQ3");
  q.SetDatabaseName("memory");
  // The lowercase name "memory" already switches InMemory on. Setting InMemory writes the name
  // back as "MEMORY".
  EXPECT_TRUE(q.InMemory());
  q.SetDatabaseName("QUOTE");
  EXPECT_FALSE(q.InMemory());
  q.SetInMemory(true);
  EXPECT_EQ(q.DatabaseName(), "MEMORY");
}

TEST_F(ClientQuery, DataSourceMayNotLinkInACircle) {
  TKrxQuery a("A"), b("B");
  a.SetDataSource(&b);
  // a already links to b, so linking b back to a is refused with 22109.
  EXPECT_EQ(MessageOf([&] { b.SetDataSource(&a); }), "Circular datalinks are not allowed - Native error: 22109");
}

}  // namespace
}  // namespace krx
