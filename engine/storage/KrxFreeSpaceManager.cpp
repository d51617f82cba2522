/*
 * Keeps the PFS maps (one bit per page) and EAM maps (two bits per extent) of a database file, and
 * uses them to hand out and take back page numbers through IKrxMapPageStore. AllocatePageNo and
 * ReleasePageNo first reload LastUsedPageNo and TotalPageCount from the header. They read the map
 * pages they need into a per-operation cache, write each changed map page straight away, and clear
 * the cache before returning or throwing. Allocation looks at EAM full bits, then PFS bits, and
 * grows the file by a growth step when nothing is free. Release clears the page's bit and shrinks
 * the file by whole growth steps.
 */
#include "KrxFreeSpaceManager.h"

#include <algorithm>
#include <cstring>

#include "KrxBytes.h"
#include "KrxException.h"
#include "KrxPage.h"

namespace krx {

namespace {
// States of an EAM two-bit pair: 1 means the extent has free pages and 3 means full, the higher
// bit being the full bit; 0 is never written here.
constexpr uint8_t kExtentInUse = 1;
constexpr uint8_t kExtentFull = 3;
}  // namespace

// The extent page count is raised to at least 1, so the divisions by it never divide by zero. With
// D data bytes, one PFS page covers 8D pages and one EAM page covers 4D extents of E pages.
TKrxDatabaseFreeSpaceManager::TKrxDatabaseFreeSpaceManager(IKrxMapPageStore& store, uint16_t pageSize,
                                                           uint16_t extentPageCount, int32_t lastUsedPageNo,
                                                           int32_t totalPageCount)
    : store_(store),
      pageSize_(pageSize),
      dataSize_(pageSize - static_cast<int32_t>(kKrxPageHeaderSize)),
      extentPageCount_(std::max<int32_t>(extentPageCount, 1)),
      pagesPerPFS_(8 * dataSize_),
      extentsPerEAM_(4 * dataSize_),
      pagesPerEAM_(4 * dataSize_ * extentPageCount_),
      lastUsedPageNo_(lastUsedPageNo),
      totalPageCount_(totalPageCount) {}

// Multiples of 8D are PFS pages and multiples of 4DE are EAM positions. When an EAM position is
// also a PFS page, the EAM page moves one page later, and the second test catches that. With E =
// 8, 4DE = 32D is always a PFS multiple, so the EAM pages are 1, 32D+1, 64D+1, and so on.
bool TKrxDatabaseFreeSpaceManager::IsMapPage(int32_t p) const {
  if (p < 0) return false;
  if (p % pagesPerPFS_ == 0 || p % pagesPerEAM_ == 0) return true;
  return p >= 1 && (p - 1) % pagesPerPFS_ == 0 && (p - 1) % pagesPerEAM_ == 0;
}

bool TKrxDatabaseFreeSpaceManager::IsEAMPage(int32_t p) const {
  if (p < 0) return false;
  if (p % pagesPerEAM_ == 0 && p % pagesPerPFS_ != 0) return true;
  return p >= 1 && (p - 1) % pagesPerPFS_ == 0 && (p - 1) % pagesPerEAM_ == 0;
}

// k = 0 gives 0, which is a PFS page, so the first EAM page is page 1.
int32_t TKrxDatabaseFreeSpaceManager::EAMPageNo(int32_t k) const {
  int32_t p = k * pagesPerEAM_;
  return p % pagesPerPFS_ == 0 ? p + 1 : p;
}

// For example, with E = 8, a total of 200 gives max(20, 8) = 20, and a total of 50 gives max(5, 8)
// = 8.
int32_t TKrxDatabaseFreeSpaceManager::GrowthStep() const {
  if (totalPageCount_ <= 0) return 6;
  return std::max(totalPageCount_ / 10, extentPageCount_);
}

void TKrxDatabaseFreeSpaceManager::ReloadCounts() { store_.ReadPageCounts(lastUsedPageNo_, totalPageCount_); }

// Returns this operation's buffer if one is cached, so repeated changes to one map page act on the
// same bytes; otherwise the whole page is read, with its type checked by the store.
uint8_t* TKrxDatabaseFreeSpaceManager::MapPage(int32_t pageNo, uint16_t type) {
  for (MapPageBuffer& m : mapPages_)
    if (m.pageNo == pageNo) return m.bytes.data();
  mapPages_.push_back({pageNo, std::vector<uint8_t>(static_cast<size_t>(pageSize_))});
  uint8_t* bytes = mapPages_.back().bytes.data();
  store_.ReadMapPage(pageNo, type, bytes);
  return bytes;
}

// Does nothing for a page that was never loaded into the cache.
void TKrxDatabaseFreeSpaceManager::WriteMapPageNow(int32_t pageNo) {
  for (MapPageBuffer& m : mapPages_)
    if (m.pageNo == pageNo) store_.WriteMapPage(pageNo, m.bytes.data());
}

bool TKrxDatabaseFreeSpaceManager::IsPageUsed(int32_t pageNo) {
  return pageNo < totalPageCount_ && CarriesUsedBit(pageNo);
}

// Reads the bit even for a page at or past the file's end, as long as its PFS page is inside the
// file. The whole cache is cleared, so callers use this before building buffers they still need.
bool TKrxDatabaseFreeSpaceManager::CarriesUsedBit(int32_t pageNo) {
  const int32_t pfsNo = PFSPageFor(pageNo);
  if (pageNo < 0 || pfsNo >= totalPageCount_) return false;
  const uint8_t* pfs = MapPage(pfsNo, static_cast<uint16_t>(TKrxPageType::PFS)) + kKrxPageHeaderSize;
  const int32_t bit = pageNo % pagesPerPFS_;
  const bool used = (pfs[bit / 8] >> (bit % 8)) & 1;
  ForgetMapPages();
  return used;
}

// Each PFS page is dropped from the cache before the next one is read, so at most one is held at a
// time.
std::vector<int32_t> TKrxDatabaseFreeSpaceManager::PagesInUse() {
  ReloadCounts();
  std::vector<int32_t> pages;
  const int32_t last = totalPageCount_ - 1;
  for (int32_t pfsNo = 0; pfsNo <= last; pfsNo += pagesPerPFS_) {
    const uint8_t* pfs = MapPage(pfsNo, static_cast<uint16_t>(TKrxPageType::PFS)) + kKrxPageHeaderSize;
    for (int32_t pageNo = pfsNo; pageNo <= last && pageNo < pfsNo + pagesPerPFS_; ++pageNo) {
      const int32_t bit = pageNo - pfsNo;
      if (((pfs[bit / 8] >> (bit % 8)) & 1) != 0 && !IsMapPage(pageNo)) pages.push_back(pageNo);
    }
    ForgetMapPages();
  }
  return pages;
}

// Throws when the bit already has the wanted value, so a double allocation or a double release is
// caught; the PFS page is written at once.
void TKrxDatabaseFreeSpaceManager::SetPageBit(int32_t pageNo, bool used) {
  if (pageNo < 0 || pageNo >= totalPageCount_)
    throw EKrxException(KrxError::PageCannotBeAddressed, pageNo, totalPageCount_);
  int32_t pfsNo = PFSPageFor(pageNo);
  uint8_t* data = MapPage(pfsNo, static_cast<uint16_t>(TKrxPageType::PFS)) + kKrxPageHeaderSize;
  int32_t bit = pageNo % pagesPerPFS_;
  uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  bool isSet = (data[bit / 8] & mask) != 0;
  if (used && isSet) throw EKrxException(KrxError::PageAlreadyUsed, pageNo);
  if (!used && !isSet) throw EKrxException(KrxError::PageAlreadyFree, pageNo);
  if (used) data[bit / 8] |= mask; else data[bit / 8] &= static_cast<uint8_t>(~mask);
  WriteMapPageNow(pfsNo);
}

// An extent whose EAM page lies past the file's end reads as 0.
uint8_t TKrxDatabaseFreeSpaceManager::ExtentState(int32_t pageNo) {
  int32_t extent = pageNo / extentPageCount_;
  int32_t eamNo = EAMPageNo(extent / extentsPerEAM_);
  if (eamNo >= totalPageCount_) return 0;
  const uint8_t* data = MapPage(eamNo, static_cast<uint16_t>(TKrxPageType::EAM)) + kKrxPageHeaderSize;
  int32_t x = extent % extentsPerEAM_;
  uint8_t state = (data[x / 4] >> (2 * (x % 4))) & 3;
  ForgetMapPages();
  return state;
}

// Counts the extent's pages until both a used and a free one have been seen. Pages past the end,
// or without a PFS page in the file, count as free. The extent is full (3) only when it has no
// free page, otherwise 1, and the EAM byte is written only when it changed.
void TKrxDatabaseFreeSpaceManager::UpdateExtentState(int32_t pageNo) {
  int32_t extent = pageNo / extentPageCount_;
  int32_t first = extent * extentPageCount_;
  int used = 0, free = 0;
  for (int32_t p = first; p < first + extentPageCount_ && (used == 0 || free == 0); ++p) {
    int32_t pfsNo = PFSPageFor(p);
    if (pfsNo >= totalPageCount_ || p >= totalPageCount_) {  // no map for it in the file: free
      ++free;
      continue;
    }
    const uint8_t* pfs = MapPage(pfsNo, static_cast<uint16_t>(TKrxPageType::PFS)) + kKrxPageHeaderSize;
    int32_t bit = p % pagesPerPFS_;
    if ((pfs[bit / 8] >> (bit % 8)) & 1) ++used; else ++free;
  }
  uint8_t state = free == 0 ? kExtentFull : kExtentInUse;
  int32_t eamNo = EAMPageNo(extent / extentsPerEAM_);
  if (eamNo >= totalPageCount_) return;
  uint8_t* eam = MapPage(eamNo, static_cast<uint16_t>(TKrxPageType::EAM)) + kKrxPageHeaderSize;
  int32_t x = extent % extentsPerEAM_;
  int shift = 2 * (x % 4);
  uint8_t old = eam[x / 4];
  uint8_t updated = static_cast<uint8_t>((old & ~(3 << shift)) | (state << shift));
  if (updated != old) {
    eam[x / 4] = updated;
    WriteMapPageNow(eamNo);
  }
}

// Takes the first extent of this EAM page whose full bit is clear. Only that extent decides: the
// code scans the PFS pages over it from their first data byte and returns the first clear bit
// inside the file, or kKrxNoPage.
int32_t TKrxDatabaseFreeSpaceManager::FindFreeInEAM(int32_t eamIndex) {
  int32_t eamNo = EAMPageNo(eamIndex);
  if (eamNo >= totalPageCount_) return kKrxNoPage;
  const uint8_t* eam = MapPage(eamNo, static_cast<uint16_t>(TKrxPageType::EAM)) + kKrxPageHeaderSize;
  int32_t firstExtent = eamIndex * extentsPerEAM_;
  // Full extents that start inside the file are passed over 32 at a time:
  // eight bytes of four extents each, every full bit (the higher of each
  // pair) set.
  const int32_t extentsInFile = (totalPageCount_ + extentPageCount_ - 1) / extentPageCount_ - firstExtent;
  // Whole-word skips stay within the extents that start inside the file. For example, with a total
  // of 100 and E = 8, the first EAM page has 13 such extents, so no word of 32 extents is skipped.
  const int32_t skipLimit = std::min(extentsPerEAM_, std::max(extentsInFile, 0));
  // 0xAA sets the higher bit of each of a byte's four pairs. A word matches only when all 32
  // extents are full, so the byte order of the copied word does not matter.
  constexpr uint64_t kFullBits = 0xAAAAAAAAAAAAAAAAull;
  int32_t x = 0;
  for (uint64_t word; x + 32 <= skipLimit; x += 32) {
    std::memcpy(&word, eam + x / 4, 8);
    if ((word & kFullBits) != kFullBits) break;
  }
  for (; x < extentsPerEAM_; ++x) {
    int32_t extent = firstExtent + x;
    int32_t firstPage = extent * extentPageCount_;
    if (firstPage >= totalPageCount_) return kKrxNoPage;
    if (((eam[x / 4] >> (2 * (x % 4))) & 2) != 0) continue;  // full bit set
    // The first extent with room: look through the PFS pages over it.
    int32_t lastPage = firstPage + extentPageCount_ - 1;
    for (int32_t pfsNo = PFSPageFor(firstPage); pfsNo <= PFSPageFor(lastPage); pfsNo += pagesPerPFS_) {
      if (pfsNo >= totalPageCount_) break;
      const uint8_t* pfs = MapPage(pfsNo, static_cast<uint16_t>(TKrxPageType::PFS)) + kKrxPageHeaderSize;
      int32_t b = 0;
      // Only whole eight-byte words of fully used pages are skipped; the rest is checked byte by
      // byte.
      for (uint64_t word; b + 8 <= dataSize_; b += 8) {  // bytes of used pages, eight at a time
        std::memcpy(&word, pfs + b, 8);
        if (word != ~uint64_t{0}) break;
      }
      for (; b < dataSize_; ++b) {
        if (pfs[b] == 0xFF) continue;
        for (int bit = 0; bit < 8; ++bit) {
          if ((pfs[b] >> bit) & 1) continue;
          int32_t pageNo = pfsNo + b * 8 + bit;
          // Later bits name higher pages, which are also past the end, so this PFS page is given
          // up.
          if (pageNo < totalPageCount_) return pageNo;
          break;
        }
        break;  // the first clear bit decides for this PFS page
      }
    }
    return kKrxNoPage;
  }
  return kKrxNoPage;
}

// The new page is found from LastUsedPageNo + 1 by skipping map pages and marked pages. The file
// grows by at least a growth step, and by enough to hold that page. It grows further while its
// last page would be a map page. For example, a total of 200 with last used page 199 and E = 8
// gives page 200 and a new total of 220.
int32_t TKrxDatabaseFreeSpaceManager::Extend() {
  // Pages past the last used one may still carry their bits: a commit cut
  // off after it took them leaves them marked while the header comes back
  // from the journal, past the file's end too when the header names a
  // smaller file. They are lost space until a repair; never hand them out.
  int32_t newPage = lastUsedPageNo_ + 1;
  while (IsMapPage(newPage) || CarriesUsedBit(newPage)) ++newPage;
  int32_t oldTotal = totalPageCount_;
  int32_t newTotal = oldTotal + GrowthStep();
  if (newTotal < newPage + 1) newTotal = newPage + 1;
  while (IsMapPage(newTotal - 1)) ++newTotal;
  store_.ResizeToPages(newTotal);
  totalPageCount_ = newTotal;

  // New map pages are built in the cache and written: a PFS page gets its own bit 0, and an EAM
  // page gets state 1 for its first extent. The second loop's MapPage calls then use these buffers
  // instead of reading the new pages from the store.
  for (int32_t p = oldTotal; p < newTotal; ++p) {
    if (!IsMapPage(p)) continue;
    bool pfs = IsPFSPage(p);
    mapPages_.push_back({p, std::vector<uint8_t>(static_cast<size_t>(pageSize_))});
    uint8_t* bytes = mapPages_.back().bytes.data();
    KrxPageHeader::Initialise(bytes, static_cast<uint16_t>(pfs ? TKrxPageType::PFS : TKrxPageType::EAM), 0);
    bytes[kKrxPageHeaderSize] = 1;  // PFS: its own bit; EAM: its first extent in use
    WriteMapPageNow(p);
  }
  for (int32_t p = oldTotal; p < newTotal; ++p) {
    if (!IsMapPage(p)) continue;
    // A new EAM page's bit may lie in an older PFS page, which is read from the store.
    if (!IsPFSPage(p)) {
      // A cut file may have left the bit of this EAM page set in a PFS page
      // that stayed; setting it again is harmless.
      int32_t pfsNo = PFSPageFor(p);
      uint8_t* data = MapPage(pfsNo, static_cast<uint16_t>(TKrxPageType::PFS)) + kKrxPageHeaderSize;
      int32_t bit = p % pagesPerPFS_;
      data[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
      WriteMapPageNow(pfsNo);
    }
    UpdateExtentState(p);
  }
  // The returned page is not marked here; AllocatePageNo sets its bit.
  return newPage;
}

// Tries the EAM page that covers the last page first, then every EAM page from 0 (the last one
// included again). The file is extended only when all of them give kKrxNoPage, or when the file
// has no used page.
int32_t TKrxDatabaseFreeSpaceManager::AllocatePageNo() {
  ReloadCounts();
  int32_t oldLast = lastUsedPageNo_, oldTotal = totalPageCount_;
  int32_t result = kKrxNoPage;
  try {
    if (lastUsedPageNo_ != kKrxNoPage && totalPageCount_ > 0) {
      int32_t lastEAM = EAMIndexFor(totalPageCount_ - 1);
      result = FindFreeInEAM(lastEAM);
      for (int32_t k = 0; result == kKrxNoPage && k <= lastEAM; ++k) result = FindFreeInEAM(k);
    }
    if (result == kKrxNoPage) result = Extend();
    SetPageBit(result, true);
    UpdateExtentState(result);
    if (result > lastUsedPageNo_) lastUsedPageNo_ = result;
    if (lastUsedPageNo_ != oldLast || totalPageCount_ != oldTotal) store_.WritePageCounts(lastUsedPageNo_, totalPageCount_);
  } catch (...) {
    ForgetMapPages();
    throw;
  }
  ForgetMapPages();
  return result;
}

// Walks the PFS pages from the one covering the last page down to page 0, and their bits from the
// highest down. Set bits of map pages are passed over.
int32_t TKrxDatabaseFreeSpaceManager::HighestUsedOrdinaryPage() {
  if (totalPageCount_ <= 0) return kKrxNoPage;
  for (int32_t pfsNo = PFSPageFor(totalPageCount_ - 1); pfsNo >= 0; pfsNo -= pagesPerPFS_) {
    const uint8_t* pfs = MapPage(pfsNo, static_cast<uint16_t>(TKrxPageType::PFS)) + kKrxPageHeaderSize;
    for (int32_t b = dataSize_ - 1; b >= 0; --b) {
      if (pfs[b] == 0) continue;
      for (int bit = 7; bit >= 0; --bit) {
        if (((pfs[b] >> bit) & 1) == 0) continue;
        int32_t pageNo = pfsNo + b * 8 + bit;
        if (pageNo < totalPageCount_ && !IsMapPage(pageNo)) return pageNo;
      }
    }
  }
  return kKrxNoPage;
}

void TKrxDatabaseFreeSpaceManager::ReleasePageNo(int32_t pageNo) {
  ReloadCounts();
  int32_t oldLast = lastUsedPageNo_, oldTotal = totalPageCount_;
  try {
    if (pageNo < 0 || pageNo >= totalPageCount_)
      throw EKrxException(KrxError::PageCannotBeAddressed, pageNo, totalPageCount_);
    store_.MarkPageReleased(pageNo);
    SetPageBit(pageNo, false);
    UpdateExtentState(pageNo);
    lastUsedPageNo_ = HighestUsedOrdinaryPage();
    // The step comes from the size before the cut. For example, with a total of 200, E = 8 and
    // highest used page 150: step 20, free tail 49, 40 pages cut, new total 160, leaving a tail of
    // 9 below one step.
    int32_t step = GrowthStep();
    int32_t freeTail = totalPageCount_ - lastUsedPageNo_ - 1;
    if (freeTail >= step) {
      totalPageCount_ -= freeTail / step * step;
      store_.ResizeToPages(totalPageCount_);
    }
    if (lastUsedPageNo_ != oldLast || totalPageCount_ != oldTotal) store_.WritePageCounts(lastUsedPageNo_, totalPageCount_);
  } catch (...) {
    ForgetMapPages();
    throw;
  }
  ForgetMapPages();
}

}  // namespace krx
