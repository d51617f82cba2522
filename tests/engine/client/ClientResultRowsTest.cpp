// A query's rows are made as the dataset asks for them and kept packed in
// the temporary database, and every way of moving the windows and the
// dataset offer finds the same rows (back, first, last, the count, a record number,
// a search), for a plain scan as for rows that had to be sorted or grouped.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ClientQueryFixture.h"
#include "KrxException.h"

namespace krx {
namespace {

class ClientResultRows : public test::ClientQueryFixture {
 protected:
  void SetUp() override {
    ClientQueryFixture::SetUp();
    Exec("create table lines(fid integer, fname varchar(20), fgroup integer)");
    for (int i = 1; i <= 12; ++i)
      Exec("insert into lines values(" + std::to_string(i) + ",'行" + std::to_string(i) + "'," +
           std::to_string(i % 3) + ")");
  }
  void Exec(const std::string& sql) {
    TKrxQuery other("KrxQ2");
    other.SetDatabaseName("QUOTE");
    other.SetSQLText(sql);
    other.ExecSQL();
  }
  void Open(const std::string& sql) {
    q_.Close();
    q_.SetSQLText(sql);
    q_.Open();
  }
  std::string Current() { return q_.Eof() && q_.Bof() ? "none" : q_.Fields(0).AsString(); }
};

// Each way of moving, after the reader went forward some rows first.
TEST_F(ClientResultRows, EveryMoveFindsItsRowAfterForwardReading) {
  struct Case {
    const char* sql;
    std::vector<std::string> rows;  // the first column, in order
  };
  const Case kCases[] = {
      {"select fid from lines", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
      {"select fid from lines where fgroup = 1 order by fid desc", {"10", "7", "4", "1"}},
      {"select fgroup, count(*) from lines group by fgroup", {"0", "1", "2"}},
      {"select distinct fgroup from lines", {"1", "2", "0"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    const auto n = static_cast<int64_t>(c.rows.size());
    const TKrxVariant second = TKrxVariant::FromInt32(std::stoi(c.rows[1]));
    struct Move {
      const char* name;
      std::function<void()> action;
      std::string expected;
    };
    const std::vector<Move> kMoves = {
        {"prior", [&] { q_.Prior(); }, c.rows[1]},
        {"first", [&] { q_.First(); }, c.rows[0]},
        {"last", [&] { q_.Last(); }, c.rows.back()},
        {"record number 1", [&] { q_.SetRecNo(1); }, c.rows[0]},
        {"search", [&] { ASSERT_TRUE(q_.Locate(q_.Fields(0).FieldName(), {second})); }, c.rows[1]},
    };
    for (const Move& move : kMoves) {
      SCOPED_TRACE(move.name);
      Open(c.sql);
      q_.Next();
      q_.Next();
      ASSERT_EQ(Current(), c.rows[2]);
      move.action();
      EXPECT_EQ(Current(), move.expected);
      EXPECT_EQ(q_.RecordCount(), n);
      // And back to the start from there.
      std::vector<std::string> back;
      do {
        back.insert(back.begin(), Current());
        q_.Prior();
      } while (!q_.Bof());
      const auto upTo = std::find(c.rows.begin(), c.rows.end(), move.expected) + 1;
      EXPECT_EQ(back, std::vector<std::string>(c.rows.begin(), upTo));
    }
    // The count first, as a grid is sized before it is filled.
    Open(c.sql);
    EXPECT_EQ(q_.RecordCount(), n);
    std::vector<std::string> all;
    for (q_.First(); !q_.Eof(); q_.Next()) all.push_back(Current());
    EXPECT_EQ(all, c.rows);
  }
}

// A query still reading a table does not keep it from being renamed or
// dropped: its rows are made first, and it goes on giving them.
TEST_F(ClientResultRows, TableReadByAnOpenQueryCanBeRenamedOrDropped) {
  struct Case {
    const char* table;
    const char* change;
  };
  const Case kCases[] = {{"lines", "alter table lines rename to others"}, {"others", "drop table others"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.change);
    Open(std::string("select fid, fname from ") + c.table + " where fgroup = 2");
    q_.Next();
    EXPECT_EQ(Current(), "5");
    Exec(c.change);
    std::vector<std::string> rest;
    for (; !q_.Eof(); q_.Next()) rest.push_back(Current() + q_.Fields(1).AsString());
    EXPECT_EQ(rest, (std::vector<std::string>{"5行5", "8行8", "11行11"}));
    q_.First();
    EXPECT_EQ(Current(), "2");
    q_.Close();
  }
}

// Rows changed, added, removed or the table emptied or given an index
// while a query still reads it: the query goes on with the rows the table
// held when it was opened, forward and back, and none twice (an update that
// moves a row ahead of the scan does not bring it round again).
TEST_F(ClientResultRows, ChangesWhileAQueryReadsLeaveItsRowsAsTheyWere) {
  const std::vector<std::string> kAll = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  const char* const kChanges[] = {
      "update lines set fid = fid + 100, fname = 'a much longer name' where fid > 2",
      "delete from lines where fid > 1",
      "insert into lines values(13, '行13', 1)",
      "delete from lines",
      "create index byname on lines(fname)",
  };
  for (const char* change : kChanges) {
    SCOPED_TRACE(change);
    for (const char* order : {"", " order by fid"}) {
      Exec("delete from lines");
      for (const std::string& id : kAll) Exec("insert into lines values(" + id + ",'行" + id + "',1)");
      Open(std::string("select fid from lines") + order);
      q_.Next();
      EXPECT_EQ(Current(), "2");
      Exec(change);
      std::vector<std::string> seen;
      for (; !q_.Eof(); q_.Next()) seen.push_back(Current());
      EXPECT_EQ(seen, std::vector<std::string>(kAll.begin() + 1, kAll.end()));
      q_.First();
      EXPECT_EQ(Current(), "1");
      EXPECT_EQ(q_.RecordCount(), 12);
      q_.Close();
      if (std::string(change).rfind("create", 0) == 0) Exec("drop index lines.byname");
    }
  }
}

// A row that cannot be made fails where the reader reaches it, with the
// engine's message in UTF-8; the rows before it were read.
TEST_F(ClientResultRows, RowThatCannotBeMadeFailsWhenReached) {
  Exec("create table texts(ftext varchar(20))");
  for (const char* text : {"1", "2", "型号"}) Exec(std::string("insert into texts values('") + text + "')");
  Open("select cast(ftext as integer) as n from texts");
  EXPECT_EQ(Current(), "1");
  q_.Next();
  EXPECT_EQ(Current(), "2");
  std::string message;
  try {
    q_.Next();
  } catch (const EKrxException& e) {
    message = e.what();
  }
  EXPECT_EQ(message.rfind("Cannot convert value '型号'", 0), 0u) << message;
}

}  // namespace
}  // namespace krx
