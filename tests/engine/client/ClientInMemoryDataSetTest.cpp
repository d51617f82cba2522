// Datasets over the process's in-memory database: a query set in-memory
// reaches it with plain statements, a table component opens, edits and
// makes its tables, and none of it touches a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "KrxDatabase.h"
#include "KrxDatabaseDataRegistry.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTable.h"
#include "KrxTableDataStream.h"
#include "ClientTestMessage.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

using Rows = std::vector<std::string>;

using test::MessageOf;

// Asks the stream-table layer directly about the registry's single in-memory database, bypassing
// every component. Tests use it to check tables after their components are gone.
bool InMemoryTableExists(const std::string& name) {
  return TKrxStreamTableData::TableExists(TKrxDatabaseDataRegistry::Instance().MemoryDatabase(), name);
}

// Runs every test in an empty working directory, to see that nothing is
// written there (a database named "MEMORY" was once taken for a file of
// that name), and drops what the test left in the in-memory database,
// which lives as long as the process.
class ClientInMemoryDataSet : public ::testing::Test {
 protected:
  // Moves the process working directory into the empty temp directory. TearDown restores it before
  // the temp directory object is destroyed.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    TKrxMemoryDatabaseData& memory = TKrxDatabaseDataRegistry::Instance().MemoryDatabase();
    // These are the table names the tests use. Each is checked before dropping because a test may
    // already have renamed or deleted it.
    for (const char* name : {"memgoods", "membill", "membill2", "memshared"}) {
      if (TKrxStreamTableData::TableExists(memory, name)) TKrxStreamTableData::DropTable(memory, name);
    }
  }

  // Closes any open result first, then runs a statement that returns no rows.
  static void Exec(TKrxQuery& q, const std::string& sql) {
    q.Close();
    q.SetSQLText(sql);
    q.ExecSQL();
  }
  // Walks from First to Eof and joins each row's fields with "|". A null field gives empty text,
  // so "1|wire|10|" ends with an empty note. The cursor is left at Eof.
  static Rows Select(TKrxDataSet& dataSet) {
    Rows rows;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
      std::string row;
      for (int c = 0; c < dataSet.FieldCount(); ++c) row += (c ? "|" : "") + dataSet.Fields(c).AsString();
      rows.push_back(row);
    }
    return rows;
  }
  // Reopens the query with new SQL and leaves it open, so callers close it themselves.
  static Rows Select(TKrxQuery& q, const std::string& sql) {
    q.Close();
    q.SetSQLText(sql);
    q.Open();
    return Select(static_cast<TKrxDataSet&>(q));
  }
  // True only while nothing at all has been written to the working directory.
  bool WorkingDirectoryEmpty() const { return std::filesystem::is_empty(dir_.Path()); }

  test::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(ClientInMemoryDataSet, InMemoryFollowsTheDatabaseName) {
  struct Case {
    const char* databaseName;
    bool inMemory;
  };
  // Only "MEMORY" in any case counts as in-memory. A trailing space, a suffix, "TEMP", other
  // aliases and the empty name all turn InMemory off, even after SetInMemory(true). The name
  // itself is always kept as given.
  const Case cases[] = {{"MEMORY", true}, {"memory", true}, {"Memory", true},  {"MEMORY ", false},
                        {"MEMORYX", false}, {"TEMP", false}, {"QUOTE", false}, {"", false}};
  for (const Case& c : cases) {
    TKrxQuery q("KrxQMem");
    q.SetInMemory(true);
    q.SetDatabaseName(c.databaseName);
    EXPECT_EQ(q.InMemory(), c.inMemory) << "'" << c.databaseName << "'";
    EXPECT_EQ(q.DatabaseName(), c.databaseName);
    TKrxTable t("KrxTMem");
    t.SetDatabaseName(c.databaseName);
    EXPECT_EQ(t.InMemory(), c.inMemory) << "'" << c.databaseName << "'";
  }
  TKrxQuery q("KrxQMem");
  q.SetDatabaseName("QUOTE");
  // Turning InMemory on after a name has been set replaces that name with "MEMORY".
  q.SetInMemory(true);
  EXPECT_EQ(q.DatabaseName(), "MEMORY");
  EXPECT_TRUE(q.InMemory());
  // Turning it off leaves the name alone.
  q.SetInMemory(false);
  EXPECT_FALSE(q.InMemory());
  EXPECT_EQ(q.DatabaseName(), "MEMORY");
}

TEST_F(ClientInMemoryDataSet, InMemoryQueryMakesFillsAndReadsATableWithoutAFile) {
  {
    // A database component of that name needs no file name.
    TKrxDatabase memory;
    // A component with this alias connects without any file name. The in-memory query then
    // resolves to it, as the Database check below confirms.
    memory.SetDatabaseName("Memory");
    memory.Connect();
    TKrxQuery q("KrxQMem");
    q.SetInMemory(true);
    Exec(q, "create table memgoods(code integer, name varchar(20), price float)");
    Exec(q, "insert into memgoods values(1, 'YJV-3x95', 37.5), (2, 'VV-4x10', 8.25)");
    EXPECT_EQ(q.RowsAffected(), 2);
    EXPECT_EQ(Select(q, "select code, name, price from memgoods order by code desc"),
              (Rows{"2|VV-4x10|8.25", "1|YJV-3x95|37.5"}));
    EXPECT_EQ(q.Database(), &memory);
    // In-memory tables keep every change at once: inside a transaction of
    // the connection their rows are not changed, as a roll back could not
    // undo it.
    q.Close();
    memory.StartTransaction();
    // The update inside the transaction throws. After the roll back the price is still 8.25, and
    // only the update outside any transaction changes it to 9.
    EXPECT_THROW(Exec(q, "update memgoods set price = 9 where code = 2"), EKrxException);
    memory.Rollback();
    EXPECT_EQ(Select(q, "select price from memgoods where code = 2"), (Rows{"8.25"}));
    Exec(q, "update memgoods set price = 9 where code = 2");
    EXPECT_EQ(Select(q, "select price from memgoods where code = 2"), (Rows{"9"}));
    q.Close();
    std::vector<std::string> names;
    // The in-memory component lists the in-memory tables.
    memory.GetTableNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "memgoods"), names.end());
    memory.Disconnect();
  }
  EXPECT_TRUE(InMemoryTableExists("memgoods"));
  EXPECT_TRUE(WorkingDirectoryEmpty());
  // The table outlives the query and its temporary database component.
  TKrxQuery again("KrxQMem2");
  // No component with this alias exists any more, so the query gets a temporary one, and it still
  // sees the two rows.
  again.SetDatabaseName("memory");
  EXPECT_EQ(Select(again, "select count(*) from memgoods"), (Rows{"2"}));
  EXPECT_TRUE(WorkingDirectoryEmpty());
}

TEST_F(ClientInMemoryDataSet, TableComponentReadsEditsPostsAndDeletesATableMadeBySql) {
  TKrxQuery q("KrxQMem");
  q.SetInMemory(true);
  Exec(q, "create table membill(billno integer, goods varchar(20), qty integer, note memo)");
  // Rows go in as 3, 1, 2. The byno index used below is what puts them in billno order.
  Exec(q, "insert into membill values(3, 'cable', 30, 'first'), (1, 'wire', 10, null), (2, 'plug', 20, null)");
  Exec(q, "create index byno on membill(billno)");

  TKrxTable t("KrxTMem");
  t.SetDatabaseName("MEMORY");
  t.SetTableName("membill");
  // With byno, the table component walks rows by billno, whatever their insertion order.
  t.SetIndexName("byno");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(Select(t), (Rows{"1|wire|10|", "2|plug|20|", "3|cable|30|first"}));

  ASSERT_TRUE(t.Locate("billno", {TKrxVariant::FromInt32(2)}));
  t.Edit();
  t.FieldByName("qty").SetValue(TKrxVariant::FromInt32(25));
  t.FieldByName("note").SetValue(TKrxVariant::FromUtf8("changed"));
  t.Post();
  // The appended row has billno 0 and an empty qty and note. The index puts it first, and after
  // Post the cursor stays on it.
  t.Append();
  t.FieldByName("billno").SetValue(TKrxVariant::FromInt32(0));
  t.FieldByName("goods").SetValue(TKrxVariant::FromUtf8("reel"));
  t.Post();
  EXPECT_EQ(t.FieldByName("goods").AsString(), "reel");
  ASSERT_TRUE(t.Locate("billno", {TKrxVariant::FromInt32(3)}));
  // Row 3 is last in index order. After the delete the cursor is either at Eof or on row 2, and
  // the check accepts both.
  t.Delete();
  EXPECT_TRUE(t.Eof() || t.FieldByName("billno").AsInteger() == 2);
  EXPECT_EQ(Select(t), (Rows{"0|reel||", "1|wire|10|", "2|plug|25|changed"}));
  // A cancelled insert leaves nothing.
  t.Insert();
  t.FieldByName("billno").SetValue(TKrxVariant::FromInt32(9));
  // Cancel discards the pending insert, so billno 9 never appears.
  t.Cancel();
  t.Close();

  // SQL sees what the component wrote.
  EXPECT_EQ(Select(q, "select billno, qty, note from membill order by billno"),
            (Rows{"0||", "1|10|", "2|25|changed"}));
  q.Close();
  EXPECT_TRUE(WorkingDirectoryEmpty());
}

TEST_F(ClientInMemoryDataSet, TableComponentCreatesRenamesEmptiesAndDeletesAnInMemoryTable) {
  TKrxTable t("KrxTMem");
  t.SetInMemory(true);
  t.SetTableName("membill");
  EXPECT_FALSE(t.Exists());
  // Before CreateTable, Exists is false and Open throws 10028.
  EXPECT_EQ(MessageOf([&] { t.Open(); }), "Table not found, table name = membill - Native error: 10028");
  TKrxTableDefinition definition;
  definition.fields.Add("BillNo", TKrxAdvancedType::Integer);
  definition.fields.Add("Goods", TKrxAdvancedType::String, 20);
  t.CreateTable(std::move(definition));
  EXPECT_TRUE(InMemoryTableExists("membill"));
  TKrxIndexDef byGoods;
  byGoods.name = "ByGoods";
  byGoods.columns.push_back({"Goods"});
  // Adding the same index a second time throws 22123.
  t.AddIndex(byGoods);
  EXPECT_EQ(MessageOf([&] { t.AddIndex(byGoods); }),
            "Cannot create index 'ByGoods'. Index already exists - Native error: 22123");
  // The lower-case "goods" still matches the field "Goods". Ordering by it puts cable before wire.
  t.SetIndexFieldNames("goods");
  t.Open();
  t.AppendRecord({TKrxVariant::FromInt32(1), TKrxVariant::FromUtf8("wire")});
  t.AppendRecord({TKrxVariant::FromInt32(2), TKrxVariant::FromUtf8("cable")});
  EXPECT_EQ(Select(t), (Rows{"2|cable", "1|wire"}));
  t.Close();

  t.RenameTable("membill2");
  EXPECT_FALSE(InMemoryTableExists("membill"));
  // Table names compare regardless of case, so renaming to the current name in another case throws
  // 30452.
  EXPECT_EQ(MessageOf([&] { t.RenameTable("MEMBILL2"); }),
            "Cannot rename table 'membill2' into itself - Native error: 30452");
  // EmptyTable removes every row but keeps the table, so it opens with 0 records.
  t.EmptyTable();
  t.Open();
  EXPECT_EQ(t.RecordCount(), 0);
  t.Close();
  t.DeleteIndex("ByGoods");
  t.SetIndexFieldNames("");
  t.DeleteTable();
  EXPECT_FALSE(InMemoryTableExists("membill2"));
  // A second DeleteTable finds nothing and throws 20132.
  EXPECT_EQ(MessageOf([&] { t.DeleteTable(); }), "Table 'membill2' not found - Native error: 20132");
  EXPECT_TRUE(WorkingDirectoryEmpty());
}

TEST_F(ClientInMemoryDataSet, TwoComponentsShareAnInMemoryTable) {
  // Components of two database components, one of them connected to a
  // file: the in-memory table is the same for both.
  test::TempDir files;
  TKrxDatabase db;
  db.SetDatabaseName("QUOTEMEM");
  db.SetDatabaseFileName(files.File("quote"));
  db.CreateDataBase();
  // A file-backed component is connected alongside, to show that the in-memory table does not
  // depend on it.
  db.Connect();

  TKrxTable maker("KrxTMake");
  maker.SetDatabaseName("MEMORY");
  maker.SetTableName("memshared");
  TKrxTableDefinition definition;
  definition.fields.Add("Code", TKrxAdvancedType::Integer);
  definition.fields.Add("Qty", TKrxAdvancedType::Integer);
  maker.CreateTable(std::move(definition));

  TKrxTable a("KrxTA"), b("KrxTB");
  for (TKrxTable* t : {&a, &b}) {
    t->SetDatabaseName("memory");
    // The two components use names in different case from the maker's, yet both open the same
    // in-memory table. A row appended or posted through one is seen through the other after First.
    t->SetTableName("MemShared");
    t->Open();
  }
  a.AppendRecord({TKrxVariant::FromInt32(1), TKrxVariant::FromInt32(5)});
  b.First();
  EXPECT_EQ(Select(b), (Rows{"1|5"}));
  b.Edit();
  b.FieldByName("qty").SetValue(TKrxVariant::FromInt32(6));
  b.Post();
  a.First();
  EXPECT_EQ(a.FieldByName("qty").AsInteger(), 6);
  // An open table cannot go away under the other component.
  b.Close();
  // The test checks only that some error is raised, not which one.
  EXPECT_NE(MessageOf([&] { b.DeleteTable(); }), "no error");
  EXPECT_TRUE(InMemoryTableExists("memshared"));
  a.Close();

  // The file's connection joins it with its own tables.
  TKrxQuery q("KrxQFile");
  q.SetDatabaseName("QUOTEMEM");
  Exec(q, "create table goods(code integer, name varchar(10)); insert into goods values(1, 'cable')");
  // "memory memshared" qualifies the table with the in-memory database inside SQL run on the
  // file's connection.
  EXPECT_EQ(Select(q, "select g.name, m.qty from goods g join memory memshared m on g.code = m.code"),
            (Rows{"cable|6"}));
  q.Close();
  EXPECT_TRUE(WorkingDirectoryEmpty());
}

TEST_F(ClientInMemoryDataSet, TempNamesTheTemporaryDatabase) {
  TKrxTable t("KrxTTemp");
  t.SetDatabaseName("temp");
  // "temp" names the registry's temporary database, a separate store from the in-memory one, so
  // InMemory stays false.
  EXPECT_FALSE(t.InMemory());
  t.SetTableName("tempbill");
  TKrxTableDefinition definition;
  definition.fields.Add("BillNo", TKrxAdvancedType::Integer);
  t.CreateTable(std::move(definition));
  EXPECT_TRUE(TKrxStreamTableData::TableExists(TKrxDatabaseDataRegistry::Instance().TemporaryDatabase(), "tempbill"));
  EXPECT_FALSE(InMemoryTableExists("tempbill"));
  t.Open();
  t.AppendRecord({TKrxVariant::FromInt32(7)});
  EXPECT_EQ(Select(t), (Rows{"7"}));
  t.Close();
  t.DeleteTable();
  EXPECT_FALSE(TKrxStreamTableData::TableExists(TKrxDatabaseDataRegistry::Instance().TemporaryDatabase(), "tempbill"));
  EXPECT_TRUE(WorkingDirectoryEmpty());
}

}  // namespace
}  // namespace krx
