// Tables of the in-memory database and of the temporary database: records in
// the table's stream, indexes on the database's pages, the same operations
// and messages as tables in a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "ErrorMessage.h"
#include "KrxBlobTemporaryStream.h"
#include "KrxException.h"
#include "KrxIndexDef.h"
#include "KrxLocale.h"
#include "KrxMemoryDatabaseData.h"
#include "KrxTableDataStream.h"
#include "KrxTemporaryDatabaseData.h"

namespace krx {
namespace {

using A = TKrxAdvancedType;


// Runs every case over "MEMORY" and "TEMP".
class StreamTableTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The parameter picks the database: true gives the temporary one, false the in-memory one.
    if (GetParam()) db_ = std::make_unique<TKrxTemporaryDatabaseData>();
    else db_ = std::make_unique<TKrxMemoryDatabaseData>();
  }
  bool Temporary() const { return GetParam(); }

  // Values are set by position from field 0; fields past the end of values keep what
  // PrepareNewRecord gave them.
  void Insert(TKrxStreamTableData& t, TKrxCursor& c, const std::vector<TKrxVariant>& values) {
    t.PrepareNewRecord(c);
    for (size_t i = 0; i < values.size(); ++i) t.SetField(c, static_cast<int>(i), values[i]);
    t.InsertRecord(c);
  }

  // One database per test, owned here and freed with the fixture.
  std::unique_ptr<TKrxStreamDatabaseData> db_;
};

TEST_P(StreamTableTest, CreateOpenDropRenameAndTheirMessages) {
  TKrxTableDefinition one;
  one.fields.Add("FID", A::Integer);
  auto t = TKrxStreamTableData::CreateTable(*db_, "T1", one);
  EXPECT_EQ(Temporary(), dynamic_cast<TKrxTemporaryTableData*>(t.get()) != nullptr);
  EXPECT_EQ(!Temporary(), dynamic_cast<TKrxMemoryTableData*>(t.get()) != nullptr);
  // Pages of 4096 bytes without a header: N = trunc(4095 / 5.125).
  EXPECT_EQ(t->DiskRecordSize(), 5u);
  // 4095 / 5.125 = 799.02, so 799 records fit in a page.
  EXPECT_EQ(t->RecordsPerPage(), 799);
  // Names are matched without regard to case, and opening an open table gives the same shared
  // object.
  EXPECT_EQ(TKrxStreamTableData::OpenTable(*db_, "t1"), t);
  EXPECT_TRUE(TKrxStreamTableData::TableExists(*db_, "T1"));

  // Records live in a stream: one larger than a page has a record ID of
  // its own.
  TKrxTableDefinition huge;
  // A 5000-byte record is larger than a 4096-byte page, so each page holds one record.
  huge.fields.Add("BIG", A::FixedChar, 5000);
  auto big = TKrxStreamTableData::CreateTable(*db_, "T2", huge);
  EXPECT_EQ(big->RecordsPerPage(), 1);
  TKrxCursor row;
  big->Attach(row);
  for (char letter : {'x', 'y'}) {
    big->PrepareNewRecord(row);
    big->SetField(row, 0, TKrxVariant::FromString(std::string(5000, letter)));
    big->InsertRecord(row);
  }
  ASSERT_EQ(big->ReadRecord(row, TKrxReadMode::First), kKrxRecordFound);
  EXPECT_EQ(big->GetField(row, 0).StringValue(), std::string(5000, 'x'));
  ASSERT_EQ(big->ReadRecord(row, TKrxReadMode::Next), kKrxRecordFound);
  EXPECT_EQ(big->GetField(row, 0).StringValue(), std::string(5000, 'y'));
  // With one record per page, the second record (slot 1) is on page 1.
  EXPECT_EQ(row.recordID.pageNo, 1);
  big->Detach(row);
  TKrxStreamTableData::DropTable(*db_, "T2");
  // The name clash is found without regard to case.
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxStreamTableData::CreateTable(*db_, "t1", one); }),
            "Cannot create table. Table 't1' already exists");
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxStreamTableData::CreateTable(*db_, "T3", TKrxTableDefinition{}); }),
            "Error creating table - no fields were specified");
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxStreamTableData::OpenTable(*db_, "NOPE"); }), "Table 'NOPE' not exists.");
  TKrxTableDefinition badIndex = TKrxTableDefinition{};
  badIndex.fields.Add("FID", A::Integer);
  badIndex.indexes.push_back(KrxIndexDefFromLists("I1", "FID", "", "", false, false));
  badIndex.indexes.push_back(KrxIndexDefFromLists("I2", "FNONE", "", "", false, false));
  // The second index names a field the table lacks, so the whole create fails.
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxStreamTableData::CreateTable(*db_, "T4", badIndex); }), "Cannot find index field 'FNONE'");
  // The failed create leaves neither a table nor pending page changes for the engine session.
  EXPECT_FALSE(TKrxStreamTableData::TableExists(*db_, "T4"));
  EXPECT_FALSE(db_->PageManager().HasChanges(kKrxEngineSession));

  TKrxCursor c, exclusive;
  exclusive.exclusive = true;
  t->Attach(c);
  // While cursor c is attached, exclusive access, drop and rename are all refused.
  EXPECT_EQ(test::ErrorMessageOf([&] { t->Attach(exclusive); }),
            "Cannot access table 'T1' in exclusive mode. Probably the table is open by another cursors");
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxStreamTableData::DropTable(*db_, "T1"); }),
            "Cannot delete table 'T1'. Table is open by another dataset");
  EXPECT_EQ(test::ErrorMessageOf([&] { TKrxStreamTableData::RenameTable(*db_, "T1", "T9"); }),
            "Cannot rename table 'T1'. Table is open by another dataset");
  Insert(*t, c, {TKrxVariant::FromInt32(7)});
  t->Detach(c);
  // Once no cursor is attached, rename succeeds and the record stays readable under the new name.
  TKrxStreamTableData::RenameTable(*db_, "T1", "T9");
  EXPECT_FALSE(TKrxStreamTableData::TableExists(*db_, "T1"));
  auto renamed = TKrxStreamTableData::OpenTable(*db_, "T9");
  EXPECT_EQ(renamed->Name(), "T9");
  TKrxCursor again;
  renamed->Attach(again);
  ASSERT_EQ(renamed->ReadRecord(again, TKrxReadMode::First), kKrxRecordFound);
  EXPECT_EQ(renamed->GetField(again, 0).AsInt32(), 7);
  renamed->Detach(again);
  TKrxStreamTableData::DropTable(*db_, "T9");
  EXPECT_FALSE(TKrxStreamTableData::TableExists(*db_, "T9"));
}

TEST_P(StreamTableTest, FreedSlotsAreTakenLowestFirstAndPositionsAreSlots) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  auto t = TKrxStreamTableData::CreateTable(*db_, "T", def);
  TKrxCursor c;
  t->Attach(c);
  for (int i = 0; i < 1000; ++i) Insert(*t, c, {TKrxVariant::FromInt32(i)});
  // 1000 inserts fill slots 0 to 999; slot 999 is page 999 / 799 = 1, place 999 - 799 = 200.
  EXPECT_EQ(c.recordID, (TKrxRecordID{1, 200}));  // slot 999 with 799 per page
  EXPECT_EQ(t->RecordPosition(c.recordID), 999);
  EXPECT_EQ(t->RecordPositionUpperBound(), 1000);
  for (int k : {3, 1}) {
    // Record numbers count from 1, so number k + 1 holds value k.
    t->GoToRecordNumber(c, k + 1);
    EXPECT_EQ(t->GetField(c, 0).AsInt32(), k);
    t->DeleteRecord(c);
    EXPECT_EQ(t->GetField(c, 0).AsInt32(), k + 1);  // on the next record
  }
  Insert(*t, c, {TKrxVariant::FromInt32(-1)});
  // Slots 1 and 3 are free; the lower one, slot 1, is reused.
  EXPECT_EQ(c.recordID, (TKrxRecordID{0, 1}));
  // With no active index, the record number is the slot plus 1.
  EXPECT_EQ(t->GetRecordNumber(c), 2);
  // Deleting the last slots shortens the stream.
  t->GoToRecordNumber(c, 1000);
  // Free slot 3 still counts, so number 1000 is slot 999.
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 999);
  t->DeleteRecord(c);
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 998);  // no next: the prior
  // Dropping trailing slot 999 leaves slots 0 to 998: 999 * 5 = 4995 bytes.
  EXPECT_EQ(t->RecordStream().GetSize(), 999 * 5);
  // 999 slots less the free slot 3 leaves 998 records.
  EXPECT_EQ(t->RecordCount(c), 998);
  t->GoToRecordPosition(c, 0.5);
  // The 0.5 position over 999 slots, 499.5, lands on slot 499, which reads back as 499 / 999.
  EXPECT_EQ(t->RecordPosition(c.recordID), 499);
  EXPECT_NEAR(t->GetRecordPosition(c), 499.0 / 999, 1e-12);
  t->Detach(c);
}

// Inserts, updates and deletes against a model, with an index over a
// case-insensitive descending text and an integer; checks both orders and
// the record numbers after each phase. TEMP's stream goes to a "Krx" file.
TEST_P(StreamTableTest, RandomisedChangesMatchAModel) {
  TKrxTableDefinition def;
  def.fields.Add("FCODE", A::Integer);
  def.fields.Add("FNAME", A::String, 600);  // about 1.5 MB of records after the first phase
  def.fields.Add("FQTY", A::Double);
  // Names descend without regard to case, and codes ascend among equal names.
  def.indexes.push_back(KrxIndexDefFromLists("I_NAME", "FNAME;FCODE", "DESC;ASC", "NO_CASE;CASE", false, false));
  def.indexes.push_back(KrxIndexDefFromLists("I_CODE", "FCODE", "", "", false, false));
  auto t = TKrxStreamTableData::CreateTable(*db_, "T", def);
  TKrxCursor c;
  t->Attach(c);
  std::map<TKrxRecordID, std::pair<int32_t, std::string>> model;
  // A fixed seed makes every run make the same changes.
  std::mt19937 rng(11);
  auto randomName = [&] {
    // The prefixes differ only in case, so many names compare equal in I_NAME; those ties fall to
    // FCODE and then to the record ID.
    std::string s = (rng() % 2 ? "Ab" : "aB") + std::to_string(rng() % 40);
    return s + std::string(150, 'x');
  };
  auto check = [&] {
    ASSERT_EQ(t->RecordCount(c), static_cast<int64_t>(model.size()));
    t->CheckIndexes();
    std::vector<TKrxRecordID> byName, byCode;
    for (const auto& [id, v] : model) byName.push_back(id), byCode.push_back(id);
    // The model's name order: a name greater by KrxCompareStrings comes first (DESC), then the
    // lower code, then the lower record ID.
    std::sort(byName.begin(), byName.end(), [&](const TKrxRecordID& a, const TKrxRecordID& b) {
      int n = KrxCompareStrings(model[a].second, model[b].second, true);
      if (n != 0) return n > 0;
      if (model[a].first != model[b].first) return model[a].first < model[b].first;
      return a < b;
    });
    std::sort(byCode.begin(), byCode.end(), [&](const TKrxRecordID& a, const TKrxRecordID& b) {
      return model[a].first != model[b].first ? model[a].first < model[b].first : a < b;
    });
    EXPECT_EQ(t->IndexOrder(0), byName);
    EXPECT_EQ(t->IndexOrder(1), byCode);
    // Physical order, read through the cursor.
    std::vector<TKrxRecordID> physical;
    // An empty index name reads in physical order, which must match the map's ascending record
    // IDs.
    t->SetActiveIndex(c, "");
    for (int r = t->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound; r = t->ReadRecord(c, TKrxReadMode::Next)) {
      physical.push_back(c.recordID);
      EXPECT_EQ(t->GetField(c, 0).AsInt32(), model[c.recordID].first);
    }
    std::vector<TKrxRecordID> expected;
    for (const auto& [id, v] : model) expected.push_back(id);
    EXPECT_EQ(physical, expected);
    t->SetActiveIndex(c, "I_NAME");
    if (!model.empty()) {
      // A random 1-based number in I_NAME order must reach that model record and report the same
      // number.
      const int64_t k = 1 + static_cast<int64_t>(rng() % model.size());
      t->GoToRecordNumber(c, k);
      EXPECT_EQ(c.recordID, byName[k - 1]);
      EXPECT_EQ(t->GetRecordNumber(c), k);
    }
  };
  for (int phase = 0; phase < 3; ++phase) {
    for (int i = 0; i < 4000; ++i) {
      const unsigned op = rng() % 10;
      // An empty table always gets an insert; otherwise op 0 to 4 inserts, and in phase 0 op 5 to
      // 7 does too, so the table grows first and then changes.
      if (model.empty() || op < 5 || (phase == 0 && op < 8)) {
        int32_t code = static_cast<int32_t>(rng() % 300);
        std::string name = randomName();
        Insert(*t, c, {TKrxVariant::FromInt32(code), TKrxVariant::FromString(name), TKrxVariant::FromDouble(i)});
        model[c.recordID] = {code, name};
        continue;
      }
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      t->SetActiveIndex(c, "");
      // The cursor is placed directly on the chosen record ID with no active index, then Current
      // reads it.
      c.recordID = it->first;
      c.position = TKrxCursorPosition::OnRecord;
      ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::Current), kKrxRecordFound);
      if (op < 8) {
        int32_t code = static_cast<int32_t>(rng() % 300);
        std::string name = randomName();
        t->SetField(c, 0, TKrxVariant::FromInt32(code));
        t->SetField(c, 1, TKrxVariant::FromString(name));
        t->UpdateRecord(c);
        it->second = {code, name};
      } else {
        t->DeleteRecord(c);
        model.erase(it);
      }
    }
    check();
    // Checked once, after the insert-heavy first phase has filled the stream.
    if (Temporary() && phase == 0) {
      auto* stream = dynamic_cast<TKrxTemporaryStream*>(&t->RecordStream());
      ASSERT_NE(stream, nullptr);
      EXPECT_GT(stream->GetSize(), TKrxTemporaryStream::kMemoryLimit);
      EXPECT_TRUE(stream->InFile());
      EXPECT_EQ(std::filesystem::path(stream->FileName()).filename().string().rfind("Krx", 0), 0u);
    }
  }
  // Emptying keeps the definition and leaves empty trees.
  t->Empty();
  model.clear();
  // On an empty table First returns kKrxTableEmpty, not a not-found result.
  EXPECT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxTableEmpty);
  check();
  t->Detach(c);
}

TEST_P(StreamTableTest, ConstraintsAutoincrementAndLookups) {
  TKrxTableDefinition def;
  TKrxFieldDef& id = def.fields.Add("FID", A::AutoInc);
  // FID may reach 3 at most.
  id.autoincMaximum = 3;
  def.fields.Add("FCODE", A::String, 30);
  // A unique index over FCODE backs the primary key constraint on field 1.
  def.indexes.push_back(KrxIndexDefFromLists("PK", "FCODE", "", "", true, true));
  auto pk = std::make_unique<TKrxConstraintDefPrimary>();
  pk->name = "PK_T";
  pk->columns = {{1, "FCODE"}};
  def.constraints.push_back(std::move(pk));
  auto t = TKrxStreamTableData::CreateTable(*db_, "T", def);
  TKrxCursor c;
  t->Attach(c);
  // A null FID takes the next autoinc value: B gets 1, then A gets 2.
  Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("B")});
  Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("A")});
  EXPECT_EQ(test::ErrorMessageOf([&] { Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("A")}); }),
            "Primary Key constraint 'PK_T' violated. Duplicate found.");
  Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("C")});
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 3);  // the failed insert gave its value back
  EXPECT_EQ(test::ErrorMessageOf([&] { Insert(*t, c, {TKrxVariant(), TKrxVariant::FromString("D")}); }),
            "Autoinc max value exceeded for field 'FID'");
  EXPECT_EQ(t->RecordCount(c), 3);

  // A key search needs an active index.
  EXPECT_EQ(test::ErrorMessageOf([&] { t->LocateByKey(c, {TKrxVariant::FromString("A")}); }),
            "No active index is set for Key search. Set Table.IndexName to the index on search fields.");
  t->SetActiveIndex(c, "PK");
  ASSERT_TRUE(t->LocateByKey(c, {TKrxVariant::FromString("A")}));
  // A was inserted second, so its FID is 2.
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 2);
  EXPECT_FALSE(t->LocateByKey(c, {TKrxVariant::FromString("Z")}));
  // By a condition, in the active order; the cursor stays where it was when
  // nothing matches.
  ASSERT_TRUE(t->LocateByCondition(c, [&](const TKrxCursor& at) { return t->GetField(at, 0).AsInt32() != 2; }));
  EXPECT_EQ(t->GetField(c, 1).AsString(), "B");
  EXPECT_FALSE(t->LocateByCondition(c, [&](const TKrxCursor& at) { return t->GetField(at, 0).AsInt32() > 5; }));
  EXPECT_EQ(c.position, TKrxCursorPosition::OnRecord);
  EXPECT_EQ(t->GetField(c, 1).AsString(), "B");

  // Changing a key to a duplicate is refused and changes nothing.
  t->SetField(c, 1, TKrxVariant::FromString("C"));
  EXPECT_EQ(test::ErrorMessageOf([&] { t->UpdateRecord(c); }), "Primary Key constraint 'PK_T' violated. Duplicate found.");
  std::vector<std::string> codes;
  for (int r = t->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound; r = t->ReadRecord(c, TKrxReadMode::Next))
    codes.push_back(t->GetField(c, 1).AsString());
  // The refused update left A, B and C as they were.
  EXPECT_EQ(codes, (std::vector<std::string>{"A", "B", "C"}));
  // A descending index on FID puts C (FID 3) first.
  t->AddIndex(KrxIndexDefFromLists("BYID", "FID", "DESC", "", false, false));
  t->SetActiveIndex(c, "BYID");
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  EXPECT_EQ(t->GetField(c, 1).AsString(), "C");
  t->RenameField("FCODE", "FNAME");
  EXPECT_EQ(t->Fields()[1].name, "FNAME");
  // The new name matches FNAME without regard to case, so the rename is refused.
  EXPECT_EQ(test::ErrorMessageOf([&] { t->RenameField("FID", "fname"); }), "Cannot rename field 'FID'. Field 'fname' already exists");
  t->DropIndex("BYID");
  // Dropping the active index leaves the cursor with no active index (-1); dropping it again
  // fails.
  EXPECT_EQ(c.activeIndex, -1);
  EXPECT_EQ(test::ErrorMessageOf([&] { t->DropIndex("BYID"); }), "Index not found");
  t->CheckIndexes();
  t->Detach(c);
}

TEST_P(StreamTableTest, BlobValuesBelongToTheirRecords) {
  TKrxTableDefinition def;
  def.fields.Add("FID", A::Integer);
  def.fields.Add("FDATA", A::Memo);
  auto t = TKrxStreamTableData::CreateTable(*db_, "T", def);
  TKrxCursor c;
  t->Attach(c);
  // 1.5 MB of 'z'.
  const std::string big(3 * 1048576 / 2, 'z');
  auto set = [&](const std::string& text) {
    t->SetBlobData(c, 1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  auto text = [&] {
    std::vector<uint8_t> bytes = t->GetBlobData(c, 1);
    return std::string(bytes.begin(), bytes.end());
  };
  t->PrepareNewRecord(c);
  t->SetField(c, 0, TKrxVariant::FromInt32(1));
  set("first value");
  set(big);  // replaces the unsaved value
  // Only the latest unsaved value stays live.
  EXPECT_EQ(t->LiveBlobValues(), 1u);
  t->InsertRecord(c);
  // The same buffer inserted again gets its own copy of the value.
  t->SetField(c, 0, TKrxVariant::FromInt32(2));
  // The record buffer still holds the big value, and inserting it again stores a second copy.
  t->InsertRecord(c);
  EXPECT_EQ(t->LiveBlobValues(), 2u);
  // A value set and then abandoned is let go.
  t->PrepareNewRecord(c);
  set("never written");
  EXPECT_EQ(t->LiveBlobValues(), 3u);
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  // Reading a record drops the unsaved value of the abandoned new record.
  EXPECT_EQ(t->LiveBlobValues(), 2u);
  EXPECT_EQ(text(), big);
  t->DeleteRecord(c);
  // The deleted record's value is freed, and the cursor moves to record 2.
  EXPECT_EQ(t->LiveBlobValues(), 1u);
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::Current), kKrxRecordFound);
  EXPECT_EQ(t->GetField(c, 0).AsInt32(), 2);
  EXPECT_EQ(text(), big);
  set("short");
  t->UpdateRecord(c);
  // Replacing record 2's value leaves one live value.
  EXPECT_EQ(t->LiveBlobValues(), 1u);
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::Current), kKrxRecordFound);
  EXPECT_EQ(text(), "short");
  // A zero-length value makes the field NULL.
  set("");
  EXPECT_TRUE(t->GetField(c, 1).IsNull());
  t->UpdateRecord(c);
  // The NULL field stores no value, so none is live.
  EXPECT_EQ(t->LiveBlobValues(), 0u);
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::Current), kKrxRecordFound);
  EXPECT_TRUE(t->GetBlobData(c, 1).empty());
  t->Detach(c);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndTemporary, StreamTableTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the instances "Temporary" and "Memory" instead of parameter
                           // indexes.
                           return info.param ? std::string("Temporary") : std::string("Memory");
                         });

}  // namespace
}  // namespace krx
