// Tables in a database file: record layout and pages, create and reopen,
// physical and index order, autoincrement, constraints, and a randomised
// run against an in-memory model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>

#include "ErrorMessage.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxMemoryDatabaseData.h"
#include "KrxTableDataStream.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

using A = TKrxAdvancedType;

// Each test gets a fresh database file in its own temporary directory. SetUp creates it and
// TearDown closes it only if it is still open, because several tests close it themselves through
// Reopen.
class TableStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("tables.krx");
    db_ = TKrxDiskDatabaseData::Acquire(path_);
    // The 4096-byte page size is what the records-per-page count and the record-too-large message
    // in the tests below rest on.
    db_->CreateDatabase({}, 8, 4096, 16);
  }
  void TearDown() override {
    if (db_ && db_->IsOpen()) db_->Close();
  }

  // Closes and drops the database object, then opens the file again, writable and single-user, so
  // that anything checked afterwards has to come from what was written to the file and not from
  // memory.
  void Reopen() {
    db_->Close();
    db_.reset();
    db_ = TKrxDiskDatabaseData::Acquire(path_);
    bool multiUser = false, readOnly = false;
    db_->Open({}, multiUser, false, readOnly);
  }

  // Opens the table by name and attaches the given cursor. The caller detaches the cursor, and the
  // returned table has to outlive that cursor's use.
  std::shared_ptr<TKrxDiskTableData> Open(const std::string& name, TKrxCursor& cursor) {
    auto table = TKrxDiskTableData::OpenTable(*db_, name);
    table->Attach(cursor);
    return table;
  }

  // Values are set by position, value i into field i. Fields past the end of the list keep what
  // PrepareNewRecord gave them, a default or NULL, and a null variant for an autoincrement field
  // lets the table assign the next value.
  void Insert(TKrxDiskTableData& t, TKrxCursor& c, const std::vector<TKrxVariant>& values) {
    t.PrepareNewRecord(c);
    for (size_t i = 0; i < values.size(); ++i) t.SetField(c, static_cast<int>(i), values[i]);
    t.InsertRecord(c);
  }


  test::TempDir dir_;
  std::string path_;
  std::shared_ptr<TKrxDiskDatabaseData> db_;
};

// Chinese table names whose GB18030 trail bytes differ only as 'A' and 'a'
// name two tables, in the file and in the in-memory database alike.
TEST_F(TableStorageTest, ChineseNamesDifferingInATrailLetterAreTwoTables) {
  const std::string withA = "\xB0\x41", withLowerA = "\xB0\x61";
  TKrxTableDefinition first, second;
  first.fields.Add("fa", A::Integer);
  second.fields.Add("fb", A::Integer);
  TKrxDiskTableData::CreateTable(*db_, withA, first);
  TKrxDiskTableData::CreateTable(*db_, withLowerA, second);
  // Creating under the first name again is refused, so that name matched its own table and not the
  // one that differs in its trail byte.
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::CreateTable(*db_, withA, second); }),
            "Cannot create table. Table '" + withA + "' already exists");
  Reopen();
  EXPECT_EQ(TKrxDiskTableData::OpenTable(*db_, withA)->Fields()[0].name, "fa");
  EXPECT_EQ(TKrxDiskTableData::OpenTable(*db_, withLowerA)->Fields()[0].name, "fb");
  // The rename appends a lower-case x, and the existence check then asks with an upper-case X. The
  // ASCII part is matched without regard to case, while the trail bytes still keep the two tables
  // apart.
  TKrxDiskTableData::RenameTable(*db_, withLowerA, withLowerA + "x", 0);
  EXPECT_TRUE(TKrxDiskTableData::TableExists(*db_, withA));
  EXPECT_TRUE(TKrxDiskTableData::TableExists(*db_, withLowerA + "X"));
  TKrxDiskTableData::DropTable(*db_, withLowerA + "X", 0);
  EXPECT_TRUE(TKrxDiskTableData::TableExists(*db_, withA));
  EXPECT_FALSE(TKrxDiskTableData::TableExists(*db_, withLowerA));

  // The in-memory database gives stream tables the same treatment: both names are created and are
  // told apart on open.
  TKrxMemoryDatabaseData memory;
  TKrxStreamTableData::CreateTable(memory, withA, first);
  TKrxStreamTableData::CreateTable(memory, withLowerA, second);
  EXPECT_EQ(TKrxStreamTableData::OpenTable(memory, withLowerA)->Fields()[0].name, "fb");
}

TEST_F(TableStorageTest, RecordSizesAndRecordsPerPage) {
  TKrxTableDefinition one;
  one.fields.Add("FID", A::Integer);
  TKrxDiskTableData::CreateTable(*db_, "T1", one);
  TKrxCursor c;
  auto t = Open("T1", c);
  // A one-Integer record takes five bytes on disk: the single leading byte also counted in the sum
  // below, plus four for the field. At this page size 791 such records fit on a page.
  EXPECT_EQ(t->DiskRecordSize(), 5u);
  EXPECT_EQ(t->RecordsPerPage(), 791);

  TKrxFieldDefs f;
  f.Add("A", A::FixedChar, 10);
  f.Add("B", A::FixedWideChar, 10);
  f.Add("C", A::Blob);
  f.Layout();
  // A FixedChar of 10 takes 11 bytes and a FixedWideChar of 10 takes 22. A Blob keeps 6 bytes in
  // the record on disk but 10 in memory.
  EXPECT_EQ(f[0].diskSize, 11u);
  EXPECT_EQ(f[1].diskSize, 22u);
  EXPECT_EQ(f[2].diskSize, 6u);
  EXPECT_EQ(f[2].memorySize, 10u);
  // The record size is one leading byte plus the fields' disk sizes: 1 + 11 + 22 + 6 = 40.
  EXPECT_EQ(f.DiskRecordSize(), 1u + 11 + 22 + 6);

  TKrxTableDefinition huge;
  huge.fields.Add("BIG", A::FixedChar, 5000);
  // A 5000-byte FixedChar cannot fit a 4096-byte page, so creation fails and no table T2 appears.
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::CreateTable(*db_, "T2", huge); }),
            "Cannot create table. Record is too large to fit in current database page. Please increase page size of "
            "database file or decrease record size");
  // T1 already exists from above. A definition with no fields is refused too, and opening an
  // unknown name gives its own message.
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::CreateTable(*db_, "T1", one); }),
            "Cannot create table. Table 'T1' already exists");
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::CreateTable(*db_, "T3", TKrxTableDefinition{}); }),
            "Error creating table - no fields were specified");
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::OpenTable(*db_, "NOPE"); }), "Table 'NOPE' not exists.");
}

TEST_F(TableStorageTest, RecordsSurviveReopenInPhysicalAndIndexOrder) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  def.fields.Add("FNAME", A::String, 20);
  def.fields.Add("FDATE", A::Date);
  def.indexes.push_back(KrxIndexDefFromLists("i$fname", "FNAME", "", "", false, false));
  TKrxDiskTableData::CreateTable(*db_, "cqbill", def);
  // Mixed case and Chinese names make the index order visibly differ from both insertion order and
  // byte order.
  const char* names[] = {"铜芯", "abc", "Zeta", "电缆", "ABC"};
  {
    TKrxCursor c;
    auto t = Open("cqbill", c);
    for (int i = 0; i < 5; ++i)
      Insert(*t, c, {TKrxVariant::FromInt32(i), TKrxVariant::FromUtf8(names[i]), TKrxVariant::FromDate(700000 + i)});
    t->Detach(c);
  }
  Reopen();
  TKrxCursor c;
  // The table was created as "cqbill", and opening it as "CQBILL" finds it, so table names match
  // without regard to case.
  auto t = Open("CQBILL", c);
  EXPECT_EQ(t->RecordCount(c), 5);
  std::vector<int> physical;
  for (int r = t->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound; r = t->ReadRecord(c, TKrxReadMode::Next))
    physical.push_back(t->GetField(c, 0).AsInt32());
  EXPECT_EQ(physical, (std::vector<int>{0, 1, 2, 3, 4}));
  // Reading past the last record leaves the cursor after it. From there Prior comes back to the
  // last record, FID 4.
  EXPECT_EQ(c.position, TKrxCursorPosition::AfterLast);
  EXPECT_EQ(t->ReadRecord(c, TKrxReadMode::Prior), kKrxRecordFound);
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 4);
  EXPECT_EQ(t->GetField(c, 2).AsDate(), 700004);

  t->SetActiveIndex(c, "i$fname");
  std::vector<std::string> ordered;
  for (int r = t->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound; r = t->ReadRecord(c, TKrxReadMode::Next))
    ordered.push_back(t->GetField(c, 1).AsUtf8());
  // In index order "abc" comes before "ABC", both come before "Zeta", and the Chinese names come
  // last, unlike the physical order 0..4.
  EXPECT_EQ(ordered, (std::vector<std::string>{"abc", "ABC", "Zeta", "电缆", "铜芯"}));
  ASSERT_TRUE(t->LocateByKey(c, {TKrxVariant::FromUtf8("电缆")}));
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 3);
  // Record numbers follow the active index and start at 1, so "电缆", the fourth name in index
  // order, is number 4.
  EXPECT_EQ(t->GetRecordNumber(c), 4);
  // A record number past the end, 99 of 5, lands on the last record in index order.
  t->GoToRecordNumber(c, 99);
  EXPECT_EQ(t->GetField(c, 1).AsUtf8(), "铜芯");
  EXPECT_FALSE(t->LocateByKey(c, {TKrxVariant::FromString("nothing")}));
  t->SetActiveIndex(c, "");
  // With no active index, a key search is refused with this message instead of looking through the
  // records.
  EXPECT_EQ(test::ErrorMessageOf([&] { t->LocateByKey(c, {TKrxVariant::FromInt32(1)}); }),
            "No active index is set for Key search. Set Table.IndexName to the index on search fields.");
}

TEST_F(TableStorageTest, DeletingTheLastRecordOfAPageDropsThePage) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  TKrxDiskTableData::CreateTable(*db_, "T", def);
  TKrxCursor c;
  auto t = Open("T", c);
  // Since a page takes 791 of these records, the first 791 fill page one. The 792nd starts a
  // second page at slot 0, and the cursor stays on it.
  for (int i = 0; i < 792; ++i) Insert(*t, c, {TKrxVariant::FromInt32(i)});  // two pages
  int32_t secondPage = c.recordID.pageNo;
  EXPECT_EQ(c.recordID.slot, 0);
  // That record was the only one on its page, so the delete empties the page and the cursor moves
  // to the prior record, FID 790.
  t->DeleteRecord(c);
  EXPECT_EQ(c.position, TKrxCursorPosition::OnRecord);  // on the prior record
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 790);
  // Reads the table's record page index straight from its root, at 791 records per page. This
  // shows that the emptied page is gone from it and only the first page's 791 are still counted.
  TKrxBTreeRecordPageIndex index(db_->PageManager(), t->RecordPageIndexRoot(), 791);
  int count;
  EXPECT_FALSE(index.FindPage(0, secondPage, count));
  EXPECT_EQ(index.SumCounts(0), 791);
  // The whole record page index must still agree with the pages after one of them is dropped.
  t->CheckRecordPageIndex(0);
  // The next insert needs a fresh page again.
  Insert(*t, c, {TKrxVariant::FromInt32(1000)});
  // The first page is full and the second was dropped, so this insert starts a new page at slot 0,
  // which the index counts as holding 1.
  EXPECT_EQ(c.recordID.slot, 0);
  EXPECT_TRUE(index.FindPage(0, c.recordID.pageNo, count));
  EXPECT_EQ(count, 1);
}

TEST_F(TableStorageTest, AutoincrementMaximumWithAndWithoutCycle) {
  // The same table shape runs twice, once stopping at the maximum and once cycling. Each run uses
  // its own table name, because both tables stay in the database.
  for (bool cycle : {false, true}) {
    TKrxTableDefinition def;
    TKrxFieldDef& f = def.fields.Add("FID", A::AutoInc);
    // Values 1, 2 and 3 are given out, so the fourth insert meets the maximum of 3.
    f.autoincMaximum = 3;
    f.autoincCycle = cycle;
    def.fields.Add("FNAME", A::String, 10);
    std::string name = cycle ? "CYC" : "NOCYC";
    TKrxDiskTableData::CreateTable(*db_, name, def);
    TKrxCursor c;
    auto t = Open(name, c);
    for (int i = 1; i <= 3; ++i) {
      Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("x")});
      EXPECT_EQ(t->GetField(c, 0).AsInt32(), i);
    }
    EXPECT_EQ(t->LastAutoIncValue(0, 0), 3);
    if (!cycle) {
      // Without cycling, the fourth insert fails and nothing is stored, so the count stays at 3.
      EXPECT_EQ(test::ErrorMessageOf([&] { Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("x")}); }),
                "Autoinc max value exceeded for field 'FID'");
      EXPECT_EQ(t->RecordCount(c), 3);
    } else {
      Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("x")});
      // With cycling, the value after the maximum of 3 wraps round to 0.
      EXPECT_EQ(t->GetField(c, 0).AsInt32(), 0);
    }
    // Asked with 5 in place of 0, the table has no last value to give, and the call fails with
    // this message.
    EXPECT_EQ(test::ErrorMessageOf([&] { t->LastAutoIncValue(5, 0); }),
              "No SequenceLastValue in session for sequence 'FID'. Call GetNextVal first");
  }
  // An explicit value raises the current value; it survives reopening.
  TKrxTableDefinition def;
  def.fields.Add("FID", A::AutoInc);
  TKrxDiskTableData::CreateTable(*db_, "RAISE", def);
  {
    TKrxCursor c;
    auto t = Open("RAISE", c);
    // An explicit 40 is stored as given and raises the counter. After the reopen, the next
    // assigned value is 41 and not 2.
    Insert(*t, c, {TKrxVariant::FromInt32(40)});
    t->Detach(c);
  }
  Reopen();
  TKrxCursor c;
  auto t = Open("RAISE", c);
  Insert(*t, c, {TKrxVariant()});
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 41);
}

TEST_F(TableStorageTest, DefaultValuesAreGivenWhenARecordIsPrepared) {
  TKrxTableDefinition def;
  def.fields.Add("FQTY", A::Integer).defaultValue = TKrxVariant::FromInt32(5);
  // The string default is written inside double quotes and comes back as m without them. The date
  // defaults are given as the expressions current_date and 'NOW' and are evaluated when a record
  // is prepared.
  def.fields.Add("FUNIT", A::String, 10).defaultValue = TKrxVariant::FromString("\"m\"");
  def.fields.Add("FDAY", A::Date).defaultValue = TKrxVariant::FromString("current_date");
  def.fields.Add("FWHEN", A::DateTime).defaultValue = TKrxVariant::FromString("'NOW'");
  def.fields.Add("FNOTE", A::String, 10);
  TKrxDiskTableData::CreateTable(*db_, "D", def);
  Reopen();  // defaults come back from the metadata file
  TKrxCursor c;
  auto t = Open("D", c);
  // This time is taken before the record is prepared, so the dates the defaults give can be no
  // earlier than its date.
  TKrxTimeStamp before = KrxNow();
  t->PrepareNewRecord(c);
  t->InsertRecord(c);
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 5);
  EXPECT_EQ(t->GetField(c, 1).AsString(), "m");
  EXPECT_GE(t->GetField(c, 2).AsDate(), before.date);
  // The date default keeps the Date storage type, not the type of the string it was written as.
  EXPECT_EQ(t->GetField(c, 2).Type(), TKrxStorageType::Date);
  EXPECT_GE(t->GetField(c, 3).AsTimeStamp().date, before.date);
  // No default was set for FNOTE, so it stays NULL.
  EXPECT_TRUE(t->GetField(c, 4).IsNull());
}

TEST_F(TableStorageTest, ConstraintsAndTheirMessages) {
  TKrxTableDefinition def;
  def.fields.Add("FA", A::Integer);
  def.fields.Add("FB", A::String, 10);
  def.fields.Add("FQTY", A::Double);
  // The unique index on FA;FB backs the primary key constraint defined over the same two columns.
  def.indexes.push_back(KrxIndexDefFromLists("C_PK$FA$FB", "FA;FB", "", "", true, true));
  auto pk = std::make_unique<TKrxConstraintDefPrimary>();
  pk->name = "PK_T";
  pk->columns = {{0, "FA"}, {1, "FB"}};
  def.constraints.push_back(std::move(pk));
  auto notNull = std::make_unique<TKrxConstraintDefNotNull>();
  notNull->name = KrxConstraintName(TKrxConstraintType::NotNull, "T", "FQTY", {});
  notNull->references[1].name = "T";
  notNull->references[2].name = "FQTY";
  // The generated NOT NULL name is built from the constraint type, the table and the field.
  EXPECT_EQ(notNull->name, "$C_NotNull$T$FQTY");
  // When that name is already among the existing names, even in other letter case, a different
  // name is produced.
  EXPECT_NE(KrxConstraintName(TKrxConstraintType::NotNull, "T", "FQTY", {"$C_NOTNULL$T$FQTY"}), "$C_NotNull$T$FQTY");
  def.constraints.push_back(std::move(notNull));
  auto check = std::make_unique<TKrxConstraintDefCheck>();
  check->name = "CHK";
  check->references[2].name = "FQTY";
  check->minimum = TKrxVariant::FromDouble(0);
  check->maximum = TKrxVariant::FromDouble(100);
  def.constraints.push_back(std::move(check));
  TKrxDiskTableData::CreateTable(*db_, "T", def);
  Reopen();  // the definitions come back from the metadata file

  TKrxCursor c;
  auto t = Open("T", c);
  ASSERT_EQ(t->Constraints().size(), 3u);
  EXPECT_EQ(t->Constraints()[1]->name, "$C_NotNull$T$FQTY");
  auto q = [](double v) { return TKrxVariant::FromDouble(v); };
  // The composite key accepts a NULL in one of its fields; the first case below shows that both
  // being NULL is refused.
  Insert(*t, c, {TKrxVariant::FromInt32(1), TKrxVariant(), q(1)});  // one key field NULL is fine
  Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("b"), q(1)});
  struct Case {
    std::vector<TKrxVariant> values;
    const char* message;
  };
  // Each case is tried in turn. The one with key (1, NULL) repeats the first stored key, so a NULL
  // key part counts as equal when duplicates are sought.
  const Case kCases[] = {
      {{TKrxVariant(), TKrxVariant(), q(1)}, "Constraint 'PK_T' violated. Value in field 'FA,FB' cannot be null"},
      {{TKrxVariant::FromInt32(1), TKrxVariant(), q(5)}, "Primary Key constraint 'PK_T' violated. Duplicate found."},
      {{TKrxVariant::FromInt32(2), TKrxVariant(), TKrxVariant()},
       "Constraint '$C_NotNull$T$FQTY' violated. Value in field 'FQTY' cannot be null"},
      {{TKrxVariant::FromInt32(3), TKrxVariant(), q(-1)},
       "Constraint 'CHK' violated. Value in field 'FQTY' cannot be lower than '0'"},
      {{TKrxVariant::FromInt32(4), TKrxVariant(), q(100.5)},
       "Constraint 'CHK' violated. Value in field 'FQTY' cannot be greater than '100'"},
  };
  for (const Case& k : kCases) EXPECT_EQ(test::ErrorMessageOf([&] { Insert(*t, c, k.values); }), k.message);
  // None of the refused inserts left a record behind.
  EXPECT_EQ(t->RecordCount(c), 2);
  // Updating a record to its own key is no duplicate; to another's is.
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  t->SetField(c, 2, q(50));
  // Only FQTY changes here, and a record keeping its own key is not taken as a duplicate.
  t->UpdateRecord(c);
  t->SetField(c, 0, TKrxVariant());
  t->SetField(c, 1, TKrxVariant::FromString("b"));
  // The key (NULL, "b") belongs to the second stored record, so the update is refused.
  EXPECT_EQ(test::ErrorMessageOf([&] { t->UpdateRecord(c); }), "Primary Key constraint 'PK_T' violated. Duplicate found.");
}

TEST_F(TableStorageTest, RandomisedChangesMatchAModelAcrossReopen) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  def.fields.Add("FNAME", A::FixedChar, 50);
  def.fields.Add("FQTY", A::Double);
  def.indexes.push_back(KrxIndexDefFromLists("PK", "FID", "", "", true, true));
  def.indexes.push_back(KrxIndexDefFromLists("i$fname", "FNAME", "", "NO_CASE", false, false));
  // This index orders by FQTY descending, then by FID ascending among equal quantities.
  def.indexes.push_back(KrxIndexDefFromLists("i$fqty", "FQTY;FID", "DESC;ASC", "", false, false));
  TKrxDiskTableData::CreateTable(*db_, "R", def);

  struct Row {
    int id;
    std::string name;
    double qty;
    bool qtyNull;
  };
  std::map<int, Row> model;
  // A fixed seed makes every run draw the same sequence, so a failure can be repeated.
  std::mt19937 rng(12345);
  auto randomName = [&] {
    // Long shared prefixes exercise truncated key parts.
    std::string s = std::string(rng() % 4 == 0 ? 21 : 3, 'p') + (rng() % 2 ? "A" : "a") + std::to_string(rng() % 300);
    return s;
  };

  // Checks the count, the record page index and every index's structure. It then reads the whole
  // table in each of the three index orders, checking each pair of neighbours against that index's
  // order and each row against the model.
  auto verify = [&](TKrxDiskTableData& t, TKrxCursor& c) {
    EXPECT_EQ(t.RecordCount(c), static_cast<int64_t>(model.size()));
    t.CheckRecordPageIndex(0);
    t.CheckIndexes(0);
    for (int indexNo = 0; indexNo < 3; ++indexNo) {
      t.SetActiveIndex(c, t.IndexDefs()[indexNo].name);
      std::vector<Row> seen;
      for (int r = t.ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound; r = t.ReadRecord(c, TKrxReadMode::Next)) {
        TKrxVariant qty = t.GetField(c, 2);
        seen.push_back({t.GetField(c, 0).AsInt32(), t.GetField(c, 1).AsString(), qty.IsNull() ? 0 : qty.AsDouble(),
                        qty.IsNull()});
      }
      ASSERT_EQ(seen.size(), model.size()) << indexNo;
      for (size_t i = 0; i + 1 < seen.size(); ++i) {
        const Row& a = seen[i];
        const Row& b = seen[i + 1];
        if (indexNo == 0) {
          ASSERT_LT(a.id, b.id);
        } else if (indexNo == 1) {
          // The name index is NO_CASE, so neighbours are compared with the case-insensitive flag
          // set, and equal neighbours are allowed.
          ASSERT_LE(KrxCompareStrings(a.name, b.name, true), 0) << a.name << " / " << b.name;
        } else {
          // Descending quantity: NULLs last; equal quantities by FID.
          bool ordered = (a.qtyNull == b.qtyNull) ? (a.qtyNull || a.qty > b.qty || (a.qty == b.qty && a.id < b.id))
                                                  : b.qtyNull;
          // Two NULL quantities are ordered by FID alone.
          if (a.qtyNull && b.qtyNull) ordered = a.id < b.id;
          ASSERT_TRUE(ordered) << a.id << " " << b.id;
        }
      }
      for (const Row& r : seen) {
        const Row& m = model.at(r.id);
        ASSERT_EQ(r.name, m.name);
        ASSERT_EQ(r.qtyNull, m.qtyNull);
        if (!m.qtyNull) {
          ASSERT_EQ(r.qty, m.qty);
        }
      }
    }
    // Puts the cursor back into physical order for whatever uses it next.
    t.SetActiveIndex(c, "");
  };

  {
    TKrxCursor c;
    c.inTransaction = true;
    auto t = Open("R", c);
    auto setRow = [&](const Row& r) {
      t->SetField(c, 0, TKrxVariant::FromInt32(r.id));
      t->SetField(c, 1, TKrxVariant::FromString(r.name));
      t->SetField(c, 2, r.qtyNull ? TKrxVariant() : TKrxVariant::FromDouble(r.qty));
    };
    // Phase 1: inserts.
    for (int i = 0; i < 12000; ++i) {
      // One row in ten gets a NULL quantity. Quantities only run from 0 to 49, so many repeat and
      // the FID tie-break of the descending index gets exercised.
      Row r{static_cast<int>(rng() % 1000000), randomName(), double(rng() % 50), rng() % 10 == 0};
      // FID has a unique index, so an id drawn a second time is skipped instead of being inserted
      // twice.
      if (model.count(r.id)) continue;
      t->PrepareNewRecord(c);
      setRow(r);
      t->InsertRecord(c);
      model[r.id] = r;
    }
    // The table and then the database are committed before the first check.
    t->Commit(0, false);
    db_->Commit(0, false);
    verify(*t, c);
    // Phase 2: updates through the primary key.
    t->SetActiveIndex(c, "PK");
    for (int i = 0; i < 6000; ++i) {
      auto it = model.begin();
      // Picks a random model row. On a map, std::advance walks from the start one element per
      // step.
      std::advance(it, rng() % model.size());
      ASSERT_TRUE(t->LocateByKey(c, {TKrxVariant::FromInt32(it->first)}));
      Row r = it->second;
      r.name = randomName();
      r.qtyNull = rng() % 10 == 0;
      r.qty = double(rng() % 50);
      setRow(r);
      // Name and quantity change but FID stays the same, so the model row keeps its key.
      t->UpdateRecord(c);
      it->second = r;
    }
    db_->Commit(0, false);
    verify(*t, c);
    // Phase 3: deletes, most of the table.
    t->SetActiveIndex(c, "PK");
    // Stops early once every row is gone, because 9000 deletes may be more than phase one left
    // after skipping duplicates.
    for (int i = 0; i < 9000 && !model.empty(); ++i) {
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      ASSERT_TRUE(t->LocateByKey(c, {TKrxVariant::FromInt32(it->first)}));
      t->DeleteRecord(c);
      model.erase(it);
    }
    db_->Commit(0, false);
    verify(*t, c);
    t->Detach(c);
  }
  // After the reopen, the same checks must hold for the rows read back from the file.
  Reopen();
  TKrxCursor c;
  auto t = Open("R", c);
  verify(*t, c);
}

// A cursor stepping in index order while another cursor of its session
// changes the table goes on from where its record now stands in the index,
// as a cursor placed afresh on it would.
TEST_F(TableStorageTest, AnIndexOrderStepSeesChangesMadeBetweenSteps) {
  struct Case {
    const char* name;
    std::function<void(TKrxDiskTableData&, TKrxCursor&)> change;
    std::vector<int> nextFids;  // read on from FID 10 after the change
    std::vector<int> priorFids;  // read back from FID 40 after the change
  };
  auto locate = [](TKrxDiskTableData& t, TKrxCursor& c, int fid) {
    ASSERT_TRUE(t.LocateByKey(c, {TKrxVariant::FromInt32(fid)}));
  };
  // Returns a change that moves the record with FID from to FID to, made through the other cursor.
  auto setFid = [&](int from, int to) {
    return [=](TKrxDiskTableData& t, TKrxCursor& c) {
      locate(t, c, from);
      t.SetField(c, 0, TKrxVariant::FromInt32(to));
      t.UpdateRecord(c);
    };
  };
  // Moved to 5, record 20 is met again going back from 40 after 10. Moved to 45, it is met going
  // forward between 40 and 50.
  const std::vector<Case> cases = {
      {"nothing", [](TKrxDiskTableData&, TKrxCursor&) {}, {20, 30, 40, 50}, {30, 20, 10, 0}},
      {"inserts after the place",
       [&](TKrxDiskTableData& t, TKrxCursor& c) {
         t.PrepareNewRecord(c);
         t.SetField(c, 0, TKrxVariant::FromInt32(15));
         t.InsertRecord(c);
         t.PrepareNewRecord(c);
         t.SetField(c, 0, TKrxVariant::FromInt32(35));
         t.InsertRecord(c);
       },
       {15, 20, 30, 35},
       {35, 30, 20, 15}},
      {"deletes the next records",
       [&](TKrxDiskTableData& t, TKrxCursor& c) {
         // Deleting 20 and 30 leaves a forward scan from 10 at 40. Going back from 40, the scan
         // meets only 10 and 0.
         for (int fid : {20, 30}) {
           locate(t, c, fid);
           t.DeleteRecord(c);
         }
       },
       {40, 50, 60, 70},
       {10, 0}},
      {"moves the next record back", setFid(20, 5), {30, 40, 50, 60}, {30, 10, 5, 0}},
      {"moves the next record on", setFid(20, 45), {30, 40, 45, 50}, {30, 10, 0}},
  };
  for (const Case& test : cases) {
    for (bool forward : {true, false}) {
      // Each case and direction builds its own table in the shared database. The name comes from
      // the direction letter and the case's index, so no two names collide.
      const std::string name = std::string("I") + (forward ? "N" : "P") + std::to_string(&test - cases.data());
      TKrxTableDefinition def;
      def.fields.Add("FID", A::Integer);
      def.indexes.push_back(KrxIndexDefFromLists("i$fid", "FID", "", "", false, false));
      TKrxDiskTableData::CreateTable(*db_, name, def);
      TKrxCursor scan, other;
      auto t = Open(name, scan);
      t->Attach(other);
      // Written in falling order, so that the physical order is not the index's.
      for (int fid = 90; fid >= 0; fid -= 10) Insert(*t, other, {TKrxVariant::FromInt32(fid)});
      t->SetActiveIndex(scan, "i$fid");
      t->SetActiveIndex(other, "i$fid");
      const TKrxReadMode step = forward ? TKrxReadMode::Next : TKrxReadMode::Prior;
      ASSERT_EQ(t->ReadRecord(scan, forward ? TKrxReadMode::First : TKrxReadMode::Last), kKrxRecordFound);
      const int place = forward ? 10 : 40;
      while (t->GetField(scan, 0).AsInt32() != place) ASSERT_EQ(t->ReadRecord(scan, step), kKrxRecordFound);
      // The change goes through the other cursor, so the scan cursor is not repositioned by it.
      test.change(*t, other);
      std::vector<int> read;
      const size_t wanted = (forward ? test.nextFids : test.priorFids).size();
      // Reads no more records than the expected list holds, and stops early at the end of the
      // order.
      while (read.size() < wanted && t->ReadRecord(scan, step) == kKrxRecordFound)
        read.push_back(t->GetField(scan, 0).AsInt32());
      EXPECT_EQ(read, forward ? test.nextFids : test.priorFids) << test.name << (forward ? ", forward" : ", back");
      t->Detach(other);
      t->Detach(scan);
    }
  }
}

TEST_F(TableStorageTest, TemporaryIndexesFollowChangesAndAreNotStored) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  def.fields.Add("FNAME", A::String, 10);
  TKrxDiskTableData::CreateTable(*db_, "TMP", def);
  {
    TKrxCursor c;
    auto t = Open("TMP", c);
    for (const char* n : {"d", "b"}) Insert(*t, c, {TKrxVariant::FromInt32(1), TKrxVariant::FromString(n)});
    // The field spec gives FNAME with the flags true and false and length 20. The expected reverse
    // order "cba" below shows that this index runs descending.
    std::string name = t->AddTemporaryIndex(0, {{"FNAME", true, false, 20}});
    EXPECT_EQ(name.rfind("TEMPORARY_INDEX_{", 0), 0u);
    // The name is the 16-character prefix followed by 38 characters, starting at the brace.
    EXPECT_EQ(name.size(), 16u + 38u);
    // These two records are added after the index exists and still have to enter it.
    for (const char* n : {"a", "c"}) Insert(*t, c, {TKrxVariant::FromInt32(2), TKrxVariant::FromString(n)});
    ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
    // The first record in physical order is "d", the first one inserted.
    t->DeleteRecord(c);  // "d"
    t->SetActiveIndex(c, name);
    std::string order;
    for (int r = t->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound; r = t->ReadRecord(c, TKrxReadMode::Next))
      order += t->GetField(c, 1).AsString();
    EXPECT_EQ(order, "cba");
    // The index structures, the temporary one included, must agree with the table after these
    // changes.
    t->CheckIndexes(0);
    t->Detach(c);
  }
  Reopen();
  TKrxCursor c;
  auto t = Open("TMP", c);
  // A temporary index is not written to the metadata, so after the reopen the table has no index
  // at all.
  EXPECT_TRUE(t->IndexDefs().empty());
}

TEST_F(TableStorageTest, DropRenameEmptyAndIndexChanges) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  def.fields.Add("FNAME", A::String, 10);
  TKrxDiskTableData::CreateTable(*db_, "A", def);
  {
    TKrxCursor c;
    auto t = Open("A", c);
    // FIDs are written from 9 down to 0, so the physical order is the reverse of BYID's.
    for (int i = 0; i < 10; ++i) Insert(*t, c, {TKrxVariant::FromInt32(9 - i), TKrxVariant::FromString("n")});
    // While a cursor is attached the table counts as open, so both drop and rename are refused.
    EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::DropTable(*db_, "A", 0); }),
              "Cannot delete table 'A'. Table is open by another dataset");
    EXPECT_EQ(test::ErrorMessageOf([&] { TKrxDiskTableData::RenameTable(*db_, "A", "B", 0); }),
              "Cannot rename table 'A'. Table is open by another dataset");
    t->AddIndex(0, KrxIndexDefFromLists("BYID", "FID", "", "", false, false));
    t->SetActiveIndex(c, "BYID");
    ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
    EXPECT_EQ(t->GetField(c, 0).AsInt32(), 0);
    // "fname" differs from the existing FNAME only in case, and field names clash without regard
    // to case.
    EXPECT_EQ(test::ErrorMessageOf([&] { t->RenameField(0, "FID", "fname"); }),
              "Cannot rename field 'FID'. Field 'fname' already exists");
    EXPECT_EQ(test::ErrorMessageOf([&] { t->RenameField(0, "NOPE", "X"); }), "Field 'NOPE' not found");
    t->RenameField(0, "FID", "FCODE");
    t->DropIndex(0, "BYID");
    // Dropping the index the cursor was ordered by leaves the cursor with no active index, -1.
    EXPECT_EQ(c.activeIndex, -1);
    EXPECT_EQ(test::ErrorMessageOf([&] { t->DropIndex(0, "BYID"); }), "Index not found");
    t->Empty(0);
    EXPECT_EQ(t->RecordCount(c), 0);
    // An emptied table answers kKrxTableEmpty, not a plain failure to find a record.
    EXPECT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxTableEmpty);
    t->Detach(c);
  }
  // With the cursor detached, the rename now goes through.
  TKrxDiskTableData::RenameTable(*db_, "A", "B", 0);
  EXPECT_FALSE(TKrxDiskTableData::TableExists(*db_, "A"));
  Reopen();
  {
    TKrxCursor c;
    auto t = Open("B", c);
    EXPECT_EQ(t->Fields()[0].name, "FCODE");
    // The field rename was stored, and the dropped index stays gone.
    EXPECT_TRUE(t->IndexDefs().empty());
    t->Detach(c);
  }
  TKrxDiskTableData::DropTable(*db_, "B", 0);
  EXPECT_FALSE(TKrxDiskTableData::TableExists(*db_, "B"));
  Reopen();
  // The drop holds across a reopen.
  EXPECT_FALSE(TKrxDiskTableData::TableExists(*db_, "B"));
}

}  // namespace
}  // namespace krx

namespace krx {
namespace {

// Approximate positions: going to a share of the order and reading it back,
// in physical and in index order, over a table with a hole in the middle.
TEST_F(TableStorageTest, ApproximatePositionsFollowTheOrderWithoutCounting) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  def.fields.Add("FKEY", A::Integer);
  def.fields.Add("FNAME", A::String, 40);
  def.indexes.push_back(KrxIndexDefFromLists("i$fkey", "FKEY", "", "", false, false));
  TKrxDiskTableData::CreateTable(*db_, "cqpos", def);
  TKrxCursor c;
  auto t = Open("cqpos", c);

  // An empty table has no position; going anywhere leaves the cursor before the first.
  t->GoToRecordPosition(c, 0.5);
  EXPECT_EQ(c.position, TKrxCursorPosition::BeforeFirst);
  EXPECT_EQ(t->GetRecordPosition(c), -1);

  constexpr int kRows = 3000;
  // 7919 shares no factor with 3000, so i * 7919 mod 3000 hits every key from 0 to 2999 exactly
  // once.
  for (int i = 0; i < kRows; ++i)  // FKEY is a permutation of 0..kRows-1
    Insert(*t, c, {TKrxVariant::FromInt32(i), TKrxVariant::FromInt32((i * 7919) % kRows),
                   TKrxVariant::FromUtf8("电缆 YJV 3*2.5")});

  // Physical order: the ends, clamping, and a share that reads back as itself.
  const struct {
    double fraction;
    int fid;
  } ends[] = {{0.0, 0}, {-3.0, 0}, {std::nan(""), 0}, {1.0, kRows - 1}, {7.0, kRows - 1}};
  for (const auto& e : ends) {
    t->GoToRecordPosition(c, e.fraction);
    ASSERT_EQ(c.position, TKrxCursorPosition::OnRecord) << e.fraction;
    EXPECT_EQ(t->GetField(c, 0).AsInt32(), e.fid) << e.fraction;
  }
  double previous = -1;
  // Record numbers start at 1, so 1 and 3000 are the two ends. Each share must be larger than the
  // one before, and going to it must land on the same record number.
  for (int k : {1, 200, 1500, 2999, 3000}) {
    t->GoToRecordNumber(c, k);
    const double share = t->GetRecordPosition(c);
    EXPECT_GT(share, previous) << k;  // grows along the order
    previous = share;
    t->GoToRecordPosition(c, share);
    EXPECT_EQ(t->GetRecordNumber(c), k) << "physical share " << share;
  }

  // Index order: the estimate lands near the same share of the records, and
  // the share of where it landed is the one asked for.
  t->SetActiveIndex(c, "i$fkey");
  for (double f : {0.0, 0.1, 0.37, 0.5, 0.9, 0.9999}) {
    t->GoToRecordPosition(c, f);
    ASSERT_EQ(c.position, TKrxCursorPosition::OnRecord);
    // Record number minus 1, divided by 3000, is the share of records before the cursor. In index
    // order the landing may be off by up to 5%, but the share read back there must be within 0.1%
    // of the one asked for.
    EXPECT_NEAR(static_cast<double>(t->GetRecordNumber(c) - 1) / kRows, f, 0.05) << f;
    EXPECT_NEAR(t->GetRecordPosition(c), f, 0.001) << f;
  }
  t->GoToRecordPosition(c, 1.0);
  // Share 1.0 in index order lands on the largest key, 2999.
  EXPECT_EQ(t->GetField(c, 1).AsInt32(), kRows - 1);

  // A hole in physical order: a share inside it goes to the first record after it.
  t->SetActiveIndex(c, "");
  // In physical order, record number 1001 holds FID 1000, and its share marks where the hole will
  // start.
  t->GoToRecordNumber(c, 1001);
  const double holeStart = t->GetRecordPosition(c);
  for (int i = 1000; i < 2000; ++i) {
    // Each delete moves the next FID into record number 1001, so this loop removes FIDs 1000 to
    // 1999 in order.
    t->GoToRecordNumber(c, 1001);
    ASSERT_EQ(t->GetField(c, 0).AsInt32(), i);
    t->DeleteRecord(c);
  }
  t->GoToRecordPosition(c, holeStart);
  ASSERT_EQ(c.position, TKrxCursorPosition::OnRecord);
  // The share of the first removed record now falls inside the hole and lands on the first
  // surviving record after it.
  EXPECT_GE(t->GetField(c, 0).AsInt32(), 2000);
  t->Detach(c);
}

}  // namespace
}  // namespace krx

namespace krx {
namespace {

// Locating by a condition walks the cursor's order from the first record;
// when nothing matches the cursor stays on its record.
TEST_F(TableStorageTest, LocateByConditionFollowsTheActiveOrder) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  def.indexes.push_back(KrxIndexDefFromLists("BYID", "FID", "DESC", "", false, false));
  TKrxDiskTableData::CreateTable(*db_, "T", def);
  TKrxCursor c;
  auto t = Open("T", c);
  for (int i = 0; i < 10; ++i) Insert(*t, c, {TKrxVariant::FromInt32(i)});
  // The condition receives the cursor under test and reads FID through it.
  auto odd = [&](const TKrxCursor& at) { return t->GetField(at, 0).AsInt32() % 2 == 1; };
  ASSERT_TRUE(t->LocateByCondition(c, odd));
  // Physical order is 0..9, so the first odd FID is 1.
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 1);
  t->SetActiveIndex(c, "BYID");
  ASSERT_TRUE(t->LocateByCondition(c, odd));
  // BYID is descending, so the walk starts at 9, which is already odd.
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 9);
  // In descending order, record number 4 is FID 6: 9, 8, 7, 6.
  t->GoToRecordNumber(c, 4);
  // No FID is above 9, so nothing matches and the cursor stays on FID 6 at record number 4.
  EXPECT_FALSE(t->LocateByCondition(c, [&](const TKrxCursor& at) { return t->GetField(at, 0).AsInt32() > 9; }));
  EXPECT_EQ(c.position, TKrxCursorPosition::OnRecord);
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 6);
  EXPECT_EQ(t->GetRecordNumber(c), 4);
  t->Detach(c);
}

}  // namespace
}  // namespace krx

namespace krx {
namespace {

// A record page whose slot bitmap lost a record against its count in the
// record page index: deleting on it is refused rather than letting the
// count reach 0 and the page, with a record still on it, go.
TEST_F(TableStorageTest, DeletingOnAPageWhoseSlotsDisagreeWithItsCountIsRefused) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  TKrxDiskTableData::CreateTable(*db_, "T", def);
  TKrxCursor c;
  auto t = Open("T", c);
  for (int i = 0; i < 2; ++i) Insert(*t, c, {TKrxVariant::FromInt32(i)});
  // Both records went onto one page, at slots 0 and 1.
  const int32_t pageNo = c.recordID.pageNo;
  ASSERT_EQ(c.recordID.slot, 1);
  {
    // The page is held only inside the braces. Slot 1 is marked free directly in the page bytes
    // and the page is marked dirty, while the record page index still counts 2 records on it.
    TKrxHeldPage page(db_->PageManager().GetPage(0, pageNo));
    TKrxRecordPageView view(page->Data(), t->RecordsPerPage(), t->DiskRecordSize());
    view.SetOccupied(1, false);
    page->MarkDirty();
  }
  // Commits the altered page, so the table now reads the changed bitmap.
  db_->Commit(0, false);
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  // The bitmap shows one record and the index counts two, so deleting the remaining record is
  // refused with this message.
  EXPECT_EQ(test::ErrorMessageOf([&] { t->DeleteRecord(c); }), "Invalid number of records on page");
  t->Detach(c);
}

}  // namespace
}  // namespace krx
