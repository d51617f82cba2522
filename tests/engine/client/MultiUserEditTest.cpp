// Two processes editing records of one table in multi-user mode through the
// table component: a record being edited elsewhere is locked, a record
// changed or deleted elsewhere since it was read cannot be edited, and
// other records stay free. Each child runs under an alarm.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ClientTestMessage.h"
#include "KrxDatabase.h"
#include "KrxEngineError.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTable.h"
#include "KrxTempDir.h"
#include "../storage/SessionsTestChild.h"

namespace krx {
namespace {

using test::MessageOf;

// One process's connection to the shared file and the table component on
// cqitem, positioned on its first row.
struct Client {
  Client(const std::string& path, const std::string& name) {
    db.SetDatabaseName(name);
    db.SetDatabaseFileName(path);
    db.SetMultiUser(true);
    db.Connect();
    table.SetDatabaseName(name);
    table.SetTableName("cqitem");
    table.Open();
  }
  bool GoTo(const std::string& name) { return table.Locate("FNAME", {TKrxVariant::FromUtf8(name)}); }

  TKrxDatabase db;
  TKrxTable table{"KrxT"};
};

class MultiUserEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    TKrxDatabase db;
    db.SetDatabaseName("MUEDITSETUP");
    db.SetDatabaseFileName(path_);
    db.CreateDataBase();
    db.Connect();
    TKrxQuery q;
    q.SetDatabaseName("MUEDITSETUP");
    for (const char* sql : {"create table cqitem (FID integer, FNAME varchar(10), FQTY integer)",
                            "insert into cqitem values (1, 'a', 1)", "insert into cqitem values (2, 'b', 2)",
                            "insert into cqitem values (3, 'c', 3)"}) {
      q.SetSQLText(sql);
      q.ExecSQL();
    }
    db.Disconnect();
  }

  test::TempDir dir_;
  std::string path_ = dir_.File("muedit");
};

TEST_F(MultiUserEdit, LockedChangedAndDeletedRecordsCannotBeEdited) {
  // The child edits 'a' and holds it until told, then posts, then deletes 'c'.
  test::ChildProcess child([path = path_](test::ChildProcess& self) {
    Client other(path, "MUEDITCHILD");
    other.table.Edit();
    other.table.FieldByName("FQTY").SetAsInteger(100);
    self.Tell('e');
    if (self.Await() != 'g') return 3;
    other.table.Post();
    self.Tell('p');
    if (self.Await() != 'g') return 3;
    if (!other.GoTo("c")) return 4;
    other.table.Delete();
    self.Tell('d');
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'e');
  Client mine(path_, "MUEDITPARENT");
  EXPECT_EQ(mine.table.FieldByName("FNAME").AsString(), "a");
  EXPECT_EQ(MessageOf([&] { mine.table.Edit(); }), "Krx Engine Error # -12 Record is locked");
  EXPECT_EQ(mine.table.State(), TKrxDataSetState::Browse);
  // Another record of the same table is free, and its post does not wait
  // for the other process's edit.
  mine.table.Next();
  mine.table.Edit();
  mine.table.FieldByName("FQTY").SetAsInteger(20);
  mine.table.Post();
  mine.table.Prior();
  EXPECT_EQ(mine.table.FieldByName("FQTY").AsInteger(), 1);

  child.Send('g');
  ASSERT_EQ(child.Receive(), 'p');
  // Shown before the other process posted.
  EXPECT_EQ(MessageOf([&] { mine.table.Edit(); }),
            "Krx Engine Error # -4 Error updating record - record was modified by other process");
  mine.table.First();
  EXPECT_EQ(mine.table.FieldByName("FQTY").AsInteger(), 100);
  mine.table.Edit();
  mine.table.FieldByName("FQTY").SetAsInteger(101);
  mine.table.Post();

  ASSERT_TRUE(mine.GoTo("c"));
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'd');
  EXPECT_EQ(MessageOf([&] { mine.table.Edit(); }),
            "Krx Engine Error # -6 Error updating record - record was deleted by other process");
  EXPECT_EQ(MessageOf([&] { mine.table.Delete(); }),
            "Krx Engine Error # -7 Error deleting record - record was deleted by other process");
  EXPECT_EQ(child.Finish(), 0);

  std::vector<std::string> rows;
  for (mine.table.First(); !mine.table.Eof(); mine.table.Next())
    rows.push_back(mine.table.FieldByName("FNAME").AsString() + mine.table.FieldByName("FQTY").AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"a101", "b20"}));
}

TEST_F(MultiUserEdit, AnEditWaitsForAnotherTransactionAndSeesItsChange) {
  test::ChildProcess child([path = path_](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    Client other(path, "MUEDITCHILD2");
    // Read before the other transaction commits.
    if (other.table.FieldByName("FQTY").AsInteger() != 1) return 4;
    self.Tell('o');
    // Waits for the transaction's write lock, then finds the record changed.
    std::string changed = MessageOf([&] { other.table.Edit(); });
    if (changed != "Krx Engine Error # -4 Error updating record - record was modified by other process") {
      std::fprintf(stderr, "child: %s\n", changed.c_str());
      return 5;
    }
    other.table.First();
    if (other.table.FieldByName("FQTY").AsInteger() != 50) return 6;
    other.table.Edit();
    other.table.FieldByName("FQTY").SetAsInteger(51);
    other.table.Post();
    return 0;
  });
  Client mine(path_, "MUEDITPARENT2");
  mine.db.StartTransaction();
  mine.table.Edit();
  mine.table.FieldByName("FQTY").SetAsInteger(50);
  mine.table.Post();
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'o');
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  mine.db.Commit();
  EXPECT_EQ(child.Finish(), 0);
  mine.table.First();
  EXPECT_EQ(mine.table.FieldByName("FQTY").AsInteger(), 51);
}

}  // namespace
}  // namespace krx
