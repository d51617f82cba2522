// A scan in physical order that stops on a record while the table changes
// under it (through another cursor of its session, another session, another
// process, or its own open transaction) goes on exactly as a scan begun
// afresh would read the records behind its place: nothing deleted, every
// record inserted or changed behind it, nothing of a page that left the
// table.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "KrxDatabaseDataDisk.h"
#include "KrxTableDataDisk.h"
#include "KrxTempDir.h"
#include "MultiUserConnection.h"
#include "SessionsTestChild.h"

namespace krx {
namespace {

using test::Connection;

// (page, slot, FID) of every record the cursor reads.
using Record = std::tuple<int32_t, int, int>;
using Records = std::vector<Record>;

Record Read(TKrxDiskTableData& t, const TKrxCursor& c) {
  return {c.recordID.pageNo, c.recordID.slot, t.GetField(c, 0).AsInt32()};
}
bool Behind(const Record& r, const TKrxRecordID& place) {
  return place < TKrxRecordID{std::get<0>(r), static_cast<uint16_t>(std::get<1>(r))};
}
int Fid(const Record& r) { return std::get<2>(r); }

void Insert(TKrxDiskTableData& t, TKrxCursor& c, int fid) {
  t.PrepareNewRecord(c);
  t.SetField(c, 0, TKrxVariant::FromInt32(fid));
  t.SetField(c, 1, TKrxVariant::FromString("padding"));
  t.InsertRecord(c);
}

Records ReadOn(TKrxDiskTableData& t, TKrxCursor& c, TKrxReadMode mode) {
  Records read;
  for (int found = t.ReadRecord(c, mode); found == kKrxRecordFound; found = t.ReadRecord(c, TKrxReadMode::Next))
    read.push_back(Read(t, c));
  return read;
}

// The records a scan begun afresh finds behind `place`.
Records FreshScanBehind(TKrxDiskTableData& t, int32_t session, const TKrxRecordID& place) {
  TKrxCursor fresh(session);
  t.Attach(fresh);
  Records behind;
  for (const auto& r : ReadOn(t, fresh, TKrxReadMode::First))
    if (Behind(r, place)) behind.push_back(r);
  t.Detach(fresh);
  return behind;
}

// Deletes the records the predicate picks (by record ID and FID).
void DeleteWhere(TKrxDiskTableData& t, TKrxCursor& c, const std::function<bool(const TKrxRecordID&, int)>& doomed) {
  int found = t.ReadRecord(c, TKrxReadMode::First);
  while (found == kKrxRecordFound) {
    if (!doomed(c.recordID, t.GetField(c, 0).AsInt32())) {
      found = t.ReadRecord(c, TKrxReadMode::Next);
      continue;
    }
    t.DeleteRecord(c);  // the cursor stays on the next record, else the prior
    found = c.position == TKrxCursorPosition::OnRecord ? t.ReadRecord(c, TKrxReadMode::Current) : kKrxRecordNotFound;
  }
}

// A change made while the scan stands on `place` (the record of FID `stop`,
// or the one after it).
using Change = std::function<void(TKrxDiskTableData&, TKrxCursor&, const TKrxRecordID& place, int stop)>;
constexpr int kStop = 3;

// Another process, forked before this one opens the file, that makes a
// change when told to.
class OtherProcess {
 public:
  OtherProcess(const std::string& path, const Change& change, int stop)
      : child_([path, change, stop](test::ChildProcess& self) {
          if (self.Await() != 'g') return 3;
          Connection other(path);
          auto table = TKrxDiskTableData::OpenTable(*other.data, "T");
          TKrxCursor c(other.session);
          table->Attach(c);
          TKrxRecordID place;
          for (int found = table->ReadRecord(c, TKrxReadMode::First); found == kKrxRecordFound && !place.IsValid();
               found = table->ReadRecord(c, TKrxReadMode::Next))
            if (table->GetField(c, 0).AsInt32() == stop) place = c.recordID;
          change(*table, c, place, stop);
          table->Detach(c);
          self.Tell('d');
          return 0;
        }) {}
  // True when the change was made and the process ended well.
  bool MakeChange() {
    child_.Send('g');
    return child_.Receive() == 'd' && child_.Finish() == 0;
  }

 private:
  test::ChildProcess child_;
};

class PhysicalScanInterleavingTest : public ::testing::Test {
 protected:
  // A table of three full record pages, FIDs 0, 1, ... in physical order.
  std::string CreateFile(const std::string& name) {
    std::string path = dir_.File(name);
    TKrxDiskDatabaseData data(path);
    data.CreateDatabase({}, 8, 4096, 8);
    TKrxTableDefinition def;
    def.fields.Add("FID", TKrxAdvancedType::Integer);
    def.fields.Add("FPAD", TKrxAdvancedType::FixedChar, 300);
    TKrxDiskTableData::CreateTable(data, "T", def);
    auto t = TKrxDiskTableData::OpenTable(data, "T");
    TKrxCursor c(data.ConnectSession());
    t->Attach(c);
    recordsPerPage_ = t->RecordsPerPage();
    for (int fid = 0; fid < 3 * recordsPerPage_; ++fid) Insert(*t, c, fid);
    t->Detach(c);
    data.Close();
    return path;
  }

  // The scan's records read before the change, at its place.
  static Records ScanTo(TKrxDiskTableData& t, TKrxCursor& scan, int stop = kStop) {
    Records read;
    for (int found = t.ReadRecord(scan, TKrxReadMode::First); found == kKrxRecordFound;
         found = t.ReadRecord(scan, TKrxReadMode::Next)) {
      read.push_back(Read(t, scan));
      if (Fid(read.back()) == stop) break;
    }
    return read;
  }

  test::TempDir dir_;
  int recordsPerPage_ = 0;
};

TEST_F(PhysicalScanInterleavingTest, AScanGoesOnOverWhatChangedUnderIt) {
  struct Case {
    const char* name;
    Change change;
  };
  const int perPage = [&] {
    CreateFile("probe.krx");
    return recordsPerPage_;
  }();
  ASSERT_GT(perPage, kStop + 3);
  const std::vector<Case> changes = {
      {"deletes the next record",
       [](TKrxDiskTableData& t, TKrxCursor& c, const TKrxRecordID&, int stop) {
         DeleteWhere(t, c, [stop](const TKrxRecordID&, int fid) { return fid == stop + 1; });
       }},
      {"deletes the scan's page, its record too",
       [](TKrxDiskTableData& t, TKrxCursor& c, const TKrxRecordID& place, int) {
         DeleteWhere(t, c, [&](const TKrxRecordID& id, int) { return id.pageNo == place.pageNo; });
       }},
      {"deletes the scan's page and inserts a page of new records",
       [perPage](TKrxDiskTableData& t, TKrxCursor& c, const TKrxRecordID& place, int) {
         DeleteWhere(t, c, [&](const TKrxRecordID& id, int) { return id.pageNo == place.pageNo; });
         for (int i = 0; i < perPage; ++i) Insert(t, c, 1000 + i);
       }},
      {"fills a slot behind the scan freed just before",
       [](TKrxDiskTableData& t, TKrxCursor& c, const TKrxRecordID&, int stop) {
         DeleteWhere(t, c, [stop](const TKrxRecordID&, int fid) { return fid == stop + 2; });
         Insert(t, c, 2000);
       }},
      {"changes a record behind the scan",
       [](TKrxDiskTableData& t, TKrxCursor& c, const TKrxRecordID&, int stop) {
         for (int found = t.ReadRecord(c, TKrxReadMode::First); found == kKrxRecordFound;
              found = t.ReadRecord(c, TKrxReadMode::Next)) {
           if (t.GetField(c, 0).AsInt32() != stop + 1) continue;
           t.SetField(c, 0, TKrxVariant::FromInt32(3000));
           t.UpdateRecord(c);
           return;
         }
       }},
      {"deletes the next page",
       [](TKrxDiskTableData& t, TKrxCursor& c, const TKrxRecordID& place, int) {
         int32_t next = -1;
         DeleteWhere(t, c, [&](const TKrxRecordID& id, int) {
           if (next < 0 && place.pageNo < id.pageNo) next = id.pageNo;
           return id.pageNo == next;
         });
       }},
      {"empties the table", [](TKrxDiskTableData& t, TKrxCursor& c, const TKrxRecordID&, int) { t.Empty(c.session); }},
  };
  enum class Who { SameSession, OtherSession, OtherProcess };
  const std::pair<Who, const char*> changers[] = {
      {Who::SameSession, "another cursor of the session"},
      {Who::OtherSession, "another session"},
      {Who::OtherProcess, "another process"},
  };
  // The scan stands on the first page, or on the second after passing from
  // the first, when the pages ahead of it are known.
  const int stops[] = {kStop, perPage + kStop};
  int run = 0;
  for (const Case& change : changes) {
    for (const auto& [who, whoName] : changers) {
      for (const int stop : stops) {
        SCOPED_TRACE(std::string(whoName) + " " + change.name + ", the scan on FID " + std::to_string(stop));
        const std::string path = CreateFile("scan" + std::to_string(run++) + ".krx");
        std::unique_ptr<OtherProcess> otherProcess;
        if (who == Who::OtherProcess) otherProcess = std::make_unique<OtherProcess>(path, change.change, stop);
        Connection connection(path);
        auto t = TKrxDiskTableData::OpenTable(*connection.data, "T");
        TKrxCursor scan(connection.session);
        t->Attach(scan);
        Records before = ScanTo(*t, scan, stop);
        ASSERT_EQ(Fid(before.back()), stop);
        const TKrxRecordID place = scan.recordID;
        const Records untouched = FreshScanBehind(*t, connection.session, place);

        if (otherProcess) {
          ASSERT_TRUE(otherProcess->MakeChange());
        } else {
          const int32_t session =
              who == Who::SameSession ? connection.session : connection.data->ConnectSession();
          TKrxCursor c(session);
          t->Attach(c);
          change.change(*t, c, place, stop);
          t->Detach(c);
          if (who == Who::OtherSession) connection.data->DisconnectSession(session);
        }

        const Records behind = FreshScanBehind(*t, connection.session, place);
        EXPECT_NE(behind, untouched) << "the change must reach behind the scan";
        EXPECT_EQ(ReadOn(*t, scan, TKrxReadMode::Next), behind);
        t->Detach(scan);
      }
    }
  }
}

TEST_F(PhysicalScanInterleavingTest, AScanSeesItsOwnTransactionAndWhatARollbackRestores) {
  const std::string path = CreateFile("transaction.krx");
  Connection connection(path);
  auto t = TKrxDiskTableData::OpenTable(*connection.data, "T");
  TKrxCursor scan(connection.session), change(connection.session);
  scan.inTransaction = change.inTransaction = true;
  t->Attach(scan);
  t->Attach(change);
  const Records all = ReadOn(*t, scan, TKrxReadMode::First);
  ASSERT_EQ(all.size(), static_cast<size_t>(3 * recordsPerPage_));

  ScanTo(*t, scan);
  const TKrxRecordID place = scan.recordID;
  // Uncommitted: the rest of the scan's page and the whole next page.
  DeleteWhere(*t, change, [&](const TKrxRecordID& id, int fid) {
    return (id.pageNo == place.pageNo && fid > kStop) || (fid >= recordsPerPage_ && fid < 2 * recordsPerPage_);
  });
  Records expected;
  for (const auto& r : all)
    if (Fid(r) >= 2 * recordsPerPage_) expected.push_back(r);
  EXPECT_EQ(ReadOn(*t, scan, TKrxReadMode::Next), expected);

  // Back to where the transaction began, with the scan standing on a page
  // the transaction had emptied.
  ScanTo(*t, scan);
  connection.data->Rollback(connection.session);
  t->CleanupAfterRollback(connection.session);
  scan.inTransaction = change.inTransaction = false;
  Records rest;
  for (const auto& r : all)
    if (Fid(r) > kStop) rest.push_back(r);
  EXPECT_EQ(ReadOn(*t, scan, TKrxReadMode::Next), rest);
  EXPECT_EQ(ReadOn(*t, scan, TKrxReadMode::First), all);
  t->Detach(change);
  t->Detach(scan);
}

TEST_F(PhysicalScanInterleavingTest, AChangeCounterBackWhereItWasAfterARollbackHidesNoDeletedPage) {
  const std::string path = CreateFile("counter.krx");
  OtherProcess deleter(path, [](TKrxDiskTableData& t, TKrxCursor& c, const TKrxRecordID& place, int) {
    DeleteWhere(t, c, [&](const TKrxRecordID& id, int) { return id.pageNo == place.pageNo; });
  }, kStop);
  Connection connection(path);
  auto t = TKrxDiskTableData::OpenTable(*connection.data, "T");
  TKrxCursor scan(connection.session), change(connection.session);
  t->Attach(scan);
  t->Attach(change);
  ScanTo(*t, scan);
  // A page's worth of inserts, read past on the scan's page and rolled back.
  change.inTransaction = true;
  for (int i = 0; i < recordsPerPage_; ++i) Insert(*t, change, 1000 + i);
  ASSERT_EQ(t->ReadRecord(scan, TKrxReadMode::Next), kKrxRecordFound);
  const TKrxRecordID place = scan.recordID;
  connection.data->Rollback(connection.session);
  t->CleanupAfterRollback(connection.session);
  change.inTransaction = false;
  // Another process deletes the scan's page: as many changes as were
  // rolled back, so the change counter is back where the scan saw it.
  ASSERT_TRUE(deleter.MakeChange());
  const Records behind = FreshScanBehind(*t, connection.session, place);
  ASSERT_EQ(behind.size(), static_cast<size_t>(2 * recordsPerPage_));
  EXPECT_EQ(ReadOn(*t, scan, TKrxReadMode::Next), behind);
  t->Detach(change);
  t->Detach(scan);
}

}  // namespace
}  // namespace krx
