// Tables of a file that several processes use in multi-user mode: creating,
// dropping and renaming tables work on the table list as it stands on disk;
// opening a table takes the tables lock; a table's definition changes only
// while no other process has the table open, and a process that loaded the
// table before goes by the new definition.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxPageCheck.h"
#include "KrxTableDataDisk.h"
#include "ErrorMessage.h"
#include "KrxTempDir.h"
#include "MultiUserConnection.h"
#include "SessionsTestChild.h"

namespace krx {
namespace {

// A connection with the table calls of these tests.
struct MultiUser : test::Connection {
  using test::Connection::Connection;
  std::shared_ptr<TKrxDiskTableData> Table(const std::string& name) {
    return TKrxDiskTableData::OpenTable(*data, name);
  }
  bool Exists(const std::string& name) { return TKrxDiskTableData::TableExists(*data, name); }
};

TKrxTableDefinition ItemTable() {
  TKrxTableDefinition def;
  def.fields.Add("fid", TKrxAdvancedType::Integer);
  def.fields.Add("fname", TKrxAdvancedType::String, 20);
  TKrxIndexDef byName;
  byName.name = "ixname";
  byName.columns.push_back({"fname"});
  def.indexes.push_back(byName);
  return def;
}

TKrxIndexDef IndexOn(const std::string& name, const std::string& column) {
  TKrxIndexDef def;
  def.name = name;
  def.columns.push_back({column});
  return def;
}

void Insert(TKrxDiskTableData& t, TKrxCursor& c, int id) {
  t.PrepareNewRecord(c);
  t.SetField(c, 0, TKrxVariant::FromInt32(id));
  t.SetField(c, 1, TKrxVariant::FromString("n" + std::to_string(id % 7)));
  t.InsertRecord(c);
}

// Lock retries of this process end at once: a refusal is seen without its
// waits.
class NoLockPauses {
 public:
  NoLockPauses() { KrxSetTableLockPause(+[](int) {}); }
  ~NoLockPauses() { KrxSetTableLockPause(nullptr); }
};

class TablesMultiProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TKrxDiskDatabaseData data(path_);
    data.CreateDatabase({}, 8, 4096, 16);
    data.Close();
  }

  // Table "t" of ItemTable(), made by a session that is gone again.
  void CreateItemTable() {
    MultiUser setup(path_);
    TKrxDiskTableData::CreateTable(*setup.data, "t", ItemTable());
  }

  // Every index of the table holds every record, and every page of the
  // file is held by something.
  static void ExpectSoundTable(const std::string& path, const std::string& name, size_t indexes, int64_t records) {
    MultiUser user(path);
    auto t = user.Table(name);
    EXPECT_EQ(t->IndexDefs().size(), indexes);
    TKrxCursor c(user.session);
    t->Attach(c);
    EXPECT_EQ(t->RecordCount(c), records);
    t->Detach(c);
    t->CheckIndexes(user.session);
    for (size_t i = 0; i < t->IndexDefs().size(); ++i)
      EXPECT_EQ(static_cast<int64_t>(t->IndexOrder(user.session, static_cast<int>(i)).size()), records)
          << t->IndexDefs()[i].name;
    TKrxPageCheck check = KrxCheckPages(*user.data, user.session);
    EXPECT_TRUE(check.Sound()) << check.notHeld.size() << " pages held by nothing, " << check.notInUse.size()
                               << " held but free";
  }

  test::TempDir dir_;
  std::string path_ = dir_.File("tables.krx");
};

TEST_F(TablesMultiProcessTest, TwoProcessesCreateTablesInTurnAndBothSeeAll) {
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    MultiUser user(path);
    self.Tell('r');
    if (self.Await() != 'b') return 2;
    // The list this process read at its open knows nothing of "a".
    TKrxDiskTableData::CreateTable(*user.data, "b", ItemTable());
    self.Tell('b');
    if (self.Await() != 'x') return 3;
    for (const char* name : {"a", "b", "c"})
      if (!user.Exists(name)) return 10 + name[0] - 'a';
    user.Table("a");
    user.Table("c");
    return 0;
  });
  MultiUser user(path_);
  ASSERT_EQ(child.Receive(), 'r');
  TKrxDiskTableData::CreateTable(*user.data, "a", ItemTable());
  child.Send('b');
  ASSERT_EQ(child.Receive(), 'b');
  TKrxDiskTableData::CreateTable(*user.data, "c", ItemTable());
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::CreateTable(*user.data, "B", ItemTable()); }),
            "Cannot create table. Table 'B' already exists");
  child.Send('x');
  EXPECT_EQ(child.Finish(), 0);
  for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(user.Exists(name)) << name;
  EXPECT_EQ(user.data->TableList().TableNames(), (std::vector<std::string>{"a", "b", "c"}));
  ExpectSoundTable(path_, "b", 1, 0);
}

TEST_F(TablesMultiProcessTest, TableDroppedAndMadeAgainByAnotherProcessIsLoadedAfresh) {
  std::string path = path_;
  CreateItemTable();
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'd') return 2;
    MultiUser user(path);
    TKrxDiskTableData::DropTable(*user.data, "t", user.session);
    self.Tell('d');
    if (self.Await() != 'm') return 3;
    TKrxTableDefinition def;
    def.fields.Add("fcode", TKrxAdvancedType::String, 8);
    TKrxDiskTableData::CreateTable(*user.data, "t", def);
    self.Tell('m');
    return 0;
  });
  MultiUser user(path_);
  std::shared_ptr<TKrxDiskTableData> loaded = user.Table("t");
  child.Send('d');
  ASSERT_EQ(child.Receive(), 'd');
  EXPECT_EQ(test::ErrorMessageOf([&] { user.Table("t"); }), "Table 't' not exists.");
  TKrxCursor c(user.session);
  EXPECT_EQ(test::ErrorMessageOf([&] { loaded->Attach(c); }), "Table 't' not exists.");
  child.Send('m');
  ASSERT_EQ(child.Receive(), 'm');
  EXPECT_EQ(child.Finish(), 0);
  auto again = user.Table("t");
  ASSERT_EQ(again->Fields().Count(), 1u);
  EXPECT_EQ(again->Fields()[0].name, "fcode");
}

TEST_F(TablesMultiProcessTest, OpeningATableWaitsForTheTablesLock) {
  CreateItemTable();
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    MultiUser user(path);
    user.data->DiskPageManager().LockTables();
    self.Tell('l');
    if (self.Await() != 'g') return 2;
    user.data->DiskPageManager().UnlockTables();
    self.Tell('u');
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'l');
  MultiUser user(path_);
  user.data->DiskPageManager().SetLockRetry(3, 5);
  EXPECT_EQ(test::ErrorMessageOf([&] { user.Table("t"); }), "Database tables are locked");
  child.Send('g');
  ASSERT_EQ(child.Receive(), 'u');
  auto t = user.Table("t");
  TKrxCursor c(user.session);
  t->Attach(c);
  t->Detach(c);
  EXPECT_EQ(child.Finish(), 0);
}

TEST_F(TablesMultiProcessTest, DefinitionChangesWaitUntilNoOtherProcessHasTheTableOpen) {
  CreateItemTable();
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    MultiUser user(path);
    auto t = user.Table("t");
    TKrxCursor c(user.session);
    t->Attach(c);
    Insert(*t, c, 1);
    self.Tell('o');
    if (self.Await() != 'c') return 2;
    t->Detach(c);
    self.Tell('c');
    return self.Await() == 'e' ? 0 : 3;
  });
  ASSERT_EQ(child.Receive(), 'o');
  NoLockPauses noPauses;
  MultiUser user(path_);
  auto t = user.Table("t");
  const int32_t s = user.session;
  EXPECT_EQ(test::ErrorMessageOf([&] { t->AddIndex(s, IndexOn("ixid", "fid")); }),
            "Cannot add index to table 't'. Table is open by another dataset");
  EXPECT_EQ(test::ErrorMessageOf([&] { t->DropIndex(s, "ixname"); }),
            "Cannot delete index of table 't'. Table is open by another dataset");
  EXPECT_EQ(test::ErrorMessageOf([&] { t->RenameField(s, "fname", "ftitle"); }),
            "Cannot rename field of table 't'. Table is open by another dataset");
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::DropTable(*user.data, "t", s); }),
            "Cannot delete table 't'. Table is open by another dataset");
  EXPECT_EQ(t->IndexDefs().size(), 1u);
  EXPECT_EQ(t->Fields()[1].name, "fname");
  child.Send('c');
  ASSERT_EQ(child.Receive(), 'c');
  t->AddIndex(s, IndexOn("ixid", "fid"));
  t->RenameField(s, "fname", "ftitle");
  t->DropIndex(s, "ixname");
  child.Send('e');
  EXPECT_EQ(child.Finish(), 0);
  ExpectSoundTable(path_, "t", 1, 1);
}

// Process A has the table loaded, with no cursor on it for a while; process
// B adds an index and drops another meanwhile. A's next rows go into the new
// index and never into the dropped one's pages.
TEST_F(TablesMultiProcessTest, ProcessThatLoadedATableGoesByTheDefinitionAnotherProcessChanged) {
  CreateItemTable();
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    MultiUser user(path);
    auto t = user.Table("t");
    TKrxCursor c(user.session);
    t->Attach(c);
    for (int id = 1; id <= 150; ++id) Insert(*t, c, id);
    t->Detach(c);
    self.Tell('l');
    if (self.Await() != 'w') return 2;
    t->Attach(c);
    for (int id = 151; id <= 300; ++id) Insert(*t, c, id);
    t->Detach(c);
    self.Tell('w');
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'l');
  {
    MultiUser user(path_);
    auto t = user.Table("t");
    t->AddIndex(user.session, IndexOn("ixid", "fid"));
    t->DropIndex(user.session, "ixname");
    // The dropped index's pages are taken by other work.
    TKrxDiskTableData::CreateTable(*user.data, "u", ItemTable());
    auto u = user.Table("u");
    TKrxCursor c(user.session);
    u->Attach(c);
    for (int id = 1; id <= 100; ++id) Insert(*u, c, id);
    u->Detach(c);
  }
  child.Send('w');
  ASSERT_EQ(child.Receive(), 'w');
  EXPECT_EQ(child.Finish(), 0);
  ExpectSoundTable(path_, "t", 1, 300);
  ExpectSoundTable(path_, "u", 1, 100);
  MultiUser user(path_);
  EXPECT_EQ(user.Table("t")->IndexDefs()[0].name, "ixid");
}

}  // namespace
}  // namespace krx
