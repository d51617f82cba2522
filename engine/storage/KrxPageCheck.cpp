/*
 * Compares the pages the database's structures reach with the pages its free-space maps mark in
 * use, all under the database's critical section. Page numbers are gathered from the system
 * directory, the active sessions file, the table list and every table as the session sees it.
 */
#include "KrxPageCheck.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>

#include "KrxDatabaseDataDisk.h"
#include "KrxTableDataDisk.h"

namespace krx {

TKrxPageCheck KrxCheckPages(TKrxDiskDatabaseData& db, int32_t session) {
  std::lock_guard<std::recursive_mutex> guard(db.CriticalSection());
  std::vector<int32_t> held = db.SystemDirectory().Pages(session);
  for (int32_t p : db.ActiveSessions().File().PageNumbers()) held.push_back(p);
  for (int32_t p : db.TableList().Pages(session)) held.push_back(p);
  for (const std::string& name : TKrxDiskTableData::TableNames(db))
    TKrxDiskTableData::OpenTable(db, name)->CollectPages(session, held);
  // Sorting and removing duplicates turns held into a sorted set, as std::set_difference needs; a
  // page listed by two structures counts once.
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());

  // The maps are read under the page manager's header lock, which is let go on the normal path and
  // on a throw alike.
  db.DiskPageManager().LockHeader();
  std::vector<int32_t> inUse;
  try {
    inUse = db.DiskPageManager().FreeSpace().PagesInUse();
  } catch (...) {
    db.DiskPageManager().UnlockHeader();
    throw;
  }
  db.DiskPageManager().UnlockHeader();

  TKrxPageCheck check;
  std::set_difference(inUse.begin(), inUse.end(), held.begin(), held.end(), std::back_inserter(check.notHeld));
  std::set_difference(held.begin(), held.end(), inUse.begin(), inUse.end(), std::back_inserter(check.notInUse));
  return check;
}

}  // namespace krx
