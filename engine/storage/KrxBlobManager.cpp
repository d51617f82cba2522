/*
 * Stores BLOB values on BLOB pages in two layouts: small values share a page as entries found by
 * ID, and large values span a chain of content pages with a page list written after the last
 * content byte. Write picks the layout by size; shared writes ask the BLOB page index for a page
 * with room and keep its used-byte count current, and removing the last entry deletes the page.
 * Read and Delete go by the reference's entry ID, and an ID of 255 is settled by probing the
 * pages. A slot table of cache entries is kept as well, where a handle is its slot plus one.
 */
#include "KrxBlobManager.h"

#include <algorithm>
#include <cstring>

#include "KrxBytes.h"
#include "KrxException.h"

namespace krx {
namespace {

constexpr uint16_t kBlobPageType = 11;

struct Header {
  int16_t id;
  int32_t blockCount;
  int64_t storedSize;
  int64_t uncompressedSize;
};

void PutHeader(uint8_t* p, const Header& h) {
  PutI16(p, 0, h.id);
  PutI32(p, 2, h.blockCount);
  PutI64(p, 6, h.storedSize);
  PutI64(p, 14, h.uncompressedSize);
}

Header GetHeader(const uint8_t* p) { return {GetI16(p, 0), GetI32(p, 2), GetI64(p, 6), GetI64(p, 14)}; }

// IDs step up by one and wrap through the int16 range, but -2 jumps to 0, so this step never
// yields -1, the large-BLOB ID; for example 32767 becomes -32768 through the uint16 cast.
int16_t NextID(int16_t id) { return id == -2 ? 0 : static_cast<int16_t>(static_cast<uint16_t>(id) + 1); }

}  // namespace

// A reference takes 6 bytes: the i32 page number at off and the i16 entry ID at off + 4.
TKrxBlobRef KrxGetBlobRef(const uint8_t* p, size_t off) { return {GetI32(p, off), GetI16(p, off + 4)}; }
void KrxPutBlobRef(uint8_t* p, size_t off, const TKrxBlobRef& ref) {
  PutI32(p, off, ref.pageNo);
  PutI16(p, off + 4, ref.entryID);
}

TKrxDiskBlobManager::TKrxDiskBlobManager(TKrxPageManager& pageManager, int32_t blobIndexRoot)
    : pm_(pageManager), index_(pageManager, blobIndexRoot) {}

TKrxBlobRef TKrxDiskBlobManager::Write(int32_t session, const TKrxBlobValue& value) {
  // The 24 is the 22-byte header plus the page's 2-byte entry count, so a value goes to a shared
  // page only if it fits an empty one. With a PageDataSize of 4096, 4000 stored bytes (4024) go
  // shared and 4080 stored bytes (4104) go large.
  if (value.stored.size() + 24 < pm_.PageDataSize()) return WriteShared(session, value);
  return WriteLarge(session, value);
}

TKrxBlobRef TKrxDiskBlobManager::WriteShared(int32_t session, const TKrxBlobValue& value) {
  const size_t d = pm_.PageDataSize();
  const int need = static_cast<int>(value.stored.size() + kKrxBlobHeaderSize);
  // The index's count for a page is its used bytes counted from the start of the data, including
  // the 2-byte count field. The count found here is only reported when the page then proves too
  // full.
  int32_t pageNo = index_.FindPageWithRoom(session, need);
  TKrxHeldPage page;
  int indexedSize = 0;
  if (pageNo < 0) {
    page = TKrxHeldPage(pm_.AllocatePage(session, kBlobPageType));
    std::memset(page->Data(), 0, d);
    pageNo = page->PageNo();
  } else {
    page = TKrxHeldPage(pm_.GetPage(session, pageNo, false, kBlobPageType));
    index_.FindPage(session, pageNo, indexedSize);
  }
  uint8_t* data = page->Data();
  const int count = GetU16(data, 0);
  // Walk the entries: their IDs and the end of the last one.
  std::vector<int16_t> ids;
  size_t end = 2;
  for (int i = 0; i < count; ++i) {
    Header h = GetHeader(data + end);
    ids.push_back(h.id);
    end += kKrxBlobHeaderSize + static_cast<size_t>(h.storedSize);
  }
  // The new ID starts at the entry count and moves on with NextID until no entry on the page holds
  // it. The guard stops the search after every int16 value has been tried.
  int16_t id = static_cast<int16_t>(count);
  for (size_t guard = 0; std::find(ids.begin(), ids.end(), id) != ids.end(); ++guard) {
    id = NextID(id);
    if (guard > 65536) throw EKrxException(KrxError::InvalidBlobFieldId);
  }
  // A count of 65535 casts to -1, and if no entry holds -1 the search keeps it. A shared entry is
  // never given -1, because -1 marks a large BLOB.
  if (id == kKrxLargeBlobID) throw EKrxException(KrxError::InvalidBlobFieldId);
  if (end + static_cast<size_t>(need) > d)
    throw EKrxException(KrxError::CannotAddBlobPageFull, count, static_cast<int64_t>(end), need,
                        static_cast<int64_t>(d), indexedSize);
  // The header and bytes are appended at the end of the last entry. For example, on a fresh page
  // end is 2, so 100 stored bytes make need 122 and the page's indexed count becomes 124.
  PutHeader(data + end, {id, value.blockCount, static_cast<int64_t>(value.stored.size()), value.uncompressedSize});
  std::memcpy(data + end + kKrxBlobHeaderSize, value.stored.data(), value.stored.size());
  PutU16(data, 0, static_cast<uint16_t>(count + 1));
  page->MarkDirty();
  // The page is let go before the index is updated with its new used size.
  page.Reset();
  index_.SetCount(session, pageNo, static_cast<int>(end + static_cast<size_t>(need)));
  return {pageNo, id};
}

TKrxBlobRef TKrxDiskBlobManager::WriteLarge(int32_t session, const TKrxBlobValue& value) {
  const size_t d = pm_.PageDataSize();
  TKrxHeldPage first(pm_.AllocatePage(session, kBlobPageType));
  const int32_t firstNo = first->PageNo();
  std::memset(first->Data(), 0, d);
  // The first page's header takes ID 0. The locator at offset 22 stays zero until the list's place
  // is known, and it is written at the end.
  PutHeader(first->Data(), {0, value.blockCount, static_cast<int64_t>(value.stored.size()), value.uncompressedSize});
  std::vector<int32_t> content{firstNo};
  // Content: from offset 32 of the first page, then whole pages.
  size_t done = std::min(value.stored.size(), d - kKrxLargeBlobDataStart);
  std::memcpy(first->Data() + kKrxLargeBlobDataStart, value.stored.data(), done);
  first->MarkDirty();
  TKrxHeldPage current;
  size_t position = kKrxLargeBlobDataStart + done;  // in the last content page
  int32_t lastNo = firstNo;
  while (done < value.stored.size()) {
    current = TKrxHeldPage(pm_.AllocatePage(session, kBlobPageType));
    std::memset(current->Data(), 0, d);
    size_t n = std::min(value.stored.size() - done, d);
    std::memcpy(current->Data(), value.stored.data() + done, n);
    current->MarkDirty();
    done += n;
    position = n;
    lastNo = current->PageNo();
    content.push_back(lastNo);
  }
  // The page list behind the last content byte; a full page means a new one.
  TKrxHeldPage listPage;
  if (lastNo == firstNo) listPage = std::move(first);
  else listPage = std::move(current);
  // The list starts right after the last content byte. It only moves to a fresh page when not even
  // one 4-byte number fits; in the case above the three numbers go at offset 1840 of the third
  // page.
  if (position + 4 > d) {
    TKrxHeldPage fresh(pm_.AllocatePage(session, kBlobPageType));
    std::memset(fresh->Data(), 0, d);
    listPage = std::move(fresh);
    position = 0;
  }
  const int32_t listStart = listPage->PageNo();
  const size_t listOffset = position;
  for (int32_t pageNo : content) {
    // When a list page fills, a new one is allocated and linked from the full one through
    // NextPageNo. ReadPageList follows the same link at the same 4-byte boundary.
    if (position + 4 > d) {
      TKrxHeldPage fresh(pm_.AllocatePage(session, kBlobPageType));
      std::memset(fresh->Data(), 0, d);
      listPage->SetNextPageNo(fresh->PageNo());
      listPage->MarkDirty();
      listPage = std::move(fresh);
      position = 0;
    }
    PutI32(listPage->Data(), position, pageNo);
    position += 4;
    listPage->MarkDirty();
  }
  listPage.Reset();
  // `first` may have been moved into listPage and released with it, so the first page is fetched
  // again by number to write the locator. The locator's 10 bytes sit at 22 to 31, which is just
  // below the content start at 32.
  first.Reset();
  TKrxHeldPage head(pm_.GetPage(session, firstNo, false, kBlobPageType));
  PutI32(head->Data(), kKrxBlobHeaderSize, listStart);
  // The offset is stored as an i16, and ReadPageList reads it back through uint16, so offsets up
  // to 65535 round-trip.
  PutI16(head->Data(), kKrxBlobHeaderSize + 4, static_cast<int16_t>(listOffset));
  PutI32(head->Data(), kKrxBlobHeaderSize + 6, static_cast<int32_t>(content.size()));
  head->MarkDirty();
  return {firstNo, kKrxLargeBlobID};
}

// Walks the entries, checking each header and each body against the page end. It returns false on
// a malformed page or when no entry has the ID, and otherwise copies the first matching entry.
bool TKrxDiskBlobManager::ReadShared(int32_t session, const TKrxBlobRef& ref, TKrxBlobValue& value) {
  TKrxHeldPage page(pm_.GetPage(session, ref.pageNo, false, kBlobPageType));
  const uint8_t* data = page->Data();
  const size_t d = pm_.PageDataSize();
  int count = GetU16(data, 0);
  size_t at = 2;
  for (int i = 0; i < count; ++i) {
    if (at + kKrxBlobHeaderSize > d) return false;
    Header h = GetHeader(data + at);
    if (h.storedSize < 0 || at + kKrxBlobHeaderSize + static_cast<size_t>(h.storedSize) > d) return false;
    if (h.id == ref.entryID) {
      value.blockCount = h.blockCount;
      value.uncompressedSize = h.uncompressedSize;
      value.stored.assign(data + at + kKrxBlobHeaderSize, data + at + kKrxBlobHeaderSize + h.storedSize);
      return true;
    }
    at += kKrxBlobHeaderSize + static_cast<size_t>(h.storedSize);
  }
  return false;
}

std::vector<int32_t> TKrxDiskBlobManager::ReadPageList(int32_t session, int32_t firstPage,
                                                       std::vector<int32_t>* listPages) {
  const size_t d = pm_.PageDataSize();
  TKrxHeldPage head(pm_.GetPage(session, firstPage, false, kBlobPageType));
  int32_t listPage = GetI32(head->Data(), kKrxBlobHeaderSize);
  // The uint16 cast undoes the i16 store of the offset.
  size_t position = static_cast<uint16_t>(GetI16(head->Data(), kKrxBlobHeaderSize + 4));
  int32_t count = GetI32(head->Data(), kKrxBlobHeaderSize + 6);
  head.Reset();
  // A zero or negative count or list page means the first page holds no locator, as on a shared
  // page.
  if (count <= 0 || listPage <= 0) throw EKrxException(KrxError::CannotReadBlobFieldValue);
  std::vector<int32_t> pages;
  TKrxHeldPage page(pm_.GetPage(session, listPage, false, kBlobPageType));
  // listPages receives every page the list occupies, in order, starting with the one the locator
  // names.
  if (listPages) listPages->push_back(listPage);
  while (static_cast<int32_t>(pages.size()) < count) {
    if (position + 4 > d) {
      int32_t next = page->GetNextPageNo();
      if (next <= 0) throw EKrxException(KrxError::CannotReadBlobFieldValue);
      page = TKrxHeldPage(pm_.GetPage(session, next, false, kBlobPageType));
      if (listPages) listPages->push_back(next);
      position = 0;
    }
    pages.push_back(GetI32(page->Data(), position));
    position += 4;
  }
  return pages;
}

bool TKrxDiskBlobManager::ReadLarge(int32_t session, const TKrxBlobRef& ref, TKrxBlobValue& value) {
  const size_t d = pm_.PageDataSize();
  Header h;
  {
    TKrxHeldPage head(pm_.GetPage(session, ref.pageNo, false, kBlobPageType));
    h = GetHeader(head->Data());
  }
  if (h.storedSize < 0) throw EKrxException(KrxError::InvalidBlobFieldSize);
  std::vector<int32_t> pages = ReadPageList(session, ref.pageNo, nullptr);
  // The list's first number must be the page the reference names; this also turns away shared
  // pages that happen to parse.
  if (pages.empty() || pages[0] != ref.pageNo) return false;
  value.blockCount = h.blockCount;
  value.uncompressedSize = h.uncompressedSize;
  value.stored.resize(static_cast<size_t>(h.storedSize));
  size_t done = 0;
  for (size_t i = 0; i < pages.size() && done < value.stored.size(); ++i) {
    TKrxHeldPage page(pm_.GetPage(session, pages[i], false, kBlobPageType));
    // Only the first page starts its content at offset 32. Success means the listed pages supplied
    // every stored byte.
    size_t from = i == 0 ? kKrxLargeBlobDataStart : 0;
    size_t n = std::min(value.stored.size() - done, d - from);
    std::memcpy(value.stored.data() + done, page->Data() + from, n);
    done += n;
  }
  return done == value.stored.size();
}

TKrxBlobValue TKrxDiskBlobManager::Read(int32_t session, const TKrxBlobRef& ref) {
  TKrxBlobValue value;
  if (!ref.HasValue()) throw EKrxException(KrxError::CannotReadBlobFieldValue);
  bool ok = false;
  if (ref.entryID == 255) {
    // 255 may name either layout: the first page's header and locator say
    // which to try first.
    bool largeFirst = false;
    try {
      TKrxHeldPage head(pm_.GetPage(session, ref.pageNo, false, kBlobPageType));
      Header h = GetHeader(head->Data());
      int64_t n = GetI32(head->Data(), kKrxBlobHeaderSize + 6);
      int64_t d = static_cast<int64_t>(pm_.PageDataSize());
      // With n list entries of PageDataSize d, a stored size between (n-2)*d and n*d fits a large
      // BLOB; for example, with d 4096 and n 3 it is 4096 to 12288, and 10000 qualifies. A page
      // that cannot be read leaves the shared layout to be tried first.
      largeFirst = h.storedSize >= (n - 2) * d && h.storedSize <= n * d;
    } catch (const EKrxException&) {
    }
    auto attempt = [&](bool large) {
      try {
        return large ? ReadLarge(session, ref, value) : ReadShared(session, ref, value);
      } catch (const EKrxException&) {
        return false;
      }
    };
    // Each attempt turns exceptions into false, so the second layout is still tried after the
    // first fails in any way.
    ok = attempt(largeFirst) || attempt(!largeFirst);
  } else if (ref.entryID == kKrxLargeBlobID) {
    ok = ReadLarge(session, ref, value);
  } else {
    ok = ReadShared(session, ref, value);
    // For an ordinary ID, a missing entry is reported as not found rather than as unreadable.
    if (!ok) throw EKrxException(KrxError::CannotFindBlobField);
  }
  if (!ok) throw EKrxException(KrxError::CannotReadBlobFieldValue);
  return value;
}

void TKrxDiskBlobManager::DeleteShared(int32_t session, const TKrxBlobRef& ref) {
  int remainingEnd = 0;
  bool empty = false;
  {
    TKrxHeldPage page(pm_.GetPage(session, ref.pageNo, false, kBlobPageType));
    uint8_t* data = page->Data();
    int count = GetU16(data, 0);
    size_t at = 2, found = 0, foundSize = 0;
    bool hit = false;
    for (int i = 0; i < count; ++i) {
      Header h = GetHeader(data + at);
      size_t size = kKrxBlobHeaderSize + static_cast<size_t>(h.storedSize);
      // Only the first entry with the ID is removed, but the walk goes on to find the end of all
      // entries. For example, with entries of 50, 100 and 70 bytes at 2, 52 and 152, removing the
      // middle one moves 70 bytes from 152 to 52, zeroes 122 to 221, and leaves 122 used.
      if (!hit && h.id == ref.entryID) {
        hit = true;
        found = at;
        foundSize = size;
      }
      at += size;
    }
    if (!hit) throw EKrxException(KrxError::CannotFindBlobField);
    std::memmove(data + found, data + found + foundSize, at - found - foundSize);
    std::memset(data + at - foundSize, 0, foundSize);
    PutU16(data, 0, static_cast<uint16_t>(count - 1));
    page->MarkDirty();
    remainingEnd = static_cast<int>(at - foundSize);
    empty = count - 1 == 0;
  }
  // The page hold ends with the block above, before the index entry is removed or the page is
  // freed. An emptied page leaves the index, because SetCount removes a page at 0, and it is then
  // deleted.
  if (empty) {
    index_.SetCount(session, ref.pageNo, 0);
    pm_.DeletePage(session, ref.pageNo);
  } else {
    index_.SetCount(session, ref.pageNo, remainingEnd);
  }
}

std::vector<int32_t> TKrxDiskBlobManager::LargeBlobPages(int32_t session, const TKrxBlobRef& ref) {
  std::vector<int32_t> listPages;
  std::vector<int32_t> pages = ReadPageList(session, ref.pageNo, &listPages);
  // List pages that are also content pages, such as the last content page when it hosts the list
  // start, are added only once.
  for (int32_t p : listPages)
    if (std::find(pages.begin(), pages.end(), p) == pages.end()) pages.push_back(p);
  return pages;
}

void TKrxDiskBlobManager::DeleteLarge(int32_t session, const TKrxBlobRef& ref) {
  for (int32_t p : LargeBlobPages(session, ref)) pm_.DeletePage(session, p);
}

bool TKrxDiskBlobManager::IsLarge(int32_t session, const TKrxBlobRef& ref) {
  if (ref.entryID == kKrxLargeBlobID) return true;
  if (ref.entryID != 255) return false;
  TKrxBlobValue probe;
  try {
    // For ID 255, a page counts as large only if the whole value reads back as one, which means
    // every content page is read.
    return ReadLarge(session, ref, probe);
  } catch (const EKrxException&) {
    return false;
  }
}

void TKrxDiskBlobManager::Delete(int32_t session, const TKrxBlobRef& ref) {
  if (!ref.HasValue()) return;
  if (IsLarge(session, ref)) DeleteLarge(session, ref);
  else DeleteShared(session, ref);
}

std::vector<int32_t> TKrxDiskBlobManager::ValuePages(int32_t session, const TKrxBlobRef& ref) {
  if (!ref.HasValue()) return {};
  if (IsLarge(session, ref)) return LargeBlobPages(session, ref);
  return {ref.pageNo};
}

uint32_t TKrxDiskBlobManager::NewCacheEntry() {
  // The first empty slot is reused; for example, with slots [entry, empty, entry] the new handle
  // is 2. Otherwise the table grows, so handle 0 is never issued.
  for (size_t i = 0; i < cache_.size(); ++i)
    if (!cache_[i]) {
      cache_[i] = std::make_unique<TKrxBlobCacheEntry>();
      return static_cast<uint32_t>(i + 1);
    }
  cache_.push_back(std::make_unique<TKrxBlobCacheEntry>());
  return static_cast<uint32_t>(cache_.size());
}

TKrxBlobCacheEntry* TKrxDiskBlobManager::CacheEntry(uint32_t handle) {
  if (handle == 0 || handle > cache_.size()) return nullptr;
  // A released slot holds null, so its handle also yields nullptr.
  return cache_[handle - 1].get();
}

void TKrxDiskBlobManager::ReleaseCacheEntry(uint32_t handle, bool force) {
  TKrxBlobCacheEntry* entry = CacheEntry(handle);
  // A modified entry survives release unless force is set; unknown handles are ignored.
  if (!entry || (entry->modified && !force)) return;
  cache_[handle - 1].reset();
}

size_t TKrxDiskBlobManager::LiveCacheEntries() const {
  return static_cast<size_t>(std::count_if(cache_.begin(), cache_.end(), [](const auto& e) { return e != nullptr; }));
}

}  // namespace krx
