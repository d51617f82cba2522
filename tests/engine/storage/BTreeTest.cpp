// B+-trees on index pages: record keys, their order, splits and merges, and
// the page index's lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "KrxBTree.h"
#include "KrxBTreePageIndex.h"
#include "KrxBytes.h"
#include "KrxDiskPageManager.h"
#include "KrxException.h"
#include "KrxFieldDef.h"
#include "KrxLocale.h"
#include "KrxRecordKeyRef.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

using A = TKrxAdvancedType;

class BTreeTest : public ::testing::Test {
 protected:
  // Every test gets a new database file of 4096-byte pages in its own temporary directory; every
  // tree a test builds shares this one page manager and file.
  void SetUp() override { pm_.CreateDatabaseFile(dir_.File("tree.krx"), {}, 8, 4096); }

  // A record buffer with one value per field.
  std::vector<uint8_t> Record(const std::vector<TKrxVariant>& values) {
    // Value i goes to field i; fields past the end of values keep whatever the new buffer holds,
    // so callers pass one value per field.
    std::vector<uint8_t> r = KrxNewRecordBuffer(fields_);
    for (size_t i = 0; i < values.size(); ++i) KrxSetRecordField(fields_, r.data(), static_cast<int>(i), values[i]);
    return r;
  }

  // The entry is the stored key, the full key and the 6-byte record reference. The reference is
  // given twice: inside the search triple, so that entries with equal keys are ordered by record
  // ID, and as the data stored in the leaf. The record is saved in records_ only after Insert
  // returns, so that the full-key reader and DeleteRecord can rebuild the key later.
  void InsertRecord(TKrxBTree& tree, const TKrxRecordKeyRef& keys, const std::vector<uint8_t>& record,
                    TKrxRecordID id) {
    std::vector<uint8_t> key(keys.KeyLength()), full(keys.FullKeyLength());
    keys.BuildKey(record.data(), key.data(), full.data());
    uint8_t ref[6];
    KrxPutRecordID(ref, 0, id);
    tree.Insert(0, {key.data(), full.data(), ref}, ref);
    records_[id] = record;
  }

  // Delete must find the exact key the entry was inserted with, so the key is rebuilt from the
  // saved record. records_.at throws std::out_of_range for an ID never saved. The record is
  // dropped only after Delete returns, so a refused delete leaves the model as it was.
  void DeleteRecord(TKrxBTree& tree, const TKrxRecordKeyRef& keys, TKrxRecordID id) {
    const std::vector<uint8_t>& record = records_.at(id);
    std::vector<uint8_t> key(keys.KeyLength()), full(keys.FullKeyLength());
    keys.BuildKey(record.data(), key.data(), full.data());
    uint8_t ref[6];
    KrxPutRecordID(ref, 0, id);
    tree.Delete(0, {key.data(), full.data(), ref});
    records_.erase(id);
  }

  // ForEach hands over each leaf entry in tree order, and the callback returns true to go on. Only
  // the record ID is decoded from the 6-byte reference; the key is ignored.
  std::vector<TKrxRecordID> IdsInOrder(TKrxBTree& tree) {
    std::vector<TKrxRecordID> ids;
    tree.ForEach(0, [&](const uint8_t*, const uint8_t* ref) {
      ids.push_back(KrxGetRecordID(ref, 0));
      return true;
    });
    return ids;
  }

  // The tree may ask for the full key of a stored entry by its record ID. The reader answers from
  // records_, building into the tree's buffer and discarding the stored key, and returns false for
  // an ID the model doesn't hold. It captures keys by reference, so keys must outlive every tree
  // call that may use it.
  void UseFullKeyReader(TKrxRecordKeyRef& keys) {
    keys.SetFullKeyReader([this, &keys](const TKrxRecordID& id, uint8_t* full) {
      auto it = records_.find(id);
      if (it == records_.end()) return false;
      std::vector<uint8_t> key(keys.KeyLength());
      keys.BuildKey(it->second.data(), key.data(), full);
      return true;
    });
  }

  test::TempDir dir_;
  TKrxDiskPageManager pm_;
  TKrxFieldDefs fields_;
  // The model of the tree: each record inserted and not yet deleted, keyed by record ID and kept
  // in the buffer form its keys were built from.
  std::map<TKrxRecordID, std::vector<uint8_t>> records_;
};

// One INTEGER column gives a 5-byte key.
TEST_F(BTreeTest, IntegerIndexHas367LeafEntriesPerPageAndTheRootStaysInPlace) {
  fields_.Add("FID", A::Integer);
  fields_.Layout();
  TKrxRecordKeyRef keys(fields_, {{0, false, false, 20}});
  EXPECT_EQ(keys.KeyLength(), 5u);
  int32_t root = TKrxBTree::CreateRoot(pm_, 0, 5);
  TKrxBTree tree(pm_, keys, root);
  // 11 is the 5-byte key plus the 6-byte record reference that InsertRecord builds.
  EXPECT_EQ(tree.LeafEntrySize(), 11u);
  EXPECT_EQ(tree.LeafCapacity(), 367u);
  // Keys 0..366 go in with slots equal to the key, so key order and slot order match. This exactly
  // fills the one leaf, which is also the root.
  for (int i = 0; i < 367; ++i) InsertRecord(tree, keys, Record({TKrxVariant::FromInt32(i)}), {100, uint16_t(i)});
  EXPECT_EQ(tree.Height(0), 1);
  // Key -1 sorts before all the others and overflows the full leaf. The tree grows to a node root
  // over two leaves, 3 pages in all, and the root keeps its page number.
  InsertRecord(tree, keys, Record({TKrxVariant::FromInt32(-1)}), {100, 999});
  EXPECT_EQ(tree.Height(0), 2);
  EXPECT_EQ(tree.RootPageNo(), root);
  EXPECT_EQ(tree.PageCount(0), 3);
  tree.Check(0);
  std::vector<TKrxRecordID> ids = IdsInOrder(tree);
  ASSERT_EQ(ids.size(), 368u);
  // Slot 999 carries key -1, the smallest, and slot 366 the largest key.
  EXPECT_EQ(ids.front().slot, 999);
  EXPECT_EQ(ids.back().slot, 366);
}

// Seed 7 makes the 6000 steps repeatable. About one step in four deletes a random live record, and
// the rest insert a record with code 0..99 and name n0..n49, so duplicate keys are common and ties
// fall back to the record ID.
TEST_F(BTreeTest, RandomChangesKeepOrderAndDeletingAllKeepsTheHeight) {
  fields_.Add("FCODE", A::Integer);
  fields_.Add("FNAME", A::String, 30);
  fields_.Layout();
  // The second flag makes the name column descend, the same flag the NULL test switches.
  TKrxRecordKeyRef keys(fields_, {{0, false, false, 20}, {1, true, false, 20}});
  UseFullKeyReader(keys);
  TKrxBTree tree(pm_, keys, TKrxBTree::CreateRoot(pm_, 0, static_cast<uint16_t>(keys.KeyLength())));
  std::mt19937 rng(7);
  uint16_t nextSlot = 0;
  int32_t page = 50;
  for (int i = 0; i < 6000; ++i) {
    if (!records_.empty() && rng() % 4 == 0) {
      auto it = records_.begin();
      std::advance(it, rng() % records_.size());
      DeleteRecord(tree, keys, it->first);
    } else {
      // A page gets slots 0..699 before the page number moves on, so each record ID stays
      // distinct.
      if (nextSlot == 700) nextSlot = 0, ++page;
      std::string name = "n" + std::to_string(rng() % 50);
      InsertRecord(tree, keys,
                   Record({TKrxVariant::FromInt32(static_cast<int32_t>(rng() % 100)), TKrxVariant::FromString(name)}),
                   {page, nextSlot++});
    }
  }
  tree.Check(0);
  // Expected order: code ascending, name descending, then record ID.
  std::vector<TKrxRecordID> expected;
  for (const auto& [id, record] : records_) expected.push_back(id);
  std::sort(expected.begin(), expected.end(), [&](const TKrxRecordID& a, const TKrxRecordID& b) {
    int ca = KrxGetRecordField(fields_, records_[a].data(), 0).AsInt32();
    int cb = KrxGetRecordField(fields_, records_[b].data(), 0).AsInt32();
    if (ca != cb) return ca < cb;
    int n = KrxCompareStrings(KrxGetRecordField(fields_, records_[a].data(), 1).AsString(),
                              KrxGetRecordField(fields_, records_[b].data(), 1).AsString());
    // KrxCompareStrings above zero means a's name sorts after b's. Returning true then puts a
    // first, which is the descending order of the name column.
    if (n != 0) return n > 0;
    return a < b;
  });
  EXPECT_EQ(IdsInOrder(tree), expected);

  // Height and page count are taken before everything is deleted. The ASSERT makes sure the run
  // split at least once, so the height check below covers a tree with node pages.
  int height = tree.Height(0);
  int64_t pages = tree.PageCount(0);
  ASSERT_GE(height, 2);
  while (!records_.empty()) DeleteRecord(tree, keys, records_.begin()->first);
  tree.Check(0);
  EXPECT_EQ(tree.EntryCount(0), 0);
  // Emptying the tree frees pages but keeps its height, so its levels stay in place with no
  // entries.
  EXPECT_EQ(tree.Height(0), height);
  EXPECT_LT(tree.PageCount(0), pages);
  TKrxKeyPath path;
  EXPECT_FALSE(tree.First(0, path));
  // An empty tree has no first entry, and asking for entry number 0 throws instead of returning an
  // empty path.
  EXPECT_THROW(tree.PathOfEntryNumber(0, 0, path), EKrxException);
}

// A 50-character FixedChar value is stored in a 23-byte key, and HasTruncatedParts confirms it is
// cut. The full-key reader gives the tree the rest of the value.
TEST_F(BTreeTest, TruncatedCharKeysAreOrderedByTheirFullValues) {
  fields_.Add("FNAME", A::FixedChar, 50);
  fields_.Layout();
  TKrxRecordKeyRef keys(fields_, {{0, false, false, 20}});
  EXPECT_EQ(keys.KeyLength(), 23u);
  EXPECT_TRUE(keys.HasTruncatedParts());
  UseFullKeyReader(keys);
  TKrxBTree tree(pm_, keys, TKrxBTree::CreateRoot(pm_, 0, 23));
  const std::string prefix(22, 'x');
  // Inserted so that record IDs run against the full values.
  InsertRecord(tree, keys, Record({TKrxVariant::FromString(prefix + "c")}), {1, 0});
  InsertRecord(tree, keys, Record({TKrxVariant::FromString(prefix + "a")}), {1, 1});
  InsertRecord(tree, keys, Record({TKrxVariant::FromString(prefix + "b")}), {1, 2});
  EXPECT_EQ(IdsInOrder(tree), (std::vector<TKrxRecordID>{{1, 1}, {1, 2}, {1, 0}}));
  // A lookup by the full value finds exactly its record.
  std::vector<uint8_t> key(23), full(keys.FullKeyLength());
  keys.BuildKey(Record({TKrxVariant::FromString(prefix + "b")}).data(), key.data(), full.data());
  TKrxKeyPath path;
  // The search triple has no record reference, so First finds the first entry equal to both the
  // stored and the full key. With full value b, only slot 2 qualifies.
  ASSERT_TRUE(tree.Find(0, {key.data(), full.data(), nullptr}, TKrxFindMode::First, path));
  uint8_t ref[6];
  // Only the record reference is read back; the key output is skipped with nullptr.
  tree.ReadEntry(0, path, nullptr, ref);
  EXPECT_EQ(KrxGetRecordID(ref, 0), (TKrxRecordID{1, 2}));
}

// The third flag makes the column case-insensitive. abc and ABC build equal stored keys, so their
// entries are ordered by record ID, {3,1} before {3,5}, and abd follows both.
TEST_F(BTreeTest, CaseInsensitiveColumnTreatsCasesAsEqualAndOrdersThemByRecordID) {
  fields_.Add("FNAME", A::String, 10);
  fields_.Layout();
  TKrxRecordKeyRef keys(fields_, {{0, false, true, 20}});
  TKrxBTree tree(pm_, keys, TKrxBTree::CreateRoot(pm_, 0, static_cast<uint16_t>(keys.KeyLength())));
  InsertRecord(tree, keys, Record({TKrxVariant::FromString("abc")}), {3, 5});
  InsertRecord(tree, keys, Record({TKrxVariant::FromString("ABC")}), {3, 1});
  InsertRecord(tree, keys, Record({TKrxVariant::FromString("abd")}), {3, 0});
  EXPECT_EQ(IdsInOrder(tree), (std::vector<TKrxRecordID>{{3, 1}, {3, 5}, {3, 0}}));
  std::vector<uint8_t> a(keys.KeyLength()), b(keys.KeyLength());
  keys.BuildKey(Record({TKrxVariant::FromString("abc")}).data(), a.data(), nullptr);
  keys.BuildKey(Record({TKrxVariant::FromString("ABC")}).data(), b.data(), nullptr);
  EXPECT_EQ(keys.CompareStored(a.data(), b.data()), 0);
  // Both are found as equal keys: first and last differ.
  TKrxKeyPath first, last;
  // With two equal keys, First and Last land on entry numbers 0 and 1, the two ends of the run of
  // equal keys.
  ASSERT_TRUE(tree.Find(0, {a.data(), nullptr, nullptr}, TKrxFindMode::First, first));
  ASSERT_TRUE(tree.Find(0, {a.data(), nullptr, nullptr}, TKrxFindMode::Last, last));
  EXPECT_EQ(tree.EntryNumber(0, first), 0);
  EXPECT_EQ(tree.EntryNumber(0, last), 1);
}

TEST_F(BTreeTest, NullsComeFirstAscendingAndLastDescending) {
  fields_.Add("FQTY", A::Double);
  fields_.Layout();
  // Ascending gives NULL, -1.5, 2 (slots 1, 0, 2). Descending reverses the whole order, so NULL
  // comes last.
  for (bool descending : {false, true}) {
    TKrxRecordKeyRef keys(fields_, {{0, descending, false, 20}});
    // A DOUBLE key takes 9 bytes, passed here as the root's key length.
    TKrxBTree tree(pm_, keys, TKrxBTree::CreateRoot(pm_, 0, 9));
    // Both passes build trees in the same file; clearing the model keeps only the current pass's
    // records.
    records_.clear();
    InsertRecord(tree, keys, Record({TKrxVariant::FromDouble(-1.5)}), {1, 0});
    InsertRecord(tree, keys, Record({TKrxVariant()}), {1, 1});
    InsertRecord(tree, keys, Record({TKrxVariant::FromDouble(2)}), {1, 2});
    std::vector<TKrxRecordID> expected = {{1, 1}, {1, 0}, {1, 2}};
    if (descending) expected = {{1, 2}, {1, 0}, {1, 1}};
    EXPECT_EQ(IdsInOrder(tree), expected) << descending;
  }
}

TEST_F(BTreeTest, DeletingAMissingEntryAndIndexingABlobAreRefused) {
  fields_.Add("FID", A::Integer);
  fields_.Add("FMEMO", A::Memo);
  fields_.Layout();
  try {
    // Field 1 is the Memo, so constructing the key definition itself throws, and FAIL runs only if
    // it doesn't.
    TKrxRecordKeyRef bad(fields_, {{1, false, false, 20}});
    FAIL();
  } catch (const EKrxException& e) {
    // Only the start of the message is checked: rfind at position 0 matches a prefix.
    EXPECT_EQ(e.Message().rfind("Cannot index BLOB field 'FMEMO'. Direct indexing", 0), 0u);
  }
  TKrxRecordKeyRef keys(fields_, {{0, false, false, 20}});
  TKrxBTree tree(pm_, keys, TKrxBTree::CreateRoot(pm_, 0, 5));
  // The record enters the model without being inserted into the tree. DeleteRecord then builds a
  // valid key for an entry that was never added, and the throw leaves records_ unchanged.
  records_[{1, 1}] = Record({TKrxVariant::FromInt32(4)});
  try {
    DeleteRecord(tree, keys, {1, 1});
    FAIL();
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "Index error: cannot delete entry. Entry not found");
  }
}

TEST_F(BTreeTest, PageIndexLooksForRoomOnlyInTheFirstAndLastLeaf) {
  // Each page below is added with count 10, and the later Add of 1 to page 1000 is refused as
  // full. So every page starts with no room.
  TKrxBTreeRecordPageIndex index(pm_, -1, 10);
  index.Create(0);
  // Enough pages for three leaves (367 entries of 6 bytes fit 672 a leaf).
  const int kPages = 1500;
  for (int p = 0; p < kPages; ++p) index.Add(0, 1000 + p, 10);
  ASSERT_GE(index.Tree().Height(0), 2);
  EXPECT_EQ(index.FindPageWithRoom(0, 1), -1);
  // Page 1750 sits in a middle leaf. Room there is not found, since only the first and the last
  // leaf are searched.
  index.Subtract(0, 1000 + kPages / 2, 3);  // a middle leaf
  EXPECT_EQ(index.FindPageWithRoom(0, 1), -1);
  index.Subtract(0, 1001, 1);  // first leaf
  // Freeing 1 on page 1001, in the first leaf, makes it the page found.
  EXPECT_EQ(index.FindPageWithRoom(0, 1), 1001);
  index.Subtract(0, 1000 + kPages - 2, 1);  // last leaf wins, from its end
  // With room in both the first and the last leaf, page 2498 of the last leaf is returned.
  EXPECT_EQ(index.FindPageWithRoom(0, 1), 1000 + kPages - 2);
  // 15000 minus the 3 + 1 + 1 subtracted gives 14995.
  EXPECT_EQ(index.SumCounts(0), int64_t(kPages) * 10 - 5);
  int32_t page;
  int occurrence;
  // Numbers count from 0 across pages in page order. Page 1000 holds 0..9 and page 1001, now at 9,
  // holds 10..18, so page 1002 starts at 19 and number 25 is its occurrence 25 - 19 = 6.
  ASSERT_TRUE(index.PageOfNumber(0, 25, page, occurrence));
  EXPECT_EQ(page, 1002);  // 10 + 9 before it
  EXPECT_EQ(occurrence, 6);
  EXPECT_EQ(index.CountBefore(0, 1002), 19);
  try {
    index.Add(0, 1000, 1);
    FAIL();
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "Cannot add data item to page. Page is full");
  }
  // Taking page 1000 down to 0 removes it from the index, so it can no longer be found and
  // subtracting from it again throws.
  index.Subtract(0, 1000, 10);
  int count;
  EXPECT_FALSE(index.FindPage(0, 1000, count));
  EXPECT_THROW(index.Subtract(0, 1000, 1), EKrxException);
  int32_t next;
  // Starting from 990, below every page, NextPage returns the lowest page left, 1001.
  ASSERT_TRUE(index.NextPage(0, 990, next, count));
  EXPECT_EQ(next, 1001);
  EXPECT_FALSE(index.PriorPage(0, 1001, next, count));  // 1000 went at 0
  ASSERT_TRUE(index.PriorPage(0, 1003, next, count));
  EXPECT_EQ(next, 1002);
}

}  // namespace
}  // namespace krx

namespace krx {
namespace {

// A two-level INTEGER tree of three leaves damaged one way at a time: the
// check names the page and entry where it found the fault.
TEST_F(BTreeTest, CheckReportsDamagedPagesWithTheirMessages) {
  fields_.Add("FID", A::Integer);
  fields_.Layout();
  TKrxRecordKeyRef keys(fields_, {{0, false, false, 20}});
  const int32_t root = TKrxBTree::CreateRoot(pm_, 0, 5);
  TKrxBTree tree(pm_, keys, root);
  for (int i = 0; i < 600; ++i) InsertRecord(tree, keys, Record({TKrxVariant::FromInt32(i)}), {100, uint16_t(i)});
  ASSERT_EQ(tree.Height(0), 2);
  tree.Check(0);
  pm_.Commit(0);

  using namespace KrxBTreePage;
  const int32_t firstLeaf = tree.FirstLeafPageNo(0);
  const int32_t lastLeaf = tree.LastLeafPageNo(0);
  // This is the offset in the root page of entry 1's child page number: past the header and entry
  // 0, then past entry 1's key. With this 5-byte key it is kHeaderSize + NodeEntrySize + 5.
  const size_t childOfEntry1 = kHeaderSize + tree.NodeEntrySize() + keys.KeyLength();
  struct Damage {
    const char* what;
    int32_t pageNo;
    std::function<void(uint8_t*)> change;
    std::string message;
  };
  const std::vector<Damage> damages = {
      {"leaf link cut", firstLeaf, [](uint8_t* d) { PutI32(d, kNextPage, -1); },
       "Index integrity violated. Invlaid leaf link. PageNo=" + std::to_string(firstLeaf) + " EntryNo=0"},
      {"last leaf's back link wrong", lastLeaf, [&](uint8_t* d) { PutI32(d, kPrevPage, lastLeaf); },
       "Index integrity violated. Invlaid leaf link. PageNo=" + std::to_string(lastLeaf) + " EntryNo=2"},
      {"two node entries on one child", root, [&](uint8_t* d) { PutI32(d, childOfEntry1, firstLeaf); },
       "Index integrity violated. Circular links. PageNo=" + std::to_string(root) + " EntryNo=1"},
      {"node entry on no page", root, [&](uint8_t* d) { PutI32(d, childOfEntry1, -1); },
       "Index integrity violated. PageNo=" + std::to_string(root) + " EntryNo=1"},
      {"node entry back on the root", root, [&](uint8_t* d) { PutI32(d, childOfEntry1, root); },
       "Index integrity violated. Circular links. PageNo=" + std::to_string(root) + " EntryNo=1"},
  };
  // Each damage is written through the page manager, checked, then undone from the saved bytes and
  // checked again, so every case starts from a sound tree. If Check throws nothing, message stays
  // empty and the expectation fails.
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    TKrxPage* page = pm_.GetPage(0, damage.pageNo);
    std::vector<uint8_t> saved(page->Data(), page->Data() + pm_.PageDataSize());
    damage.change(page->Data());
    page->MarkDirty();
    pm_.ReleasePage(page);
    std::string message;
    try {
      tree.Check(0);
    } catch (const EKrxException& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, damage.message);
    page = pm_.GetPage(0, damage.pageNo);
    std::copy(saved.begin(), saved.end(), page->Data());
    page->MarkDirty();
    pm_.ReleasePage(page);
    tree.Check(0);
  }

  // A leaf operation on a node page.
  TKrxHeldPage held;
  int count = 0;
  try {
    // The root is a node page, so reading it as a leaf throws the generic internal error rather
    // than an integrity message.
    tree.LeafEntries(0, root, held, &count, nullptr, nullptr);
    ADD_FAILURE() << "a node page was read as a leaf";
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "Internal index error");
  }
}

}  // namespace
}  // namespace krx
