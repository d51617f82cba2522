// krxbench: the program's own database work on our engine and on SQLite,
// side by side in one process, on files in one temporary folder.
//
//   krxbench [--scale F] [--only PREFIX] [--engine krx|sqlite|both] [--keep]
//            [--budget SECONDS] [--schema FILE] [--from yyyy-mm-dd] [--to yyyy-mm-dd]
//
// Prints per workload our time, SQLite's, the ratio ours / SQLite and the
// row counts both saw, the peak memory of each workload (above its start;
// the files it reads are built before), then the largest peak and file
// sizes, and the geometric mean of the ratios on the last line. Times are
// processor seconds of this process (the machine is shared, so wall time
// says more about the neighbours); wall seconds stand beside them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "KrxBenchDatabase.h"
#include "SqliteDatabase.h"
#include "Workloads.h"

#ifndef KRXBENCH_SCHEMA
#define KRXBENCH_SCHEMA "data/cpbill.sql"
#endif

namespace {

struct TOptions {
  double scale = 1.0;
  double budget = 20;
  std::string only;
  bool runKrx = true;
  bool runSqlite = true;
  bool keep = false;
  std::string schema = KRXBENCH_SCHEMA;
  std::string periodFrom, periodTo;  // the reports' period; empty: the plan's month
};

// Walks the arguments in order. An option that takes a value uses the next argument only when one
// remains, so a trailing "--scale" with nothing after it falls to the final else. Any unknown
// argument also returns false, and main then prints the usage and exits with 2.
bool ParseOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--scale" && hasValue) {
      // atof returns 0 for text that is not a number, and the scale check at the end rejects that;
      // the budget gets no such check.
      options.scale = std::atof(argv[++i]);
    } else if (arg == "--budget" && hasValue) {
      options.budget = std::atof(argv[++i]);
    } else if (arg == "--only" && hasValue) {
      options.only = argv[++i];
    } else if (arg == "--engine" && hasValue) {
      // A name other than krx, sqlite or both clears both flags, so nothing runs and no ratio is
      // measured; "--engine KRX", for example, runs neither engine.
      const std::string engine = argv[++i];
      options.runKrx = engine == "krx" || engine == "both";
      options.runSqlite = engine == "sqlite" || engine == "both";
    } else if (arg == "--schema" && hasValue) {
      options.schema = argv[++i];
    } else if (arg == "--from" && hasValue) {
      options.periodFrom = argv[++i];
    } else if (arg == "--to" && hasValue) {
      options.periodTo = argv[++i];
    } else if (arg == "--keep") {
      options.keep = true;
    } else {
      return false;
    }
  }
  // Zero and negative scales fail here, as does unreadable scale text.
  return options.scale > 0;
}

// One engine's outcome for one workload. ran stays false when the engine is switched off, and
// peakKiB stays -1 when setup failed or nothing ran.
struct TSide {
  bench::TWorkloadResult result;
  bool ran = false;
  int64_t peakKiB = -1;
};

// Runs setup outside the memory figure, then resets the peak and notes current usage, so the peak
// reported is the rise during run alone. A failed setup returns zero figures, an error beginning
// "setup: " and a peak of -1.
bench::TWorkloadResult RunOne(const bench::TWorkload& workload, bench::TEngineRun& run, const bench::TBenchPlan& plan,
                              const bench::TBenchTexts& texts, int64_t& peakKiB) {
  bench::TWorkloadResult result;
  try {
    if (workload.setup) workload.setup(run, plan, texts);
  } catch (const std::exception& e) {
    result.error = std::string("setup: ") + e.what();
    peakKiB = -1;
    return result;
  }
  // Its result is ignored here; main uses the same call to choose the heading's label for the
  // memory columns.
  bench::ResetPeakMemory();
  const int64_t before = bench::CurrentMemoryKiB();
  try {
    result = workload.run(run, plan, texts);
  } catch (const std::exception& e) {
    // Figures from a run that threw are discarded and only its message is kept, so Succeeded
    // reports false for this side.
    result = {};
    result.error = e.what();
    // Any error from closing is swallowed, so the message reported is the one from the run.
    try {
      run.db.Close();
    } catch (const std::exception&) {
    }
  }
  // When the peak could not be reset, this is the process-wide peak less the usage at the start,
  // which is what the heading line says.
  peakKiB = bench::PeakMemoryKiB() - before;
  return result;
}

bool Succeeded(const TSide& side) { return side.ran && side.result.error.empty(); }

// "-" for an engine that did not run, "error" for one that failed, otherwise seconds with three
// decimals.
std::string Cell(const TSide& side, double seconds) {
  if (!side.ran) return "-";
  if (!side.result.error.empty()) return "error";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// Time per completed step, so that a run stopped by the budget compares fairly.
double PerStep(const TSide& side, double seconds) {
  // max with 1 keeps a run with no completed step from dividing by zero. For example, 10 s over
  // 400 completed steps gives 0.025 s per step.
  return seconds / std::max(1, side.result.done);
}

// One decimal of MiB; for example, 1536 KiB prints as 1.5.
std::string Mib(int64_t kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", kib / 1024.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << "usage: krxbench [--scale F] [--only PREFIX] [--engine krx|sqlite|both] [--keep] [--budget SECONDS]"
                 " [--schema FILE] [--from yyyy-mm-dd] [--to yyyy-mm-dd]\n";
    return 2;
  }
  // Binary mode passes the script to the engines byte for byte.
  std::ifstream schemaFile(options.schema, std::ios::binary);
  if (!schemaFile) {
    std::cerr << "krxbench: cannot read the schema script " << options.schema << "\n";
    return 1;
  }
  const std::string schema((std::istreambuf_iterator<char>(schemaFile)), std::istreambuf_iterator<char>());

  bench::TBenchPlan plan;
  // At exactly 1.0 the plan keeps its default counts.
  if (options.scale != 1.0) plan.Scale(options.scale);
  plan.budgetSeconds = options.budget;
  if (!options.periodFrom.empty()) plan.periodFrom = options.periodFrom;
  if (!options.periodTo.empty()) plan.periodTo = options.periodTo;
  // A fixed seed makes the texts the same on every run and for both engines. They are built before
  // anything is timed.
  const bench::TBenchTexts texts = bench::TBenchTexts::Make(plan, schema, 20240301);

  // mkdtemp rewrites the trailing XXXXXX in place, so the string's own buffer is passed and root
  // is copied from it afterwards.
  std::string tempTemplate = (std::filesystem::temp_directory_path() / "krxbench-XXXXXX").string();
  if (mkdtemp(tempTemplate.data()) == nullptr) {
    std::cerr << "krxbench: cannot make a temporary folder\n";
    return 1;
  }
  const std::string root = tempTemplate;
  std::filesystem::create_directories(root + "/krx");
  std::filesystem::create_directories(root + "/sqlite");

  bench::TKrxBenchDatabase krxDb;
  bench::TSqliteDatabase sqliteDb;
  bench::TEngineRun krx{krxDb, root + "/krx"};
  bench::TEngineRun sqlite{sqliteDb, root + "/sqlite"};

  // When the reset is not possible, the memory columns mean the process peak measured from each
  // workload's start.
  std::printf("krxbench: %s; files in %s\n", bench::ResetPeakMemory() ? "peak memory per workload" : "peak memory of the process",
              root.c_str());
  std::printf("%-44s %9s %9s %8s %9s %9s %7s %7s  %s\n", "workload", "Krx cpu", "SQLite", "Krx/SQL", "Krx wall",
              "SQL wall", "Krx MiB", "SQL MiB", "rows Krx / SQLite");
  std::fflush(stdout);

  double logSum = 0, wallLogSum = 0;
  int ratios = 0, failures = 0;
  int64_t krxPeak = -1, sqlitePeak = -1;
  for (const bench::TWorkload& workload : bench::AllWorkloads(plan)) {
    // rfind at position 0 is a prefix test, so --only keeps the workloads whose title starts with
    // the given text.
    if (!options.only.empty() && workload.title.rfind(options.only, 0) != 0) continue;
    TSide ours, theirs;
    // On each workload SQLite runs before ours, and each side's peak is measured from its own
    // start.
    if (options.runSqlite) {
      theirs.result = RunOne(workload, sqlite, plan, texts, theirs.peakKiB);
      theirs.ran = true;
      sqlitePeak = std::max(sqlitePeak, theirs.peakKiB);
    }
    if (options.runKrx) {
      ours.result = RunOne(workload, krx, plan, texts, ours.peakKiB);
      ours.ran = true;
      krxPeak = std::max(krxPeak, ours.peakKiB);
    }
    const bool both = Succeeded(ours) && Succeeded(theirs);
    std::string ratio = "-";
    // A ratio needs both sides to have succeeded with nonzero processor time; otherwise the
    // division or the log would be undefined.
    if (both && ours.result.cpuSeconds > 0 && theirs.result.cpuSeconds > 0) {
      // Compares per-step processor time. For example, ours at 2.0 s over 500 steps and SQLite at
      // 1.0 s over 250 budget-limited steps gives 0.004 / 0.004 = 1.00. The logs are summed for
      // the geometric mean.
      const double r = PerStep(ours, ours.result.cpuSeconds) / PerStep(theirs, theirs.result.cpuSeconds);
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", r);
      ratio = text;
      logSum += std::log(r);
      // The wall ratio is added only where the processor ratio is, so both means cover the same
      // workloads.
      wallLogSum += std::log(PerStep(ours, ours.result.seconds) / PerStep(theirs, theirs.result.seconds));
      ++ratios;
    }
    // Row counts are compared only when both sides finished every planned step, because a run
    // stopped by the budget sees fewer rows.
    const bool complete = both && ours.result.done == ours.result.planned && theirs.result.done == theirs.result.planned;
    std::string rows = (Succeeded(ours) ? std::to_string(ours.result.check) : "-") + " / " +
                       (Succeeded(theirs) ? std::to_string(theirs.result.check) : "-");
    if (complete && ours.result.check != theirs.result.check) rows += " DIFFER";
    // A failure is shown where its figures would stand.
    if (!ours.result.error.empty()) rows = "Krx error: " + ours.result.error;
    if (!theirs.result.error.empty()) rows += "  SQLite error: " + theirs.result.error;
    const auto peak = [](const TSide& side) { return side.ran && side.peakKiB >= 0 ? Mib(side.peakKiB) : std::string("-"); };
    std::printf("%-44s %9s %9s %8s %9s %9s %7s %7s  %s\n", workload.title.c_str(),
                Cell(ours, ours.result.cpuSeconds).c_str(), Cell(theirs, theirs.result.cpuSeconds).c_str(),
                ratio.c_str(), Cell(ours, ours.result.seconds).c_str(), Cell(theirs, theirs.result.seconds).c_str(),
                peak(ours).c_str(), peak(theirs).c_str(), rows.c_str());
    // Marks each side that succeeded but stopped before its planned steps.
    for (const TSide* side : {&ours, &theirs}) {
      const char* name = side == &ours ? "Krx" : "SQLite";
      if (Succeeded(*side) && side->result.done < side->result.planned)
        std::printf("    %s stopped by the budget after %d of %d steps; the ratio is per step\n", name,
                    side->result.done, side->result.planned);
    }
    // Only our failures are counted; a SQLite failure just leaves the workload out of the ratios.
    if (!ours.result.error.empty()) ++failures;
    std::fflush(stdout);
  }

  // Whole KiB by integer division; -1 means the size was never recorded and prints "-".
  const auto size = [](int64_t bytes) { return bytes < 0 ? std::string("-") : std::to_string(bytes / 1024); };
  std::printf("%-46s %10s %10s\n", "peak memory above start of workload (MiB)", krxPeak < 0 ? "-" : Mib(krxPeak).c_str(),
              sqlitePeak < 0 ? "-" : Mib(sqlitePeak).c_str());
  std::printf("%-46s %10s %10s\n", "file size after workload 1 (KiB)", size(krx.fileSizeAfterInserts).c_str(),
              size(sqlite.fileSizeAfterInserts).c_str());
  for (const std::string& note : krx.notes) std::printf("    Krx: %s\n", note.c_str());
  for (const std::string& note : sqlite.notes) std::printf("    SQLite: %s\n", note.c_str());

  // Both databases are closed before the folder is removed. The error_code overload stops a failed
  // removal from throwing.
  krxDb.Close();
  sqliteDb.Close();
  if (!options.keep) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // With no ratio the mean would divide by zero, so a reason is printed instead.
  if (ratios == 0) {
    if (!options.runKrx || !options.runSqlite)
      std::printf("geometric mean Krx/SQLite: none measured (only one engine ran)\n");
    else
      std::printf("geometric mean Krx/SQLite: none measured (%d of our workloads failed)\n", failures);
  } else {
    const std::string leftOut = failures ? " (" + std::to_string(failures) + " of ours failed, left out)" : "";
    // exp of the mean log is the geometric mean; for example, ratios 0.5 and 2.0 have logs summing
    // to 0 and give 1.00.
    std::printf("geometric mean Krx/SQLite of wall time over %d workloads: %.2f\n", ratios, std::exp(wallLogSum / ratios));
    std::printf("geometric mean Krx/SQLite over %d workloads: %.2f%s\n", ratios, std::exp(logSum / ratios),
                leftOut.c_str());
  }
  // Exits with 0 even when workloads failed; failures show only in the printed rows.
  return 0;
}
