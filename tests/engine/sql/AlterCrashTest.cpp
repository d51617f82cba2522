// ALTER TABLE ... ADD on a table of 50 000 rows with two indexes and a BLOB
// column, in a process killed at random moments and at steps of its commit,
// 100 times: after every kill the file opens without repair and holds the
// table whole under its own name, old or rebuilt, and no page in use that
// nothing holds. The table is built once and each kill works on a copy of
// it. The state before the ALTER and the state after a whole one are
// checked record by record (every row, both indexes agreeing, no second
// table, every page held); after a kill the file must hold one of the two,
// page for page.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "KrxDatabaseDataDisk.h"
#include "KrxExecSession.h"
#include "KrxJournal.h"
#include "KrxPageCheck.h"
#include "KrxProcessor.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

constexpr int kRows = 50000;
// 100 kills in all, in four parts that CTest may run side by side, each
// well inside a test's time limit on a loaded machine.
constexpr int kParts = 4;
constexpr int kKillsPerPart = 100 / kParts;
constexpr int kStoppedExit = 42;
constexpr const char* kTable = "cqsalebill";
constexpr const char* kAlter = "alter table cqsalebill add (FC01 FLOAT)";

std::string NameFor(int id) { return "n" + std::to_string(id % 997); }
int QtyFor(int id) { return id * 3 % 1000; }
// Every 40th row has a BLOB: some share a page, some take pages of their own.
std::string BlobFor(int id) {
  if (id % 40 != 0) return {};
  std::string bytes(static_cast<size_t>(id * 37 % 9000 + 1), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(id * 7 + static_cast<int>(i));
  return bytes;
}

void BuildTable(const std::string& path) {
  auto data = TKrxDiskDatabaseData::Acquire(path);
  data->CreateDatabase({}, 8, 4096, 10);
  const int32_t session = data->ConnectSession();
  TKrxTableDefinition def;
  def.fields.Add("FInterID", TKrxAdvancedType::Integer);
  def.fields.Add("fname", TKrxAdvancedType::String, 20);
  def.fields.Add("fqty", TKrxAdvancedType::Integer);
  def.fields.Add("fnote", TKrxAdvancedType::Blob);
  def.indexes.push_back(KrxIndexDefFromLists("i_id", "FInterID", "", "", false, false));
  def.indexes.push_back(KrxIndexDefFromLists("i_name", "fname", "", "", false, false));
  TKrxDiskTableData::CreateTable(*data, kTable, def);
  auto table = TKrxDiskTableData::OpenTable(*data, kTable);
  TKrxCursor c(session);
  c.inTransaction = true;
  table->Attach(c);
  for (int id = 1; id <= kRows; ++id) {
    table->PrepareNewRecord(c);
    table->SetField(c, 0, TKrxVariant::FromInt32(id));
    table->SetField(c, 1, TKrxVariant::FromString(NameFor(id)));
    table->SetField(c, 2, TKrxVariant::FromInt32(QtyFor(id)));
    const std::string blob = BlobFor(id);
    table->SetBlobData(c, 3, reinterpret_cast<const uint8_t*>(blob.data()), blob.size());
    table->InsertRecord(c);
  }
  table->Detach(c);
  table.reset();
  data->Commit(session, false);
  data->DisconnectSession(session);
  data->Close();
}

// How the child ends its ALTER: killed from outside, or by itself at a
// step of the commit.
struct Stop {
  TKrxCommitStep step = TKrxCommitStep::DatabaseWritten;
  int count = 0;  // 0: not by itself
};

// Steps the commit of the ALTER has, as the child that ran it whole saw.
struct CommitSteps {
  int journalRecords = 0;
  int databaseWrites = 0;
};

// Forks a child that runs the ALTER on the file as the program would (one
// single-user session) and reports the steps of its commit.
pid_t StartAlter(const std::string& path, const Stop& stop, int reportFd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int code = 0;
  try {
    auto data = TKrxDiskDatabaseData::Acquire(path);
    bool multiUser = false, readOnly = false;
    if (data->Open({}, multiUser, false, readOnly) || readOnly) _exit(3);
    TKrxDirectExecSession session(*data, data->ConnectSession());
    CommitSteps steps;
    data->DiskPageManager().SetCommitStepHook([&](TKrxCommitStep step, int count) {
      if (step == TKrxCommitStep::JournalRecordWritten) steps.journalRecords = count;
      if (step == TKrxCommitStep::DatabaseWritten) steps.databaseWrites = count;
      if (stop.count > 0 && step == stop.step && count == stop.count) _exit(kStoppedExit);
    });
    TKrxSQLProcessor processor(nullptr);
    processor.SetSQL(kAlter);
    processor.Execute(session);
    if (write(reportFd, &steps, sizeof steps) != static_cast<ssize_t>(sizeof steps)) code = 4;
  } catch (const std::exception& e) {
    fprintf(stderr, "child: %s\n", e.what());
    code = 1;
  }
  _exit(code);
}

struct AlterRun {
  int exitCode = -1;  // -1: killed by a signal
  CommitSteps steps;
};

AlterRun RunAlter(const std::string& path, const Stop& stop, int killAfterUs) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  fflush(nullptr);
  pid_t pid = StartAlter(path, stop, fds[1]);
  close(fds[1]);
  if (killAfterUs > 0) {
    usleep(static_cast<useconds_t>(killAfterUs));
    kill(pid, SIGKILL);
  }
  AlterRun run;
  if (read(fds[0], &run.steps, sizeof run.steps) != static_cast<ssize_t>(sizeof run.steps)) run.steps = {};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Opens the file as the next start of the program would and checks it;
// returns whether the table is the rebuilt one.
bool ExpectWholeTable(const std::string& path, const std::string& how) {
  SCOPED_TRACE(how);
  auto data = TKrxDiskDatabaseData::Acquire(path);
  bool multiUser = false, readOnly = false;
  EXPECT_FALSE(data->Open({}, multiUser, false, readOnly)) << "repair asked for";
  const int32_t session = data->ConnectSession();
  EXPECT_FALSE(KrxJournal::Exists(KrxJournal::NameFor(path)));
  EXPECT_EQ(data->TableList().TableNames(), std::vector<std::string>{kTable});
  auto table = TKrxDiskTableData::OpenTable(*data, kTable);
  const bool rebuilt = table->Fields().Count() == 5;
  EXPECT_TRUE(rebuilt || table->Fields().Count() == 4);
  EXPECT_EQ(table->IndexDefs().size(), 2u);

  // Every row once, with its values, read in physical order.
  std::vector<bool> seen(kRows + 1, false);
  int rows = 0, wrong = 0;
  TKrxCursor c(session);
  table->Attach(c);
  EXPECT_EQ(table->RecordCount(c), kRows);
  for (int found = table->ReadRecord(c, TKrxReadMode::First); found == kKrxRecordFound;
       found = table->ReadRecord(c, TKrxReadMode::Next)) {
    ++rows;
    const int id = table->GetField(c, 0).AsInt32();
    if (id < 1 || id > kRows || seen[static_cast<size_t>(id)]) {
      ++wrong;
      continue;
    }
    seen[static_cast<size_t>(id)] = true;
    const std::vector<uint8_t> blob = table->GetBlobData(c, 3);
    const std::string expected = BlobFor(id);
    if (table->GetField(c, 1).StringValue() != NameFor(id) || table->GetField(c, 2).AsInt32() != QtyFor(id) ||
        std::string(blob.begin(), blob.end()) != expected || (rebuilt && !table->GetField(c, 4).IsNull()))
      ++wrong;
  }
  table->Detach(c);
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(wrong, 0);
  // Both indexes agree with the records.
  try {
    table->CheckIndexes(session);
    table->CheckRecordPageIndex(session);
  } catch (const EKrxException& e) {
    ADD_FAILURE() << e.what();
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(table->IndexOrder(session, i).size(), static_cast<size_t>(kRows)) << i;
  table.reset();
  // No page in use that nothing holds: the pages of a rebuild that never
  // committed went back to the free space.
  const TKrxPageCheck pages = KrxCheckPages(*data, session);
  EXPECT_TRUE(pages.Sound()) << pages.notHeld.size() << " pages in use held by nothing, " << pages.notInUse.size()
                             << " held but free";
  data->DisconnectSession(session);
  data->Close();
  return rebuilt;
}

// The pages in use of a file as its next start finds them (a journal played
// back, pages no commit wrote freed), each with its bytes but for the
// WriteCounter, which every allocation draws at random. Two files with the
// same image hold the same tables, record for record and entry for entry.
using PageImage = std::map<int32_t, std::vector<uint8_t>>;

PageImage ImageOf(const std::string& path) {
  auto data = TKrxDiskDatabaseData::Acquire(path);
  bool multiUser = false, readOnly = false;
  EXPECT_FALSE(data->Open({}, multiUser, false, readOnly)) << "repair asked for";
  const int32_t session = data->ConnectSession();
  EXPECT_FALSE(KrxJournal::Exists(KrxJournal::NameFor(path)));
  TKrxDiskPageManager& pages = data->DiskPageManager();
  EXPECT_EQ(pages.ReloadMainHeader().fileState, kKrxFileStateConsistent);
  EXPECT_FALSE(pages.MainHeader().uncommittedAllocations);
  PageImage image;
  pages.LockHeader();
  const std::vector<int32_t> inUse = pages.FreeSpace().PagesInUse();
  pages.UnlockHeader();
  for (int32_t pageNo : inUse) {
    std::vector<uint8_t>& bytes = image[pageNo];
    bytes.resize(pages.PageSize());
    pages.ReadPageBytes(pageNo, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
    std::fill(bytes.begin() + KrxPageHeader::kWriteCounter, bytes.begin() + KrxPageHeader::kWriteCounter + 4, 0);
  }
  data->DisconnectSession(session);
  data->Close();
  return image;
}

class AlterCrashTest : public ::testing::TestWithParam<int> {};

TEST_P(AlterCrashTest, KilledAlterLeavesTheOldTableOrTheNewOneWhole) {
  test::TempDir dir;
  const std::string base = dir.File("base.krx"), path = dir.File("cpbill.krx");
  BuildTable(base);
  const auto copyBase = [&] {
    std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(KrxJournal::NameFor(path));
  };
  // The two states a kill may leave, each checked record by record once.
  copyBase();
  EXPECT_FALSE(ExpectWholeTable(path, "before"));
  const PageImage before = ImageOf(path);
  copyBase();
  const auto start = std::chrono::steady_clock::now();
  const AlterRun whole = RunAlter(path, {}, 0);
  const int64_t wholeUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(whole.exitCode, 0);
  ASSERT_GT(whole.steps.journalRecords, 10);
  ASSERT_GT(whole.steps.databaseWrites, 10);
  EXPECT_TRUE(ExpectWholeTable(path, "after"));
  const PageImage after = ImageOf(path);
  ASSERT_NE(before, after);

  std::mt19937 rng(26 + static_cast<unsigned>(GetParam()));
  int kills = 0, inCommit = 0;
  for (int round = 0; kills < kKillsPerPart && round < 2 * kKillsPerPart && !::testing::Test::HasFailure();
       ++round) {
    copyBase();
    Stop stop;
    int64_t killAfterUs = 0;
    if (round % 10 == 9) {
      // At a step of the commit: a journal record, or a write to the file.
      const bool journal = rng() % 2 == 0;
      stop.step = journal ? TKrxCommitStep::JournalRecordWritten : TKrxCommitStep::DatabaseWritten;
      stop.count = 1 + static_cast<int>(rng() % static_cast<unsigned>(journal ? whole.steps.journalRecords
                                                                               : whole.steps.databaseWrites));
    } else {
      killAfterUs = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(wholeUs));
    }
    const AlterRun run = RunAlter(path, stop, static_cast<int>(killAfterUs));
    const std::string how = "round " + std::to_string(round) + " exit " + std::to_string(run.exitCode) +
                            (killAfterUs > 0 ? " killed after " + std::to_string(killAfterUs) + " us"
                                             : " stopped at step " + std::to_string(stop.count));
    ASSERT_TRUE(run.exitCode == -1 || run.exitCode == kStoppedExit || run.exitCode == 0) << how;
    if (run.exitCode != 0) ++kills;
    if (KrxJournal::Exists(KrxJournal::NameFor(path))) ++inCommit;
    const PageImage image = ImageOf(path);
    if (image != before && image != after) {
      ADD_FAILURE() << how << ": the file holds neither the old table nor the new one";
      ExpectWholeTable(path, how);
    }
  }
  EXPECT_GE(kills, kKillsPerPart);
  EXPECT_GT(inCommit, 0);  // some kills found a commit under way
}

INSTANTIATE_TEST_SUITE_P(Parts, AlterCrashTest, ::testing::Range(0, kParts));

}  // namespace
}  // namespace krx
