/*
 * Holds its pages in a map keyed by page number, and each entry also keeps its node in a use-order
 * list with the least recently used first. Lookups search the map, while Touch and eviction walk
 * the list. Add and Extract keep the map, the list, each page's back pointer and cold flag, the
 * cold count and the last-found cache in step. Any path that removes a page must clear lastFound_
 * when it points at that page.
 */
#include "KrxSortedPageList.h"

#include "KrxException.h"

namespace krx {

TKrxPage* TKrxSortedPageList::Search(int32_t pageNo) const {
  auto it = entries_.find(pageNo);
  if (it == entries_.end()) return nullptr;
  // Caches the hit so that Find answers the same page number next time without searching the map.
  lastFound_ = it->second.page.get();
  return lastFound_;
}

void TKrxSortedPageList::Insert(std::unique_ptr<TKrxPage> page) { Add(std::move(page), false); }

void TKrxSortedPageList::InsertCold(std::unique_ptr<TKrxPage> page) { Add(std::move(page), true); }

void TKrxSortedPageList::Add(std::unique_ptr<TKrxPage> page, bool cold) {
  const int32_t pageNo = page->PageNo();
  auto [it, added] = entries_.try_emplace(pageNo);
  if (!added) throw EKrxException(KrxError::InvalidPageModification);
  page->list_ = this;
  page->cold_ = cold;
  if (cold) ++coldCount_;
  // Cold pages go to the front so LeastRecentlyUsedFree offers them first; other pages go to the
  // back as the most recent.
  it->second.use = useOrder_.insert(cold ? useOrder_.begin() : useOrder_.end(), page.get());
  it->second.page = std::move(page);
}

std::unique_ptr<TKrxPage> TKrxSortedPageList::Extract(int32_t pageNo) {
  if (entries_.empty()) throw EKrxException(KrxError::SortedPageListDeleteEmpty);
  auto it = entries_.find(pageNo);
  if (it == entries_.end())
    throw EKrxException(KrxError::SortedPageListDeleteNotFound, pageNo, static_cast<int64_t>(entries_.size()));
  std::unique_ptr<TKrxPage> page = std::move(it->second.page);
  if (lastFound_ == page.get()) lastFound_ = nullptr;
  if (page->cold_) --coldCount_;
  page->cold_ = false;
  useOrder_.erase(it->second.use);
  entries_.erase(it);
  page->list_ = nullptr;
  return page;
}

void TKrxSortedPageList::Delete(int32_t pageNo) { Extract(pageNo).reset(); }

void TKrxSortedPageList::Renumber(int32_t from, int32_t to) {
  auto it = entries_.find(from);
  if (it == entries_.end())
    throw EKrxException(KrxError::SortedPageListDeleteNotFound, from, static_cast<int64_t>(entries_.size()));
  // A pass reads the pages in order: the new number mostly belongs where the
  // old one stood, and the hint saves a search.
  const auto next = std::next(it);
  // extract keeps the node and its Entry, so the page and its use-order iterator move without
  // allocating.
  auto node = entries_.extract(it);
  node.key() = to;
  const auto placed = entries_.insert(next, std::move(node));
  if (!node.empty()) {  // a failed insertion leaves the node with us: `to` is taken
    node.key() = from;
    entries_.insert(next, std::move(node));
    throw EKrxException(KrxError::InvalidPageModification);
  }
  placed->second.page->SetPageNo(to);
}

void TKrxSortedPageList::Touch(int32_t pageNo) {
  // A scan lets the same page go once per record: nothing to move then.
  if (!useOrder_.empty() && useOrder_.back()->PageNo() == pageNo) return;
  auto it = entries_.find(pageNo);
  if (it == entries_.end()) return;
  // splice relinks the existing list node, so the iterator stored in the Entry stays valid.
  useOrder_.splice(useOrder_.end(), useOrder_, it->second.use);
}

TKrxPage* TKrxSortedPageList::LeastRecentlyUsedFree(int32_t spare) const {
  for (TKrxPage* page : useOrder_)
    if (page->UseCount() == 0 && page->PageNo() != spare) return page;
  return nullptr;
}

void TKrxSortedPageList::Warm(TKrxPage* page) {
  if (!page->cold_) return;
  page->cold_ = false;
  --coldCount_;
}

void TKrxSortedPageList::Clear() {
  lastFound_ = nullptr;
  coldCount_ = 0;
  entries_.clear();
  useOrder_.clear();
}

}  // namespace krx
