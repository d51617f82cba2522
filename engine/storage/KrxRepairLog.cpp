/*
 * Appends time-stamped lines to a log named after the database file; if the log cannot be opened,
 * Append returns without a word.
 */
#include "KrxRepairLog.h"

#include <ctime>
#include <fstream>

namespace krx::KrxRepairLog {

std::string NameFor(const std::string& databaseFileName) { return databaseFileName + "-repair.log"; }

void Append(const std::string& databaseFileName, const std::string& text) {
  std::ofstream log(NameFor(databaseFileName), std::ios::app | std::ios::binary);
  if (!log) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own tm, so concurrent appends share no static buffer.
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  log << stamp << "  " << text << '\n';
}

}  // namespace krx::KrxRepairLog
