// An ordered collection of pages: kept sorted by page number in a balanced
// tree, so that finding, adding and taking out a page costs a search and
// moves no other entry however many pages the list holds, and chained in
// least-recently-used order beside that, so that touching a page on every
// record step costs no search and no allocation. The list owns the pages it
// holds.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "KrxPage.h"

namespace krx {

class TKrxSortedPageList {
 public:
  TKrxSortedPageList() = default;
  TKrxSortedPageList(const TKrxSortedPageList&) = delete;
  TKrxSortedPageList& operator=(const TKrxSortedPageList&) = delete;

  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

  // The page with that number, or nullptr. A scan asks for the same page
  // once per record, so the page found last is answered without a search.
  TKrxPage* Find(int32_t pageNo) const {
    if (lastFound_ != nullptr && lastFound_->PageNo() == pageNo) return lastFound_;
    return Search(pageNo);
  }
  // Takes the page in (its number must not be present yet) as the most
  // recently used.
  void Insert(std::unique_ptr<TKrxPage> page);
  // Takes the page in as the least recently used, marked cold: letting it
  // go does not make it recently used.
  void InsertCold(std::unique_ptr<TKrxPage> page);
  // Hands the page of that number back to the caller; raises when absent.
  std::unique_ptr<TKrxPage> Extract(int32_t pageNo);
  // Removes and frees the page of that number; raises when absent.
  void Delete(int32_t pageNo);
  // Makes the page the most recently used.
  void Touch(int32_t pageNo);
  // Gives the page numbered `from` the number `to` (not in the list),
  // keeping its place in the use order, without allocating.
  void Renumber(int32_t from, int32_t to);
  // Clears the cold mark of a page of the list.
  void Warm(TKrxPage* page);
  // How many pages of the list are marked cold.
  size_t ColdCount() const { return coldCount_; }
  // The least recently used entry not in use other than page `spare`, or
  // nullptr.
  TKrxPage* LeastRecentlyUsedFree(int32_t spare = kKrxNoPage) const;

  // The page with the lowest number, or nullptr.
  TKrxPage* First() const { return entries_.empty() ? nullptr : entries_.begin()->second.page.get(); }
  // Calls visit(page) for every page in page-number order; visit must not
  // add or remove pages.
  template <class F>
  void ForEach(F&& visit) const {
    for (const auto& [pageNo, entry] : entries_) visit(entry.page.get());
  }
  // Removes and frees every page for which test(page) holds.
  template <class P>
  void DeleteIf(P&& test) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (test(it->second.page.get())) {
        if (lastFound_ == it->second.page.get()) lastFound_ = nullptr;
        if (it->second.page->cold_) --coldCount_;
        useOrder_.erase(it->second.use);
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  void Clear();

 private:
  using UseOrder = std::list<TKrxPage*>;
  struct Entry {
    UseOrder::iterator use;
    std::unique_ptr<TKrxPage> page;
  };

  TKrxPage* Search(int32_t pageNo) const;
  void Add(std::unique_ptr<TKrxPage> page, bool cold);

  std::map<int32_t, Entry> entries_;
  UseOrder useOrder_;  // least recently used first
  mutable TKrxPage* lastFound_ = nullptr;  // a page of the list, or nullptr
  size_t coldCount_ = 0;
};

}  // namespace krx
