/*
 * Keeps, in a B+-tree with 4-byte page-number keys and 2-byte references, a 16-bit count for each
 * page number. Lookups and updates search by a key built from the page number alone, then read or
 * overwrite the reference in place through the tree's path. Walks that need many entries either
 * follow leaf links directly (PagesFrom, FindPageWithRoom) or visit every entry in order through
 * ForEach (SumCounts, PageOfNumber, CountBefore). Pages are only present while their count is
 * above zero; Subtract deletes the entry when it reaches zero.
 */
#include "KrxBTreePageIndex.h"

#include "KrxException.h"

namespace krx {
namespace {

// Search key for one page number; the other search fields stay null, so matching is by these four
// key bytes alone.
struct PageKey {
  uint8_t bytes[4];
  explicit PageKey(int32_t pageNo) { PutI32(bytes, 0, pageNo); }
  TKrxBTreeSearch Search() const { return TKrxBTreeSearch{bytes, nullptr, nullptr}; }
};

}  // namespace

TKrxBTreePageIndex::TKrxBTreePageIndex(TKrxPageManager& pageManager, int32_t rootPageNo)
    : tree_(pageManager, keyRef_, rootPageNo) {}

// The caller must keep the returned root page number to reopen this index later.
int32_t TKrxBTreePageIndex::Create(int32_t session) {
  int32_t root = TKrxBTree::CreateRoot(tree_.PageManager(), session, 4);
  tree_.SetRootPageNo(root);
  return root;
}

// Always returns true so callers can chain it after First, Last or Find with &&.
bool TKrxBTreePageIndex::At(int32_t session, const TKrxKeyPath& path, int32_t& pageNo, int& count) {
  uint8_t key[4], ref[2];
  tree_.ReadEntry(session, path, key, ref);
  pageNo = GetI32(key, 0);
  count = GetU16(ref, 0);
  return true;
}

bool TKrxBTreePageIndex::FirstPage(int32_t session, int32_t& pageNo, int& count) {
  TKrxKeyPath path;
  return tree_.First(session, path) && At(session, path, pageNo, count);
}

bool TKrxBTreePageIndex::LastPage(int32_t session, int32_t& pageNo, int& count) {
  TKrxKeyPath path;
  return tree_.Last(session, path) && At(session, path, pageNo, count);
}

// The guard keeps after + 1 from overflowing; Find in First mode then lands on the lowest page
// number above `after`.
bool TKrxBTreePageIndex::NextPage(int32_t session, int32_t after, int32_t& pageNo, int& count) {
  if (after == INT32_MAX) return false;
  PageKey key(after + 1);
  TKrxKeyPath path;
  tree_.Find(session, key.Search(), TKrxFindMode::First, path);
  if (!path.IsValid()) return false;
  return At(session, path, pageNo, count);
}

// Mirror of NextPage: the guard stops before - 1 from overflowing, and Last mode gives the highest
// page number below `before`.
bool TKrxBTreePageIndex::PriorPage(int32_t session, int32_t before, int32_t& pageNo, int& count) {
  if (before == INT32_MIN) return false;
  PageKey key(before - 1);
  TKrxKeyPath path;
  tree_.Find(session, key.Search(), TKrxFindMode::Last, path);
  if (!path.IsValid()) return false;
  return At(session, path, pageNo, count);
}

void TKrxBTreePageIndex::PagesFrom(int32_t session, int32_t from, bool forward, size_t most,
                                   std::vector<std::pair<int32_t, int>>& pages) {
  pages.clear();
  // The guard keeps from + 1 or from - 1 from overflowing, as in NextPage and PriorPage.
  if (from == (forward ? INT32_MAX : INT32_MIN)) return;
  PageKey key(forward ? from + 1 : from - 1);
  TKrxKeyPath path;
  tree_.Find(session, key.Search(), forward ? TKrxFindMode::First : TKrxFindMode::Last, path);
  if (!path.IsValid()) return;
  // Leaf by leaf along the leaf links, from the entry found on.
  const size_t entrySize = tree_.LeafEntrySize(), keyLength = tree_.KeyRef().KeyLength();
  int32_t leaf = path.Leaf().pageNo;
  int start = path.Leaf().entry;
  while (leaf >= 0 && pages.size() < most) {
    TKrxHeldPage held;
    int count;
    int32_t prior, next;
    const uint8_t* entries = tree_.LeafEntries(session, leaf, held, &count, &prior, &next);
    // Every leaf after the first starts at its edge: entry 0 when going forward, the last entry
    // when going back.
    if (start < 0) start = forward ? 0 : count - 1;
    for (int i = start; i >= 0 && i < count && pages.size() < most; i += forward ? 1 : -1) {
      const uint8_t* at = entries + static_cast<size_t>(i) * entrySize;
      // A leaf entry is the page number key at offset 0 followed by its count at the key length.
      pages.emplace_back(GetI32(at, 0), GetU16(at, keyLength));
    }
    leaf = forward ? next : prior;
    start = -1;
  }
}

bool TKrxBTreePageIndex::FindPage(int32_t session, int32_t pageNo, int& count) {
  PageKey key(pageNo);
  TKrxKeyPath path;
  if (!tree_.Find(session, key.Search(), TKrxFindMode::First, path)) return false;
  int32_t found;
  return At(session, path, found, count);
}

// Returns the new count. An existing entry has amount added in place; otherwise a new entry is
// inserted, which needs a non-negative amount.
int TKrxBTreePageIndex::Add(int32_t session, int32_t pageNo, int amount) {
  PageKey key(pageNo);
  TKrxKeyPath path;
  uint8_t ref[2];
  if (tree_.Find(session, key.Search(), TKrxFindMode::First, path)) {
    int32_t found;
    int count;
    At(session, path, found, count);
    int updated = count + amount;
    // The count must still fit the 2-byte reference and pass Acceptable.
    if (!Acceptable(updated) || updated > 0xFFFF) throw EKrxException(KrxError::CannotAddDataItemPageFull);
    PutU16(ref, 0, static_cast<uint16_t>(updated));
    tree_.WriteRef(session, path, ref);
    return updated;
  }
  if (!Acceptable(amount) || amount > 0xFFFF || amount < 0) throw EKrxException(KrxError::CannotAddDataItemPageFull);
  PutU16(ref, 0, static_cast<uint16_t>(amount));
  tree_.Insert(session, key.Search(), ref);
  return amount;
}

int TKrxBTreePageIndex::Subtract(int32_t session, int32_t pageNo, int amount) {
  PageKey key(pageNo);
  TKrxKeyPath path;
  if (!tree_.Find(session, key.Search(), TKrxFindMode::First, path))
    throw EKrxException(KrxError::PageIndexInvalidPageNumber);
  int32_t found;
  int count;
  At(session, path, found, count);
  // An entry holding zero is an error here, since a count that reaches zero deletes its entry
  // below.
  if (count == 0) throw EKrxException(KrxError::IndexPageIsEmpty);
  int updated = count - amount;
  if (updated < 0) throw EKrxException(KrxError::IndexInvalidParams);
  if (updated == 0) {
    tree_.Delete(session, key.Search());
    return 0;
  }
  uint8_t ref[2];
  PutU16(ref, 0, static_cast<uint16_t>(updated));
  tree_.WriteRef(session, path, ref);
  return updated;
}

// A target of zero goes through Subtract so the entry is deleted, not stored as zero; any other
// change goes through Add with the difference, which may be negative.
void TKrxBTreePageIndex::SetCount(int32_t session, int32_t pageNo, int count) {
  int current = 0;
  if (FindPage(session, pageNo, current)) {
    if (count == current) return;
    if (count == 0) {
      Subtract(session, pageNo, current);
      return;
    }
    Add(session, pageNo, count - current);
    return;
  }
  if (count > 0) Add(session, pageNo, count);
}

// Only the last leaf (from its end) and then the first leaf (from its start) are scanned; when the
// tree has a single leaf it is scanned once, and -1 means neither leaf had a page that Admits the
// amount.
int32_t TKrxBTreePageIndex::FindPageWithRoom(int32_t session, int amount) {
  const size_t e = tree_.LeafEntrySize();
  int32_t lastLeaf = tree_.LastLeafPageNo(session);
  {
    TKrxHeldPage held;
    int count;
    const uint8_t* entries = tree_.LeafEntries(session, lastLeaf, held, &count, nullptr, nullptr);
    for (int i = count - 1; i >= 0; --i) {
      const uint8_t* at = entries + static_cast<size_t>(i) * e;
      if (Admits(GetU16(at, 4), amount)) return GetI32(at, 0);
    }
  }
  int32_t firstLeaf = tree_.FirstLeafPageNo(session);
  if (firstLeaf == lastLeaf) return -1;
  TKrxHeldPage held;
  int count;
  const uint8_t* entries = tree_.LeafEntries(session, firstLeaf, held, &count, nullptr, nullptr);
  for (int i = 0; i < count; ++i) {
    const uint8_t* at = entries + static_cast<size_t>(i) * e;
    if (Admits(GetU16(at, 4), amount)) return GetI32(at, 0);
  }
  return -1;
}

int64_t TKrxBTreePageIndex::SumCounts(int32_t session) {
  int64_t sum = 0;
  tree_.ForEach(session, [&](const uint8_t*, const uint8_t* ref) {
    sum += GetU16(ref, 0);
    return true;
  });
  return sum;
}

// Treats the counts as consecutive runs in page order. With counts page 5: 3 and page 9: 2, k = 4
// passes page 5 (before becomes 3), then 4 < 3 + 2 gives page 9 with occurrence 1.
bool TKrxBTreePageIndex::PageOfNumber(int32_t session, int64_t k, int32_t& pageNo, int& occurrence) {
  if (k < 0) return false;
  int64_t before = 0;
  bool found = false;
  tree_.ForEach(session, [&](const uint8_t* key, const uint8_t* ref) {
    int count = GetU16(ref, 0);
    if (k < before + count) {
      pageNo = GetI32(key, 0);
      occurrence = static_cast<int>(k - before);
      found = true;
      return false;
    }
    before += count;
    return true;
  });
  return found;
}

// Stops at the first entry whose page number is at least pageNo, so only pages below it are
// summed.
int64_t TKrxBTreePageIndex::CountBefore(int32_t session, int32_t pageNo) {
  int64_t before = 0;
  tree_.ForEach(session, [&](const uint8_t* key, const uint8_t* ref) {
    if (GetI32(key, 0) >= pageNo) return false;
    before += GetU16(ref, 0);
    return true;
  });
  return before;
}

}  // namespace krx
