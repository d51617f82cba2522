// Positional '?' parameters of the query component: named Param1, Param2,
// ... in the order of the text, set by index or by name, each reaching its
// own place in the statement, also beside named parameters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientTestMessage.h"
#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

using test::MessageOf;

// Each case pairs a text with the names ParseNames gives back. A named parameter keeps its written
// name, and each '?' becomes ParamN, counted only over question marks. So the second case gives a,
// Param1, Param2 rather than Param2 and Param3.
TEST(ClientPositionalParams, QuestionMarksAreNumberedInTextOrder) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  };
  // In the third case, question marks inside single or double quotes, a line comment or a block
  // comment are not counted, so only the one after "c =" becomes Param1. In the fourth case the
  // written :param1 and the '?' together give the single name param1.
  const Case kCases[] = {
      {"select * from t where a = ? and b = ?", {"Param1", "Param2"}},
      {"select * from t where a = :a and b = ? or c = ?", {"a", "Param1", "Param2"}},
      {"select * from t where a = '?' and b = \"?\" -- ?\n and c = ? /* ? */", {"Param1"}},
      {"select * from t where a = :param1 and b = ?", {"param1"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(TKrxParams::ParseNames(c.sql), c.names) << c.sql;
}

// Every test gets a fresh file with three rows: FID 1, 2 and 3, named YJV, VV and YJV, priced 10,
// 20 and 30.
class ClientPositionalParamsQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.SetDatabaseName("QUOTE");
    db_.SetDatabaseFileName(dir_.File("params"));
    db_.CreateDataBase();
    db_.Connect();
    q_.SetDatabaseName("QUOTE");
    for (const char* sql : {"create table cqproduct (FID integer, FNAME varchar(20), FPRICE float)",
                            "insert into cqproduct values (1, 'YJV', 10)", "insert into cqproduct values (2, 'VV', 20)",
                            "insert into cqproduct values (3, 'YJV', 30)"}) {
      q_.SetSQLText(sql);
      q_.ExecSQL();
    }
  }
  // Opens q_ with whatever text and values it holds and collects FID. It closes the query again so
  // the next text or value change starts from a closed query.
  std::vector<std::string> Ids() {
    q_.Open();
    std::vector<std::string> ids;
    for (; !q_.Eof(); q_.Next()) ids.push_back(q_.FieldByName("FID").AsString());
    q_.Close();
    return ids;
  }

  test::TempDir dir_;
  TKrxDatabase db_;
  TKrxQuery q_{"KrxQ1"};
};

TEST_F(ClientPositionalParamsQuery, EachQuestionMarkReadsItsOwnValue) {
  q_.SetSQLText("select FID from cqproduct where FNAME = ? and FPRICE > ? order by FID");
  ASSERT_EQ(q_.Params().Count(), 2);
  q_.Params().Items(0).SetAsString("YJV");
  // The lowercase "param2" still reaches the second '?'. With YJV and a price above 15, only FID 3
  // (price 30) is left.
  q_.ParamByName("param2").SetAsFloat(15);
  EXPECT_EQ(Ids(), std::vector<std::string>{"3"});
  // Only the second value changes and the first keeps "YJV". A price above 5 now admits FID 1 (10)
  // and FID 3 (30).
  q_.Params().Items(1).SetAsFloat(5);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "3"}));

  // Beside a named parameter written before them, the '?' still read their
  // own values.
  q_.SetSQLText("select FID from cqproduct where FPRICE < :most and FNAME = ? and FID <> ? order by FID");
  // The named :most does not shift the numbering, so the two '?' are still Param1 and Param2.
  // Price below 100, name YJV and FID other than 1 leaves FID 3.
  q_.ParamByName("most").SetAsFloat(100);
  q_.ParamByName("Param1").SetAsString("YJV");
  q_.ParamByName("Param2").SetAsInteger(1);
  EXPECT_EQ(Ids(), std::vector<std::string>{"3"});

  // Positional values also bind for ExecSQL: FID 2 gets price 99, one row is affected, and the
  // select by price finds it.
  q_.SetSQLText("update cqproduct set FPRICE = ? where FID = ?");
  q_.Params().Items(0).SetAsFloat(99);
  q_.Params().Items(1).SetAsInteger(2);
  q_.ExecSQL();
  EXPECT_EQ(q_.RowsAffected(), 1);
  q_.SetSQLText("select FID from cqproduct where FPRICE = 99");
  EXPECT_EQ(Ids(), std::vector<std::string>{"2"});
}

TEST_F(ClientPositionalParamsQuery, AMissingValueIsReportedByItsName) {
  q_.SetSQLText("select FID from cqproduct where FNAME = ? and FPRICE > ?");
  q_.Params().Items(0).SetAsString("YJV");
  // Only Param1 has a value, so the error names the generated name Param2. The failed Open leaves
  // the query inactive.
  EXPECT_EQ(MessageOf([&] { q_.Open(); }), "Value for parameter 'Param2' not found - Native error: 30358");
  EXPECT_FALSE(q_.Active());
}

}  // namespace
}  // namespace krx
