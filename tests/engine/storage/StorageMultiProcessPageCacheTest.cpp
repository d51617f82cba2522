// The multi-user page cache: a table's cached pages are used without a look
// at the disk while the table's version (read under a lock) is the one they
// were confirmed under, and are read again when another process changed
// them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KrxDatabaseDataDisk.h"
#include "KrxDiskTablePagesCacheManager.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"
#include "SessionsTestChild.h"

namespace krx {
namespace {

// A page of the given type (and owner, for record pages) outside any cache.
struct LoosePage {
  LoosePage(uint16_t type, int32_t owner) : page(nullptr, 1, 4096, kKrxPageHeaderSize) {
    KrxPageHeader::Initialise(page.Buffer(), type, 5);
    page.SetOwnerID(owner);
  }
  TKrxPage page;
};

constexpr uint16_t kRecord = static_cast<uint16_t>(TKrxPageType::TableRecord);
constexpr uint16_t kIndex = static_cast<uint16_t>(TKrxPageType::TableIndex);
constexpr uint16_t kTableList = static_cast<uint16_t>(TKrxPageType::TableList);
constexpr uint16_t kMostUpdated = static_cast<uint16_t>(TKrxPageType::TableMostUpdated);

TEST(TablePagesCacheManagerTest, PagesCountOnlyUnderTheVersionOfTheTableTheyWereConfirmedIn) {
  TKrxDiskTablePagesCacheManager cache;
  LoosePage record(kRecord, 7), index(kIndex, -1), foreignRecord(kRecord, 8), list(kTableList, -1),
      mostUpdated(kMostUpdated, -1);
  const int32_t s = 3, a = 100, b = 101;

  // Not in a table, or in one not yet validated: nothing is stamped.
  cache.PageConfirmed(record.page, s);
  cache.EnterTable(s, a, 7, false);
  cache.PageConfirmed(record.page, s);
  EXPECT_FALSE(cache.PageValid(record.page, s));
  cache.SetVersion(s, a, 40, 1234);
  EXPECT_FALSE(cache.PageValid(record.page, s));
  for (TKrxPage* p : {&record.page, &index.page, &foreignRecord.page, &list.page, &mostUpdated.page})
    cache.PageConfirmed(*p, s);
  EXPECT_TRUE(cache.PageValid(record.page, s));
  EXPECT_TRUE(cache.PageValid(index.page, s));
  // Another table's record page, internal files and the table list are
  // always checked on disk.
  EXPECT_FALSE(cache.PageValid(foreignRecord.page, s));
  EXPECT_FALSE(cache.PageValid(list.page, s));
  EXPECT_FALSE(cache.PageValid(mostUpdated.page, s));
  // Another session has stamps of its own.
  cache.EnterTable(s + 1, a, 7, false);
  cache.SetVersion(s + 1, a, 40, 1234);
  EXPECT_FALSE(cache.PageValid(record.page, s + 1));
  cache.LeaveTable(s + 1, a, false);

  // A nested operation on another table: the innermost one counts.
  cache.EnterTable(s, b, 7, true);
  EXPECT_FALSE(cache.PageValid(record.page, s));
  cache.SetVersion(s, b, 40, 1234);
  EXPECT_FALSE(cache.PageValid(record.page, s)) << "same numbers, another table";
  cache.LeaveTable(s, b, true);
  EXPECT_TRUE(cache.PageValid(record.page, s));
  cache.LeaveTable(s, a, false);
  EXPECT_EQ(cache.Current(s), nullptr);
  EXPECT_FALSE(cache.PageValid(record.page, s));

  // Back under the same version (nobody wrote): still valid.
  cache.EnterTable(s, a, 7, false);
  cache.SetVersion(s, a, 40, 1234);
  EXPECT_TRUE(cache.PageValid(record.page, s));
  // The change counter or the most-updated file moved: not valid.
  struct Moved {
    int32_t counter, writeCounter;
  };
  for (Moved m : {Moved{41, 1234}, Moved{40, 1235}}) {
    cache.SetVersion(s, a, m.counter, m.writeCounter);
    EXPECT_FALSE(cache.PageValid(record.page, s)) << m.counter << " " << m.writeCounter;
  }
  // A most-updated page not at hand leaves the table unvalidated.
  cache.SetVersion(s, a, 40, kKrxReleasedWriteCounter);
  EXPECT_FALSE(cache.PageValid(record.page, s));
  ASSERT_NE(cache.Current(s), nullptr);
  EXPECT_FALSE(cache.Current(s)->validated);
  cache.LeaveTable(s, a, false);
}

class StorageMultiProcessPageCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TKrxDiskDatabaseData data(path_);
    data.CreateDatabase({}, 8, 4096, 8);
    TKrxTableDefinition def;
    def.fields.Add("FID", TKrxAdvancedType::Integer);
    def.fields.Add("FVAL", TKrxAdvancedType::Integer);
    def.indexes.push_back(KrxIndexDefFromLists("I$FVAL", "FVAL", "", "", false, false));
    TKrxDiskTableData::CreateTable(data, "T", def);
    auto t = TKrxDiskTableData::OpenTable(data, "T");
    TKrxCursor c(data.ConnectSession());
    t->Attach(c);
    for (int id = 0; id < kRecords; ++id) {
      t->PrepareNewRecord(c);
      t->SetField(c, 0, TKrxVariant::FromInt32(id));
      t->SetField(c, 1, TKrxVariant::FromInt32(id));
      t->InsertRecord(c);
    }
    t->Detach(c);
    data.Close();
  }

  static constexpr int kRecords = 600;  // several record and index pages
  test::TempDir dir_;
  std::string path_ = dir_.File("cache.krx");
};

// Every record in index order: (record steps, sum of FVAL).
std::pair<int, int64_t> Scan(TKrxDiskTableData& t, TKrxCursor& c) {
  int steps = 0;
  int64_t sum = 0;
  for (int found = t.ReadRecord(c, TKrxReadMode::First); found == kKrxRecordFound;
       found = t.ReadRecord(c, TKrxReadMode::Next)) {
    ++steps;
    sum += t.GetField(c, 1).AsInt32();
  }
  return {steps + 1, sum};
}

TEST_F(StorageMultiProcessPageCacheTest, UnchangedTablePagesAreNotCheckedOnDiskAgainAndChangedOnesAreReadAgain) {
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    if (self.Await() != 'g') return 3;
    auto data = std::make_unique<TKrxDiskDatabaseData>(path);
    bool multiUser = true, readOnly = false;
    data->Open({}, multiUser, false, readOnly);
    int32_t session = data->ConnectSession();
    {
      auto t = TKrxDiskTableData::OpenTable(*data, "T");
      TKrxCursor c(session);
      t->Attach(c);
      // Changes in place on pages the other process has cached.
      for (int found = t->ReadRecord(c, TKrxReadMode::First); found == kKrxRecordFound;
           found = t->ReadRecord(c, TKrxReadMode::Next)) {
        if (t->GetField(c, 0).AsInt32() % 100 != 0) continue;
        t->SetField(c, 1, TKrxVariant::FromInt32(t->GetField(c, 1).AsInt32() + 1000));
        t->UpdateRecord(c);
      }
      t->Detach(c);
    }
    data->DisconnectSession(session);
    self.Tell('u');
    return 0;
  });

  auto data = std::make_unique<TKrxDiskDatabaseData>(path_);
  bool multiUser = true, readOnly = false;
  data->Open({}, multiUser, false, readOnly);
  ASSERT_TRUE(multiUser);
  int32_t session = data->ConnectSession();
  TKrxPageManager& pages = data->DiskPageManager();
  {
    auto t = TKrxDiskTableData::OpenTable(*data, "T");
    TKrxCursor c(session);
    t->Attach(c);
    t->SetActiveIndex(c, "I$FVAL");
    const int64_t original = int64_t{kRecords} * (kRecords - 1) / 2;

    // What one operation costs on disk for the most-updated file alone: an
    // operation that reads nothing else.
    uint64_t before = pages.StoredWriteCounterReads();
    EXPECT_EQ(t->RecordCount(c), kRecords);
    const uint64_t perOperation = pages.StoredWriteCounterReads() - before;
    ASSERT_GT(perOperation, 0u);

    // The first scan reads the pages from disk; the second finds them all
    // validly stamped and looks at the disk for the most-updated file only.
    auto [steps, sum] = Scan(*t, c);
    EXPECT_EQ(sum, original);
    before = pages.StoredWriteCounterReads();
    EXPECT_EQ(Scan(*t, c).second, original);
    EXPECT_EQ(pages.StoredWriteCounterReads() - before, perOperation * steps);
    child.Send('g');
    ASSERT_EQ(child.Receive(), 'u');
    EXPECT_EQ(child.Finish(), 0);
    // The other process's changes are seen, and the index order follows them.
    before = pages.StoredWriteCounterReads();
    EXPECT_EQ(Scan(*t, c).second, original + 6 * 1000);
    EXPECT_GT(pages.StoredWriteCounterReads() - before, perOperation * steps);
    ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::Last), kKrxRecordFound);
    EXPECT_EQ(t->GetField(c, 1).AsInt32(), 1500);
    t->Detach(c);
  }
  data->DisconnectSession(session);
}

}  // namespace
}  // namespace krx
