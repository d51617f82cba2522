// Connecting to a file that was not closed correctly or is of an old format:
// the question and its answers, the rebuild into a copy that replaces the
// file (every row, BLOB, index, autoincrement state, cipher and password
// carried over), the old-format conversion, a rebuild that fails, and what a
// silent component does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "KrxBytes.h"
#include "KrxDatabase.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxDatabaseRepair.h"
#include "KrxException.h"
#include "KrxFileHeader.h"
#include "KrxPage.h"
#include "KrxQuery.h"
#include "KrxTempDir.h"
#include "KrxTestFiles.h"

namespace krx {
namespace {

using test::ReadAllBytes;
using test::WriteAllBytes;

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::vector<std::string>>;
using Kind = TKrxDatabase::TKrxMessageKind;

// Byte offsets into the main file header that PatchHeader writes and ExpectRebuilt reads back: the
// format version is an 8-byte float at kVersionOffset, and the file state is a single byte at
// kFileStateOffset.
constexpr size_t kVersionOffset = 18;
constexpr size_t kFileStateOffset = 42;
// The cipher ID byte sits two bytes into the security header; the encryption test reads it back
// after the rebuild.
constexpr size_t kCipherOffset = kKrxSecurityHeaderOffset + 2;
// Position of page 0 in the file. DamageMostUpdated finds page n at kFirstPageOffset + n *
// pageSize_, so page 2 of a file with 4096-byte pages starts at 380 + 8192 = 8572.
constexpr int64_t kFirstPageOffset = 380;
constexpr int kRows = 300;

// Exact text that reaches OnQuestion when no OnNeedRepair handler is set.
const char kQuestion[] = "Database file was not correctly closed last time. Do you want to repair it?";

// A note of several pages, different per row, so that BLOB pages are shared
// and large ones both occur.
std::string NoteOf(int row) {
  // Every third row has no note. It is inserted as null and read back as an empty string, which is
  // what ExpectEveryRow compares against.
  if (row % 3 == 0) return {};
  std::string text;
  // Rows 1, 101, 151 and 251 get 2000 pieces, a note spanning many pages; rows 51 and 201 are
  // caught by the row % 3 rule first. All other rows get three pieces, small enough to share BLOB
  // pages.
  const int repeat = row % 50 == 1 ? 2000 : 3;
  for (int i = 0; i < repeat; ++i) text += "铜芯电缆 YJV-" + std::to_string(row) + "-" + std::to_string(i) + ";";
  return text;
}

// The cipher, password and page size fields must be set before CreateAndFill, because Configure
// and CreateAndFill read them when the file is made.
class DatabaseRepair : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::string file_ = dir_.File("cpbill.krx");

  // Every connection in a test uses the same file, cipher and password; the silent flag decides
  // whether a damaged file raises any question.
  void Configure(TKrxDatabase& db, const std::string& alias, bool silent = false) {
    db.SetDatabaseName(alias);
    db.SetDatabaseFileName(file_);
    db.SetSilentMode(silent);
    db.SetCipherID(cipherID_);
    db.SetPassword(password_);
  }

  // Close first so a query left open by an earlier statement can take new SQL.
  static void Exec(TKrxQuery& q, const std::string& sql) {
    q.Close();
    q.SetSQLText(sql);
    q.ExecSQL();
  }

  // Reads every row of the result with each field as a string, so whole results compare directly
  // against vectors of expected text.
  static Rows Select(TKrxQuery& q, const std::string& sql) {
    q.Close();
    q.SetSQLText(sql);
    q.Open();
    Rows rows;
    for (; !q.Eof(); q.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.Fields(i).AsString());
      rows.push_back(row);
    }
    q.Close();
    return rows;
  }

  // Real data: a table with an autoincrement key, a second index and a
  // memo, whose last rows were deleted (so the autoincrement state is more
  // than the rows show), and a second, empty table.
  void CreateAndFill() {
    TKrxDatabase db;
    // Created silent so that making the file raises no question.
    Configure(db, "MAKE", true);
    // Page size, extent page count and max connections set here are checked again by ExpectRebuilt
    // to show the rebuild kept them.
    db.SetPageSize(pageSize_);
    db.SetExtentPageCount(4);
    db.SetMaxConnections(40);
    db.CreateDataBase();
    db.Connect();
    TKrxQuery q("Fill");
    q.SetDatabaseName("MAKE");
    Exec(q, "create table cqproduct(fitemid autoinc primary key, fmodel varchar(40), fprice float, "
            "fnote memo blobblocksize 4096 blobcompressionalgorithm zlib)");
    Exec(q, "create index i_model on cqproduct(fmodel)");
    Exec(q, "create table cqempty(fid integer, fname varchar(10))");
    std::string script;
    // The model is 'M' followed by (row * 37) % 1000. Since 37 and 1000 share no factor, only row
    // 1 gets 'M37', which ExpectEveryRow looks up through the second index.
    for (int row = 1; row <= kRows + 2; ++row) {
      script += "insert into cqproduct(fmodel, fprice, fnote) values ('M" + std::to_string((row * 37) % 1000) + "', " +
                std::to_string(row) + ".5, " + (NoteOf(row).empty() ? "null" : "'" + NoteOf(row) + "'") + ");\n";
    }
    // All inserts run as one script, and fitemid comes from the autoincrement, 1 to 302.
    Exec(q, script);
    // Deleting keys 301 and 302 leaves the autoincrement state ahead of the largest stored key.
    Exec(q, "delete from cqproduct where fitemid > " + std::to_string(kRows));
    db.Disconnect();
  }

  // Rewrites the state byte and the version. With the default version only the state changes;
  // passing 2.5 or 1.0 marks the file as an old format. ASSERT_GT returns early from this void
  // helper if the file is too short.
  void PatchHeader(uint8_t fileState, double version = kKrxFormatVersion) {
    Bytes bytes = ReadAllBytes(file_);
    ASSERT_GT(bytes.size(), kKrxMainHeaderSize);
    PutU8(bytes.data(), kFileStateOffset, fileState);
    PutF64(bytes.data(), kVersionOffset, version);
    WriteAllBytes(file_, bytes);
  }

  void ExpectEveryRow(TKrxQuery& q) {
    Rows rows = Select(q, "select fitemid, fprice, fnote from cqproduct order by fitemid");
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRows));
    for (int row = 1; row <= kRows; ++row) {
      // Compares key, price as text and note, so row 7 must read {"7", "7.5", NoteOf(7)}.
      ASSERT_EQ(rows[row - 1], (std::vector<std::string>{std::to_string(row), std::to_string(row) + ".5", NoteOf(row)}))
          << "row " << row;
    }
    // The second index orders and finds.
    EXPECT_EQ(Select(q, "select fitemid from cqproduct where fmodel = 'M37'"), (Rows{{"1"}}));
    Rows byModel = Select(q, "select fmodel from cqproduct order by fmodel");
    ASSERT_EQ(byModel.size(), static_cast<size_t>(kRows));
    // Rows are compared as std::string vectors, so the index must return the model codes in the
    // byte order of their text.
    EXPECT_TRUE(std::is_sorted(byModel.begin(), byModel.end()));
    EXPECT_EQ(Select(q, "select count(*) from cqempty"), (Rows{{"0"}}));
  }

  // Overwrites the data part of the first page of the table's most-updated
  // file, as a commit cut off in the middle can leave it.
  void DamageMostUpdated(const std::string& table) {
    // The page number comes from the table list, read with the data file opened read-only and
    // closed again before the raw write below.
    int32_t pageNo = -1;
    {
      auto data = std::make_unique<TKrxDiskDatabaseData>(file_);
      bool multiUser = false, readOnly = true;
      data->Open({}, multiUser, false, readOnly);
      TKrxTableListEntry entry;
      ASSERT_TRUE(data->TableList().Find(table, entry));
      pageNo = entry.mostUpdatedPageNo;
      data->Close();
    }
    std::fstream out(file_, std::ios::in | std::ios::out | std::ios::binary);
    // Skips the page header and fills the rest of the page with 0x5A bytes, so the page keeps its
    // place but its contents are gone.
    out.seekp(kFirstPageOffset + int64_t{pageNo} * pageSize_ + int64_t{kKrxPageHeaderSize});
    const std::string garbage(pageSize_ - kKrxPageHeaderSize, '\x5A');
    out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }

  // nextID defaults to 303, the key after the two deleted rows; the damaged-page test passes 301
  // instead.
  void ExpectRebuilt(TKrxDatabase& db, int64_t nextID = kRows + 3) {
    EXPECT_TRUE(db.Connected());
    EXPECT_FALSE(db.NeedsRepair());
    EXPECT_FALSE(std::filesystem::exists(KrxRebuildCopyName(file_)));
    Bytes bytes = ReadAllBytes(file_);
    // The replacement file is marked consistent and carries the current format version.
    EXPECT_EQ(GetU8(bytes.data(), kFileStateOffset), kKrxFileStateConsistent);
    EXPECT_EQ(GetF64(bytes.data(), kVersionOffset), kKrxFormatVersion);
    EXPECT_EQ(db.PageSize(), pageSize_);
    EXPECT_EQ(db.ExtentPageCount(), 4);
    EXPECT_EQ(db.MaxConnections(), 40);
    TKrxQuery q("Check");
    q.SetDatabaseName(db.DatabaseName());
    ExpectEveryRow(q);
    // The autoincrement goes on after the deleted rows, the primary key
    // still refuses a duplicate.
    Exec(q, "insert into cqproduct(fmodel) values ('NEW')");
    EXPECT_EQ(Select(q, "select fitemid from cqproduct where fmodel = 'NEW'"),
              (Rows{{std::to_string(nextID)}}));
    // Key 1 already exists, so the primary key must reject this insert.
    EXPECT_THROW(Exec(q, "insert into cqproduct(fitemid, fmodel) values (1, 'DUP')"), EKrxException);
  }

  uint16_t pageSize_ = 4096;
  uint8_t cipherID_ = 0;
  std::string password_;
};

TEST_F(DatabaseRepair, AnsweringYesRebuildsTheFileWithEverythingInIt) {
  CreateAndFill();
  PatchHeader(kKrxFileStateCommitting);

  TKrxDatabase db;
  Configure(db, "REPAIR");
  int asked = 0, before = 0, after = 0;
  std::vector<int> percents;
  // The comma operator counts the question and then answers yes.
  db.OnNeedRepair = [&](TKrxDatabase&) { return ++asked, true; };
  db.BeforeRepair = [&](TKrxDatabase&) {
    ++before;
    // The copy is made beside the file while the file is closed.
    EXPECT_TRUE(std::filesystem::exists(file_));
  };
  db.OnRepairProgress = [&](TKrxDatabase&, int percent) { percents.push_back(percent); };
  db.AfterRepair = [&](TKrxDatabase&) { ++after; };
  // Any message during a successful repair fails the test.
  db.OnMessage = [&](TKrxDatabase&, Kind, const std::string& text) { ADD_FAILURE() << text; };
  db.Connect();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  ASSERT_FALSE(percents.empty());
  // Progress only moves forward and ends at 100.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
  ExpectRebuilt(db);
  db.Disconnect();

  // And the next connect finds nothing to repair.
  TKrxDatabase again;
  Configure(again, "AGAIN");
  again.OnNeedRepair = [&](TKrxDatabase&) { return ++asked, true; };
  // The rebuilt file is consistent, so the handler is not called and asked stays 1.
  again.Connect();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(again.NeedsRepair());
}

TEST_F(DatabaseRepair, WithoutTheEventTheQuestionGoesToTheQuestionCallback) {
  CreateAndFill();
  PatchHeader(kKrxFileStateCommitting);

  // Without repair events the rebuild reports through the progress handler.
  struct Recorder : IKrxProgress {
    std::vector<std::string> started;
    int last = -1, finished = 0;
    void Start(const std::string& message) override { started.push_back(message); }
    void Progress(int percent) override { last = percent; }
    // Never asks to stop, so the rebuild runs to the end.
    bool Aborted() const override { return false; }
    void Finish() override { ++finished; }
  } progress;

  TKrxDatabase db;
  Configure(db, "ASK");
  std::vector<std::string> questions;
  // With no OnNeedRepair handler set, the question arrives here; returning true accepts the
  // repair.
  db.OnQuestion = [&](TKrxDatabase&, const std::string& question) {
    questions.push_back(question);
    return true;
  };
  db.OnProgress = [&](TKrxDatabase&) -> IKrxProgress* { return &progress; };
  db.Connect();
  EXPECT_EQ(questions, (std::vector<std::string>{kQuestion}));
  EXPECT_EQ(progress.started, (std::vector<std::string>{"Repairing Database..."}));
  EXPECT_EQ(progress.last, 100);
  EXPECT_EQ(progress.finished, 1);
  ExpectRebuilt(db);
}

TEST_F(DatabaseRepair, AnsweringNoOrHavingNobodyToAskLeavesTheFileAsItIs) {
  CreateAndFill();
  PatchHeader(kKrxFileStateCommitting);
  const Bytes patched = ReadAllBytes(file_);

  struct Case {
    const char* name;
    bool silent;
    bool withEvent;
  };
  // In "answer No" the handler is asked once and declines. In "nobody to ask" there is no handler
  // and no OnQuestion. In "silent" a handler is set but must never be called.
  for (const Case& c : {Case{"answer No", false, true}, Case{"nobody to ask", false, false},
                        Case{"silent", true, true}}) {
    SCOPED_TRACE(c.name);
    TKrxDatabase db;
    Configure(db, "KEEP", c.silent);
    int asked = 0;
    if (c.withEvent) db.OnNeedRepair = [&](TKrxDatabase&) { return ++asked, false; };
    db.BeforeRepair = [&](TKrxDatabase&) { ADD_FAILURE() << "rebuilt"; };
    db.Connect();
    // The count is 1 only in the "answer No" case.
    EXPECT_EQ(asked, c.withEvent && !c.silent ? 1 : 0);
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(db.NeedsRepair());
    TKrxQuery q("Keep");
    q.SetDatabaseName("KEEP");
    // The unrepaired file is still readable, with all 300 rows.
    EXPECT_EQ(Select(q, "select count(*) from cqproduct"), (Rows{{std::to_string(kRows)}}));
    db.Disconnect();
    // Connecting and disconnecting without repair leaves every byte of the patched file unchanged,
    // including its state byte.
    EXPECT_EQ(ReadAllBytes(file_), patched);
  }

  // The owner of a silent component repairs when it decides to.
  TKrxDatabase db;
  Configure(db, "LATER", true);
  db.Connect();
  ASSERT_TRUE(db.NeedsRepair());
  // On a silent connection, an explicit Repair rebuilds the file with no question.
  db.Repair();
  ExpectRebuilt(db);
}

TEST_F(DatabaseRepair, OldFormatIsConvertedWithoutAQuestion) {
  CreateAndFill();
  // The state is consistent but the version is 2.5, so the old format is the only reason to
  // rebuild.
  PatchHeader(kKrxFileStateConsistent, 2.5);

  TKrxDatabase db;
  Configure(db, "OLD");
  db.OnNeedRepair = [&](TKrxDatabase&) -> bool {
    ADD_FAILURE() << "asked";
    return false;
  };
  std::vector<std::pair<Kind, std::string>> told;
  db.OnMessage = [&](TKrxDatabase&, Kind kind, const std::string& text) { told.emplace_back(kind, text); };
  db.Connect();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].first, Kind::Information);
  EXPECT_EQ(told[0].second,
            "Database file you are opening is of old format. It will be converted to the current Krx Database format "
            "now. It is recommended to make a backup of the database before continuing.");
  ExpectRebuilt(db);
}

// The copy cannot be made: a folder that is not empty holds its name.
void BlockCopyName(const std::string& file) {
  // Places a non-empty directory at the copy's name. The tests expect the rebuild to fail on it
  // and to leave the directory in place.
  std::filesystem::create_directory(KrxRebuildCopyName(file));
  std::ofstream(KrxRebuildCopyName(file) + "/keep") << "x";
}

TEST_F(DatabaseRepair, FailedRebuildLeavesTheOriginalAndWarns) {
  CreateAndFill();
  PatchHeader(kKrxFileStateCommitting);
  const Bytes patched = ReadAllBytes(file_);
  BlockCopyName(file_);

  TKrxDatabase db;
  Configure(db, "FAIL");
  db.OnNeedRepair = [](TKrxDatabase&) { return true; };
  std::vector<std::pair<Kind, std::string>> told;
  db.OnMessage = [&](TKrxDatabase&, Kind kind, const std::string& text) { told.emplace_back(kind, text); };
  db.Connect();
  ASSERT_EQ(told.size(), 1u);
  // A failed rebuild is reported as one warning, not as an exception.
  EXPECT_EQ(told[0].first, Kind::Warning);
  EXPECT_FALSE(told[0].second.empty());
  // Connected to the original as it was.
  EXPECT_TRUE(db.Connected());
  EXPECT_TRUE(db.NeedsRepair());
  TKrxQuery q("Fail");
  q.SetDatabaseName("FAIL");
  ExpectEveryRow(q);
  db.Disconnect();
  EXPECT_EQ(ReadAllBytes(file_), patched);
  EXPECT_TRUE(std::filesystem::exists(KrxRebuildCopyName(file_) + "/keep"));
}

TEST_F(DatabaseRepair, FailedConversionRaisesAndStaysDisconnected) {
  CreateAndFill();
  // Version 1.0 forces a conversion, which the blocked copy name makes fail.
  PatchHeader(kKrxFileStateConsistent, 1.0);
  const Bytes patched = ReadAllBytes(file_);
  BlockCopyName(file_);

  TKrxDatabase db;
  Configure(db, "NOCONVERT");
  try {
    db.Connect();
    ADD_FAILURE() << "connected";
  } catch (const EKrxException& e) {
    // Unlike a failed repair, a failed conversion throws from Connect with this text.
    EXPECT_STREQ(e.what(), "Cannot convert database to the new format. - Native error: 20238");
  }
  EXPECT_FALSE(db.Connected());
  EXPECT_EQ(ReadAllBytes(file_), patched);
}

TEST_F(DatabaseRepair, TableWhoseMostUpdatedFileIsLostIsRebuiltFromItsPages) {
  CreateAndFill();
  // The page is damaged before the state is marked, so the file holds lost data as well as an
  // unfinished commit.
  DamageMostUpdated("cqproduct");
  PatchHeader(kKrxFileStateCommitting);

  TKrxDatabase db;
  Configure(db, "LOST");
  db.OnNeedRepair = [](TKrxDatabase&) { return true; };
  db.OnMessage = [&](TKrxDatabase&, Kind, const std::string& text) { ADD_FAILURE() << text; };
  db.Connect();
  // The lost autoincrement value goes on after the largest stored one.
  ExpectRebuilt(db, kRows + 1);
}

TEST_F(DatabaseRepair, EncryptedFileKeepsItsCipherAndPassword) {
  // Set before CreateAndFill so the file is created encrypted and with 8192-byte pages, which
  // ExpectRebuilt then checks.
  cipherID_ = 3;
  password_ = "开单密码";
  pageSize_ = 8192;
  CreateAndFill();
  PatchHeader(kKrxFileStateCommitting);

  {
    TKrxDatabase db;
    Configure(db, "ENC");
    db.OnNeedRepair = [](TKrxDatabase&) { return true; };
    db.Connect();
    ExpectRebuilt(db);
  }
  Bytes bytes = ReadAllBytes(file_);
  EXPECT_EQ(GetU8(bytes.data(), kCipherOffset), 3);

  TKrxDatabase wrong;
  Configure(wrong, "WRONG");
  wrong.SetPassword("other");
  // The rebuilt file still rejects any password other than the original one.
  EXPECT_THROW(wrong.Connect(), EKrxException);
  TKrxDatabase right;
  Configure(right, "RIGHT");
  right.Connect();
  TKrxQuery q("Right");
  q.SetDatabaseName("RIGHT");
  // The count is 301: the 300 kept rows plus the 'NEW' row that ExpectRebuilt inserted.
  EXPECT_EQ(Select(q, "select count(*) from cqproduct"), (Rows{{std::to_string(kRows + 1)}}));
}

}  // namespace
}  // namespace krx
