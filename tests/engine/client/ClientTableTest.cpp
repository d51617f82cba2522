// The table component over a stored table: create, append, read back
// through fields, rename, empty, delete.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxTable.h"
#include "ClientTestMessage.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

using test::MessageOf;

// The steps run in a fixed order and each relies on the one before. Rename comes before Empty, so
// the later Open and the error message both name cqproduct2 rather than cqproduct.
TEST(ClientTable, CreateAppendReadRenameEmptyDelete) {
  test::TempDir dir;
  TKrxDatabase db;
  db.SetDatabaseName("TABLES");
  db.SetDatabaseFileName(dir.File("cpbill"));
  db.CreateDataBase();
  db.Connect();

  TKrxTable table("KrxT");
  table.SetDatabaseName("TABLES");
  table.SetTableName("cqproduct");
  TKrxTableDefinition definition;
  definition.fields.Add("FItemID", TKrxAdvancedType::Integer);
  definition.fields.Add("型号规格", TKrxAdvancedType::String, 40);
  definition.fields.Add("FPrice", TKrxAdvancedType::Currency);
  table.CreateTable(std::move(definition));
  EXPECT_TRUE(table.Exists());

  table.Open();
  // A newly created table holds no records, so it opens already at Eof.
  EXPECT_TRUE(table.Eof());
  table.AppendRecord({TKrxVariant::FromInt32(1), TKrxVariant::FromUtf8("YJV-3×95"), TKrxVariant::FromCurrency(37.5)});
  // Only two values are given here. The test expects the missing FPrice to read back as an empty
  // string, which is the trailing "|" in "2|VV-4×10|".
  table.AppendRecord({TKrxVariant::FromInt32(2), TKrxVariant::FromUtf8("VV-4×10")});
  EXPECT_EQ(table.RecordCount(), 2);
  std::vector<std::string> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    // Field lookup ignores case: "fitemid" finds FItemID and "FPRICE" finds FPrice.
    rows.push_back(table.FieldByName("fitemid").AsString() + "|" + table.FieldByName("型号规格").AsString() + "|" +
                   table.FieldByName("FPRICE").AsString());
  }
  // The currency 37.5 is expected to read back as the text "37.5", with no padding zeros.
  EXPECT_EQ(rows, (std::vector<std::string>{"1|YJV-3×95|37.5", "2|VV-4×10|"}));
  table.Close();

  std::vector<std::string> names;
  db.GetTableNames(names);
  // Comparing whole vectors checks that the database lists exactly this one table.
  EXPECT_EQ(names, (std::vector<std::string>{"cqproduct"}));

  table.RenameTable("cqproduct2");
  EXPECT_EQ(table.TableName(), "cqproduct2");
  // Emptying is done while the table is closed; DeleteTable on an open table fails with error
  // 30141 (see MisusedOperationsRaiseTheirMessages).
  table.EmptyTable();
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
  table.Close();
  table.DeleteTable();
  EXPECT_FALSE(table.Exists());
  // MessageOf returns the exception's what() text. The failed Open leaves the table inactive,
  // which is checked on the next line.
  EXPECT_EQ(MessageOf([&] { table.Open(); }), "Table not found, table name = cqproduct2 - Native error: 10028");
  EXPECT_FALSE(table.Active());
}

// Each test gets a fresh database in its own temporary directory. It holds two tables with the
// same fields and the same index 按编号 on FItemID; only cqproduct receives rows.
class ClientTableOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.SetDatabaseName("TABLEOPS");
    db_.SetDatabaseFileName(dir_.File("cpbill"));
    db_.CreateDataBase();
    db_.Connect();
    // 客户 must exist so that the rename-onto-another case finds the name taken, and so that the
    // detail test can use it as the master.
    for (const char* name : {"cqproduct", "客户"}) {
      TKrxTable maker;
      maker.SetDatabaseName("TABLEOPS");
      maker.SetTableName(name);
      TKrxTableDefinition definition;
      definition.fields.Add("FItemID", TKrxAdvancedType::Integer);
      definition.fields.Add("型号", TKrxAdvancedType::String, 20);
      definition.indexes.push_back(KrxIndexDefFromLists("按编号", "FItemID", "", "", true, false));
      maker.CreateTable(std::move(definition));
    }
    table_.SetDatabaseName("TABLEOPS");
    table_.SetTableName("cqproduct");
    table_.Open();
    // Appending 3, 1, 2 makes the physical order differ from key order. 型号 is "YJV-" + (4 − id),
    // so id 3 gets YJV-1, id 1 gets YJV-3 and id 2 gets YJV-2.
    for (int id : {3, 1, 2}) {
      table_.AppendRecord({TKrxVariant::FromInt32(id), TKrxVariant::FromUtf8("YJV-" + std::to_string(4 - id))});
    }
    table_.Close();
  }

  // Opens table_, reads one field in the current index order, then closes it again. Leaving the
  // table closed matters because the structure changes that follow would otherwise meet an open
  // dataset.
  std::vector<std::string> Column(const std::string& field) {
    std::vector<std::string> values;
    table_.Open();
    for (table_.First(); !table_.Eof(); table_.Next()) values.push_back(table_.FieldByName(field).AsString());
    table_.Close();
    return values;
  }

  test::TempDir dir_;
  TKrxDatabase db_;
  TKrxTable table_{"KrxOps"};
};

TEST_F(ClientTableOperations, IndexesAddedByNameReadInTheirOrderAndDropped) {
  // With no index chosen, rows come back in append order.
  EXPECT_EQ(Column("FItemID"), (std::vector<std::string>{"3", "1", "2"}));
  table_.SetIndexName("按编号");
  EXPECT_EQ(Column("FItemID"), (std::vector<std::string>{"1", "2", "3"}));

  // "DESC" sorts 型号 downward: YJV-3, YJV-2, YJV-1. That corresponds to ids 1, 2, 3.
  table_.AddIndex(KrxIndexDefFromLists("按型号", "型号", "DESC", "", false, false));
  std::vector<std::string> names;
  for (const TKrxIndexDef& def : table_.IndexDefinitions()) names.push_back(def.name + ":" + def.columns[0].fieldName);
  EXPECT_EQ(names, (std::vector<std::string>{"按编号:FItemID", "按型号:型号"}));
  table_.SetIndexName("按型号");
  EXPECT_EQ(Column("型号"), (std::vector<std::string>{"YJV-3", "YJV-2", "YJV-1"}));

  // Chosen by its fields, any case; choosing one way clears the other.
  table_.SetIndexFieldNames("fitemid");
  EXPECT_EQ(table_.IndexName(), "");
  EXPECT_EQ(Column("FItemID"), (std::vector<std::string>{"1", "2", "3"}));
  table_.SetIndexName("按型号");
  EXPECT_EQ(table_.IndexFieldNames(), "");

  // The index is deselected before it is deleted. Afterwards SetIndexName accepts the stale name,
  // and the failure only surfaces at Open with error 10325.
  table_.SetIndexName("");
  table_.DeleteIndex("按型号");
  ASSERT_EQ(table_.IndexDefinitions().size(), 1u);
  table_.SetIndexName("按型号");
  EXPECT_EQ(MessageOf([&] { table_.Open(); }), "Cannot find index 按型号 - Native error: 10325");
  EXPECT_FALSE(table_.Active());

  TKrxFieldDefs fields = table_.FieldDefinitions();
  // The index changes leave the field list untouched, still two fields.
  ASSERT_EQ(fields.Count(), 2u);
  EXPECT_EQ(fields[1].name, "型号");
}

// They would commit the transaction's pending changes on their way: refused
// until it ends, and a rollback then still undoes the changes.
TEST_F(ClientTableOperations, StructureChangesWaitForTheTransactionToEnd) {
  // Each change is paired with a label so that a failure inside the loop names its case through
  // "<< what".
  const std::pair<const char*, std::function<void(TKrxTable&)>> kChanges[] = {
      {"empty", [](TKrxTable& t) { t.EmptyTable(); }},
      {"add index", [](TKrxTable& t) { t.AddIndex(KrxIndexDefFromLists("按型号", "型号", "", "", false, false)); }},
      {"delete index", [](TKrxTable& t) { t.DeleteIndex("按编号"); }},
  };
  for (const auto& [what, change] : kChanges) {
    db_.StartTransaction();
    table_.Open();
    // The appended row 9 is a pending change that the refused operation would otherwise commit.
    table_.AppendRecord({TKrxVariant::FromInt32(9), TKrxVariant::FromUtf8("RVV-9")});
    table_.Close();
    EXPECT_EQ(MessageOf([&] { change(table_); }),
              "Cannot change the structure of table 'cqproduct' inside a transaction - Native error: 20300")
        << what;
    // After Rollback, row 9 is gone and only the fixture's index remains. The next round therefore
    // starts from the same state.
    db_.Rollback();
    EXPECT_EQ(Column("FItemID"), (std::vector<std::string>{"3", "1", "2"})) << what;
    EXPECT_EQ(table_.IndexDefinitions().size(), 1u) << what;
  }
  // Outside a transaction they go ahead.
  table_.AddIndex(KrxIndexDefFromLists("按型号", "型号", "", "", false, false));
  table_.EmptyTable();
  // Emptying removes the rows but keeps both indexes.
  EXPECT_EQ(table_.IndexDefinitions().size(), 2u);
  EXPECT_TRUE(Column("FItemID").empty());
}

TEST_F(ClientTableOperations, DetailTableShowsTheRecordsOfTheMastersRow) {
  // Master: the classes 1 and 2; detail: products with their class.
  TKrxTable classes;
  classes.SetDatabaseName("TABLEOPS");
  classes.SetTableName("客户");
  classes.Open();
  // The master rows are 1, 2 and 5 in append order. SetRecNo(1) puts the master on class 1, which
  // the first detail read (a1, c1) confirms.
  for (int id : {1, 2, 5}) classes.AppendRecord({TKrxVariant::FromInt32(id)});
  classes.SetRecNo(1);

  TKrxTable products;
  products.SetDatabaseName("TABLEOPS");
  products.SetTableName("产品");
  TKrxTableDefinition definition;
  definition.fields.Add("FClassID", TKrxAdvancedType::Integer);
  definition.fields.Add("FName", TKrxAdvancedType::String, 20);
  // The detail range is chosen by FClassID and ordered by FName inside it. That is why class 2
  // shows a2 before b2, even though b2 was appended first.
  definition.indexes.push_back(KrxIndexDefFromLists("按类", "FClassID;FName", "", "", false, false));
  products.CreateTable(std::move(definition));
  products.Open();
  for (auto [cls, name] : std::vector<std::pair<int, const char*>>{{2, "b2"}, {1, "a1"}, {2, "a2"}, {1, "c1"}}) {
    products.AppendRecord({TKrxVariant::FromInt32(cls), TKrxVariant::FromUtf8(name)});
  }
  products.Close();

  // A table cannot be its own master.
  EXPECT_EQ(MessageOf([&] { classes.SetMasterSource(&classes); }),
            "Circular datalinks are not allowed - Native error: 22109");
  products.SetIndexName("按类");
  products.SetMasterSource(&classes);
  // "fitemid" matches the master's FItemID regardless of case. Its value selects the detail rows
  // whose FClassID equals it.
  products.SetMasterFields("fitemid");
  auto names = [&] {
    std::vector<std::string> seen;
    for (products.First(); !products.Eof(); products.Next()) seen.push_back(products.FieldByName("FName").AsString());
    return seen;
  };
  products.Open();
  EXPECT_EQ(names(), (std::vector<std::string>{"a1", "c1"}));
  EXPECT_EQ(products.RecordCount(), 2);
  // Making products the master of classes would close the loop classes → products → classes.
  EXPECT_EQ(MessageOf([&] { classes.SetMasterSource(&products); }),
            "Circular datalinks are not allowed - Native error: 22109");

  classes.Next();
  // After each move of the master, the test calls MasterChanged before reading the detail.
  products.MasterChanged();
  EXPECT_EQ(names(), (std::vector<std::string>{"a2", "b2"}));
  // A filter narrows the range further.
  products.SetFilter([](TKrxDataSet& d) { return d.FieldByName("FName").AsString() != "a2"; });
  EXPECT_EQ(names(), (std::vector<std::string>{"b2"}));
  products.SetFilter(nullptr);

  classes.Next();  // class 5 has no products
  products.MasterChanged();
  EXPECT_TRUE(products.Eof());
  EXPECT_EQ(products.RecordCount(), 0);
  // Closing the master leaves no current master row, so the detail shows no records.
  classes.Close();  // no master row: nothing
  products.MasterChanged();
  EXPECT_TRUE(products.Eof());

  // Without the link every record shows again.
  products.Close();
  // The link is cleared while products is closed; reopening then shows all 4 records.
  products.SetMasterSource(nullptr);
  products.Open();
  EXPECT_EQ(products.RecordCount(), 4);
}

TEST_F(ClientTableOperations, MisusedOperationsRaiseTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(TKrxTable&)> action;
    const char* message;
  };
  const Case kCases[] = {
      {"add existing index", [](TKrxTable& t) { t.AddIndex(KrxIndexDefFromLists("按编号", "型号", "", "", false, false)); },
       "Cannot create index '按编号'. Index already exists - Native error: 22123"},
      {"delete missing index", [](TKrxTable& t) { t.DeleteIndex("没有"); },
       "Cannot delete index '没有'. Index not found - Native error: 22124"},
      {"rename into itself", [](TKrxTable& t) { t.RenameTable("CQPRODUCT"); },
       "Cannot rename table 'cqproduct' into itself - Native error: 30452"},
      {"rename onto another", [](TKrxTable& t) { t.RenameTable("客户"); },
       "Table 客户 already exists - Native error: 30451"},
      {"no index for fields", [](TKrxTable& t) { t.SetIndexFieldNames("型号"); t.Open(); },
       "No index for fields '型号' - Native error: 22125"},
      {"delete while open", [](TKrxTable& t) { t.Open(); t.DeleteTable(); },
       "Cannot perform this operation on an open dataset - Native error: 30141"},
  };
  for (const Case& c : kCases) {
    TKrxTable table;
    table.SetDatabaseName("TABLEOPS");
    table.SetTableName("cqproduct");
    EXPECT_EQ(MessageOf([&] { c.action(table); }), c.message) << c.what;
  }
  // None of the refused operations touched the data, so all 3 fixture rows remain.
  EXPECT_EQ(Column("FItemID").size(), 3u);

  const Case kMissing[] = {
      {"delete", [](TKrxTable& t) { t.DeleteTable(); }, "Table '没有的表' not found - Native error: 20132"},
      {"empty", [](TKrxTable& t) { t.EmptyTable(); }, "Table '没有的表' not found - Native error: 20133"},
      {"rename", [](TKrxTable& t) { t.RenameTable("新表"); }, "Table '没有的表' not found - Native error: 20134"},
  };
  for (const Case& c : kMissing) {
    TKrxTable table;
    table.SetDatabaseName("TABLEOPS");
    table.SetTableName("没有的表");
    EXPECT_EQ(MessageOf([&] { c.action(table); }), c.message) << c.what;
  }
  std::vector<std::string> names;
  db_.GetTableNames(names);
  // The failed renames created no table; the list still holds exactly the two fixture tables, in
  // this order.
  EXPECT_EQ(names, (std::vector<std::string>{"cqproduct", "客户"}));
}

}  // namespace
}  // namespace krx
