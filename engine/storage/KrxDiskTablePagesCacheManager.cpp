/*
 * Keeps, per session, a stack of the tables it has entered and one entry per distinct table with
 * its lock counts and the version read under the lock. EnterTable pushes the table and counts a
 * lock. SetVersion validates the entry. LeaveTable pops one stack slot, drops the entry once both
 * counts are zero, and drops the session once its stack is empty. PageValid and PageConfirmed look
 * only at the entry of the table on top of the stack.
 */
#include "KrxDiskTablePagesCacheManager.h"

#include <algorithm>
#include <atomic>


namespace krx {

namespace {

}  // namespace

bool KrxIsTableDataPageType(uint16_t pageType) {
  return pageType == static_cast<uint16_t>(TKrxPageType::TableRecord) ||
         pageType == static_cast<uint16_t>(TKrxPageType::TableBlob) ||
         pageType == static_cast<uint16_t>(TKrxPageType::TableIndex);
}

// Every call pushes, even for a table already listed, so nested operations on one table share one
// entry but each needs its own Pop. The returned reference lasts only until tables_ grows or loses
// an entry.
TKrxDTPCTableInfo& TKrxDTPCSessionInfo::Push(int32_t table, int32_t tableID) {
  stack_.push_back(table);
  if (TKrxDTPCTableInfo* info = Find(table)) return *info;
  TKrxDTPCTableInfo info;
  info.table = table;
  info.tableID = tableID;
  tables_.push_back(info);
  return tables_.back();
}

bool TKrxDTPCSessionInfo::Pop(int32_t table, bool write) {
  // Scopes end in reverse order, so the entry is normally on top.
  auto at = std::find(stack_.rbegin(), stack_.rend(), table);
  if (at == stack_.rend()) return false;
  stack_.erase(std::next(at).base());
  TKrxDTPCTableInfo* info = Find(table);
  if (info == nullptr) return false;
  int& locks = write ? info->writeLocks : info->readLocks;
  // A count is never taken below zero.
  if (locks > 0) --locks;
  if (info->readLocks == 0 && info->writeLocks == 0) {
    // Unlocked, the version may move at any time.
    tables_.erase(tables_.begin() + (info - tables_.data()));
  }
  return true;
}

TKrxDTPCTableInfo* TKrxDTPCSessionInfo::Find(int32_t table) {
  for (TKrxDTPCTableInfo& info : tables_)
    if (info.table == table) return &info;
  return nullptr;
}

// Returns nullptr when the stack is empty or the top table has no entry.
const TKrxDTPCTableInfo* TKrxDTPCSessionInfo::Top() const {
  if (stack_.empty()) return nullptr;
  for (const TKrxDTPCTableInfo& info : tables_)
    if (info.table == stack_.back()) return &info;
  return nullptr;
}

int32_t TKrxDiskTablePagesCacheManager::NewTableSerial() {
  // One counter for the whole process, shared by every manager, starting at 1.
  static std::atomic<int32_t> next{1};
  return next++;
}

void TKrxDiskTablePagesCacheManager::EnterTable(int32_t session, int32_t table, int32_t tableID, bool write) {
  // operator[] creates the session's record on its first table.
  TKrxDTPCTableInfo& info = sessions_[session].Push(table, tableID);
  ++(write ? info.writeLocks : info.readLocks);
}

void TKrxDiskTablePagesCacheManager::LeaveTable(int32_t session, int32_t table, bool write) {
  auto it = sessions_.find(session);
  if (it == sessions_.end()) return;
  it->second.Pop(table, write);
  // An erased session makes Current return nullptr, so none of its pages count as valid.
  if (it->second.Empty()) sessions_.erase(it);
}

void TKrxDiskTablePagesCacheManager::SetVersion(int32_t session, int32_t table, int32_t changeCounter,
                                                int32_t fileWriteCounter) {
  auto it = sessions_.find(session);
  if (it == sessions_.end()) return;
  TKrxDTPCTableInfo* info = it->second.Find(table);
  if (info == nullptr) return;
  // The version is stored even when not validated, but PageValid and PageConfirmed ignore it then.
  info->validated = fileWriteCounter != kKrxReleasedWriteCounter;
  info->version = {table, changeCounter, fileWriteCounter};
}

const TKrxDTPCTableInfo* TKrxDiskTablePagesCacheManager::Current(int32_t session) const {
  auto it = sessions_.find(session);
  return it == sessions_.end() ? nullptr : it->second.Top();
}

bool TKrxDiskTablePagesCacheManager::PageValid(const TKrxPage& page, int32_t session) const {
  const TKrxDTPCTableInfo* current = Current(session);
  const uint16_t type = page.GetPageType();
  // The order of checks matters: no validated table comes first, then non-table pages. Only record
  // pages are matched by owner ID; BLOB and index pages rely on the stamp alone.
  if (current == nullptr || !current->validated) return false;
  if (!KrxIsTableDataPageType(type)) return false;
  if (type == static_cast<uint16_t>(TKrxPageType::TableRecord) && page.GetOwnerID() != current->tableID) return false;
  return page.IsStamped(session, current->version);
}

void TKrxDiskTablePagesCacheManager::PageConfirmed(TKrxPage& page, int32_t session) const {
  const TKrxDTPCTableInfo* current = Current(session);
  // Without a validated current table, or for a page of another type, the page is left unstamped
  // and will be checked on disk again.
  if (current == nullptr || !current->validated || !KrxIsTableDataPageType(page.GetPageType())) return;
  page.Stamp(session, current->version);
}

}  // namespace krx
