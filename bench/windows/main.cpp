// krxwindowbench: the bill search and the five sales reports on a year of a
// busy dealer, timed as a user waits for them: from pressing the button to
// the filled grid. Beside each, the engine alone on the same statement (every
// row walked, the window's fields read as text), so the difference is the
// window's own part: formatting, filling the grid, subtotals, column widths.
//
// The data are krxbench's sales history: 100 000 bill lines of 2024 (bills
// of 1 to 30 lines, 200 customers, 500 products, seed 20240301), built in a
// temporary folder that is removed at the end. The windows run offscreen.
//
//     krxwindowbench [--lines N] [--repeats N]
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchData.h"
#include "KrxBenchDatabase.h"
#include "KrxDatabase.h"
#include "KrxQuery.h"
#include "SaleQuerySql.h"
#include "StringGrid.h"
#include "Today.h"
#include "uniSaleReport.h"
#include "uniType.h"
#include "unisalebillmanagement.h"

#ifndef KRXBENCH_SCHEMA
#define KRXBENCH_SCHEMA "data/cpbill.sql"
#endif

namespace {

constexpr uint64_t kSeed = 20240301;  // krxbench's seed; its sales history uses seed + 3
constexpr const char* kAlias = "WINDOWBENCH";

struct Times {
  double cpu;
  double wall;
};

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The smallest processor time over the runs (the machine is shared; the
// least disturbed run is the closest to the work itself), with its wall time.
Times Measure(int repeats, const std::function<void()>& step) {
  Times best{1e30, 0};
  for (int i = 0; i < repeats; ++i) {
    QElapsedTimer wall;
    wall.start();
    const double cpu = CpuSeconds();
    step();
    const Times run{CpuSeconds() - cpu, static_cast<double>(wall.nsecsElapsed()) / 1e9};
    if (run.cpu < best.cpu) best = run;
  }
  return best;
}

// The engine's part: the statement opened and every row walked, the given
// fields read as text as the window reads them. Answers the rows seen.
int64_t WalkStatement(krx::TKrxQuery& query, const QString& sql) {
  query.Close();
  query.SetSQLText(sql.toStdString());
  query.Open();
  int64_t rows = 0;
  const int fields = query.FieldCount();
  for (; !query.Eof(); query.Next(), ++rows)
    for (int i = 0; i < fields; ++i) (void)query.Fields(i).AsString();
  query.Close();
  return rows;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void PrintRow(const std::string& what, int64_t rows, const Times& engine, const Times& window) {
  std::printf("| %-34s | %7lld | %8.3f | %8.3f | %8.3f | %8.3f |\n", what.c_str(), static_cast<long long>(rows),
              engine.cpu, window.cpu, window.cpu - engine.cpu, window.wall);
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 100000;
  int repeats = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--lines") lines = std::stoi(argv[i + 1]);
    else if (arg == "--repeats") repeats = std::stoi(argv[i + 1]);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("cpbill")).toStdString();

  {
    std::fprintf(stderr, "building %d bill lines ...\n", lines);
    bench::TKrxBenchDatabase build;
    build.Create(file);
    build.ExecuteScript(Read(KRXBENCH_SCHEMA));
    const bench::TSalesData data(kSeed);
    bench::TBenchRandom random(kSeed + 3);
    build.StartTransaction();
    for (const bench::TBillLine& line : data.MakeBills(lines, 1, random)) build.Execute(bench::BillInsertSql(line));
    build.Commit();
    build.Close();
  }

  krx::TKrxDatabase database;
  database.SetDatabaseName(kAlias);
  database.SetDatabaseFileName(file);
  database.Connect();
  krx::TKrxQuery q1("KrxQ1");
  krx::TKrxQuery q2("KrxQ2");
  krx::TKrxQuery engine("KrxBench");
  for (krx::TKrxQuery* query : {&q1, &q2, &engine}) query->SetDatabaseName(kAlias);
  SysParas.QtyDecimals = QStringLiteral("0.00");
  SysParas.PriceDecimals = QStringLiteral("0.00");
  SysParas.MoneyFormat = QStringLiteral("0.00");
  SetTodaySource([] { return QDate(2024, 3, 15); });

  struct Period {
    const char* name;
    QuickDate item;
    QDate from;
    QDate to;
  };
  const Period periods[] = {{"March", QuickDate::Month, QDate(2024, 3, 1), QDate(2024, 3, 31)},
                            {"year", QuickDate::Year, QDate(2024, 1, 1), QDate(2024, 12, 31)}};

  std::printf("%d lines, best of %d runs, seconds (processor time; wall time of the same run last)\n\n", lines,
              repeats);
  std::printf("| %-34s | %7s | %8s | %8s | %8s | %8s |\n", "Window, period", "rows", "engine", "window",
              "grid", "wall");
  std::printf("|---|---:|---:|---:|---:|---:|\n");

  Tfrmsalebillmanagement search(nullptr, &q1, &q2);
  search.resize(1200, 700);
  search.show();  // the first search of the month runs on showing
  for (const Period& period : periods) {
    const QString sql = BillSearchSql(period.from, period.to);
    int64_t rows = 0;
    const Times walk = Measure(repeats, [&] { rows = WalkStatement(engine, sql); });
    const QString remarksSql = BillRemarksSql(period.from, period.to);
    const Times remarks = Measure(repeats, [&] { WalkStatement(engine, remarksSql); });
    const Times window = Measure(repeats, [&] {
      search.QuickDateClick(period.item);
      QCoreApplication::processEvents();
    });
    PrintRow(std::string("bill search, ") + period.name, rows, {walk.cpu + remarks.cpu, 0}, window);
    std::printf("|   of which the remarks' statement  |         | %8.3f |          |          |          |\n",
                remarks.cpu);
  }

  TfrmSaleReport report(nullptr, &q1, &q2);
  report.resize(1200, 700);
  report.show();
  auto* pages = report.findChild<QTabWidget*>(QStringLiteral("pc"));
  struct Named {
    const char* name;
    SaleReportKind kind;
    const char* radio;  // null: the records page
  };
  const Named reports[] = {{"records", SaleReportKind::Records, nullptr},
                           {"by customer", SaleReportKind::Customers, "rbcs"},
                           {"by product", SaleReportKind::Products, "rbcp"},
                           {"by customer-product", SaleReportKind::CustomerProduct, "rbcscp"},
                           {"by product-customer", SaleReportKind::ProductCustomer, "rbcpcs"}};
  for (const Period& period : periods) {
    report.QuickDateClick(period.item);
    for (const Named& r : reports) {
      pages->setCurrentIndex(r.radio ? 1 : 0);
      if (r.radio) report.findChild<QRadioButton*>(QString::fromLatin1(r.radio))->setChecked(true);
      const QString sql = SaleReportSql(r.kind, period.from, period.to, QString());
      int64_t rows = 0;
      const Times walk = Measure(repeats, [&] { rows = WalkStatement(engine, sql); });
      const Times window = Measure(repeats, [&] {
        report.sClick();
        QCoreApplication::processEvents();
      });
      PrintRow(std::string("report ") + r.name + ", " + period.name, rows, walk, window);
    }
  }
  return 0;
}
