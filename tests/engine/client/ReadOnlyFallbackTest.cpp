// A second process that opens a file in single-user mode while another
// process holds it: it connects read-only, sees the committed rows, cannot
// change anything, and the first process's data stays as that process left
// it. Both sides go through the database and query components.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../storage/SessionsTestChild.h"
#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

std::string Scalar(TKrxQuery& q, const std::string& sql) {
  q.Close();
  q.SetSQLText(sql);
  q.Open();
  std::string value = q.Eof() ? std::string() : q.Fields(0).AsString();
  q.Close();
  return value;
}

void Exec(TKrxQuery& q, const std::string& sql) {
  q.Close();
  q.SetSQLText(sql);
  q.ExecSQL();
}

void Configure(TKrxDatabase& db, const std::string& alias, const std::string& path) {
  db.SetDatabaseName(alias);
  db.SetDatabaseFileName(path);
  db.SetSilentMode(true);
}

// The first process holds the file and writes; a second one connects while
// it does, reads, and fails at every change; the owner checks its rows (and
// writes again when asked to); a later connection sees the owner's data.
void RunSecondProcessBesideOwner(const std::string& path, bool ownerWritesAfter) {
  {
    TKrxDatabase db;
    Configure(db, "MAKE", path);
    db.CreateDataBase();
    db.Connect();
    TKrxQuery q("Make");
    q.SetDatabaseName("MAKE");
    Exec(q, "create table cqproduct(fitemid integer, fmodel varchar(20))");
    Exec(q, "create index i_item on cqproduct(fitemid)");
    Exec(q, "insert into cqproduct values (1, 'YJV'); insert into cqproduct values (2, 'BV')");
  }

  test::ChildProcess owner([path, ownerWritesAfter](test::ChildProcess& self) {
    TKrxDatabase db;
    Configure(db, "OWNER", path);
    db.Connect();
    if (db.ReadOnly()) return 2;
    TKrxQuery q("Owner");
    q.SetDatabaseName("OWNER");
    Exec(q, "insert into cqproduct values (3, 'RVV')");
    self.Tell('c');
    if (self.Await() != 'g') return 3;
    if (Scalar(q, "select count(*) from cqproduct") != "3") return 4;
    if (Scalar(q, "select fmodel from cqproduct where fitemid = 1") != "YJV") return 5;
    if (!ownerWritesAfter) return 0;
    Exec(q, "update cqproduct set fmodel = 'YJV-2' where fitemid = 1");
    if (Scalar(q, "select fmodel from cqproduct where fitemid = 1") != "YJV-2") return 6;
    return 0;
  });
  ASSERT_EQ(owner.Receive(), 'c');

  {
    TKrxDatabase db;
    Configure(db, "SECOND", path);
    db.Connect();
    EXPECT_TRUE(db.ReadOnly());
    TKrxQuery q("Second");
    q.SetDatabaseName("SECOND");
    EXPECT_EQ(Scalar(q, "select count(*) from cqproduct"), "3");
    EXPECT_EQ(Scalar(q, "select fmodel from cqproduct where fitemid = 3"), "RVV");
    for (const char* change : {"insert into cqproduct values (9, 'X')",
                               "update cqproduct set fmodel = 'X' where fitemid = 1",
                               "delete from cqproduct where fitemid = 2", "create table other(fid integer)",
                               "drop table cqproduct"}) {
      SCOPED_TRACE(change);
      EXPECT_THROW(Exec(q, change), EKrxException) << "a read-only connection changed the file";
    }
    EXPECT_EQ(Scalar(q, "select count(*) from cqproduct"), "3");
    // The owner's commits leave their journal file empty; the read-only
    // process's refused changes put nothing into it.
    const std::string journal = path + "-journal";
    EXPECT_EQ(std::filesystem::exists(journal) ? std::filesystem::file_size(journal) : 0u, 0u)
        << "a read-only commit left its journal";
    // Nor may it replace the file by a rebuilt copy.
    q.Close();
    try {
      db.Repair();
      ADD_FAILURE() << "rebuilt a file another process holds";
    } catch (const EKrxException& e) {
      EXPECT_EQ(e.Message(), "Error - database file " + path + " is in use.");
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  }

  owner.Send('g');
  EXPECT_EQ(owner.Finish(), 0);

  // With the owner gone the file is writable again and holds its rows.
  TKrxDatabase db;
  Configure(db, "AFTER", path);
  db.Connect();
  EXPECT_FALSE(db.ReadOnly());
  TKrxQuery q("After");
  q.SetDatabaseName("AFTER");
  EXPECT_EQ(Scalar(q, "select count(*) from cqproduct"), "3");
  EXPECT_EQ(Scalar(q, "select fmodel from cqproduct where fitemid = 1"), ownerWritesAfter ? "YJV-2" : "YJV");
  EXPECT_EQ(Scalar(q, "select count(*) from cqproduct where fitemid = 9"), "0");
}

TEST(ReadOnlyFallback, SecondSingleUserProcessReadsButCannotWrite) {
  test::TempDir dir;
  RunSecondProcessBesideOwner(dir.File("shared.krx"), false);
}

// The read-only process's failed changes leave nothing behind (no journal)
// that would stop the owner's next commit or later undo it.
TEST(ReadOnlyFallback, OwnerStillWritesAfterTheReadOnlyProcessTriedTo) {
  test::TempDir dir;
  RunSecondProcessBesideOwner(dir.File("shared.krx"), true);
}

}  // namespace
}  // namespace krx
