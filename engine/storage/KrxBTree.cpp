/*
 * Implements a B+ tree of fixed-size entries on index pages managed by a TKrxPageManager. A leaf
 * entry is a key followed by a reference; a node entry is a key followed by the i32 number of a
 * child page, and the key of a node's first entry is never compared. Searches and scans work on a
 * TKrxKeyPath, which holds the page, entry and count at each level from the root down, and
 * StepLevel moves along it. Insert splits full pages upward and splits the root in place, so the
 * root keeps its page number. Delete merges underfull pages into a sibling, and whole-tree walks
 * follow the prev and next links of each level.
 */
#include "KrxBTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "KrxException.h"

namespace krx {
namespace {

using namespace KrxBTreePage;

// Page type given to every allocation and fetch of this tree's pages.
constexpr uint16_t kIndexPageType = 12;

inline int Count(const uint8_t* data) { return GetU16(data, kEntryCount); }
inline void SetCount(uint8_t* data, int n) { PutU16(data, kEntryCount, static_cast<uint16_t>(n)); }
inline bool IsLeaf(const uint8_t* data) { return data[kLeafFlag] != 0; }
// Number of bytes between the header and the first entry; every entry offset adds it.
inline size_t Extra(const uint8_t* data) { return GetU16(data, kExtraLength); }
inline int32_t PrevOf(const uint8_t* data) { return GetI32(data, kPrevPage); }
inline int32_t NextOf(const uint8_t* data) { return GetI32(data, kNextPage); }

}  // namespace

TKrxBTree::TKrxBTree(TKrxPageManager& pageManager, const TKrxBTreeKeyRef& keyRef, int32_t rootPageNo)
    : pm_(pageManager), keyRef_(keyRef), rootPageNo_(rootPageNo) {}

// Formats a new page as an empty root leaf with no neighbours and the first-root flag set, stores
// keyLength, and returns the page number that later opens the tree.
int32_t TKrxBTree::CreateRoot(TKrxPageManager& pageManager, int32_t session, uint16_t keyLength) {
  TKrxHeldPage page(pageManager.AllocatePage(session, kIndexPageType));
  uint8_t* data = page->Data();
  std::memset(data, 0, kHeaderSize);
  data[kRootFlag] = 1;
  data[kLeafFlag] = 1;
  PutI32(data, kPrevPage, -1);
  PutI32(data, kNextPage, -1);
  data[kFirstRoot] = 1;
  PutU16(data, kKeyLength, keyLength);
  page->MarkDirty();
  return page->PageNo();
}

// Entries per leaf, leaving out any extra bytes. For example, 4000 bytes past the header with
// 20-byte entries gives 200.
size_t TKrxBTree::LeafCapacity() const { return (pm_.PageDataSize() - kHeaderSize) / LeafEntrySize(); }

TKrxHeldPage TKrxBTree::GetPage(int32_t session, int32_t pageNo) {
  // Negative numbers, such as the -1 used for a missing link, throw here instead of reaching the
  // page manager.
  if (pageNo < 0) throw EKrxException(KrxError::IndexInvalidPageNumber);
  return TKrxHeldPage(pm_.GetPage(session, pageNo, false, kIndexPageType));
}

size_t TKrxBTree::EntrySize(const uint8_t* data) const { return IsLeaf(data) ? LeafEntrySize() : NodeEntrySize(); }

// Same layout as CreateRoot, with the flags given and the key length taken from keyRef_. The
// memset leaves every other header field at zero.
void TKrxBTree::InitPage(TKrxPage& page, bool root, bool leaf, bool firstRoot) {
  uint8_t* data = page.Data();
  std::memset(data, 0, kHeaderSize);
  data[kRootFlag] = root ? 1 : 0;
  data[kLeafFlag] = leaf ? 1 : 0;
  PutI32(data, kPrevPage, -1);
  PutI32(data, kNextPage, -1);
  data[kFirstRoot] = firstRoot ? 1 : 0;
  PutU16(data, kKeyLength, static_cast<uint16_t>(keyRef_.KeyLength()));
  page.MarkDirty();
}

// ---------------------------------------------------------------- ordering

int TKrxBTree::CompareToLeafEntry(const TKrxBTreeSearch& s, const uint8_t* entry) {
  // The keys decide first. Only when they are equal and the search asks for a tie are the bytes
  // after the key, the reference, compared.
  int c = keyRef_.CompareStored(s.key, entry);
  if (c != 0 || !keyRef_.NeedsTie(s)) return c;
  return keyRef_.CompareTie(s, entry, entry + keyRef_.KeyLength());
}

// Follows the first child of each node down to a leaf and copies that leaf's first entry, so the
// copy outlives the page hold. It returns false if a page on the way is empty, and throws if the
// walk goes deeper than kMaxLevels.
bool TKrxBTree::LeftmostLeafEntry(int32_t session, int32_t pageNo, std::vector<uint8_t>& entry) {
  for (int depth = 0; depth < TKrxKeyPath::kMaxLevels; ++depth) {
    TKrxHeldPage page = GetPage(session, pageNo);
    const uint8_t* data = page->Data();
    if (Count(data) == 0) return false;
    const uint8_t* first = data + kHeaderSize + Extra(data);
    if (IsLeaf(data)) {
      entry.assign(first, first + LeafEntrySize());
      return true;
    }
    pageNo = GetI32(first, keyRef_.KeyLength());
  }
  throw EKrxException(KrxError::InternalIndexError);
}

int TKrxBTree::CompareToEntry(int32_t session, const TKrxBTreeSearch& s, const uint8_t* data, int i) {
  // Locates entry i of either kind; the entry size follows the page's leaf flag.
  const uint8_t* entry = data + kHeaderSize + Extra(data) + static_cast<size_t>(i) * EntrySize(data);
  if (IsLeaf(data)) return CompareToLeafEntry(s, entry);
  int c = keyRef_.CompareStored(s.key, entry);
  if (c != 0 || !keyRef_.NeedsTie(s)) return c;
  // A node entry has no reference of its own: the tie is decided by the
  // first entry of the child's subtree.
  if (!LeftmostLeafEntry(session, GetI32(entry, keyRef_.KeyLength()), tieEntry_)) return 0;
  return CompareToLeafEntry(s, tieEntry_.data());
}

// Binary search over entries 1 to count-1 for the last entry whose key is below s (strict) or not
// above it (non-strict). Entry 0 is never compared, so its child takes everything smaller. With
// keys [-, 10, 20, 30] and s = 20, strict gives 1 and non-strict gives 2; a node with a single
// entry always gives 0.
int TKrxBTree::ChildIndex(int32_t session, const TKrxBTreeSearch& s, const uint8_t* data, bool strict) {
  int lo = 1, hi = Count(data) - 1, answer = 0;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareToEntry(session, s, data, mid);
    if (strict ? c > 0 : c >= 0) {
      answer = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return answer;
}

// Returns the first leaf entry not below s. With entries [5, 7, 7, 9] and s = 7 it returns 1, and
// it returns count when every entry is below s.
int TKrxBTree::LowerBound(const TKrxBTreeSearch& s, const uint8_t* data) {
  const uint8_t* entries = data + kHeaderSize + Extra(data);
  size_t e = LeafEntrySize();
  int lo = 0, hi = Count(data);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (CompareToLeafEntry(s, entries + static_cast<size_t>(mid) * e) > 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Returns the first leaf entry above s. The same entries with s = 7 give 3, so UpperBound - 1 is
// the last equal entry.
int TKrxBTree::UpperBound(const TKrxBTreeSearch& s, const uint8_t* data) {
  const uint8_t* entries = data + kHeaderSize + Extra(data);
  size_t e = LeafEntrySize();
  int lo = 0, hi = Count(data);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (CompareToLeafEntry(s, entries + static_cast<size_t>(mid) * e) >= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// ---------------------------------------------------------------- paths

void TKrxBTree::Descend(int32_t session, const TKrxBTreeSearch& s, bool strict, TKrxKeyPath& path) {
  // Records every level from the root down. The leaf's entry is left at 0 for the caller to set
  // with a bound search.
  path.index = this;
  path.levelCount = 0;
  int32_t pageNo = rootPageNo_;
  for (;;) {
    if (path.levelCount >= TKrxKeyPath::kMaxLevels) throw EKrxException(KrxError::InternalIndexError);
    TKrxHeldPage page = GetPage(session, pageNo);
    const uint8_t* data = page->Data();
    TKrxKeyPathLevel& level = path.levels[path.levelCount++];
    level.pageNo = pageNo;
    level.count = Count(data);
    level.entry = 0;
    if (IsLeaf(data)) return;
    // A node with no entries has no child to follow, which means the tree is damaged.
    if (level.count == 0) throw EKrxException(KrxError::IndexIntegrityViolated, pageNo, 0);
    level.entry = ChildIndex(session, s, data, strict);
    pageNo = GetI32(data, kHeaderSize + Extra(data) + static_cast<size_t>(level.entry) * NodeEntrySize() +
                              keyRef_.KeyLength());
  }
}

void TKrxBTree::DescendEdge(int32_t session, bool last, TKrxKeyPath& path) {
  // Takes entry 0 or count-1 at each level; on an empty leaf, the last edge leaves the entry at
  // -1.
  DescendChoosing(session, path, [last](int32_t count) { return last ? count - 1 : 0; });
}

// Same walk as Descend, except that choose picks the entry at each level from that level's count;
// the choice made at the leaf is stored unchecked.
void TKrxBTree::DescendChoosing(int32_t session, TKrxKeyPath& path,
                                const std::function<int32_t(int32_t count)>& choose) {
  path.index = this;
  path.levelCount = 0;
  int32_t pageNo = rootPageNo_;
  for (;;) {
    if (path.levelCount >= TKrxKeyPath::kMaxLevels) throw EKrxException(KrxError::InternalIndexError);
    TKrxHeldPage page = GetPage(session, pageNo);
    const uint8_t* data = page->Data();
    TKrxKeyPathLevel& level = path.levels[path.levelCount++];
    level.pageNo = pageNo;
    level.count = Count(data);
    level.entry = choose(level.count);
    if (IsLeaf(data)) return;
    if (level.count == 0) throw EKrxException(KrxError::IndexIntegrityViolated, pageNo, 0);
    pageNo = GetI32(data, kHeaderSize + Extra(data) + static_cast<size_t>(level.entry) * NodeEntrySize() +
                              keyRef_.KeyLength());
  }
}

bool TKrxBTree::PathOfFraction(int32_t session, double fraction, TKrxKeyPath& path) {
  // The inverse of Fraction(): at each level the entry is the whole part of
  // what is left scaled by that page's count, and the rest goes down.
  double left = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  // For 0.7, a root of 4 entries gives 2.8, so entry 2 is taken and 0.8 goes down; a leaf of 10
  // entries then gives entry 8. A fraction of 1 picks count-1 and passes 1 down, so it reaches the
  // last entry at every level.
  DescendChoosing(session, path, [&left](int32_t count) {
    if (count <= 0) return int32_t{0};
    const double scaled = left * count;
    const int32_t entry = std::min(static_cast<int32_t>(scaled), count - 1);
    left = std::clamp(scaled - entry, 0.0, 1.0);
    return entry;
  });
  // False only when the leaf reached is empty, so an empty tree gives false.
  return path.Leaf().count > 0;
}

// Moves the entry at the given level by one. At a page's edge it steps the parent level
// recursively, reloads this level from the parent's new child, and takes that child's first or
// last entry. It fails at the root's edge with the path partly changed, which is why callers step
// a copy.
bool TKrxBTree::StepLevel(int32_t session, TKrxKeyPath& path, int level, bool forward) {
  for (;;) {
    TKrxKeyPathLevel& at = path.levels[level];
    if (forward ? at.entry + 1 < at.count : at.entry - 1 >= 0) {
      at.entry += forward ? 1 : -1;
      return true;
    }
    if (level == 0) return false;
    if (!StepLevel(session, path, level - 1, forward)) return false;
    const TKrxKeyPathLevel& parent = path.levels[level - 1];
    TKrxHeldPage parentPage = GetPage(session, parent.pageNo);
    const uint8_t* pdata = parentPage->Data();
    if (IsLeaf(pdata)) throw EKrxException(KrxError::InternalIndexError);
    int32_t child = GetI32(pdata, kHeaderSize + Extra(pdata) + static_cast<size_t>(parent.entry) * NodeEntrySize() +
                                      keyRef_.KeyLength());
    TKrxHeldPage childPage = GetPage(session, child);
    at.pageNo = child;
    at.count = Count(childPage->Data());
    if (at.count > 0) {
      at.entry = forward ? 0 : at.count - 1;
      return true;
    }
    // An empty leaf (possible only below a root left with one child): the
    // next round moves past it.
    at.entry = forward ? -1 : 0;
  }
}

// Places path at the first entry equal to s (First mode) or the last one, or next to where such an
// entry would be, and returns whether that entry equals s.
bool TKrxBTree::Find(int32_t session, const TKrxBTreeSearch& s, TKrxFindMode mode, TKrxKeyPath& path) {
  if (mode == TKrxFindMode::First) {
    // Strict descent goes left of a separator equal to s, because entries equal to a separator may
    // also lie at the end of the child before it.
    Descend(session, s, true, path);
    TKrxHeldPage leaf = GetPage(session, path.Leaf().pageNo);
    int pos = LowerBound(s, leaf->Data());
    path.Leaf().entry = pos;
    // If every entry of this leaf is below s, the answer is the first entry of the next leaf. Past
    // the last leaf it returns false, with the entry left at count.
    if (pos >= path.Leaf().count) {
      TKrxKeyPath moved = path;
      moved.Leaf().entry = moved.Leaf().count - 1;
      if (!StepLevel(session, moved, moved.levelCount - 1, true)) return false;
      path = moved;
    }
  } else {
    Descend(session, s, false, path);
    TKrxHeldPage leaf = GetPage(session, path.Leaf().pageNo);
    int pos = UpperBound(s, leaf->Data()) - 1;
    path.Leaf().entry = pos;
    // If no entry here is at or below s, step to the last entry of the previous leaf. Before the
    // first leaf it returns false with the entry at -1.
    if (pos < 0) {
      TKrxKeyPath moved = path;
      moved.Leaf().entry = 0;
      if (!StepLevel(session, moved, moved.levelCount - 1, false)) {
        path.Leaf().entry = -1;
        return false;
      }
      path = moved;
    }
  }
  TKrxHeldPage leaf = GetPage(session, path.Leaf().pageNo);
  const uint8_t* data = leaf->Data();
  // The comparison includes the tie when s asks for one, so a match means the key is equal, and
  // the reference too when it is compared.
  return CompareToLeafEntry(s, data + kHeaderSize + Extra(data) + static_cast<size_t>(path.Leaf().entry) *
                                                                        LeafEntrySize()) == 0;
}

bool TKrxBTree::First(int32_t session, TKrxKeyPath& path) {
  DescendEdge(session, false, path);
  // An empty leftmost leaf is stepped past, and an empty tree returns false.
  if (path.Leaf().count > 0) return true;
  TKrxKeyPath moved = path;
  moved.Leaf().entry = -1;
  if (!StepLevel(session, moved, moved.levelCount - 1, true)) return false;
  path = moved;
  return true;
}

bool TKrxBTree::Last(int32_t session, TKrxKeyPath& path) {
  DescendEdge(session, true, path);
  if (path.Leaf().count > 0) return true;
  TKrxKeyPath moved = path;
  moved.Leaf().entry = 0;
  if (!StepLevel(session, moved, moved.levelCount - 1, false)) return false;
  path = moved;
  return true;
}

bool TKrxBTree::Next(int32_t session, TKrxKeyPath& path) {
  if (path.levelCount == 0) return false;
  // Steps a copy, so a failed step leaves path at its old entry.
  TKrxKeyPath moved = path;
  if (!StepLevel(session, moved, moved.levelCount - 1, true)) return false;
  path = moved;
  return true;
}

bool TKrxBTree::Prior(int32_t session, TKrxKeyPath& path) {
  if (path.levelCount == 0) return false;
  TKrxKeyPath moved = path;
  if (!StepLevel(session, moved, moved.levelCount - 1, false)) return false;
  path = moved;
  return true;
}

// Checks that path belongs to this tree and points at an entry in range. A null key or ref skips
// that copy.
void TKrxBTree::ReadEntry(int32_t session, const TKrxKeyPath& path, uint8_t* key, uint8_t* ref) {
  if (path.levelCount == 0 || path.index != this) throw EKrxException(KrxError::InvalidIndexKeyPath);
  TKrxHeldPage page = GetPage(session, path.Leaf().pageNo);
  const uint8_t* data = page->Data();
  if (!IsLeaf(data)) throw EKrxException(KrxError::InternalIndexError);
  int entry = path.Leaf().entry;
  if (entry < 0 || entry >= Count(data)) throw EKrxException(KrxError::IndexInvalidPosition);
  const uint8_t* at = data + kHeaderSize + Extra(data) + static_cast<size_t>(entry) * LeafEntrySize();
  if (key) std::memcpy(key, at, keyRef_.KeyLength());
  if (ref) std::memcpy(ref, at + keyRef_.KeyLength(), keyRef_.RefLength());
}

void TKrxBTree::WriteRef(int32_t session, const TKrxKeyPath& path, const uint8_t* ref) {
  TKrxHeldPage page = GetPage(session, path.Leaf().pageNo);
  uint8_t* data = page->Data();
  int entry = path.Leaf().entry;
  if (!IsLeaf(data) || entry < 0 || entry >= Count(data)) throw EKrxException(KrxError::IndexInvalidPosition);
  // Only the reference bytes are overwritten; the key and the entry's position stay.
  std::memcpy(data + kHeaderSize + Extra(data) + static_cast<size_t>(entry) * LeafEntrySize() + keyRef_.KeyLength(),
              ref, keyRef_.RefLength());
  page->MarkDirty();
}

// ---------------------------------------------------------------- insertion

void TKrxBTree::Insert(int32_t session, const TKrxBTreeSearch& s, const uint8_t* ref) {
  std::vector<uint8_t> entry(LeafEntrySize());
  std::memcpy(entry.data(), s.key, keyRef_.KeyLength());
  std::memcpy(entry.data() + keyRef_.KeyLength(), ref, keyRef_.RefLength());
  // The root splits in place inside InsertAt, so the result needs no handling here.
  InsertInto(session, rootPageNo_, s, entry.data());
}

TKrxBTree::Split TKrxBTree::InsertInto(int32_t session, int32_t pageNo, const TKrxBTreeSearch& s,
                                       const uint8_t* entry) {
  TKrxHeldPage page = GetPage(session, pageNo);
  const uint8_t* data = page->Data();
  Split split;
  if (IsLeaf(data)) {
    // A leaf inserts before the first entry not below s, so a new key equal to existing keys goes
    // first among them.
    InsertAt(session, *page, LowerBound(s, data), entry, split);
    return split;
  }
  if (Count(data) == 0) throw EKrxException(KrxError::IndexIntegrityViolated, pageNo, 0);
  // Non-strict descent sends s to the child whose range holds it, which is the rightmost child
  // when separators equal s.
  int i = ChildIndex(session, s, data, false);
  int32_t child = GetI32(data, kHeaderSize + Extra(data) + static_cast<size_t>(i) * NodeEntrySize() +
                                   keyRef_.KeyLength());
  Split below = InsertInto(session, child, s, entry);
  // When the child split, this page takes a node entry for the new upper page right after the
  // child's own entry, and that insertion may split this page in turn.
  if (!below.happened) return split;
  std::vector<uint8_t> nodeEntry(NodeEntrySize());
  std::memcpy(nodeEntry.data(), below.key.data(), keyRef_.KeyLength());
  PutI32(nodeEntry.data(), keyRef_.KeyLength(), below.newPageNo);
  InsertAt(session, *page, i + 1, nodeEntry.data(), split);
  return split;
}

void TKrxBTree::InsertAt(int32_t session, TKrxPage& page, int position, const uint8_t* entry, Split& split) {
  uint8_t* data = page.Data();
  const size_t e = EntrySize(data);
  const size_t start = kHeaderSize + Extra(data);
  const int n = Count(data);
  if (position < 0 || position > n) throw EKrxException(KrxError::IndexInvalidPosition);
  uint8_t* entries = data + start;
  // The entry fits: shift the tail one entry to the right and write the new entry.
  if (start + static_cast<size_t>(n + 1) * e <= pm_.PageDataSize()) {
    std::memmove(entries + static_cast<size_t>(position + 1) * e, entries + static_cast<size_t>(position) * e,
                 static_cast<size_t>(n - position) * e);
    std::memcpy(entries + static_cast<size_t>(position) * e, entry, e);
    SetCount(data, n + 1);
    page.MarkDirty();
    return;
  }
  // The page overflows: lay the n + 1 entries out in memory and split.
  const int total = n + 1;
  // scratch_ is reused across calls and holds entries only, with no header.
  scratch_.resize(static_cast<size_t>(total) * e);
  std::memcpy(scratch_.data(), entries, static_cast<size_t>(position) * e);
  std::memcpy(scratch_.data() + static_cast<size_t>(position) * e, entry, e);
  std::memcpy(scratch_.data() + static_cast<size_t>(position + 1) * e, entries + static_cast<size_t>(position) * e,
              static_cast<size_t>(n - position) * e);
  if (data[kRootFlag]) {
    SplitRoot(session, page, scratch_.data(), total, e);
    return;
  }
  // The lower half stays, and the upper half (one entry more when total is odd) moves to a new
  // page linked right after this one. For example, a total of 9 keeps 4 entries and moves 5.
  const int half = total / 2;
  TKrxHeldPage upper(pm_.AllocatePage(session, kIndexPageType));
  InitPage(*upper, false, IsLeaf(data), false);
  uint8_t* udata = upper->Data();
  // The new page's entries start right after its header, because InitPage left its extra length at
  // zero.
  std::memcpy(udata + kHeaderSize, scratch_.data() + static_cast<size_t>(half) * e,
              static_cast<size_t>(total - half) * e);
  SetCount(udata, total - half);
  int32_t oldNext = NextOf(data);
  PutI32(udata, kPrevPage, page.PageNo());
  PutI32(udata, kNextPage, oldNext);
  // The old right neighbour's prev link now points at the new page.
  if (oldNext >= 0) {
    TKrxHeldPage next = GetPage(session, oldNext);
    PutI32(next->Data(), kPrevPage, upper->PageNo());
    next->MarkDirty();
  }
  PutI32(data, kNextPage, upper->PageNo());
  std::memcpy(entries, scratch_.data(), static_cast<size_t>(half) * e);
  SetCount(data, half);
  page.MarkDirty();
  upper->MarkDirty();
  split.happened = true;
  // The parent's separator is the upper page's first key. For a node page, that entry becomes
  // entry 0 there, so its key is no longer compared.
  split.key.assign(udata + kHeaderSize, udata + kHeaderSize + keyRef_.KeyLength());
  split.newPageNo = upper->PageNo();
}

// Splits the root by moving both halves to two new pages and turning the root into a node of two
// entries. The root keeps its page number and the tree grows one level; the two new pages link
// only to each other.
void TKrxBTree::SplitRoot(int32_t session, TKrxPage& root, const uint8_t* entries, int count, size_t entrySize) {
  uint8_t* data = root.Data();
  const bool leaf = IsLeaf(data);
  const int half = count / 2;
  TKrxHeldPage lower(pm_.AllocatePage(session, kIndexPageType));
  TKrxHeldPage upper(pm_.AllocatePage(session, kIndexPageType));
  InitPage(*lower, false, leaf, false);
  InitPage(*upper, false, leaf, false);
  std::memcpy(lower->Data() + kHeaderSize, entries, static_cast<size_t>(half) * entrySize);
  SetCount(lower->Data(), half);
  std::memcpy(upper->Data() + kHeaderSize, entries + static_cast<size_t>(half) * entrySize,
              static_cast<size_t>(count - half) * entrySize);
  SetCount(upper->Data(), count - half);
  PutI32(lower->Data(), kNextPage, upper->PageNo());
  PutI32(upper->Data(), kPrevPage, lower->PageNo());
  lower->MarkDirty();
  upper->MarkDirty();

  const size_t k = keyRef_.KeyLength();
  // Resetting the extra length makes the two node entries start right after the header. The root
  // flag and the first-root flag stay as they were.
  data[kLeafFlag] = 0;
  PutU16(data, kExtraLength, 0);
  uint8_t* out = data + kHeaderSize;
  // Entry 0 gets a key that ChildIndex never reads; entry 1 takes the upper page's first key.
  std::memset(out, 0, k);
  PutI32(out, k, lower->PageNo());
  std::memcpy(out + k + 4, upper->Data() + kHeaderSize, k);
  PutI32(out + k + 4, k, upper->PageNo());
  SetCount(data, 2);
  root.MarkDirty();
}

// ---------------------------------------------------------------- deletion

void TKrxBTree::Delete(int32_t session, const TKrxBTreeSearch& s) {
  TKrxKeyPath path;
  // Deletes the first entry that matches s, including the reference when s asks for a tie; no
  // match throws.
  if (!Find(session, s, TKrxFindMode::First, path)) throw EKrxException(KrxError::IndexEntryNotFound);
  {
    TKrxHeldPage page = GetPage(session, path.Leaf().pageNo);
    uint8_t* data = page->Data();
    int n = Count(data);
    if (n == 0) throw EKrxException(KrxError::IndexPageIsEmpty);
    size_t e = LeafEntrySize();
    uint8_t* entries = data + kHeaderSize + Extra(data);
    int pos = path.Leaf().entry;
    // Closes the gap over the removed entry.
    std::memmove(entries + static_cast<size_t>(pos) * e, entries + static_cast<size_t>(pos + 1) * e,
                 static_cast<size_t>(n - pos - 1) * e);
    SetCount(data, n - 1);
    page->MarkDirty();
  }
  // Merges pages along the same path that found the entry.
  Rebalance(session, path);
}

void TKrxBTree::Rebalance(int32_t session, TKrxKeyPath& path) {
  const size_t k = keyRef_.KeyLength();
  const size_t pageData = pm_.PageDataSize();
  // Walks from the leaf up and never reaches the root at level 0, so the root may be left with one
  // child or as an empty leaf.
  for (int level = path.levelCount - 1; level >= 1; --level) {
    const int32_t pageNo = path.levels[level].pageNo;
    TKrxHeldPage page = GetPage(session, pageNo);
    uint8_t* data = page->Data();
    const size_t e = EntrySize(data);
    const size_t extra = Extra(data);
    const int n = Count(data);
    // A page whose entries fill at least half of its space stops the walk, and so does a page that
    // fits into neither sibling; pages are never refilled by borrowing.
    if (static_cast<size_t>(n) * e >= (pageData - kHeaderSize - extra) / 2) return;

    TKrxHeldPage parent = GetPage(session, path.levels[level - 1].pageNo);
    uint8_t* pdata = parent->Data();
    const size_t pe = NodeEntrySize();
    uint8_t* pentries = pdata + kHeaderSize + Extra(pdata);
    const int idx = path.levels[level - 1].entry;
    const int pn = Count(pdata);
    const bool leaf = IsLeaf(data);
    // Child page number of parent entry i; siblings are taken only from under the same parent.
    auto childAt = [&](int i) { return GetI32(pentries, static_cast<size_t>(i) * pe + k); };
    auto removeParentEntry = [&](int i) {
      std::memmove(pentries + static_cast<size_t>(i) * pe, pentries + static_cast<size_t>(i + 1) * pe,
                   static_cast<size_t>(pn - i - 1) * pe);
      SetCount(pdata, pn - 1);
      parent->MarkDirty();
    };
    // Whether a + b entries of this page's size fit on one page.
    auto fits = [&](int a, int b) { return kHeaderSize + extra + static_cast<size_t>(a + b) * e <= pageData; };
    uint8_t* entries = data + kHeaderSize + extra;
    bool merged = false;

    if (idx > 0) {
      TKrxHeldPage prev = GetPage(session, childAt(idx - 1));
      uint8_t* vdata = prev->Data();
      int pc = Count(vdata);
      if (fits(pc, n)) {
        // The separator comes down onto the moved node's first entry.
        if (!leaf && n > 0) std::memcpy(entries, pentries + static_cast<size_t>(idx) * pe, k);
        // The entries are appended after the left sibling's, and the page is unlinked from the
        // sibling chain.
        std::memcpy(vdata + kHeaderSize + Extra(vdata) + static_cast<size_t>(pc) * e, entries,
                    static_cast<size_t>(n) * e);
        SetCount(vdata, pc + n);
        int32_t next = NextOf(data);
        PutI32(vdata, kNextPage, next);
        prev->MarkDirty();
        if (next >= 0) {
          TKrxHeldPage nextPage = GetPage(session, next);
          PutI32(nextPage->Data(), kPrevPage, prev->PageNo());
          nextPage->MarkDirty();
        }
        // Removes the merged page's separator from the parent.
        removeParentEntry(idx);
        merged = true;
      }
    }
    if (!merged && idx < pn - 1) {
      const int32_t nextNo = childAt(idx + 1);
      TKrxHeldPage next = GetPage(session, nextNo);
      uint8_t* ndata = next->Data();
      int nc = Count(ndata);
      if (fits(nc, n)) {
        uint8_t* nentries = ndata + kHeaderSize + Extra(ndata);
        // In the right sibling the old entry 0 becomes a compared entry, so its key is replaced by
        // its separator from the parent; the moved entries then go in front of it.
        if (!leaf && nc > 0) std::memcpy(nentries, pentries + static_cast<size_t>(idx + 1) * pe, k);
        std::memmove(nentries + static_cast<size_t>(n) * e, nentries, static_cast<size_t>(nc) * e);
        std::memcpy(nentries, entries, static_cast<size_t>(n) * e);
        SetCount(ndata, nc + n);
        int32_t prevNo = PrevOf(data);
        PutI32(ndata, kPrevPage, prevNo);
        next->MarkDirty();
        if (prevNo >= 0) {
          TKrxHeldPage prevPage = GetPage(session, prevNo);
          PutI32(prevPage->Data(), kNextPage, nextNo);
          prevPage->MarkDirty();
        }
        // Parent entry idx, whose key already bounds the moved entries, now points at the right
        // sibling, and parent entry idx+1 is removed.
        PutI32(pentries, static_cast<size_t>(idx) * pe + k, nextNo);
        removeParentEntry(idx + 1);
        merged = true;
      }
    }
    if (!merged) return;
    // The hold is released before the merged page is freed. The loop then checks the parent, which
    // lost an entry.
    page.Reset();
    pm_.DeletePage(session, pageNo);
  }
}

// ---------------------------------------------------------------- whole tree

int32_t TKrxBTree::FirstLeafPageNo(int32_t session) {
  TKrxKeyPath path;
  DescendEdge(session, false, path);
  return path.Leaf().pageNo;
}

int32_t TKrxBTree::LastLeafPageNo(int32_t session) {
  TKrxKeyPath path;
  DescendEdge(session, true, path);
  return path.Leaf().pageNo;
}

// The returned pointer stays valid while held keeps the page; prev and next are optional, but
// count is not.
const uint8_t* TKrxBTree::LeafEntries(int32_t session, int32_t pageNo, TKrxHeldPage& held, int* count,
                                      int32_t* prev, int32_t* next) {
  held = GetPage(session, pageNo);
  const uint8_t* data = held->Data();
  if (!IsLeaf(data)) throw EKrxException(KrxError::InternalIndexError);
  *count = Count(data);
  if (prev) *prev = PrevOf(data);
  if (next) *next = NextOf(data);
  return data + kHeaderSize + Extra(data);
}

// Visits every leaf entry in key order by following the next links. visit gets key and reference
// pointers that are valid only during the call, and returning false stops the walk.
void TKrxBTree::ForEach(int32_t session, const std::function<bool(const uint8_t*, const uint8_t*)>& visit) {
  int32_t pageNo = FirstLeafPageNo(session);
  const size_t e = LeafEntrySize(), k = keyRef_.KeyLength();
  while (pageNo >= 0) {
    TKrxHeldPage held;
    int count;
    int32_t next;
    const uint8_t* entries = LeafEntries(session, pageNo, held, &count, nullptr, &next);
    for (int i = 0; i < count; ++i) {
      const uint8_t* at = entries + static_cast<size_t>(i) * e;
      if (!visit(at, at + k)) return;
    }
    pageNo = next;
  }
}

// Reads every leaf, so its cost grows with the size of the tree.
int64_t TKrxBTree::EntryCount(int32_t session) {
  int64_t total = 0;
  int32_t pageNo = FirstLeafPageNo(session);
  while (pageNo >= 0) {
    TKrxHeldPage held;
    int count;
    int32_t next;
    LeafEntries(session, pageNo, held, &count, nullptr, &next);
    total += count;
    pageNo = next;
  }
  return total;
}

// Returns the zero-based position of the path's entry: the counts of all leaves before its leaf
// plus its entry index. If the leaf is missing from the chain, it throws.
int64_t TKrxBTree::EntryNumber(int32_t session, const TKrxKeyPath& path) {
  if (path.levelCount == 0 || path.index != this) throw EKrxException(KrxError::InvalidIndexKeyPath);
  int64_t before = 0;
  int32_t pageNo = FirstLeafPageNo(session);
  while (pageNo >= 0 && pageNo != path.Leaf().pageNo) {
    TKrxHeldPage held;
    int count;
    int32_t next;
    LeafEntries(session, pageNo, held, &count, nullptr, &next);
    before += count;
    pageNo = next;
  }
  if (pageNo < 0) throw EKrxException(KrxError::IndexInvalidPageNumber);
  return before + path.Leaf().entry;
}

// Inverse of EntryNumber. With leaves of 3 and 5 entries and k = 4, the first leaf has 3 entries
// left, so k becomes 1; Next moves to the second leaf, where entry 1 is taken. A k at or past the
// entry count throws.
void TKrxBTree::PathOfEntryNumber(int32_t session, int64_t k, TKrxKeyPath& path) {
  // An empty index throws before k is checked.
  if (!First(session, path)) throw EKrxException(KrxError::CannotRetrieveFromEmptyIndex);
  if (k < 0) throw EKrxException(KrxError::IndexInvalidParams);
  for (;;) {
    int64_t remaining = path.Leaf().count - path.Leaf().entry;
    if (k < remaining) {
      path.Leaf().entry += static_cast<int32_t>(k);
      return;
    }
    k -= remaining;
    // Next from the last entry of a leaf moves to the first entry of the next leaf.
    path.Leaf().entry = path.Leaf().count - 1;
    if (!Next(session, path)) throw EKrxException(KrxError::CannotSetRecNoGreater);
  }
}

// Counts the levels from the root to the leftmost leaf, root included; a lone root leaf gives 1.
int TKrxBTree::Height(int32_t session) {
  TKrxKeyPath path;
  DescendEdge(session, false, path);
  return path.levelCount;
}

void TKrxBTree::CollectPages(int32_t session, std::vector<int32_t>& pages) {
  // Level by level: the leftmost page of each level, then its right links.
  int32_t levelStart = rootPageNo_;
  // A page met twice means the links form a cycle.
  std::unordered_set<int32_t> seen;
  while (levelStart >= 0) {
    int32_t nextLevel = -1;
    for (int32_t pageNo = levelStart; pageNo >= 0;) {
      if (!seen.insert(pageNo).second) throw EKrxException(KrxError::IndexCircularLinks, pageNo, 0);
      pages.push_back(pageNo);
      TKrxHeldPage page = GetPage(session, pageNo);
      const uint8_t* data = page->Data();
      // Only the leftmost page of each level supplies the start of the next level, through its
      // first child.
      if (pageNo == levelStart && !IsLeaf(data) && Count(data) > 0)
        nextLevel = GetI32(data, kHeaderSize + Extra(data) + keyRef_.KeyLength());
      // The root is alone on its level, so its links are not followed.
      pageNo = pageNo == rootPageNo_ ? -1 : NextOf(data);
    }
    levelStart = nextLevel;
  }
}

int64_t TKrxBTree::PageCount(int32_t session) {
  std::vector<int32_t> pages;
  CollectPages(session, pages);
  return static_cast<int64_t>(pages.size());
}

void TKrxBTree::Drop(int32_t session) {
  std::vector<int32_t> pages;
  CollectPages(session, pages);
  for (int32_t pageNo : pages) pm_.DeletePage(session, pageNo);
  // With rootPageNo_ at -1, any later page access on this object throws.
  rootPageNo_ = -1;
}

void TKrxBTree::Clear(int32_t session) {
  std::vector<int32_t> pages;
  CollectPages(session, pages);
  for (int32_t pageNo : pages)
    if (pageNo != rootPageNo_) pm_.DeletePage(session, pageNo);
  TKrxHeldPage root = GetPage(session, rootPageNo_);
  // The root page is kept and reset to an empty leaf with its first-root flag preserved.
  bool firstRoot = root->Data()[kFirstRoot] != 0;
  InitPage(*root, true, true, firstRoot);
}

void TKrxBTree::Check(int32_t session) {
  // Node pointers: every child a page of the next level, leaves all at the
  // same depth, no page reached twice.
  std::unordered_set<int32_t> seen;
  // The first leaf reached sets leafDepth, and every later leaf must match it.
  int leafDepth = -1;
  std::vector<int32_t> leaves;
  std::function<void(int32_t, int)> visit = [&](int32_t pageNo, int depth) {
    if (depth >= TKrxKeyPath::kMaxLevels) throw EKrxException(KrxError::IndexIntegrityViolated, pageNo, 0);
    TKrxHeldPage page = GetPage(session, pageNo);
    const uint8_t* data = page->Data();
    if (IsLeaf(data)) {
      if (leafDepth < 0) leafDepth = depth;
      if (leafDepth != depth) throw EKrxException(KrxError::IndexIntegrityViolated, pageNo, 0);
      leaves.push_back(pageNo);
      return;
    }
    int n = Count(data);
    if (n == 0) throw EKrxException(KrxError::IndexIntegrityViolated, pageNo, 0);
    std::vector<int32_t> children(n);
    for (int i = 0; i < n; ++i)
      children[i] = GetI32(data, kHeaderSize + Extra(data) + static_cast<size_t>(i) * NodeEntrySize() +
                                     keyRef_.KeyLength());
    // The child numbers are copied so the page can be released before recursing; no page stays
    // held along the descent.
    page.Reset();
    for (int i = 0; i < n; ++i) {
      if (children[i] < 0) throw EKrxException(KrxError::IndexIntegrityViolated, pageNo, i);
      if (!seen.insert(children[i]).second) throw EKrxException(KrxError::IndexCircularLinks, pageNo, i);
      try {
        visit(children[i], depth + 1);
      } catch (const EKrxException& e) {
        if (e.NativeError() == KrxErrorCode(KrxError::IndexIntegrityViolated) ||
            e.NativeError() == KrxErrorCode(KrxError::IndexCircularLinks) ||
            e.NativeError() == KrxErrorCode(KrxError::IndexInvalidLeafLink))
          throw;
        // Any other failure below, such as a page that cannot be read, is reported as a damaged
        // entry of this page.
        throw EKrxException(KrxError::IndexIntegrityViolated, pageNo, i);
      }
    }
  };
  // The root is marked first, so no child may point back at it.
  seen.insert(rootPageNo_);
  visit(rootPageNo_, 0);
  // Leaf links: left to right exactly the leaves in tree order.
  int32_t prev = -1;
  for (size_t i = 0; i < leaves.size(); ++i) {
    TKrxHeldPage page = GetPage(session, leaves[i]);
    const uint8_t* data = page->Data();
    int32_t expectedNext = i + 1 < leaves.size() ? leaves[i + 1] : -1;
    // A lone root leaf has no links to check.
    if (leaves.size() > 1 || leaves[i] != rootPageNo_) {
      if (PrevOf(data) != prev || NextOf(data) != expectedNext)
        throw EKrxException(KrxError::IndexInvalidLeafLink, leaves[i], static_cast<int64_t>(i));
    }
    prev = leaves[i];
  }
}

}  // namespace krx
