// krxtablebench: the table layer alone on 100 000 bill lines (the columns
// and the FInterID index of cqsalebill). Measures inserts (one transaction,
// and each insert committing on its own), scans in physical and index
// order (record steps alone, and with all 34 fields decoded) and key
// lookups of whole bills through the index, as rows per second of
// processor time.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxTableDataDisk.h"

namespace {

using namespace krx;
using A = TKrxAdvancedType;

// Processor time of the whole process, all threads included.
double ProcessSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Steady-clock seconds from an arbitrary starting point; only differences between two readings
// mean anything.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Builds 34 fields: 22 named ones, FC01 to FC10 as doubles, then two strings. The one index is on
// FInterID alone, so all the lines of a bill share a key.
TKrxTableDefinition BillLineTable() {
  TKrxTableDefinition def;
  TKrxFieldDefs& f = def.fields;
  f.Add("FInterID", A::Integer);
  f.Add("FEntryID", A::Integer);
  f.Add("fbillno", A::String, 40);
  f.Add("FDate", A::Date);
  f.Add("fcs", A::String, 120);
  f.Add("fcontractno", A::String, 60);
  f.Add("faddress", A::String, 200);
  f.Add("fchepai", A::String, 30);
  f.Add("fzhidan", A::String, 30);
  f.Add("fjingshou", A::String, 30);
  f.Add("fyewuyuan", A::String, 30);
  f.Add("fmemo", A::String, 255);
  f.Add("fbianma", A::String, 60);
  f.Add("Fname", A::String, 120);
  f.Add("fxinghao", A::String, 80);
  f.Add("fguige", A::String, 80);
  f.Add("fqty", A::Double);
  f.Add("funit", A::String, 20);
  f.Add("fprice", A::Double);
  f.Add("famount", A::Double);
  f.Add("fcolor", A::String, 30);
  f.Add("fpack", A::String, 30);
  // i from 1 to 9 gives "FC01" to "FC09"; i of 10 gives "FC10".
  for (int i = 1; i <= 10; ++i) f.Add(i < 10 ? "FC0" + std::to_string(i) : "FC10", A::Double);
  f.Add("ffukuan", A::String, 100);
  f.Add("fdescription", A::String, 255);
  TKrxIndexDef index;
  index.name = "i_salebill_interid";
  index.columns.push_back({"FInterID"});
  def.indexes.push_back(index);
  return def;
}

// The values of one bill line; bills have 1 to 30 lines.
struct Line {
  int32_t interID, entryID;
  std::vector<TKrxVariant> values;
};

// Produces exactly count lines in bill order. FInterID rises from 1 with no gaps, and FEntryID
// restarts at 1 in each bill. The values follow BillLineTable's field order, because InsertAll
// sets fields by position.
std::vector<Line> MakeLines(int count, std::mt19937& rng) {
  const char* models[] = {"BV", "BVR", "RVV", "YJV", "KVV", "RVVP", "YJLV", "BVVB"};
  const char* names[] = {"铜芯聚氯乙烯绝缘电线", "铜芯软电线", "护套软电缆", "交联电力电缆", "控制电缆"};
  const char* colours[] = {"红", "黄", "绿", "蓝", "黑", "白"};
  std::vector<Line> lines;
  lines.reserve(count);
  int32_t interID = 0;
  int left = 0, entry = 0;
  std::string customer, billNo;
  int32_t day = 0;
  while (static_cast<int>(lines.size()) < count) {
    if (left == 0) {
      ++interID;
      // rng() % 30 is 0 to 29, giving 1 to 30 lines; the last bill is cut short once count lines
      // exist.
      left = 1 + static_cast<int>(rng() % 30);
      entry = 0;
      customer = "客户" + std::to_string(1 + rng() % 200) + "电缆经营部";
      // For example, interID 7 gives "XS2024100007".
      billNo = "XS2024" + std::to_string(100000 + interID);
      day = 738886 + static_cast<int32_t>(rng() % 366);  // a day of 2024
    }
    --left;
    ++entry;
    // qty is 1 to 500 and price runs from 0.50 to 100.49 in steps of 0.01. The amount is their
    // product, so 3 at 1.25 gives 3.75.
    const double qty = 1 + rng() % 500, price = 0.5 + (rng() % 10000) / 100.0;
    std::vector<TKrxVariant> v;
    v.push_back(TKrxVariant::FromInt32(interID));
    v.push_back(TKrxVariant::FromInt32(entry));
    v.push_back(TKrxVariant::FromUtf8(billNo));
    v.push_back(TKrxVariant::FromDate(day));
    v.push_back(TKrxVariant::FromUtf8(customer));
    v.push_back(TKrxVariant::FromUtf8("HT-" + std::to_string(interID)));
    v.push_back(TKrxVariant::FromUtf8("广东省佛山市南海区大沥镇工业大道" + std::to_string(rng() % 900) + "号"));
    v.push_back(TKrxVariant::FromUtf8("粤E" + std::to_string(10000 + rng() % 90000)));
    v.push_back(TKrxVariant::FromUtf8("张三"));
    v.push_back(TKrxVariant::FromUtf8("李四"));
    v.push_back(TKrxVariant::FromUtf8("王五"));
    v.push_back(TKrxVariant::FromUtf8("送货上门"));
    v.push_back(TKrxVariant::FromUtf8("P" + std::to_string(1 + rng() % 500)));
    v.push_back(TKrxVariant::FromUtf8(names[rng() % 5]));
    v.push_back(TKrxVariant::FromUtf8(models[rng() % 8]));
    v.push_back(TKrxVariant::FromUtf8(std::to_string(1 + rng() % 4) + "*" + std::to_string(1 + rng() % 240)));
    v.push_back(TKrxVariant::FromDouble(qty));
    v.push_back(TKrxVariant::FromUtf8("米"));
    v.push_back(TKrxVariant::FromDouble(price));
    v.push_back(TKrxVariant::FromDouble(qty * price));
    v.push_back(TKrxVariant::FromUtf8(colours[rng() % 6]));
    v.push_back(TKrxVariant::FromUtf8("100米/卷"));
    // The first of the ten FC columns repeats qty; the other nine are null doubles.
    for (int c = 0; c < 10; ++c) v.push_back(c == 0 ? TKrxVariant::FromDouble(qty) : TKrxVariant::Null(TKrxStorageType::Double));
    v.push_back(TKrxVariant::FromUtf8("月结"));
    v.push_back(TKrxVariant::Null(TKrxStorageType::String));
    lines.push_back({interID, entry, std::move(v)});
  }
  return lines;
}

struct Figure {
  std::string what;
  long rows;
  double cpu, wall;
};

// Times work on both clocks; rows is whatever work returns.
Figure Measure(const std::string& what, const std::function<long()>& work) {
  const double c0 = ProcessSeconds(), w0 = WallSeconds();
  const long rows = work();
  return {what, rows, ProcessSeconds() - c0, WallSeconds() - w0};
}

// Sets every field by position and inserts each line. With oneTransaction the cursor stays in a
// transaction, and the table and then the database are committed once at the end. Returns the
// number of lines passed in, not a count read back.
long InsertAll(TKrxDiskDatabaseData& db, const std::string& table, const std::vector<Line>& lines,
               bool oneTransaction) {
  auto t = TKrxDiskTableData::OpenTable(db, table);
  TKrxCursor c;
  c.inTransaction = oneTransaction;
  t->Attach(c);
  for (const Line& line : lines) {
    t->PrepareNewRecord(c);
    for (size_t i = 0; i < line.values.size(); ++i) t->SetField(c, static_cast<int>(i), line.values[i]);
    t->InsertRecord(c);
  }
  if (oneTransaction) {
    t->Commit(c.session, false);
    db.Commit(c.session, false);
  }
  t->Detach(c);
  return static_cast<long>(lines.size());
}

// An empty index name gives physical order. With decode set, every field is read, and field 19
// (famount) is summed into checksum, which main prints.
long Scan(TKrxDiskDatabaseData& db, const std::string& table, const std::string& index, bool decode,
          double& checksum) {
  auto t = TKrxDiskTableData::OpenTable(db, table);
  TKrxCursor c;
  t->Attach(c);
  t->SetActiveIndex(c, index);
  const int fields = static_cast<int>(t->Fields().Count());
  long rows = 0;
  // Stops at the first result other than kKrxRecordFound.
  for (int r = t->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound; r = t->ReadRecord(c, TKrxReadMode::Next)) {
    ++rows;
    if (!decode) continue;
    for (int f = 0; f < fields; ++f) {
      const TKrxVariant v = t->GetField(c, f);
      if (f == 19 && !v.IsNull()) checksum += v.AsDouble();
    }
  }
  t->Detach(c);
  return rows;
}

// Reads whole bills by their FInterID through the index, as loading a bill
// does; returns the lines read, counts the lookups.
long Lookups(TKrxDiskDatabaseData& db, const std::string& table, int32_t bills, int lookups, std::mt19937& rng,
             long& lookupCount) {
  auto t = TKrxDiskTableData::OpenTable(db, table);
  TKrxCursor c;
  t->Attach(c);
  t->SetActiveIndex(c, "i_salebill_interid");
  long rows = 0;
  for (int i = 0; i < lookups; ++i) {
    // Ids are drawn from 1 to bills. Every one exists because FInterID has no gaps.
    const int32_t id = 1 + static_cast<int32_t>(rng() % bills);
    if (!t->LocateByKey(c, {TKrxVariant::FromInt32(id)})) continue;
    do {
      // The FInterID index keeps a bill's lines together after the located one. Reading stops at
      // the first line of another bill or at the end.
      if (t->GetField(c, 0).AsInt64() != id) break;
      ++rows;
    } while (t->ReadRecord(c, TKrxReadMode::Next) == kKrxRecordFound);
  }
  // Counts the lookups attempted, including any whose key was not found.
  lookupCount = lookups;
  t->Detach(c);
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 100000;
  // A first argument replaces the 100 000 line count.
  if (argc > 1) count = std::atoi(argv[1]);
  try {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("krxtablebench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The fixed seed repeats the same lines on every run, and the same generator later picks the
    // lookup ids, so those repeat too.
    std::mt19937 rng(20240301);
    const std::vector<Line> lines = MakeLines(count, rng);
    // Ids run from 1 without gaps, so the last line's FInterID is the number of bills.
    const int32_t bills = lines.back().interID;

    std::vector<Figure> figures;
    long lookupCount = 0;
    double checksum = 0;
    {
      auto db = TKrxDiskDatabaseData::Acquire((dir / "bills.krx").string());
      db->CreateDatabase({}, 8, 4096, 500);
      TKrxDiskTableData::CreateTable(*db, "cqsalebill", BillLineTable());
      // Order matters: the scans and lookups read the table that this one-transaction insert
      // filled.
      figures.push_back(Measure("insert, one transaction", [&] { return InsertAll(*db, "cqsalebill", lines, true); }));
      figures.push_back(Measure("scan, physical order, record steps",
                                [&] { return Scan(*db, "cqsalebill", "", false, checksum); }));
      figures.push_back(Measure("scan, physical order, 34 fields decoded",
                                [&] { return Scan(*db, "cqsalebill", "", true, checksum); }));
      figures.push_back(Measure("scan, FInterID index order, record steps",
                                [&] { return Scan(*db, "cqsalebill", "i_salebill_interid", false, checksum); }));
      figures.push_back(Measure("index lookup of a bill (lines read)",
                                [&] { return Lookups(*db, "cqsalebill", bills, 20000, rng, lookupCount); }));
      db->Close();
    }
    {
      // A separate file gives the autocommit insert an empty table; only bills.krx's size is
      // reported.
      auto db = TKrxDiskDatabaseData::Acquire((dir / "autocommit.krx").string());
      db->CreateDatabase({}, 8, 4096, 500);
      TKrxDiskTableData::CreateTable(*db, "cqsalebill", BillLineTable());
      figures.push_back(
          Measure("insert, each committing on its own", [&] { return InsertAll(*db, "cqsalebill", lines, false); }));
      db->Close();
    }
    // Read before remove_all deletes the folder.
    const auto fileSize = std::filesystem::file_size(dir / "bills.krx");
    std::filesystem::remove_all(dir);

    std::printf("%d bill lines of cqsalebill (%d bills), file %.1f MiB\n", count, bills, fileSize / 1048576.0);
    std::printf("%-44s %9s %9s %9s %12s\n", "operation", "rows", "cpu s", "wall s", "rows/s (cpu)");
    for (const Figure& f : figures)
      std::printf("%-44s %9ld %9.3f %9.3f %12.0f\n", f.what.c_str(), f.rows, f.cpu, f.wall, f.rows / f.cpu);
    // By push order, figures[4] is the lookup. Its rows are lines read, so this line reports bills
    // per second instead.
    const Figure& lookup = figures[4];
    std::printf("%-44s %9ld %9.3f %9.3f %12.0f\n", "index lookups (bills found)", lookupCount, lookup.cpu,
                lookup.wall, lookupCount / lookup.cpu);
    std::printf("(checksum %.2f)\n", checksum);
  } catch (const EKrxException& e) {
    std::fprintf(stderr, "krxtablebench: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
