// In-memory tables through the query component: the process has one
// in-memory database "MEMORY", shared by every connection, whatever file
// the connection opened; its tables never reach a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KrxDatabase.h"
#include "KrxDatabaseDataRegistry.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTableDataStream.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

using Table = std::vector<std::vector<std::string>>;

class ClientMemoryTable : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* names[] = {"MEMA", "MEMB"};
    for (int i = 0; i < 2; ++i) {
      db_[i].SetDatabaseName(names[i]);
      db_[i].SetDatabaseFileName(dir_.File(std::string("f") + std::to_string(i)));
      db_[i].CreateDataBase();
      db_[i].Connect();
      q_[i].SetDatabaseName(names[i]);
    }
  }
  void TearDown() override {
    // The in-memory database lives as long as the process.
    for (TKrxQuery& q : q_) q.Close();
    Exec(0, "drop table memory clientmem");
  }

  int64_t Exec(int i, const std::string& sql) {
    q_[i].Close();
    q_[i].SetSQLText(sql);
    q_[i].ExecSQL();
    return q_[i].RowsAffected();
  }
  Table Rows(int i, const std::string& sql) {
    q_[i].Close();
    q_[i].SetSQLText(sql);
    q_[i].Open();
    Table rows;
    for (; !q_[i].Eof(); q_[i].Next()) {
      std::vector<std::string> row;
      for (int c = 0; c < q_[i].FieldCount(); ++c) row.push_back(q_[i].Fields(c).AsString());
      rows.push_back(row);
    }
    return rows;
  }

  test::TempDir dir_;
  TKrxDatabase db_[2];
  TKrxQuery q_[2] = {TKrxQuery{"MemQ0"}, TKrxQuery{"MemQ1"}};
};

TEST_F(ClientMemoryTable, SharedByConnectionsOfEveryFile) {
  EXPECT_EQ(Exec(0, "create table memory clientmem(code integer, qty float)"), 0);
  EXPECT_EQ(Exec(0, "insert into memory clientmem values(1, 2), (2, 3)"), 2);
  EXPECT_TRUE(TKrxStreamTableData::TableExists(TKrxDatabaseDataRegistry::Instance().MemoryDatabase(), "clientmem"));
  // The other connection's file has its own table to join with.
  Exec(1, "create table goods(code integer, name varchar(10)); insert into goods values(2, 'cable')");
  EXPECT_EQ(Rows(1, "select g.name, m.qty from goods g join memory clientmem m on g.code = m.code"),
            (Table{{"cable", "3"}}));
  EXPECT_EQ(Exec(1, "update memory clientmem set qty = 9 where code = 1"), 1);
  EXPECT_EQ(Exec(1, "delete from memory clientmem where code = 2"), 1);
  EXPECT_EQ(Rows(0, "select code, qty from memory clientmem"), (Table{{"1", "9"}}));
  // Neither file has it.
  for (int i = 0; i < 2; ++i) {
    try {
      Rows(i, "select * from clientmem");
      ADD_FAILURE() << "a table of the file";
    } catch (const EKrxException& e) {
      EXPECT_EQ(e.NativeError(), 21143);
    }
  }
}

}  // namespace
}  // namespace krx
