// Which cached pages a session of a multi-user file may use without asking
// the disk whether another process rewrote them.
//
// A table's pages (record, BLOB and index pages) change only in commits that
// hold a write lock on the table, and every such commit rewrites the table's
// most-updated file. So while a session holds a lock that keeps writers out
// and has read the most-updated file under it, the table's version (its
// change counter with the WriteCounter of the most-updated file's first
// page) names the table's whole committed state. A page confirmed against
// the disk under one version is stamped with it; under the same version the
// page needs no second look. Any other page, or a table not validated, goes
// to the disk's WriteCounter as before.
//
// Each session keeps a stack of the tables it is working in (the innermost
// operation on top) with, per table, its lock counts, whether it is
// validated and its version; the version is forgotten when the last lock
// goes. The caller holds the database's critical section.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "KrxPage.h"

namespace krx {

struct TKrxDTPCTableInfo {
  int32_t table = 0;    // the table data object's serial (see NewTableSerial)
  int32_t tableID = 0;  // owner ID its record pages carry
  int readLocks = 0;    // operations under a read lock
  int writeLocks = 0;   // operations under a write lock
  bool validated = false;
  TKrxPageStamp version;
};

class TKrxDTPCSessionInfo {
 public:
  TKrxDTPCTableInfo& Push(int32_t table, int32_t tableID);
  // Lets one entry of the table go; false when it was not there.
  bool Pop(int32_t table, bool write);
  TKrxDTPCTableInfo* Find(int32_t table);
  const TKrxDTPCTableInfo* Top() const;
  bool Empty() const { return stack_.empty(); }

 private:
  std::vector<int32_t> stack_;
  std::vector<TKrxDTPCTableInfo> tables_;
};

class TKrxDiskTablePagesCacheManager {
 public:
  // A number no other table data object of this process has had: stamps of
  // a table loaded earlier (whose pages may since have gone elsewhere) never
  // count for a table loaded again.
  static int32_t NewTableSerial();

  // An operation of the session on the table begins or ends; write tells
  // the kind of lock it holds. The table is not validated until SetVersion.
  void EnterTable(int32_t session, int32_t table, int32_t tableID, bool write);
  void LeaveTable(int32_t session, int32_t table, bool write);
  // The table's version as just read from its most-updated file under the
  // lock. A fileWriteCounter of kKrxReleasedWriteCounter (the page was not
  // at hand) leaves the table not validated.
  void SetVersion(int32_t session, int32_t table, int32_t changeCounter, int32_t fileWriteCounter);

  // Whether the cached page is validly stamped for the session's current
  // table.
  bool PageValid(const TKrxPage& page, int32_t session) const;
  // After the page was confirmed against the disk: stamped with the
  // session's current table version, when there is one.
  void PageConfirmed(TKrxPage& page, int32_t session) const;

  // The session's current table and whether it is validated (for tests).
  const TKrxDTPCTableInfo* Current(int32_t session) const;

 private:
  std::map<int32_t, TKrxDTPCSessionInfo> sessions_;
};

// Pages of a table's own data; every other page (internal files, the table
// list, the sessions file) is always checked on disk.
bool KrxIsTableDataPageType(uint16_t pageType);

// An operation's stay in a table, left when the scope ends.
class TKrxTablePagesScope {
 public:
  TKrxTablePagesScope() = default;
  TKrxTablePagesScope(TKrxDiskTablePagesCacheManager& manager, int32_t session, int32_t table, int32_t tableID,
                      bool write)
      : manager_(&manager), session_(session), table_(table), write_(write) {
    manager.EnterTable(session, table, tableID, write);
  }
  TKrxTablePagesScope(TKrxTablePagesScope&& other) noexcept { *this = std::move(other); }
  TKrxTablePagesScope& operator=(TKrxTablePagesScope&& other) noexcept {
    if (this != &other) {
      Release();
      manager_ = other.manager_;
      other.manager_ = nullptr;
      session_ = other.session_;
      table_ = other.table_;
      write_ = other.write_;
    }
    return *this;
  }
  TKrxTablePagesScope(const TKrxTablePagesScope&) = delete;
  TKrxTablePagesScope& operator=(const TKrxTablePagesScope&) = delete;
  ~TKrxTablePagesScope() { Release(); }

  void Release() noexcept {
    if (manager_ == nullptr) return;
    manager_->LeaveTable(session_, table_, write_);
    manager_ = nullptr;
  }

 private:
  TKrxDiskTablePagesCacheManager* manager_ = nullptr;
  int32_t session_ = 0;
  int32_t table_ = 0;
  bool write_ = false;
};

}  // namespace krx
