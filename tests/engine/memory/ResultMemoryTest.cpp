// What reading a query costs in memory: the resident size of the process
// while the rows are read, against what it was just before. The data is
// built in a child process, so that the memory the building took and gave
// back is not there to be used again by the query.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "KrxDatabase.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxQuery.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"
#include "SeedScript.h"

namespace krx::test {
namespace {

constexpr int64_t kMemoryShareKiB = 32 * 1024;

int64_t StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size()));
  return -1;
}

// The resident size now, and its highest since the last reset (the
// kernel's high-water mark, reset where the kernel allows it).
struct ResidentSize {
  ResidentSize() {
    std::ofstream clear("/proc/self/clear_refs");
    if (clear) clear << "5";
    base = StatusKiB("VmRSS");
    peak = base;
  }
  void Sample() { peak = std::max({peak, StatusKiB("VmRSS"), StatusKiB("VmHWM")}); }
  int64_t GrowthKiB() {
    Sample();
    return peak - base;
  }
  int64_t base;
  int64_t peak;
};

// Runs `build` in a child process; fails the test when it does not finish
// well.
void BuildInChild(const std::function<void()>& build) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    try {
      build();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "building the database failed: %s\n", e.what());
      code = 1;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the database could not be built";
}

class ResultMemoryTest : public ::testing::Test {
 protected:
  void Connect() {
    db_.SetDatabaseName("QUOTE");
    db_.SetDatabaseFileName(File());
    db_.Connect();
    q_.SetDatabaseName("QUOTE");
  }
  std::string File() const { return dir_.File("cpbill"); }
  // Creates the database in a child process and runs `build` there on a
  // query of it, so that nothing the building takes counts in this one.
  void BuildDatabase(const std::function<void(TKrxQuery&)>& build) {
    BuildInChild([&] {
      TKrxDatabase db;
      db.SetDatabaseName("BUILD");
      db.SetDatabaseFileName(File());
      db.CreateDataBase();
      db.Connect();
      TKrxQuery q("build");
      q.SetDatabaseName("BUILD");
      build(q);
    });
  }
  // Runs SQL text in a database of its own (in the child that builds).
  void Execute(TKrxQuery& query, const std::string& sql) {
    query.Close();
    query.SetSQLText(sql);
    query.ExecSQL();
  }

  TempDir dir_;
  TKrxDatabase db_;
  TKrxQuery q_{"KrxQ1"};
};

// The bill table of the program with 200 000 lines (bills of 16 lines),
// read forward to the end with every column as text, as a window fills its
// grid: the rows kept go to the temporary database's file past its share,
// so the process grows by less than the engine's share however many there
// are.
TEST_F(ResultMemoryTest, ForwardReadOfBillLinesKeepsMemoryFlat) {
  constexpr int kLines = 200000;
  BuildDatabase([&](TKrxQuery& q) {
    Execute(q, test::ProgramSeedScript());
    // The lines go in through the table itself: SQL text for each would
    // take most of the test's time.
    std::shared_ptr<TKrxDiskDatabaseData> data = TKrxDiskDatabaseData::Acquire(File());
    std::shared_ptr<TKrxDiskTableData> table = TKrxDiskTableData::OpenTable(*data, "cqsalebill");
    const TKrxFieldDefs& fields = table->Fields();
    TKrxCursor cursor(0);
    cursor.inTransaction = true;
    table->Attach(cursor);
    auto set = [&](const char* name, const TKrxVariant& value) {
      table->SetField(cursor, fields.FieldNoByName(name), value);
    };
    for (int line = 0; line < kLines; ++line) {
      const int bill = 1 + line / 16;
      table->PrepareNewRecord(cursor);
      set("FInterID", TKrxVariant::FromInt32(bill));
      set("FEntryID", TKrxVariant::FromInt32(1 + line % 16));
      set("fbillno", TKrxVariant::FromUtf8("XS2024" + std::to_string(bill)));
      set("FDate", TKrxVariant::FromDate(KrxEncodeDate(2024, 1 + line % 12, 1 + line % 28)));
      set("fcs", TKrxVariant::FromUtf8("佛山市南海电缆客户" + std::to_string(line % 200)));
      set("Fname", TKrxVariant::FromUtf8("电力电缆"));
      set("fxinghao", TKrxVariant::FromUtf8("YJV-" + std::to_string(line % 40)));
      set("fguige", TKrxVariant::FromUtf8("3*" + std::to_string(line % 240) + "+1"));
      set("fqty", TKrxVariant::FromDouble(line % 97));
      set("funit", TKrxVariant::FromUtf8("米"));
      set("fprice", TKrxVariant::FromDouble(12.5));
      set("famount", TKrxVariant::FromDouble(12.5 * (line % 97)));
      set("fdescription", TKrxVariant::FromUtf8("说明" + std::to_string(line)));
      table->InsertRecord(cursor);
      if ((line + 1) % 2000 == 0) data->Commit(0, false);
    }
    table->Detach(cursor);
  });
  Connect();
  // The statement's parts (the locale's collator, the parser) are made
  // once before measuring.
  q_.SetSQLText("select * from cqsalebill where 1=2");
  q_.Open();
  q_.Close();

  q_.SetSQLText("select * from cqsalebill");
  ResidentSize memory;
  q_.Open();
  int64_t rows = 0;
  size_t characters = 0;
  while (!q_.Eof()) {
    for (int i = 0; i < q_.FieldCount(); ++i) characters += q_.Fields(i).AsString().size();
    if (++rows % 1000 == 0) memory.Sample();
    q_.Next();
  }
  q_.Close();
  EXPECT_EQ(rows, kLines);
  EXPECT_GT(characters, 0u);
  EXPECT_LT(memory.GrowthKiB(), kMemoryShareKiB);
}

// 18 tables of 10 rows, named in a shuffled order and linked by a chain of
// equalities given in another shuffled order: the tables are joined along
// the equalities, so the 10 chained rows come out without the joins ever
// holding more than 10 rows, and the process does not grow.
TEST_F(ResultMemoryTest, ChainJoinOfEighteenTablesFollowsTheEqualities) {
  constexpr int kTables = 18;
  constexpr int kRows = 10;
  std::mt19937 random(20240301);
  // Table t<i> holds a<i> = 1..10 and b<i> = a permutation of them; a<i> = b<i+1>
  // links a row of t<i> to one of t<i+1>.
  std::vector<std::vector<int>> b(kTables + 1, std::vector<int>(kRows));
  for (int t = 1; t <= kTables; ++t) {
    std::iota(b[t].begin(), b[t].end(), 1);
    std::shuffle(b[t].begin(), b[t].end(), random);
  }
  BuildDatabase([&](TKrxQuery& q) {
    for (int t = 1; t <= kTables; ++t) {
      const std::string n = std::to_string(t);
      Execute(q, "create table t" + n + "(a" + n + " integer, b" + n + " integer, x" + n + " varchar(20))");
      for (int r = 0; r < kRows; ++r)
        Execute(q, "insert into t" + n + " values(" + std::to_string(r + 1) + "," + std::to_string(b[t][r]) + ",'t" +
                       n + "r" + std::to_string(r + 1) + "')");
    }
  });

  std::vector<int> named(kTables), linked(kTables - 1);
  std::iota(named.begin(), named.end(), 1);
  std::iota(linked.begin(), linked.end(), 1);
  std::shuffle(named.begin(), named.end(), random);
  std::shuffle(linked.begin(), linked.end(), random);
  std::string sql = "select x1";
  for (int t = 2; t <= kTables; ++t) sql += ",x" + std::to_string(t);
  sql += " from ";
  for (size_t i = 0; i < named.size(); ++i) sql += (i ? ",t" : "t") + std::to_string(named[i]);
  sql += " where ";
  for (size_t i = 0; i < linked.size(); ++i) {
    const std::string n = std::to_string(linked[i]), next = std::to_string(linked[i] + 1);
    sql += (i ? " and a" : "a") + n + "=b" + next;
  }
  sql += " order by x1";

  // What the chain gives: from row r of t1, the row of t2 whose b is r,
  // and so on; in the order of x1.
  std::vector<std::pair<std::string, std::string>> chains;
  for (int first = 1; first <= kRows; ++first) {
    const std::string x1 = "t1r" + std::to_string(first);
    std::string row = x1;
    int a = first;
    for (int t = 2; t <= kTables; ++t) {
      const int r = static_cast<int>(std::find(b[t].begin(), b[t].end(), a) - b[t].begin()) + 1;
      row += "|t" + std::to_string(t) + "r" + std::to_string(r);
      a = r;
    }
    chains.emplace_back(x1, row);
  }
  std::sort(chains.begin(), chains.end());
  std::vector<std::string> expected;
  for (const auto& chain : chains) expected.push_back(chain.second);

  Connect();
  q_.SetSQLText("select * from t1 where 1=2");
  q_.Open();
  q_.Close();
  q_.SetSQLText(sql);
  ResidentSize memory;
  q_.Open();
  std::vector<std::string> rows;
  for (; !q_.Eof(); q_.Next()) {
    std::string row;
    for (int i = 0; i < q_.FieldCount(); ++i) row += (i ? "|" : "") + q_.Fields(i).AsString();
    rows.push_back(row);
  }
  q_.Close();
  EXPECT_EQ(rows, expected) << sql;
  EXPECT_LT(memory.GrowthKiB(), kMemoryShareKiB);
}

}  // namespace
}  // namespace krx::test
