// A table whose most-updated file cannot be read: refused on an ordinary
// open; opened for repair, its record page index is rebuilt from the
// table's record pages, its autoincrement goes on after the largest stored
// value, and (in a writable file) the metadata and most-updated files are
// written again so that the next ordinary open works. A read-only file is
// read the same way without a byte of it changing; a table whose record
// fills a page is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxFileHeader.h"
#include "KrxPage.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"
#include "KrxTestFiles.h"

namespace krx {
namespace {

using test::ReadAllBytes;

using A = TKrxAdvancedType;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kPageSize = 4096;
constexpr int64_t kFirstPageOffset = 380;

class TableRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = TKrxDiskDatabaseData::Acquire(path_);
    db_->CreateDatabase({}, 8, kPageSize, 16);
  }
  void TearDown() override {
    if (db_ && db_->IsOpen()) db_->Close();
  }

  void Reopen(bool readOnly = false) {
    db_->Close();
    db_.reset();
    db_ = TKrxDiskDatabaseData::Acquire(path_);
    bool multiUser = false;
    db_->Open({}, multiUser, false, readOnly);
  }

  // Several record pages with gaps: 1..kRows inserted, every fifth deleted,
  // the last rows deleted too (so the lost autoincrement value was higher).
  void MakeTable() {
    TKrxTableDefinition def;
    def.fields.Add("FITEMID", A::AutoInc);
    def.fields.Add("FMODEL", A::String, 60);
    def.indexes.push_back(KrxIndexDefFromLists("i$model", "FMODEL", "", "", false, false));
    TKrxDiskTableData::CreateTable(*db_, "cqproduct", def);
    auto t = TKrxDiskTableData::OpenTable(*db_, "cqproduct");
    TKrxCursor c;
    t->Attach(c);
    for (int i = 1; i <= kRows + 10; ++i) {
      t->PrepareNewRecord(c);
      t->SetField(c, 1, TKrxVariant::FromUtf8("YJV-" + std::to_string((i * 7919) % 1000)));
      t->InsertRecord(c);
    }
    for (int r = t->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound;) {
      int64_t id = t->GetField(c, 0).AsInt64();
      if (id % 5 == 0 || id > kRows) {
        t->DeleteRecord(c);
        r = t->ReadRecord(c, TKrxReadMode::Current);
        if (r != kKrxRecordFound) r = t->ReadRecord(c, TKrxReadMode::Next);
      } else {
        r = t->ReadRecord(c, TKrxReadMode::Next);
      }
    }
    ASSERT_EQ(t->RecordCount(c), kRows - kRows / 5);
    t->Detach(c);
  }

  // Overwrites the data part of the table's most-updated file's first page.
  void DamageMostUpdated(const std::string& table) {
    TKrxTableListEntry entry;
    ASSERT_TRUE(db_->TableList().Find(table, entry));
    db_->Close();
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(kFirstPageOffset + int64_t{entry.mostUpdatedPageNo} * kPageSize + kKrxPageHeaderSize);
    const std::string garbage(kPageSize - kKrxPageHeaderSize, '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }

  void ExpectEveryRecord(TKrxDiskTableData& t) {
    TKrxCursor c;
    t.Attach(c);
    EXPECT_EQ(t.RecordCount(c), kRows - kRows / 5);
    std::set<int64_t> ids;
    for (int r = t.ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound; r = t.ReadRecord(c, TKrxReadMode::Next))
      ids.insert(t.GetField(c, 0).AsInt64());
    std::set<int64_t> want;
    for (int64_t i = 1; i <= kRows; ++i)
      if (i % 5 != 0) want.insert(i);
    EXPECT_EQ(ids, want);
    t.CheckRecordPageIndex(c.session);
    // The index still orders every record.
    EXPECT_EQ(t.IndexOrder(c.session, 0).size(), want.size());
    t.Detach(c);
  }

  static constexpr int kRows = 400;
  test::TempDir dir_;
  std::string path_ = dir_.File("tables.krx");
  std::shared_ptr<TKrxDiskDatabaseData> db_;
};

TEST_F(TableRepairTest, DamagedMostUpdatedFileIsRebuiltFromTheRecordPages) {
  MakeTable();
  DamageMostUpdated("cqproduct");
  Reopen();
  EXPECT_THROW(TKrxDiskTableData::OpenTable(*db_, "cqproduct"), EKrxException);

  {
    auto t = TKrxDiskTableData::OpenTable(*db_, "cqproduct", true);
    ExpectEveryRecord(*t);
    // The next value follows the largest stored one.
    TKrxCursor c;
    t->Attach(c);
    t->PrepareNewRecord(c);
    t->SetField(c, 1, TKrxVariant::FromUtf8("NEW"));
    t->InsertRecord(c);
    EXPECT_EQ(t->GetField(c, 0).AsInt64(), kRows - 1 + 1);
    t->DeleteRecord(c);
    t->Detach(c);
  }

  // Written again: an ordinary open reads the table now.
  Reopen();
  auto t = TKrxDiskTableData::OpenTable(*db_, "cqproduct");
  ExpectEveryRecord(*t);
}

TEST_F(TableRepairTest, ReadOnlyFileIsReadWithoutWritingIt) {
  MakeTable();
  DamageMostUpdated("cqproduct");
  const Bytes damaged = ReadAllBytes(path_);
  Reopen(true);
  ASSERT_TRUE(db_->ReadOnly());
  {
    auto t = TKrxDiskTableData::OpenTable(*db_, "cqproduct", true);
    ExpectEveryRecord(*t);
  }
  db_->Close();
  EXPECT_EQ(ReadAllBytes(path_), damaged);
}

TEST_F(TableRepairTest, TableWithPageSizedRecordsIsRefused) {
  TKrxTableDefinition def;
  def.fields.Add("FNOTE", A::FixedChar, 3000);
  TKrxDiskTableData::CreateTable(*db_, "bignote", def);
  DamageMostUpdated("bignote");
  Reopen();
  try {
    TKrxDiskTableData::OpenTable(*db_, "bignote", true);
    FAIL() << "repaired";
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "Cannot repair table pages index for larg records table. Table name: \"bignote\"");
  }
}

}  // namespace
}  // namespace krx
