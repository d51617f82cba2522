// The repair log beside a database file (its name + "-repair.log"): one line
// for each thing the engine set right or set aside by itself, a journal that
// did not belong to the file or pages that no commit wrote, so that a person
// can see afterwards what happened to the file and where anything went.
#pragma once

#include <string>

namespace krx::KrxRepairLog {

std::string NameFor(const std::string& databaseFileName);
// Appends "yyyy-mm-dd hh:mm:ss  text" as one line. A log that cannot be
// written is no fault of the database: the work it reports stands.
void Append(const std::string& databaseFileName, const std::string& text);

}  // namespace krx::KrxRepairLog
