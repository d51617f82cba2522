/*
 * Keeps one shared cache of pages and one private page set per session, and takes pages through it
 * from a store supplied by a derived class. GetPage looks in the session's private set, then in
 * the cache, then reads the store. ReleasePage drops a hold; a changed cached page nobody holds
 * moves into its owner's private set, and clean least recently used pages are evicted while the
 * cache is over capacity. Commit frees deleted numbers and writes the private pages in page-number
 * order, moving them into the cache while there is room; Rollback and RollbackToSavepoint drop
 * private pages and give allocated numbers back. pageSetEpoch_ moves on at each step that may
 * change which pages are in use, and heldInCache_ counts holds on cached pages so that a commit
 * can refuse while any remain.
 */
#include "KrxPageManager.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "KrxException.h"
#include "KrxMemoryManager.h"

namespace krx {

TKrxPageManager::TKrxPageManager(size_t pageSize, size_t headerSize)
    : pageSize_(pageSize), headerSize_(headerSize), cacheCapacity_(DefaultCacheCapacity(pageSize)) {}

TKrxPageManager::~TKrxPageManager() = default;

// Takes one page per 64 KiB of available memory, caps that by the store's memory share divided by
// the page size, then clamps the result to 16..65536. For example 512 MiB available gives 8192
// pages before the share cap, and 0 bytes available still gives 16. A page size of 0 skips the
// share cap.
size_t TKrxPageManager::DefaultCacheCapacity(size_t pageSize) {
  size_t pages = TKrxMemoryManager::Instance().AvailableMemory() / 65536;
  if (pageSize > 0) pages = std::min(pages, kKrxStoreMemoryShare / pageSize);
  return std::clamp<size_t>(pages, 16, 65536);
}

void TKrxPageManager::SetPageGeometry(size_t pageSize, size_t headerSize) {
  // A capacity nobody set follows the page size.
  if (cacheCapacity_ == DefaultCacheCapacity(pageSize_)) cacheCapacity_ = DefaultCacheCapacity(pageSize);
  pageSize_ = pageSize;
  headerSize_ = headerSize;
}

void TKrxPageManager::SetCacheCapacity(size_t pages) {
  cacheCapacity_ = pages;
  // A lower capacity evicts at once; changed pages are moved into private sets rather than
  // deleted.
  EvictWhileOverCapacity();
}

int32_t TKrxPageManager::RandomWriteCounter() {
  // thread_local gives each thread its own generator, seeded once from std::random_device, so no
  // lock is needed.
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int32_t>(0, 0x3FFFFFFE)(generator);
}

std::unique_ptr<TKrxPage> TKrxPageManager::NewPage(int32_t pageNo, bool toBeRead) {
  // A page about to be read is not zero-filled, since ReadPageFromStore writes every byte of it.
  return std::make_unique<TKrxPage>(this, pageNo, pageSize_, headerSize_, !toBeRead);
}

// Returning the released marker makes GetPage keep the cached bytes, because a stored counter
// equal to it never causes a re-read.
int32_t TKrxPageManager::ReadStoredWriteCounter(int32_t /*pageNo*/) { return kKrxReleasedWriteCounter; }

void TKrxPageManager::CheckSession(int32_t session) const {
  // Rejects -1 and anything below the engine session -2; values above are not bounded here.
  if (session == -1 || session < kKrxEngineSession) throw EKrxException(KrxError::InvalidSessionID);
}

TKrxPageManager::SessionPages& TKrxPageManager::Session(int32_t session) {
  auto& entry = sessions_[session];
  // Creates the entry on first use; FindSession is the lookup that creates nothing.
  if (!entry) entry = std::make_unique<SessionPages>();
  return *entry;
}

const TKrxPageManager::SessionPages* TKrxPageManager::FindSession(int32_t session) const {
  auto it = sessions_.find(session);
  return it == sessions_.end() ? nullptr : it->second.get();
}

void TKrxPageManager::MakePrivate(int32_t session, std::unique_ptr<TKrxPage> page) {
  SessionPages& sp = Session(session);
  // A page that becomes private under a savepoint is recorded as added, so RollbackToSavepoint
  // deletes it instead of restoring an image.
  if (sp.savepoint.depth > 0) sp.savepoint.added.insert(page->PageNo());
  sp.dirty.Insert(std::move(page));
}

bool TKrxPageManager::AnySessionHasAllocated() const {
  for (const auto& [session, sp] : sessions_)
    if (!sp->allocated.empty()) return true;
  return false;
}

bool TKrxPageManager::HasChanges(int32_t session) const {
  const SessionPages* sp = FindSession(session);
  return sp != nullptr && (!sp->dirty.Empty() || !sp->allocated.empty() || !sp->released.empty());
}

size_t TKrxPageManager::PrivatePageCount(int32_t session) const {
  const SessionPages* sp = FindSession(session);
  return sp ? sp->dirty.Count() : 0;
}

bool TKrxPageManager::PageValidForSession(const TKrxPage& /*page*/, int32_t /*session*/) const {
  // In single-user mode nobody else writes the file. In multi-user mode a
  // cached page is confirmed against its WriteCounter on disk unless the
  // store knows better.
  return !multiUser_;
}

TKrxPage* TKrxPageManager::AllocatePage(int32_t session, uint16_t pageType) {
  CheckSession(session);
  ++pageSetEpoch_;
  // The number is taken from the free space before anything else; any failure below gives it back,
  // and a failure of that give-back is swallowed so the first exception propagates.
  int32_t pageNo = AllocatePageNo();
  TKrxPage* raw = nullptr;
  try {
    std::unique_ptr<TKrxPage> page = NewPage(pageNo, false);
    // Headerless stores get no header, so their buffer stays zero-filled.
    if (headerSize_ > 0) KrxPageHeader::Initialise(page->Buffer(), pageType, RandomWriteCounter());
    page->dirty_ = true;
    page->ownerSession_ = session;
    page->useCount_ = 1;
    // A cached copy under a number just taken from the free space is dropped, unless some session
    // holds it.
    if (TKrxPage* stale = cache_.Find(pageNo); stale != nullptr) {
      if (stale->UseCount() > 0) throw EKrxException(KrxError::PageUsedByOtherSession);
      cache_.Delete(pageNo);
    }
    SessionPages& sp = Session(session);
    // An older private page under this number is replaced by the new one.
    if (sp.dirty.Find(pageNo) != nullptr) sp.dirty.Delete(pageNo);
    raw = page.get();
    if (sp.savepoint.depth > 0) sp.savepoint.added.insert(pageNo);
    sp.dirty.Insert(std::move(page));
    // The list lets Rollback and RollbackToSavepoint give the number back.
    sp.allocated.push_back(pageNo);
  } catch (...) {
    try {
      FreePageNo(pageNo);
    } catch (...) {
    }
    throw;
  }
  return raw;
}

TKrxPage* TKrxPageManager::GetPage(int32_t session, int32_t pageNo, bool validate, uint8_t expectedType) {
  return GetPage(session, pageNo, validate, expectedType, false);
}

TKrxPage* TKrxPageManager::GetPassingPage(int32_t session, int32_t pageNo, uint8_t expectedType) {
  return GetPage(session, pageNo, false, expectedType, true);
}

TKrxPage* TKrxPageManager::GetPage(int32_t session, int32_t pageNo, bool validate, uint8_t expectedType,
                                   bool passing) {
  CheckSession(session);
  if (pageNo < 0) throw EKrxException(KrxError::InvalidPageNo, pageNo);
  // Free-space map pages are refused with the same error DeletePage raises for them.
  if (IsMapPageNo(pageNo)) throw EKrxException(KrxError::CannotDeleteMapPage, pageNo);

  auto sit = sessions_.find(session);
  if (sit != sessions_.end()) {
    SessionPages& sp = *sit->second;
    // The session's own private page wins over any cached copy, so it sees its uncommitted
    // changes; holding it is not counted in heldInCache_, as the early return skips that step.
    if (TKrxPage* page = sp.dirty.Find(pageNo); page != nullptr) {
      // Under a savepoint a private page is kept as it stood before its
      // first use: the use may change it.
      Savepoint& save = sp.savepoint;
      // An image is taken once per page per savepoint, and never for pages added since, which are
      // deleted instead.
      if (save.depth > 0 && !save.added.contains(pageNo) && !save.images.contains(pageNo))
        save.images.emplace(pageNo, std::vector<uint8_t>(page->Buffer(), page->Buffer() + pageSize_));
      ++page->useCount_;
      return page;
    }
  }

  TKrxPage* page = cache_.Find(pageNo);
  if (page != nullptr) {
    // A page held by another session is refused; one held by this session may be taken again,
    // raising its use count.
    if (page->useCount_ > 0 && page->ownerSession_ != session) throw EKrxException(KrxError::PageUsedByOtherSession);
    // The pass's current cold page stays cold, so it is the one the pass reuses next.
    if (page->cold_ && pageNo != coldPage_) cache_.Warm(page);
    // Dirty pages hold this manager's own changes and are never re-read. A stored counter that
    // differs means another process wrote the page; the released marker (a released or unreadable
    // page) leaves the cached bytes as they are.
    if ((validate || validateEveryUse_) && !page->dirty_ && !PageValidForSession(*page, session)) {
      ++storedWriteCounterReads_;
      int32_t stored = ReadStoredWriteCounter(pageNo);
      if (stored != page->GetWriteCounter() && stored != kKrxReleasedWriteCounter) {
        ReadPageFromStore(*page);
        // Stamps confirmed under the old bytes no longer apply.
        page->ClearStamps();
      }
      PageConfirmed(*page, session);
    }
  } else if (TKrxPage* reused = passing ? ReadIntoColdPage(session, pageNo, expectedType) : nullptr) {
    page = reused;
  } else {
    std::unique_ptr<TKrxPage> fresh = NewPage(pageNo, true);
    ReadPageFromStore(*fresh);
    fresh->readFromDisk_ = true;
    CheckReadType(*fresh, expectedType);
    PageConfirmed(*fresh, session);
    page = fresh.get();
    // When the cache is already full, a page a pass reads enters cold and becomes coldPage_;
    // EvictWhileOverCapacity allows one page beyond capacity while a cold page exists.
    if (passing && cache_.Count() >= cacheCapacity_) {
      coldPage_ = pageNo;
      cache_.InsertCold(std::move(fresh));
    } else {
      cache_.Insert(std::move(fresh));
    }
  }
  // Only this session can hold the page now, per the check above, so owner and count are updated
  // together.
  page->ownerSession_ = session;
  ++page->useCount_;
  ++HeldInCache(session);
  return page;
}

void TKrxPageManager::CheckReadType(const TKrxPage& page, uint8_t expectedType) const {
  // Skipped for headerless stores, whose pages carry no type.
  if (expectedType != kKrxAnyPageType && headerSize_ > 0 && page.GetPageType() != expectedType)
    throw EKrxException(KrxError::InvalidPageType, static_cast<int>(expectedType),
                        static_cast<int>(page.GetPageType()));
}

TKrxPage* TKrxPageManager::ReadIntoColdPage(int32_t session, int32_t pageNo, uint8_t expectedType) {
  // Reuse needs a store that recycles buffers, a full cache and a cold page left by a pass.
  if (!RecyclesColdPages() || cache_.Count() < cacheCapacity_ || coldPage_ == kKrxNoPage) return nullptr;
  TKrxPage* cold = cache_.Find(coldPage_);
  // The cold page must be unheld and clean, because its bytes are about to be overwritten.
  if (cold == nullptr || !cold->cold_ || cold->useCount_ > 0 || cold->dirty_) return nullptr;
  // Renumbering the entry in place keeps the cache count unchanged, so nothing needs evicting.
  cache_.Renumber(coldPage_, pageNo);
  coldPage_ = pageNo;
  cold->ClearStamps();
  cold->mayBeEnciphered_ = true;
  try {
    ReadPageFromStore(*cold);
    CheckReadType(*cold, expectedType);
  } catch (...) {
    // After a failed read the entry holds neither page's bytes, so it is removed and the pass has
    // no cold page left.
    coldPage_ = kKrxNoPage;
    cache_.Delete(pageNo);
    throw;
  }
  cold->readFromDisk_ = true;
  PageConfirmed(*cold, session);
  return cold;
}

int& TKrxPageManager::HeldInCache(int32_t session) {
  // Slot is session + 2: the engine session -2 maps to slot 0 and session 0 to slot 2; the vector
  // grows on demand.
  const size_t slot = static_cast<size_t>(session - kKrxEngineSession);
  if (slot >= heldInCache_.size()) heldInCache_.resize(slot + 1, 0);
  return heldInCache_[slot];
}

bool TKrxPageManager::HoldsCachedPages(int32_t session) const {
  const size_t slot = static_cast<size_t>(session - kKrxEngineSession);
  // A session beyond the vector has never held a cached page.
  return slot < heldInCache_.size() && heldInCache_[slot] > 0;
}

int32_t TKrxPageManager::CachedWriteCounter(int32_t session, int32_t pageNo) const {
  // Private set first, then the cache, in the same order GetPage looks.
  if (const SessionPages* sp = FindSession(session); sp != nullptr)
    if (const TKrxPage* page = sp->dirty.Find(pageNo); page != nullptr) return page->GetWriteCounter();
  const TKrxPage* page = cache_.Find(pageNo);
  return page != nullptr ? page->GetWriteCounter() : kKrxReleasedWriteCounter;
}

void TKrxPageManager::ReleasePage(TKrxPage* page) {
  if (page == nullptr) return;
  // Releasing more often than taking is refused rather than driving the count below zero.
  if (page->useCount_ <= 0) throw EKrxException(KrxError::InvalidPageModification);
  --page->useCount_;
  // Only holds on cached pages are counted, matching GetPage, which skips the count for private
  // pages.
  if (page->list_ == &cache_) --HeldInCache(page->ownerSession_);
  if (page->useCount_ == 0 && page->list_ == &cache_) {
    // A changed page becomes private only once nobody holds it; a clean one becomes most recently
    // used, except a cold one, which stays at the cold end.
    if (page->dirty_) {
      // From now on other sessions read the committed version from disk.
      MakePrivate(page->ownerSession_, cache_.Extract(page->PageNo()));
    } else if (!page->cold_) {
      cache_.Touch(page->PageNo());
    }
  }
  // Each release may leave a page free to evict, so eviction runs after every release.
  EvictWhileOverCapacity();
}

void TKrxPageManager::EvictWhileOverCapacity() {
  // The cold page a pass is on takes no other page's place.
  const size_t capacity = cacheCapacity_ + (cache_.ColdCount() > 0 ? 1 : 0);
  while (cache_.Count() > capacity) {
    TKrxPage* victim = cache_.LeastRecentlyUsedFree(coldPage_);
    // With no free victim eviction stops for now, leaving the cache over capacity until a later
    // release.
    if (victim == nullptr) return;
    if (victim->dirty_) {  // a changed page waiting for its owner: keep it private
      MakePrivate(victim->ownerSession_, cache_.Extract(victim->PageNo()));
      continue;
    }
    cache_.Delete(victim->PageNo());
  }
}

void TKrxPageManager::DeletePage(int32_t session, int32_t pageNo) {
  CheckSession(session);
  if (pageNo < 0) throw EKrxException(KrxError::InvalidPageNo, pageNo);
  if (IsMapPageNo(pageNo)) throw EKrxException(KrxError::CannotDeleteMapPage, pageNo);
  ++pageSetEpoch_;
  SessionPages& sp = Session(session);
  // The number is only recorded, once; it returns to the free space at commit. Rollback forgets
  // the list, so those pages stay in use.
  if (std::find(sp.released.begin(), sp.released.end(), pageNo) == sp.released.end()) sp.released.push_back(pageNo);
}

void TKrxPageManager::CommitSessionPages(int32_t session) {
  ++pageSetEpoch_;
  auto sit = sessions_.find(session);
  if (sit == sessions_.end()) return;
  SessionPages& sp = *sit->second;

  // 1. Nothing of the session may still be held.
  if (HoldsCachedPages(session)) throw EKrxException(KrxError::SessionPagesNotReleased);
  // 2. Deleted pages go back to the free space.
  for (int32_t pageNo : sp.released) {
    // The private copy and an unheld cached copy go too, so a freed number is neither written nor
    // served afterwards; a held cached copy stays.
    FreePageNo(pageNo);
    if (sp.dirty.Find(pageNo) != nullptr) sp.dirty.Delete(pageNo);
    if (TKrxPage* cached = cache_.Find(pageNo); cached != nullptr && cached->UseCount() == 0) cache_.Delete(pageNo);
  }
  // 3.
  sp.allocated.clear();
  sp.released.clear();
  // 4. The private pages, in page-number order.
  // Every page is checked before the first is written.
  sp.dirty.ForEach([](const TKrxPage* page) {
    if (!page->IsDirty()) throw EKrxException(KrxError::InvalidDirtyPage);
    if (page->UseCount() > 0) throw EKrxException(KrxError::CannotWriteUsedPage);
  });
  // First returns the lowest page number of the sorted list, so pages are written in ascending
  // order.
  while (!sp.dirty.Empty()) {
    TKrxPage* page = sp.dirty.First();
    WritePageToStore(*page);
    page->SetDirty(false);
    // Stamps confirmed against the previous stored version no longer apply.
    page->ClearStamps();
    std::unique_ptr<TKrxPage> written = sp.dirty.Extract(page->PageNo());
    // An unheld stale cached copy makes way for the written page; when a held copy remains, the
    // written page is freed instead of cached.
    if (TKrxPage* stale = cache_.Find(written->PageNo()); stale != nullptr && stale->UseCount() == 0)
      cache_.Delete(written->PageNo());
    // Direct-file pages are read from disk each time, never from the cache.
    if (cache_.Count() < cacheCapacity_ && written->MayBeEnciphered() && cache_.Find(written->PageNo()) == nullptr)
      cache_.Insert(std::move(written));
  }
  // 5.
  sessions_.erase(sit);
}

void TKrxPageManager::SessionPageNumbers(int32_t session, std::vector<int32_t>& written,
                                         std::vector<int32_t>& allocated, std::vector<int32_t>& released) const {
  // The lists are cleared first, so a session without an entry yields three empty lists.
  written.clear();
  allocated.clear();
  released.clear();
  const SessionPages* sp = FindSession(session);
  if (sp == nullptr) return;
  sp->dirty.ForEach([&](const TKrxPage* page) { written.push_back(page->PageNo()); });
  allocated = sp->allocated;
  released = sp->released;
}

void TKrxPageManager::ForgetCleanPages() {
  ++pageSetEpoch_;
  // Held or changed pages stay.
  cache_.DeleteIf([](const TKrxPage* page) { return page->UseCount() == 0 && !page->IsDirty(); });
}

void TKrxPageManager::Commit(int32_t session) {
  CheckSession(session);
  // A session with nothing to commit leaves the epoch and the store untouched.
  if (!HasChanges(session)) return;
  CommitSessionPages(session);
}

void TKrxPageManager::DropChangedCachedPages(int32_t session) {
  if (!HoldsCachedPages(session)) return;
  // Every page is checked before any is deleted, so a held changed page leaves the cache as it
  // was.
  cache_.ForEach([&](const TKrxPage* page) {
    if (page->IsDirty() && page->OwnerSession() == session && page->UseCount() > 0)
      throw EKrxException(KrxError::CannotRemoveUsedPage);
  });
  cache_.DeleteIf([&](const TKrxPage* page) { return page->IsDirty() && page->OwnerSession() == session; });
}

void TKrxPageManager::Rollback(int32_t session) {
  CheckSession(session);
  ++pageSetEpoch_;
  // Changed pages of the session still in the shared cache hold uncommitted
  // bytes too: they go with the rest. A changed page leaves the cache for
  // the private set when it is let go, so there is one only while the
  // session holds a cached page.
  DropChangedCachedPages(session);
  auto sit = sessions_.find(session);
  if (sit == sessions_.end()) return;
  SessionPages& sp = *sit->second;
  // As in a commit, every private page must be dirty and unheld before any is dropped.
  sp.dirty.ForEach([](const TKrxPage* page) {
    if (!page->IsDirty()) throw EKrxException(KrxError::InvalidIndexPage);
    if (page->UseCount() > 0) throw EKrxException(KrxError::CannotRemoveUsedPage);
  });
  sp.dirty.Clear();
  // The allocated numbers are moved out before erase destroys the entry and freed afterwards;
  // released numbers are forgotten, so those pages stay in use.
  std::vector<int32_t> allocated = std::move(sp.allocated);
  sessions_.erase(sit);
  for (int32_t pageNo : allocated) FreePageNo(pageNo);
}

void TKrxPageManager::SetSavepoint(int32_t session) {
  CheckSession(session);
  SessionPages& sp = Session(session);
  Savepoint& save = sp.savepoint;
  // Only the outermost call records the list sizes; a nested call only deepens the count.
  if (save.depth++ > 0) return;
  save.allocated = sp.allocated.size();
  save.released = sp.released.size();
}

void TKrxPageManager::ReleaseSavepoint(int32_t session) {
  auto sit = sessions_.find(session);
  if (sit == sessions_.end()) return;  // ended by a commit or a roll back
  Savepoint& save = sit->second->savepoint;
  // Leaving the outermost savepoint discards its images and added set; the changes themselves
  // stay.
  if (save.depth > 0 && --save.depth == 0) save = Savepoint{};
}

void TKrxPageManager::RollbackToSavepoint(int32_t session) {
  CheckSession(session);
  auto sit = sessions_.find(session);
  if (sit == sessions_.end()) return;
  SessionPages& sp = *sit->second;
  Savepoint& save = sp.savepoint;
  // Only the outermost call acts: at depth 2 the first call lowers it to 1 and returns, the second
  // lowers it to 0 and restores.
  if (save.depth == 0 || --save.depth > 0) return;
  ++pageSetEpoch_;
  // Pages changed since that still sit in the shared cache go as they are;
  // those that became private since go too; the others get back the bytes
  // they had.
  DropChangedCachedPages(session);
  for (int32_t pageNo : save.added) {
    const TKrxPage* page = sp.dirty.Find(pageNo);
    if (page == nullptr) continue;
    if (page->UseCount() > 0) throw EKrxException(KrxError::CannotRemoveUsedPage);
    sp.dirty.Delete(pageNo);
  }
  for (const auto& [pageNo, image] : save.images) {
    TKrxPage* page = sp.dirty.Find(pageNo);
    if (page == nullptr) continue;
    if (page->UseCount() > 0) throw EKrxException(KrxError::CannotRemoveUsedPage);
    std::memcpy(page->Buffer(), image.data(), image.size());
    page->ClearStamps();
  }
  // Numbers allocated past the mark are freed: with 3 recorded and 5 now, the last 2 go. Released
  // entries past their mark are dropped, so those pages stay in use.
  std::vector<int32_t> allocated(sp.allocated.begin() + static_cast<std::ptrdiff_t>(save.allocated),
                                 sp.allocated.end());
  sp.allocated.resize(save.allocated);
  sp.released.resize(save.released);
  save = Savepoint{};
  for (int32_t pageNo : allocated) FreePageNo(pageNo);
}

void TKrxPageManager::DropAllPages(bool failOnUncommitted) {
  ++pageSetEpoch_;
  // Every session is checked before anything is dropped; without the flag private changes are
  // discarded.
  if (failOnUncommitted) {
    for (const auto& [session, sp] : sessions_)
      if (!sp->dirty.Empty()) throw EKrxException(KrxError::CannotFreeUncommittedPages);
  }
  sessions_.clear();
  cache_.Clear();
  heldInCache_.clear();
}

TKrxHeldPage& TKrxHeldPage::operator=(TKrxHeldPage&& other) noexcept {
  // The page held now is let go before the other's is taken; a self-move changes nothing.
  if (this != &other) {
    Reset();
    page_ = other.page_;
    other.page_ = nullptr;
  }
  return *this;
}

void TKrxHeldPage::Reset() {
  if (page_ == nullptr) return;
  TKrxPage* page = page_;
  // page_ is cleared before ReleasePage, so the holder is empty even when the release throws.
  page_ = nullptr;
  try {
    page->Manager()->ReleasePage(page);
  } catch (...) {
    // Letting a page go only fails on a use-count fault, already reported
    // where it arose.
  }
}

}  // namespace krx
