// A check of a database file's pages against its free-space maps: every
// page the maps mark in use must be held by something (the system
// directory, the sessions file, the table list, a table's files, trees,
// record and BLOB pages), and every page held must be marked in use.
#pragma once

#include <cstdint>
#include <vector>

namespace krx {

class TKrxDiskDatabaseData;

struct TKrxPageCheck {
  std::vector<int32_t> notHeld;   // marked in use, held by nothing: lost space
  std::vector<int32_t> notInUse;  // held, but free in the maps: to be overwritten
  bool Sound() const { return notHeld.empty() && notInUse.empty(); }
};

// Walks every structure of the file as the session sees it (every table is
// opened for it).
TKrxPageCheck KrxCheckPages(TKrxDiskDatabaseData& db, int32_t session);

}  // namespace krx
