// BLOB values on shared and large BLOB pages, and BLOB fields of tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "KrxBlobManager.h"
#include "KrxCompression.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

// Each test creates a database on 4096-byte pages through the disk database object, and TearDown
// closes it even when the test has failed.
class BlobStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = TKrxDiskDatabaseData::Acquire(dir_.File("blob.krx"));
    db_->CreateDatabase({}, 8, 4096, 4);
  }
  void TearDown() override { db_->Close(); }

  // Bytes follow seed + 7·i, wrapping at 256, so values of different seed or size differ and a
  // read-back can be compared whole. uncompressedSize is set to the stored size.
  static TKrxBlobValue Value(size_t size, uint8_t seed) {
    TKrxBlobValue v;
    v.stored.resize(size);
    for (size_t i = 0; i < size; ++i) v.stored[i] = static_cast<uint8_t>(seed + i * 7);
    v.uncompressedSize = static_cast<int64_t>(size);
    return v;
  }

  test::TempDir dir_;
  std::shared_ptr<TKrxDiskDatabaseData> db_;
};

TEST_F(BlobStorageTest, LayoutBoundaryIs4031SharedAnd4032Large) {
  TKrxPageManager& pm = db_->PageManager();
  // 4096-byte pages leave 4056 bytes of page data, the figure the boundary below is measured
  // against.
  ASSERT_EQ(pm.PageDataSize(), 4056u);
  TKrxDiskBlobManager blobs(pm, -1);
  blobs.Index().Create(0);
  // 4031 bytes go to a shared page as its entry 0. One byte more and the value is written as a
  // large BLOB, marked by kKrxLargeBlobID instead of an entry number.
  TKrxBlobRef small = blobs.Write(0, Value(4031, 1));
  TKrxBlobRef large = blobs.Write(0, Value(4032, 2));
  EXPECT_EQ(small.entryID, 0);
  EXPECT_EQ(large.entryID, kKrxLargeBlobID);
  EXPECT_EQ(blobs.Read(0, small).stored, Value(4031, 1).stored);
  EXPECT_EQ(blobs.Read(0, large).stored, Value(4032, 2).stored);
  int used;
  ASSERT_TRUE(blobs.Index().FindPage(0, small.pageNo, used));
  // The index counts 2 + 22 + 4031 = 4055 bytes used on the shared page, one short of the 4056
  // bytes of page data.
  EXPECT_EQ(used, 2 + 22 + 4031);
}

TEST_F(BlobStorageTest, SmallValuesShareAPageWithConsecutiveIDs) {
  TKrxDiskBlobManager blobs(db_->PageManager(), -1);
  blobs.Index().Create(0);
  std::vector<TKrxBlobRef> refs;
  // Four 100-byte values fit one shared page and get entry IDs 0 to 3 in write order.
  for (uint8_t i = 0; i < 4; ++i) refs.push_back(blobs.Write(0, Value(100, i)));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(refs[i].pageNo, refs[0].pageNo);
    EXPECT_EQ(refs[i].entryID, i);
  }
  // Removing entry 1 moves the others down; they stay readable. The next
  // value starts at the count (3), which is taken, and gets 4.
  blobs.Delete(0, refs[1]);
  EXPECT_EQ(blobs.Read(0, refs[2]).stored, Value(100, 2).stored);
  TKrxBlobRef again = blobs.Write(0, Value(10, 9));
  EXPECT_EQ(again.entryID, 4);
  // Entry 77 was never written on that page, so the read throws.
  EXPECT_THROW(blobs.Read(0, {refs[0].pageNo, 77}), EKrxException);
  // Deleting every entry deletes the page.
  for (int i : {0, 2, 3}) blobs.Delete(0, refs[i]);
  blobs.Delete(0, again);
  int used;
  EXPECT_FALSE(blobs.Index().FindPage(0, refs[0].pageNo, used));
}

TEST_F(BlobStorageTest, LargeBlobFillingTwoPagesKeepsItsListOnAThird) {
  TKrxPageManager& pm = db_->PageManager();
  const size_t d = pm.PageDataSize();
  TKrxDiskBlobManager blobs(pm, -1);
  blobs.Index().Create(0);
  // The value is 2·4056 − 32 = 8080 bytes; pages[2] is its list page.
  TKrxBlobValue v = Value(2 * d - 32, 5);
  TKrxBlobRef ref = blobs.Write(0, v);
  std::vector<int32_t> pages = blobs.LargeBlobPages(0, ref);
  ASSERT_EQ(pages.size(), 3u);  // two content pages and the list page
  {
    TKrxHeldPage head(pm.GetPage(0, ref.pageNo));
    // The first page records the list page at offset 22, the position in it at 26, the number of
    // content pages at 28, and the value's size as a 64-bit number at 6.
    EXPECT_EQ(GetI32(head->Data(), 22), pages[2]);  // list page
    EXPECT_EQ(GetI16(head->Data(), 26), 0);         // at its start
    EXPECT_EQ(GetI32(head->Data(), 28), 2);         // two content pages
    EXPECT_EQ(GetI64(head->Data(), 6), static_cast<int64_t>(2 * d - 32));
  }
  EXPECT_EQ(blobs.Read(0, ref).stored, v.stored);
  // A value one page shorter keeps its list in its last content page.
  TKrxBlobRef shorter = blobs.Write(0, Value(2 * d - 100, 6));
  EXPECT_EQ(blobs.LargeBlobPages(0, shorter).size(), 2u);
  EXPECT_EQ(blobs.Read(0, shorter).stored, Value(2 * d - 100, 6).stored);
  blobs.Delete(0, ref);
  blobs.Delete(0, shorter);
  db_->Commit(0, false);
}

// FMEMO is compressed with zlib at mode 6 in blocks of 1000 bytes; FPIC has no compression set
// here.
TEST_F(BlobStorageTest, BlobFieldsOfATableWithCompression) {
  TKrxTableDefinition def;
  def.fields.Add("FID", TKrxAdvancedType::Integer);
  TKrxFieldDef& memo = def.fields.Add("FMEMO", TKrxAdvancedType::Memo);
  memo.blobCompressionAlgorithm = kKrxCompressZlib;
  memo.blobCompressionMode = 6;
  memo.blobBlockSize = 1000;
  def.fields.Add("FPIC", TKrxAdvancedType::Blob);
  TKrxDiskTableData::CreateTable(*db_, "K", def);
  TKrxCursor c;
  auto t = TKrxDiskTableData::OpenTable(*db_, "K");
  t->Attach(c);
  // 20000 repeated bytes compress to far less than a page, which the memo's reference below shows
  // is not a large BLOB. The 9000-byte picture holds 0..255 repeating, since iota wraps in
  // uint8_t.
  std::string text(20000, 'z');
  std::vector<uint8_t> picture(9000);
  std::iota(picture.begin(), picture.end(), 0);
  t->PrepareNewRecord(c);
  t->SetField(c, 0, TKrxVariant::FromInt32(1));
  t->SetBlobData(c, 1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  t->SetBlobData(c, 2, picture.data(), picture.size());
  t->InsertRecord(c);
  t->PrepareNewRecord(c);
  t->SetField(c, 0, TKrxVariant::FromInt32(2));
  t->SetBlobData(c, 1, nullptr, 0);  // zero length: NULL, nothing written
  t->InsertRecord(c);
  // The cursor still holds the second record just inserted, whose memo is NULL.
  EXPECT_TRUE(t->GetField(c, 1).IsNull());
  EXPECT_TRUE(t->GetBlobData(c, 1).empty());

  // Back on the first record, both BLOBs read back whole, the memo as the original text.
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::First), kKrxRecordFound);
  std::vector<uint8_t> readText = t->GetBlobData(c, 1);
  EXPECT_EQ(std::string(readText.begin(), readText.end()), text);
  EXPECT_EQ(t->GetBlobData(c, 2), picture);
  // Compressed: the memo's stored bytes fit a shared page.
  TKrxBlobRef memoRef = KrxGetBlobRef(c.record.data(), t->Fields()[1].memoryOffset);
  EXPECT_NE(memoRef.entryID, kKrxLargeBlobID);
  // Updating the picture replaces the stored value; deleting frees it.
  std::vector<uint8_t> small(10, 3);
  t->SetBlobData(c, 2, small.data(), small.size());
  t->UpdateRecord(c);
  ASSERT_EQ(t->ReadRecord(c, TKrxReadMode::Current), kKrxRecordFound);
  EXPECT_EQ(t->GetBlobData(c, 2), small);
  // Two deletes leave a record count of 0. With them every BLOB page goes too, as the empty index
  // shows.
  t->DeleteRecord(c);
  t->DeleteRecord(c);
  EXPECT_EQ(t->RecordCount(c), 0);
  int32_t page;
  int used;
  EXPECT_FALSE(t->BlobManager()->Index().FirstPage(0, page, used));
  t->Detach(c);
  // Once the cursor is detached, no live entries remain in the BLOB cache.
  EXPECT_EQ(t->BlobManager()->LiveCacheEntries(), 0u);

  TKrxTableDefinition bad;
  TKrxFieldDef& zero = bad.fields.Add("FB", TKrxAdvancedType::Blob);
  // A block size of 0 is refused when the table is created.
  zero.blobBlockSize = 0;
  try {
    TKrxDiskTableData::CreateTable(*db_, "BAD", bad);
    FAIL();
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "BLOB block size should be > 0 for field FB");
  }
}

}  // namespace
}  // namespace krx

#include "KrxBlobTemporaryStream.h"

namespace krx {
namespace {

// After the first 600000-byte write the data is still in memory. The second brings it to 1200000
// bytes, and the stream moves to a temporary file named from Krx unless moving was disabled.
// Either way the second chunk reads back after a seek to 600000, and the file is gone once the
// stream is destroyed.
TEST(BlobTemporaryStream, MovesToAKrxFileBeyondOneMegabyteUnlessDisabled) {
  std::vector<uint8_t> chunk(600000);
  // i·13 wraps in uint8_t, so the chunk is not one repeated byte.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 13);
  for (bool disabled : {false, true}) {
    std::string fileName;
    {
      TKrxTemporaryStream stream(disabled);
      EXPECT_EQ(stream.Write(chunk.data(), static_cast<int64_t>(chunk.size())), 600000);
      EXPECT_FALSE(stream.InFile());
      EXPECT_EQ(stream.Write(chunk.data(), static_cast<int64_t>(chunk.size())), 600000);
      EXPECT_EQ(stream.InFile(), !disabled);
      fileName = stream.FileName();
      if (!disabled) {
        EXPECT_EQ(std::filesystem::path(fileName).filename().string().rfind("Krx", 0), 0u);
      }
      EXPECT_EQ(stream.GetSize(), 1200000);
      std::vector<uint8_t> back(chunk.size());
      stream.Seek(600000, kKrxSeekBeginning);
      EXPECT_EQ(stream.Read(back.data(), static_cast<int64_t>(back.size())), 600000);
      EXPECT_EQ(back, chunk);
    }
    if (!disabled) {
      EXPECT_FALSE(std::filesystem::exists(fileName));
    }
  }
}

}  // namespace
}  // namespace krx

namespace krx {
namespace {

// Reference ID 255 names either layout: the 256th entry of a shared page
// (a page size that holds that many) and a large BLOB referred to by 255
// both read back their own values.
TEST(BlobAmbiguousID, EntryID255IsReadWithEitherLayout) {
  test::TempDir dir;
  auto db = TKrxDiskDatabaseData::Acquire(dir.File("blob255.krx"));
  // 16384-byte pages fit more than 256 values of 3 to 7 bytes, so entry 255 exists on the first
  // shared page.
  db->CreateDatabase({}, 8, 16384, 4);
  TKrxPageManager& pm = db->PageManager();
  TKrxDiskBlobManager blobs(pm, -1);
  blobs.Index().Create(0);
  auto value = [](size_t size, uint8_t seed) {
    TKrxBlobValue v;
    v.stored.resize(size);
    for (size_t i = 0; i < size; ++i) v.stored[i] = static_cast<uint8_t>(seed + i * 13);
    v.uncompressedSize = static_cast<int64_t>(size);
    return v;
  };
  std::vector<TKrxBlobRef> refs;
  // Sizes cycle 3..7 by i % 5, and the seed is i cut to uint8_t, so i = 256 gets seed 0.
  for (int i = 0; i < 257; ++i) refs.push_back(blobs.Write(0, value(3 + i % 5, static_cast<uint8_t>(i))));
  ASSERT_EQ(refs[255].pageNo, refs[0].pageNo);
  ASSERT_EQ(refs[255].entryID, 255);
  EXPECT_EQ(blobs.Read(0, refs[255]).stored, value(3 + 255 % 5, 255).stored);
  // Seed 256 wraps to 0 in uint8_t, hence value(…, 0).
  EXPECT_EQ(blobs.Read(0, refs[256]).stored, value(3 + 256 % 5, 0).stored);

  const TKrxBlobValue big = value(3 * pm.PageDataSize() + 77, 9);
  // 3·4040... page data + 77 bytes is written as a large BLOB, and reading it with ID 255 instead
  // of kKrxLargeBlobID still returns it.
  TKrxBlobRef large = blobs.Write(0, big);
  ASSERT_EQ(large.entryID, kKrxLargeBlobID);
  EXPECT_EQ(blobs.Read(0, {large.pageNo, 255}).stored, big.stored);
  // An ID 255 that names nothing on a shared page is not read as anything.
  blobs.Delete(0, refs[255]);
  std::string message;
  try {
    blobs.Read(0, {refs[0].pageNo, 255});
  } catch (const EKrxException& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "Cannot read BLOB field value");
  // Rollback drops the test's writes before the close.
  db->Rollback(0);
  db->Close();
}

}  // namespace
}  // namespace krx
