// Rebuilding a database file that was not closed correctly or is of an old
// format: every table is copied through the table layer into a fresh file
// beside it, which then takes the original's place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "KrxFileHeader.h"

namespace krx {

// What the progress window of a rebuild shows.
constexpr char kKrxRepairWaitCaption[] = "Please Wait...";
constexpr char kKrxRepairingMessage[] = "Repairing Database...";

// The copy is made under this name and renamed over the original.
std::string KrxRebuildCopyName(const std::string& fileName);

// Told how many of all the records have been copied so far.
using TKrxRebuildProgress = std::function<void(int64_t done, int64_t total)>;

// Rebuilds the closed file fileName: a new file fileName + ".tmp" with the
// original's page size, extent, maximum connections, cipher and password,
// holding every table (fields, indexes, constraints, autoincrement state,
// records and BLOB values, each table opened for repair). The copy then
// replaces the original in one rename. On any failure the copy is deleted,
// the original is left as it was and the error is raised.
void KrxRebuildDatabaseFile(const std::string& fileName, const std::string& password,
                            const TKrxRebuildProgress& progress = {});

}  // namespace krx
