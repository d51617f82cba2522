// Four processes in multi-user mode run small transactions of inserts,
// updates and deletes on shared tables, through SQL text. Each keeps a model
// of what it committed; at the end the file holds exactly the committed
// changes, the shared counter lost no increment, the indexes agree with the
// records and the file opens without repair.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"
#include "../storage/SessionsTestChild.h"

namespace krx {
namespace {

// Each worker runs 2000 iterations; every tenth one runs autocommitted statements instead of a
// transaction.
constexpr int kProcesses = 4;
constexpr int kTransactionsPerProcess = 2000;

// What one worker committed, written to a file by the child and read back by the parent.
struct Outcome {
  std::map<int, int> rows;  // FID -> FVAL as committed
  int increments = 0;       // committed increments of the shared counter
  // Transactions ended by rollback; the test needs at least one across all workers.
  int rolledBack = 0;
  // Exceptions plus failed read checks; the test expects none.
  int failures = 0;
};

void Exec(TKrxQuery& q, const std::string& sql) {
  q.Close();
  q.SetSQLText(sql);
  q.ExecSQL();
}

// One process's run; the outcome goes to a file for the parent.
int RunWorker(const std::string& path, const std::string& outFile, int worker) {
  // Each worker connects to the shared file in multi-user mode under its own database name.
  TKrxDatabase db;
  db.SetDatabaseName("MUSTRESS" + std::to_string(worker));
  db.SetDatabaseFileName(path);
  db.SetMultiUser(true);
  db.Connect();
  TKrxQuery q("MUSTRESSQ" + std::to_string(worker));
  q.SetDatabaseName("MUSTRESS" + std::to_string(worker));

  // A fixed seed per worker makes every run repeat the same sequence of operations.
  std::mt19937 random(1000 + worker);
  Outcome committed;
  // Worker w takes keys from w * 100000, so worker 2 inserts 200000, 200001 and so on. Keys never
  // collide between workers, and the owner is recovered as fid / 100000.
  int nextID = worker * 100000;
  for (int t = 0; t < kTransactionsPerProcess; ++t) {
    // Works on a copy, which becomes the committed model only after the commit succeeds.
    std::map<int, int> rows = committed.rows;
    // True for t = 9, 19, 29 and so on: 200 of the 2000 iterations.
    const bool autoCommit = t % 10 == 9;
    try {
      if (autoCommit) {
        // One statement outside a transaction, then the counter: each
        // commits on its own.
        if (!rows.empty()) {
          auto it = std::next(rows.begin(), static_cast<long>(random() % rows.size()));
          int value = static_cast<int>(random() % 1000);
          Exec(q, "update items set fval = " + std::to_string(value) + " where fid = " + std::to_string(it->first));
          // Recorded only after the update returns, since an autocommitted statement is committed
          // once it succeeds.
          committed.rows[it->first] = value;
        }
        Exec(q, "update counter set n = n + 1");
        ++committed.increments;
        continue;
      }
      Exec(q, "start transaction");
      int ops = 1 + static_cast<int>(random() % 3);
      for (int op = 0; op < ops; ++op) {
        // With fewer than three rows only inserts are chosen, so updates and deletes always have
        // rows to pick from.
        int kind = rows.size() < 3 ? 0 : static_cast<int>(random() % 3);
        if (kind == 0) {
          int id = nextID++;
          int value = static_cast<int>(random() % 1000);
          Exec(q, "insert into items(fid, fowner, fval) values (" + std::to_string(id) + ", " +
                      std::to_string(worker) + ", " + std::to_string(value) + ")");
          rows[id] = value;
        } else {
          auto it = std::next(rows.begin(), static_cast<long>(random() % rows.size()));
          if (kind == 1) {
            int value = static_cast<int>(random() % 1000);
            Exec(q, "update items set fval = " + std::to_string(value) + " where fid = " + std::to_string(it->first));
            it->second = value;
          } else {
            Exec(q, "delete from items where fid = " + std::to_string(it->first));
            rows.erase(it);
          }
        }
      }
      // The counter is incremented inside the transaction, so a rollback must undo the increment
      // too.
      Exec(q, "update counter set n = n + 1");
      // About one transaction in five is rolled back, discarding both its row changes and its
      // increment.
      if (random() % 5 == 0) {
        Exec(q, "rollback");
        ++committed.rolledBack;
      } else {
        Exec(q, "commit");
        committed.rows = rows;
        ++committed.increments;
      }
      // Every fifth iteration checks that the worker's own rows read back exactly as its model. An
      // autocommit iteration never reaches here, since t % 5 == 0 and t % 10 == 9 never meet.
      if (t % 5 == 0) {
        // Its own rows, read while the others write theirs.
        q.Close();
        q.SetSQLText("select count(*) as cnt, sum(fval) as total from items where fowner = " + std::to_string(worker));
        q.Open();
        int64_t total = 0;
        for (const auto& [id, value] : committed.rows) total += value;
        int64_t count = q.FieldByName("cnt").AsLargeInt();
        // When the model is empty the total is taken as 0 without reading the field.
        int64_t sum = committed.rows.empty() ? 0 : q.FieldByName("total").AsLargeInt();
        if (count != static_cast<int64_t>(committed.rows.size()) || sum != total) {
          std::fprintf(stderr, "worker %d, transaction %d: reads %lld rows summing %lld, committed %zu summing %lld\n",
                       worker, t, static_cast<long long>(count), static_cast<long long>(sum), committed.rows.size(),
                       static_cast<long long>(total));
          ++committed.failures;
        }
        q.Close();
      }
    } catch (const EKrxException& e) {
      std::fprintf(stderr, "worker %d, transaction %d: %s\n", worker, t, e.what());
      ++committed.failures;
      // Rolls back a transaction left open by the error. Any error from the rollback is swallowed,
      // because the failure is already counted.
      try {
        if (db.InTransaction()) db.Rollback();
      } catch (...) {
      }
    }
  }
  q.Close();
  db.Disconnect();
  // The first line holds increments, rollbacks and failures, followed by one "fid fval" pair per
  // line, which ReadOutcome parses in the same order.
  std::ofstream out(outFile);
  out << committed.increments << ' ' << committed.rolledBack << ' ' << committed.failures << '\n';
  for (const auto& [id, value] : committed.rows) out << id << ' ' << value << '\n';
  // A failed write makes the child exit with 2.
  return out ? 0 : 2;
}

Outcome ReadOutcome(const std::string& file) {
  Outcome o;
  std::ifstream in(file);
  in >> o.increments >> o.rolledBack >> o.failures;
  int id, value;
  while (in >> id >> value) o.rows[id] = value;
  return o;
}

TEST(MultiUserStressTest, FourProcessesKeepEveryCommittedChangeAndNoRolledBackOne) {
  test::TempDir dir;
  const std::string path = dir.File("stress.krx");
  {
    TKrxDatabase db;
    db.SetDatabaseName("MUSTRESSSETUP");
    db.SetDatabaseFileName(path);
    db.SetMaxConnections(16);
    db.CreateDataBase();
    db.Connect();
    TKrxQuery q("MUSTRESSSETUPQ");
    q.SetDatabaseName("MUSTRESSSETUP");
    Exec(q, "create table items(fid integer, fowner integer, fval integer)");
    // Both indexes are checked against the records at the end.
    Exec(q, "create index ixowner on items(fowner, fid)");
    Exec(q, "create index ixval on items(fval)");
    Exec(q, "create table counter(n integer)");
    Exec(q, "insert into counter(n) values (0)");
    q.Close();
    db.Disconnect();
  }

  std::vector<std::unique_ptr<test::ChildProcess>> workers;
  for (int w = 0; w < kProcesses; ++w) {
    std::string out = dir.File("outcome" + std::to_string(w));
    workers.push_back(std::make_unique<test::ChildProcess>(
        [path, out, w](test::ChildProcess&) { return RunWorker(path, out, w); }, 420));
  }
  for (auto& worker : workers) EXPECT_EQ(worker->Finish(480000), 0);

  std::map<int, int> expected;
  int increments = 0, rolledBack = 0;
  for (int w = 0; w < kProcesses; ++w) {
    Outcome o = ReadOutcome(dir.File("outcome" + std::to_string(w)));
    EXPECT_EQ(o.failures, 0) << "worker " << w;
    increments += o.increments;
    rolledBack += o.rolledBack;
    // Key ranges are disjoint, since a worker makes at most 2000 * 3 = 6000 inserts starting from
    // w * 100000, so merging loses no row.
    expected.insert(o.rows.begin(), o.rows.end());
  }
  // The fixed seeds must produce at least one rollback, so that discarded changes are actually
  // exercised.
  EXPECT_GT(rolledBack, 0);

  // Reopened by itself: consistent, and holding exactly what was committed.
  auto data = std::make_shared<TKrxDiskDatabaseData>(path);
  bool multiUser = false, readOnly = false;
  // Reopened alone, outside multi-user mode; a false return is what the test takes as the file
  // opening without repair.
  EXPECT_FALSE(data->Open({}, multiUser, false, readOnly));
  int32_t session = data->ConnectSession();
  {
    auto items = TKrxDiskTableData::OpenTable(*data, "ITEMS");
    TKrxCursor c(session);
    items->Attach(c);
    std::map<int, int> stored;
    std::map<int, int> owners;
    for (int r = items->ReadRecord(c, TKrxReadMode::First); r == kKrxRecordFound;
         r = items->ReadRecord(c, TKrxReadMode::Next)) {
      int id = items->GetField(c, 0).AsInt32();
      // A full scan must meet each key exactly once.
      EXPECT_EQ(stored.count(id), 0u) << "record " << id << " twice";
      stored[id] = items->GetField(c, 2).AsInt32();
      // The owner must match the key range, so key 300042 belongs to worker 3.
      EXPECT_EQ(items->GetField(c, 1).AsInt32(), id / 100000);
    }
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(items->RecordCount(c), static_cast<int64_t>(expected.size()));
    EXPECT_NO_THROW(items->CheckRecordPageIndex(session));
    EXPECT_NO_THROW(items->CheckIndexes(session));
    // Each of the two indexes must list exactly as many entries as there are records.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(items->IndexOrder(session, i).size(), expected.size());
    items->Detach(c);

    auto counter = TKrxDiskTableData::OpenTable(*data, "COUNTER");
    TKrxCursor cc(session);
    counter->Attach(cc);
    ASSERT_EQ(counter->ReadRecord(cc, TKrxReadMode::First), kKrxRecordFound);
    // The counter must equal every committed increment and none of the rolled-back ones. A worker
    // with no failures contributes its 200 autocommit increments plus one per committed
    // transaction.
    EXPECT_EQ(counter->GetField(cc, 0).AsInt32(), increments);
    counter->Detach(cc);
  }
  data->DisconnectSession(session);
  data->Close();
}

}  // namespace
}  // namespace krx
