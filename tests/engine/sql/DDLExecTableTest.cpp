// Data definition statements against a database file.
#include <gtest/gtest.h>

#include "ExecTestDatabase.h"
#include "KrxPageCheck.h"
#include "KrxTableDataDisk.h"

namespace krx {
namespace {

using test::ExecDatabase;

// Creating a table makes one field per named column, in the order given. Integer maps to the
// Integer type, and char(200) becomes a FixedChar field whose size is the declared 200. No index
// is defined when the statement names none.
TEST(DDLExecTableTest, CreateTableMakesTheColumnsItNames) {
  ExecDatabase db;
  db.Run("CREATE TABLE cqfriendhint(finterid Integer,fhint char(200))");
  // The table is opened from the database data rather than through SQL, so the checks read the
  // field definitions that were stored.
  auto table = TKrxDiskTableData::OpenTable(db.Data(), "cqfriendhint");
  ASSERT_EQ(table->Fields().Count(), 2u);
  EXPECT_EQ(table->Fields()[0].advancedType, TKrxAdvancedType::Integer);
  EXPECT_EQ(table->Fields()[1].advancedType, TKrxAdvancedType::FixedChar);
  EXPECT_EQ(table->Fields()[1].size, 200);
  EXPECT_TRUE(table->IndexDefs().empty());
}

TEST(DDLExecTableTest, ExistingAndMissingTables) {
  ExecDatabase db;
  db.Run("create table t(a integer)");
  // Creating a table whose name is taken fails with #30247.
  EXPECT_EQ(db.Error("create table t(b integer)"), "Cannot create table. Table 't' already exists #30247");
  // IF NOT EXISTS turns the same clash into no error.
  EXPECT_EQ(db.Error("create table if not exists t(b integer)"), "");
  // DROP of a table that does not exist also reports no error.
  EXPECT_EQ(db.Error("drop table nothing"), "");
  db.Run("drop table t");
  EXPECT_FALSE(TKrxDiskTableData::TableExists(db.Data(), "t"));
  // A column named twice stops the creation with #30248, and the check after it shows that no
  // table "u" is left behind.
  EXPECT_EQ(db.Error("create table u(a integer, a varchar(5))"), "Error creating table: 'Duplicate field name a' #30248");
  EXPECT_FALSE(TKrxDiskTableData::TableExists(db.Data(), "u"));
}

TEST(DDLExecTableTest, AlterAddKeepsRowsAndRefusesARepeat) {
  ExecDatabase db;
  db.Run("create table cqsalebill(FInterID integer, fname varchar(20))");
  // Run takes several statements separated by ';'. Here it stores the two rows that the ADD must
  // keep.
  db.Run("insert into cqsalebill values('1','甲');insert into cqsalebill values('2','乙')");
  // Spaces around the statement are accepted, and FLOAT is stored as the Double type.
  db.Run(" alter table cqsalebill add (FC01 FLOAT) ");
  auto table = TKrxDiskTableData::OpenTable(db.Data(), "cqsalebill");
  ASSERT_EQ(table->Fields().Count(), 3u);
  EXPECT_EQ(table->Fields()[2].advancedType, TKrxAdvancedType::Double);
  table.reset();
  // The added column reads as NULL in the rows that were already there.
  EXPECT_EQ(db.Rows("select * from cqsalebill order by FInterID"), (std::vector<std::string>{"1|甲|NULL", "2|乙|NULL"}));
  // Adding a field that already exists fails with #30265.
  EXPECT_EQ(db.Error(" alter table cqsalebill add (FC01 FLOAT) "),
            "Error altering table: 'Field by name 'FC01' already exists' #30265");
  // IF NOT EXISTS skips the existing FC01 instead of failing, while FC02 in the same list is still
  // added. Both rows can then be read through FC02.
  EXPECT_EQ(db.Error("alter table cqsalebill add (if not exists FC01 FLOAT, FC02 varchar(10))"), "");
  EXPECT_EQ(db.Rows("select FC02 from cqsalebill").size(), 2u);
}

TEST(DDLExecTableTest, AlterDropModifyRenameAndIndexes) {
  ExecDatabase db;
  db.Run("create table p(id integer, code varchar(10), qty varchar(10))");
  db.Run("create index i_code on p(code)");
  // qty is text, so '2.5' can become a float and 'x' cannot.
  db.Run("insert into p values(1,'a','2.5');insert into p values(2,'b','x')");
  // A value that does not convert stops the change and leaves the table.
  std::string error = db.Error("alter table p modify (qty float)");
  // The failed MODIFY reports a restructure error, and both rows keep their old text.
  EXPECT_NE(error.find("Error altering table: 'Restructure table error:"), std::string::npos) << error;
  EXPECT_EQ(db.Rows("select qty from p order by id"), (std::vector<std::string>{"2.5", "x"}));
  // The empty text is what lets the same MODIFY succeed. After it, id 2 reads as NULL, so qty+1
  // gives 3.5 and NULL.
  db.Run("update p set qty='' where id=2");
  db.Run("alter table p modify (qty float)");
  EXPECT_EQ(db.Rows("select qty+1 as q from p order by id"), (std::vector<std::string>{"3.5", "NULL"}));
  db.Run("alter table p drop (qty)");
  db.Run("alter table p rename column code to fcode");
  EXPECT_EQ(db.Rows("select * from p where fcode='b'"), (std::vector<std::string>{"2|b"}));
  // Renaming the indexed column keeps index i_code at number 0. IndexNoByName gives -1 once the
  // index is dropped.
  EXPECT_EQ(TKrxDiskTableData::OpenTable(db.Data(), "p")->IndexNoByName("i_code"), 0);
  db.Run("alter table p rename to q");
  EXPECT_EQ(db.Rows("select count(*) as n from q"), (std::vector<std::string>{"2"}));
  // DROP INDEX names the index through its table, here by the table's new name q.
  db.Run("drop index q.i_code");
  EXPECT_EQ(TKrxDiskTableData::OpenTable(db.Data(), "q")->IndexNoByName("i_code"), -1);
  // TRUNCATE empties the table but keeps it, so the count is 0 rather than an error.
  db.Run("truncate table q");
  EXPECT_EQ(db.Rows("select count(*) as n from q"), (std::vector<std::string>{"0"}));
}

// A restructure is one commit: the rebuilt table's pages, its entry in the
// table list and the freeing of the old table's pages, with the statement's
// new index built in it. No second table is ever listed.
TEST(DDLExecTableTest, AlterIsOneCommitThatLeavesNoPageBehind) {
  ExecDatabase db;
  db.Run("create table cqsalebill(FInterID integer, fname varchar(20), fnote memo);"
         "create index i_id on cqsalebill(FInterID); create index i_name on cqsalebill(fname)");
  db.Run("start transaction");
  // Every third row gets a null memo. The others get i*7 mod 5000 'm' characters: i=2 gives 14,
  // i=400 gives 2800. fname cycles through n0 to n12.
  for (int i = 1; i <= 400; ++i)
    db.Run("insert into cqsalebill values(" + std::to_string(i) + ", 'n" + std::to_string(i % 13) + "', " +
           (i % 3 == 0 ? "null" : "'" + std::string(static_cast<size_t>(i * 7 % 5000), 'm') + "'") + ")");
  db.Run("commit");
  const std::vector<std::string> rows = db.Rows("select FInterID, fname, fnote from cqsalebill order by FInterID");
  ASSERT_EQ(rows.size(), 400u);
  // The counter is read anew on each call, so the values before and after the ALTER can be
  // compared.
  const auto counter = [&] { return db.Data().DiskPageManager().ReloadMainHeader().commitCounter; };
  const int32_t before = counter();
  db.Run("alter table cqsalebill add (FC01 FLOAT, index i_c01 (FC01))");
  // The whole restructure, with the new index i_c01, counts as exactly one commit.
  EXPECT_EQ(counter(), before + 1);
  // Only the table's own name is listed, so no rebuilt copy remains under another name.
  EXPECT_EQ(db.Data().TableList().TableNames(), (std::vector<std::string>{"cqsalebill"}));
  // Every old row comes back unchanged and in the same order, with the new FC01 null.
  EXPECT_EQ(db.Rows("select FInterID, fname, fnote from cqsalebill where FC01 is null order by FInterID"), rows);
  auto table = TKrxDiskTableData::OpenTable(db.Data(), "cqsalebill");
  ASSERT_EQ(table->IndexDefs().size(), 3u);
  // CheckIndexes, and an order of 400 rows for each index, show that the two old indexes and i_c01
  // cover every row.
  table->CheckIndexes(0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table->IndexOrder(0, i).size(), 400u) << table->IndexDefs()[i].name;
  table.reset();
  // The page check over the whole file must come out sound after the rebuild.
  EXPECT_TRUE(KrxCheckPages(db.Data(), 0).Sound());
}

TEST(DDLExecTableTest, AlterThatFailsLeavesTheTableAsItWas) {
  ExecDatabase db;
  db.Run("create table p(id integer, code varchar(10)); create index i_code on p(code)");
  // Rows 1 and 3 share code 'a', so the unique index named in the ALTER cannot be built.
  db.Run("insert into p values(1, 'a'), (2, 'b'), (3, 'a')");
  const int32_t before = db.Data().DiskPageManager().ReloadMainHeader().commitCounter;
  const std::string error = db.Error("alter table p add (qty float, unique index u_code (code))");
  EXPECT_NE(error.find("Duplicate found"), std::string::npos) << error;
  // The failed ALTER commits nothing: the counter is unchanged, only "p" is listed, and its rows
  // and pages are as before.
  EXPECT_EQ(db.Data().DiskPageManager().ReloadMainHeader().commitCounter, before);
  EXPECT_EQ(db.Data().TableList().TableNames(), (std::vector<std::string>{"p"}));
  EXPECT_EQ(db.Rows("select * from p order by id"), (std::vector<std::string>{"1|a", "2|b", "3|a"}));
  EXPECT_TRUE(KrxCheckPages(db.Data(), 0).Sound());
}

// A compressed BLOB column takes a mode of 1 to 9; another one was cut to a
// byte or clamped by the compressor without a word.
TEST(DDLExecTableTest, BlobCompressionModeOutsideOneToNineIsRefused) {
  ExecDatabase db;
  // 265 cut to a byte would give 9, a valid mode, so refusing it shows that the whole value is
  // checked.
  for (const char* mode : {"0", "10", "265", "300"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(db.Error(std::string("create table z(fid integer, fmemo memo blobcompressionalgorithm zlib "
                                   "blobcompressionmode ") +
                       mode + ")"),
              "Error creating table: 'Invalid BlobCompressionMode (must be in 1..9 range) for blob field 'fmemo'. "
              "Cannot create table 'z'' #30248");
    EXPECT_FALSE(TKrxDiskTableData::TableExists(db.Data(), "z"));
  }
  // fpic gives mode 12 with no compression algorithm and is still accepted. fmemo keeps bzip at
  // mode 9.
  db.Run("create table z(fid integer, fmemo memo blobcompressionalgorithm bzip blobcompressionmode 9, "
         "fpic blob blobcompressionmode 12)");
  db.Run("insert into z values(1, 'text', null)");
  // Mode 15 fails inside the restructure, and fmemo keeps mode 9 and its stored text.
  EXPECT_EQ(db.Error("alter table z modify (fmemo memo blobcompressionmode 15)"),
            "Error altering table: 'Restructure table error: 'Invalid BlobCompressionMode (must be in 1..9 range) for "
            "blob field 'fmemo'. Cannot create table 'z''' #30265");
  EXPECT_EQ(TKrxDiskTableData::OpenTable(db.Data(), "z")->Fields()[1].blobCompressionMode, 9);
  EXPECT_EQ(db.Rows("select fmemo from z"), (std::vector<std::string>{"text"}));
}

TEST(DDLExecTableTest, UnnamedIndexesAreNamedByTheirColumns) {
  ExecDatabase db;
  // The primary key index is named C_PK$ plus its column. The unnamed index is named i$ plus its
  // columns joined by $.
  db.Run("create table k(finterid integer primary key, fname varchar(10), fcode varchar(10), index (fname, fcode))");
  auto table = TKrxDiskTableData::OpenTable(db.Data(), "k");
  EXPECT_GE(table->IndexNoByName("C_PK$finterid"), 0);
  EXPECT_GE(table->IndexNoByName("i$fname$fcode"), 0);
  table.reset();
  db.Run("insert into k values(1,'a','b')");
  // A second row with key 1 is refused, so only the first row remains.
  EXPECT_NE(db.Error("insert into k values(1,'c','d')"), "");
  EXPECT_EQ(db.Rows("select fname from k"), (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace krx
