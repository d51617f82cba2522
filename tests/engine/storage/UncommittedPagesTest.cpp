// Pages a transaction allocates are marked in use at once, but only its
// commit writes them. A process that dies before (killed, power lost) leaves
// them marked: the next process that is the file's only writer frees them,
// and says so in the repair log. While another process is connected its
// transaction's pages are left alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KrxDatabaseDataDisk.h"
#include "KrxRepairLog.h"
#include "KrxTempDir.h"
#include "SessionsTestChild.h"

namespace krx {
namespace {

constexpr uint16_t kDataPageType = static_cast<uint16_t>(TKrxPageType::TableRecord);

class UncommittedPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TKrxDiskDatabaseData data(path_);
    data.CreateDatabase({}, 8, 4096, 8);
    data.Close();
  }

  static std::unique_ptr<TKrxDiskDatabaseData> Connect(const std::string& path, bool multiUser, int32_t& session) {
    auto data = std::make_unique<TKrxDiskDatabaseData>(path);
    bool readOnly = false;
    data->Open({}, multiUser, false, readOnly);
    session = data->ConnectSession();
    return data;
  }

  // Allocates and fills `count` pages in the session's transaction.
  static std::vector<int32_t> Allocate(TKrxDiskDatabaseData& data, int32_t session, int count) {
    std::vector<int32_t> pages;
    for (int k = 0; k < count; ++k) {
      TKrxHeldPage page(data.PageManager().AllocatePage(session, kDataPageType));
      std::fill(page->Data(), page->Data() + page->DataSize(), static_cast<uint8_t>(k + 1));
      page->MarkDirty();
      pages.push_back(page->PageNo());
    }
    return pages;
  }

  // A child that allocates pages in a transaction, tells their numbers and
  // then dies (at once, or when told) without committing.
  static test::ChildProcess::Body DiesInATransaction(const std::string& path, bool multiUser, int count,
                                                     bool waitFirst) {
    return [=](test::ChildProcess& self) {
      int32_t session = -1;
      auto data = Connect(path, multiUser, session);
      for (int32_t pageNo : Allocate(*data, session, count)) {
        self.Tell(static_cast<char>(pageNo));  // small files: page numbers below 128
      }
      self.Tell('.');
      if (waitFirst && self.Await() != 'd') return 3;
      _exit(0);  // no commit, no roll back, no close
    };
  }

  static std::vector<int32_t> ReceivePages(test::ChildProcess& child) {
    std::vector<int32_t> pages;
    for (char c = child.Receive(); c != '.' && c != 0; c = child.Receive()) pages.push_back(c);
    return pages;
  }

  static std::vector<bool> InUse(TKrxDiskDatabaseData& data, const std::vector<int32_t>& pages) {
    std::vector<bool> used;
    for (int32_t pageNo : pages) used.push_back(data.DiskPageManager().FreeSpace().IsPageUsed(pageNo));
    return used;
  }

  test::TempDir dir_;
  std::string path_ = dir_.File("pages.krx");
};

TEST_F(UncommittedPagesTest, PagesOfAProcessThatDiedInATransactionAreFreedAtTheNextOpen) {
  for (bool multiUser : {false, true}) {
    SCOPED_TRACE(multiUser ? "multi-user" : "single-user");
    test::ChildProcess child(DiesInATransaction(path_, multiUser, 20, false));
    const std::vector<int32_t> pages = ReceivePages(child);
    ASSERT_EQ(pages.size(), 20u);
    EXPECT_EQ(child.Finish(), 0);

    int32_t session = -1;
    auto data = Connect(path_, multiUser, session);
    EXPECT_EQ(InUse(*data, pages), std::vector<bool>(pages.size(), false));
    EXPECT_FALSE(data->DiskPageManager().MainHeader().uncommittedAllocations);
    // The space is used again.
    std::vector<int32_t> again = Allocate(*data, session, 20);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, pages);
    data->Commit(session, false);
    EXPECT_EQ(InUse(*data, again), std::vector<bool>(again.size(), true));
    data->DisconnectSession(session);
    data->Close();
    std::remove(path_.c_str());
    SetUp();
  }
  std::ifstream log(KrxRepairLog::NameFor(path_));
  std::string line;
  std::getline(log, line);
  EXPECT_NE(line.find("20 pages were marked in use that no commit had written"), std::string::npos) << line;
}

TEST_F(UncommittedPagesTest, PagesOfALiveProcessAreLeftAloneUntilItCommits) {
  // Another multi-user process is in the middle of a transaction: its pages
  // are unwritten, and must stay its own.
  std::string path = path_;
  test::ChildProcess child([path](test::ChildProcess& self) {
    int32_t session = -1;
    auto data = Connect(path, true, session);
    for (int32_t pageNo : Allocate(*data, session, 6)) self.Tell(static_cast<char>(pageNo));
    self.Tell('.');
    if (self.Await() != 'c') return 3;
    data->Commit(session, false);
    data->DisconnectSession(session);
    self.Tell('d');
    return 0;
  });
  const std::vector<int32_t> pages = ReceivePages(child);
  ASSERT_EQ(pages.size(), 6u);
  {
    int32_t session = -1;
    auto data = Connect(path_, true, session);
    EXPECT_EQ(InUse(*data, pages), std::vector<bool>(pages.size(), true));
    const int32_t mine = Allocate(*data, session, 1).front();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), mine), 0);
    data->Rollback(session);
    data->DisconnectSession(session);
  }
  child.Send('c');
  EXPECT_EQ(child.Receive(), 'd');
  EXPECT_EQ(child.Finish(), 0);
  int32_t session = -1;
  auto data = Connect(path_, false, session);
  EXPECT_EQ(InUse(*data, pages), std::vector<bool>(pages.size(), true));
  for (size_t k = 0; k < pages.size(); ++k) {
    TKrxHeldPage page(data->PageManager().GetPage(session, pages[k]));
    EXPECT_EQ(page->Data()[100], static_cast<uint8_t>(k + 1)) << pages[k];
  }
}

}  // namespace
}  // namespace krx
