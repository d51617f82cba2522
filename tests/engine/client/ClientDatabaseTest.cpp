// The database component over real database files: connecting, the file
// name property, listing tables, transactions, passwords and sessions.
#include <gtest/gtest.h>

#include <filesystem>

#include "ClientRowSetDataSet.h"
#include "KrxDatabase.h"
#include "KrxDatabaseDataRegistry.h"
#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxQuery.h"
#include "KrxSession.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

// Runs the action and returns the text of any EKrxException it throws, or "no error" when it
// returns normally. Other exception types pass straight through to the test. The expected strings
// therefore include the " - Native error: N" suffix.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EKrxException& e) {
    return e.what();
  }
  return "no error";
}

class ClientDatabase : public ::testing::Test {
 protected:
  // Makes a fresh file in this test's temp directory through a throwaway component. Password and
  // cipher id are set before CreateDataBase so that the file carries them. The defaults, an empty
  // password and cipher 0, give a plain file. Returns the full path for other components to
  // connect to.
  std::string NewFile(const std::string& name, const std::string& password = {}, uint8_t cipher = 0) {
    std::string file = dir_.File(name);
    TKrxDatabase maker;
    maker.SetDatabaseFileName(file);
    maker.SetPassword(password);
    maker.SetCipherID(cipher);
    maker.CreateDataBase();
    return file;
  }
  // Per-test directory; every file NewFile makes lives under it.
  test::TempDir dir_;
};

TEST_F(ClientDatabase, ConnectsTakesOverFileSettingsAndDisconnects) {
  std::string file = NewFile("a.db");
  TKrxDatabase db;
  db.SetDatabaseName("QUOTE");
  db.SetDatabaseFileName(file);
  db.SetPageSize(8192);  // only for new files: the file's own wins
  db.Connect();
  EXPECT_TRUE(db.Connected());
  // These are the values the file reports after connecting, so the 8192 set above is replaced by
  // 4096.
  EXPECT_EQ(db.PageSize(), 4096);
  EXPECT_EQ(db.ExtentPageCount(), 8);
  EXPECT_EQ(db.MaxConnections(), 500);
  // The registry tracks open files by path: Connect opens this one there, and Disconnect below
  // closes it again.
  EXPECT_TRUE(TKrxDatabaseDataRegistry::Instance().IsOpen(file));
  // The alias cannot change while connected (22106). The closed-state counterpart, 22107, comes
  // from StartTransaction after the disconnect.
  EXPECT_EQ(MessageOf([&] { db.SetDatabaseName("OTHER"); }),
            "Cannot perform this operation on an open database - Native error: 22106");
  db.Disconnect();
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(TKrxDatabaseDataRegistry::Instance().IsOpen(file));
  EXPECT_EQ(MessageOf([&] { db.StartTransaction(); }),
            "Cannot perform this operation on a closed database - Native error: 22107");
}

TEST_F(ClientDatabase, MissingFileRaisesWithThePathAndStaysDisconnected) {
  TKrxDatabase db;
  db.SetDatabaseName("QUOTE");
  std::string missing = dir_.File("no-such-file");
  db.SetDatabaseFileName(missing);
  // Connect checks that the file exists and puts the full path into the message.
  EXPECT_EQ(MessageOf([&] { db.Connect(); }),
            "Database file '" + missing + "' does not exist - Native error: 22002");
  EXPECT_FALSE(db.Connected());
  TKrxDatabase unnamed;
  // A component with no alias fails on that first (22102), even though it has no file name either.
  EXPECT_EQ(MessageOf([&] { unnamed.Connect(); }), "Database name missing - Native error: 22102");
}

TEST_F(ClientDatabase, SameFileNameKeepsTheConnectionAnotherClosesOpenDataSets) {
  std::string first = NewFile("first.db");
  std::string second = NewFile("second.db");
  TKrxDatabase db;
  db.SetDatabaseName("FILENAMETEST");
  db.SetDatabaseFileName(first);
  db.Connect();

  TKrxFieldDefs defs;
  defs.Add("FItemID", TKrxAdvancedType::Integer);
  // The lambda captures the field defs by copy, so the factory stays valid for as long as the
  // dataset keeps it.
  test::RowSetDataSet rows([defs] { return std::make_unique<TKrxRowSet>(defs); }, true);
  rows.SetDatabaseName("filenametest");  // aliases match without regard to case
  rows.Open();
  // Opening resolves the alias to this component and registers the dataset in its DataSets list.
  EXPECT_EQ(rows.Database(), &db);
  EXPECT_EQ(db.DataSets().size(), 1u);

  // Setting the same file name again leaves the connection alone: the component stays connected
  // and the dataset stays open.
  db.SetDatabaseFileName(first);
  EXPECT_TRUE(db.Connected());
  EXPECT_TRUE(rows.Active());

  // A different name disconnects first, closing and unregistering every dataset, and only then
  // stores the new name.
  db.SetDatabaseFileName(second);
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(rows.Active());
  EXPECT_TRUE(db.DataSets().empty());
  EXPECT_EQ(db.DatabaseFileName(), second);
}

TEST_F(ClientDatabase, ListingTablesOfADisconnectedDatabaseConnectsAndDisconnects) {
  std::string file = NewFile("tables.db");
  {
    // Adds two tables directly through the disk data layer, below the component. The block scope
    // releases that data before the component opens the file. The second name is stored in the
    // national code page, yet the listing gives back the same text as the source literal.
    auto data = TKrxDiskDatabaseData::Acquire(file);
    bool multiUser = false, readOnly = false;
    data->Open({}, multiUser, false, readOnly);
    data->TableList().Add(kKrxEngineSession, {"cqproduct", data->GetNextObjectID(), 10, 11, 12});
    data->TableList().Add(kKrxEngineSession, {KrxUtf8ToGb("客户"), data->GetNextObjectID(), 13, 14, 15});
    // Commit writes the table list into the file before Close, so a later connect sees both
    // entries.
    data->Commit(kKrxEngineSession, true);
    data->Close();
  }
  TKrxDatabase db;
  db.SetDatabaseName("LIST");
  db.SetDatabaseFileName(file);
  std::vector<std::string> names;
  // On a disconnected component the listing connects just for itself and disconnects again.
  // Afterwards neither the component nor the registry holds the file.
  db.GetTableNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"cqproduct", "客户"}));
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(TKrxDatabaseDataRegistry::Instance().IsOpen(file));

  // Never raises: a missing file leaves the list as it was.
  db.SetDatabaseFileName(dir_.File("gone.db"));
  std::vector<std::string> none{"kept"};
  db.GetTableNames(none);
  EXPECT_EQ(none, (std::vector<std::string>{"kept"}));
}

TEST_F(ClientDatabase, TransactionsOnTheComponent) {
  TKrxDatabase db;
  db.SetDatabaseName("TX");
  db.SetDatabaseFileName(NewFile("tx.db"));
  db.Connect();
  EXPECT_FALSE(db.InTransaction());
  db.StartTransaction();
  EXPECT_TRUE(db.InTransaction());
  // Transactions do not nest (22001). Commit and Rollback each end the current one.
  EXPECT_EQ(MessageOf([&] { db.StartTransaction(); }), "Database already in transaction - Native error: 22001");
  db.Commit();
  EXPECT_FALSE(db.InTransaction());
  db.StartTransaction();
  db.Rollback();
  EXPECT_FALSE(db.InTransaction());
}

TEST_F(ClientDatabase, PasswordIsAskedForAndRetriedAndMustAgreeWithinTheProcess) {
  std::string file = NewFile("secret.db", "开单", 1);
  TKrxDatabase db;
  db.SetDatabaseName("SECRET");
  db.SetDatabaseFileName(file);
  db.SetCipherID(1);
  // With no OnPassword handler set, a refused password makes Connect throw 30445 at once.
  db.SetPassword("wrong");
  EXPECT_EQ(MessageOf([&] { db.Connect(); }),
            "Cannot open database because incorrect password - Native error: 30445");
  EXPECT_FALSE(db.Connected());

  int asked = 0;
  // Connect calls the handler after each refused password and retries with whatever password it
  // set. The first answer is still wrong and the second is right, so the handler runs exactly
  // twice.
  db.OnPassword = [&](TKrxDatabase& target) {
    ++asked;
    target.SetPassword(asked == 1 ? "still wrong" : "开单");
    return true;
  };
  db.Connect();
  EXPECT_TRUE(db.Connected());
  EXPECT_EQ(asked, 2);

  TKrxDatabase second;
  second.SetDatabaseName("SECRET2");
  second.SetDatabaseFileName(file);
  second.SetCipherID(1);
  second.SetPassword("other");
  // The file is still open in this process under the right password. A component giving another
  // password gets 20298 rather than the file's own 30445.
  EXPECT_EQ(MessageOf([&] { second.Connect(); }), "Database password is invalid. - Native error: 20298");
}

TEST(ClientSessions, DefaultSessionAndUniqueNames) {
  TKrxSessionList& sessions = KrxSessions();
  // A session named "Default" exists from the start. Lookups ignore case, while the session keeps
  // its stored spelling.
  ASSERT_NE(sessions.FindSession("default"), nullptr);
  EXPECT_EQ(sessions.FindSession("DEFAULT")->SessionName(), "Default");
  {
    // Constructing a session registers it by name, and destroying it at the end of the block
    // unregisters it. A duplicate in another case throws 22105 from its constructor.
    TKrxSession mine("Billing");
    EXPECT_EQ(sessions.FindSession("billing"), &mine);
    EXPECT_EQ(MessageOf([] { TKrxSession again("BILLING"); }), "Duplicate session name 'BILLING' - Native error: 22105");
    // A database component takes its session name in the constructor. Aliases must be unique
    // within a session regardless of case (22104). An unknown session name throws 20002 during
    // construction.
    TKrxDatabase a("Billing");
    a.SetDatabaseName("QUOTE");
    TKrxDatabase b("Billing");
    EXPECT_EQ(MessageOf([&] { b.SetDatabaseName("quote"); }), "Duplicate database name 'quote' - Native error: 22104");
    EXPECT_EQ(mine.FindDatabase("Quote"), &a);
  }
  EXPECT_EQ(sessions.FindSession("Billing"), nullptr);
  EXPECT_EQ(MessageOf([] { TKrxDatabase lost("Nowhere"); }), "Invalid session name 'Nowhere' - Native error: 20002");
}

TEST_F(ClientDatabase, DataSetWithoutItsOwnComponentGetsATemporaryOne) {
  std::string file = NewFile("temp.db");
  TKrxFieldDefs defs;
  defs.Add("FItemID", TKrxAdvancedType::Integer);
  test::RowSetDataSet rows([defs] { return std::make_unique<TKrxRowSet>(defs); }, true);
  // The name here is a file path, not the alias of any component. Opening therefore makes a
  // temporary component in the default session, and its alias is that path.
  rows.SetDatabaseName(file);
  rows.Open();
  ASSERT_NE(rows.Database(), nullptr);
  EXPECT_TRUE(rows.Database()->Temporary());
  EXPECT_TRUE(TKrxDatabaseDataRegistry::Instance().IsOpen(file));
  rows.Close();
  // The session keeps connections by default.
  EXPECT_TRUE(TKrxDatabaseDataRegistry::Instance().IsOpen(file));
  TKrxDatabase* temporary = KrxSessions().DefaultSession().FindDatabase(file);
  ASSERT_NE(temporary, nullptr);
  // With KeepConnection off, closing the last dataset disconnects the temporary component and also
  // removes it from the session.
  temporary->SetKeepConnection(false);
  rows.Open();
  rows.Close();
  EXPECT_FALSE(TKrxDatabaseDataRegistry::Instance().IsOpen(file));
  EXPECT_EQ(KrxSessions().DefaultSession().FindDatabase(file), nullptr);
}

// Datasets that note when they close, to see the order of a disconnect.
class NotedRows : public test::RowSetDataSet {
 public:
  // Appends "rows" to the shared log when it closes. The log is held by reference, so it must
  // outlive this object. The destructor closes the dataset while the override is still callable.
  NotedRows(std::vector<std::string>& log, TKrxFieldDefs defs)
      : RowSetDataSet([defs] { return std::make_unique<TKrxRowSet>(defs); }, true), log_(log) {}
  ~NotedRows() override { Close(); }

 protected:
  void AfterClose() override { log_.push_back("rows"); }

 private:
  std::vector<std::string>& log_;
};

// The query counterpart of NotedRows: it logs "query" on close.
class NotedQuery : public TKrxQuery {
 public:
  explicit NotedQuery(std::vector<std::string>& log) : TKrxQuery("NotedQuery"), log_(log) {}
  ~NotedQuery() override { Close(); }

 protected:
  void AfterClose() override { log_.push_back("query"); }

 private:
  std::vector<std::string>& log_;
};

TEST_F(ClientDatabase, DisconnectClosesQueriesFirstThenOtherDataSets) {
  TKrxDatabase db;
  db.SetDatabaseName("ORDER");
  db.SetDatabaseFileName(NewFile("order.db"));
  db.Connect();
  {
    TKrxQuery maker;
    maker.SetDatabaseName("ORDER");
    maker.SetSQLText("create table t(fid integer); insert into t values (1)");
    // One SQL text holds both statements. The query reaches the connected component through its
    // alias.
    maker.ExecSQL();
  }
  std::vector<std::string> log;
  TKrxFieldDefs defs;
  defs.Add("FItemID", TKrxAdvancedType::Integer);
  // The other dataset opens first, so that list order alone would close it
  // first.
  NotedRows rows(log, defs);
  rows.SetDatabaseName("ORDER");
  rows.Open();
  NotedQuery query(log);
  query.SetDatabaseName("ORDER");
  query.SetSQLText("select fid from t");
  query.Open();
  // Queries close before the other datasets, even though the rows dataset registered first. A
  // closed query reports zero records.
  db.Disconnect();
  EXPECT_EQ(log, (std::vector<std::string>{"query", "rows"}));
  EXPECT_FALSE(rows.Active());
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.RecordCount(), 0);
}

TEST_F(ClientDatabase, WithoutKeepConnectionTheLastDataSetClosingDisconnects) {
  std::string file = NewFile("keep.db");
  TKrxDatabase db;
  db.SetDatabaseName("KEEP");
  db.SetDatabaseFileName(file);
  db.SetKeepConnection(false);
  TKrxQuery first, second;
  for (TKrxQuery* query : {&first, &second}) {
    query->SetDatabaseName("KEEP");
    query->SetSQLText("select count(*) from t");
  }
  {
    TKrxQuery maker;
    maker.SetDatabaseName("KEEP");
    maker.SetSQLText("create table t(fid integer)");
    // With KeepConnection off, executing connected the component and let it go again, as the check
    // after this block shows.
    maker.ExecSQL();
  }
  // Executing resolved, connected and let go again.
  EXPECT_FALSE(db.Connected());
  first.Open();
  second.Open();
  EXPECT_TRUE(db.Connected());
  // UseCount counts the open datasets. The connection stays while the count is above zero, and the
  // close that brings it to zero disconnects and frees the file in the registry.
  EXPECT_EQ(db.UseCount(), 2);
  first.Close();
  EXPECT_TRUE(db.Connected());
  second.Close();
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(TKrxDatabaseDataRegistry::Instance().IsOpen(file));

  // With it (the default) the connection stays.
  db.SetKeepConnection(true);
  first.Open();
  first.Close();
  EXPECT_TRUE(db.Connected());
  // With KeepConnection on, the count still drops to 0, but the connection remains.
  EXPECT_EQ(db.UseCount(), 0);
}

TEST_F(ClientDatabase, AnEncipheredFileNamesItsOwnCipher) {
  std::string file = NewFile("cipher.db", "开单", 4);
  TKrxDatabase db;
  db.SetDatabaseName("CIPHER");
  db.SetDatabaseFileName(file);
  db.SetPassword("开单");
  // Here the component's cipher id stays 0 until Connect. After Connect it reads 4 from the file,
  // so the password alone is enough to open it.
  EXPECT_EQ(db.CipherID(), 0);
  db.Connect();
  EXPECT_EQ(db.CipherID(), 4);
}

TEST(ClientSessions, RenamingNeedsAFreeNameAndAnInactiveSession) {
  TKrxSession billing("Billing2");
  TKrxSession reports("Reports2");
  // Rename checks every session, the default one included, and ignores case (22105). An empty name
  // throws 22103, while the component's own name in another case is accepted.
  EXPECT_EQ(MessageOf([&] { reports.SetSessionName("billing2"); }),
            "Duplicate session name 'billing2' - Native error: 22105");
  EXPECT_EQ(MessageOf([&] { reports.SetSessionName("default"); }),
            "Duplicate session name 'default' - Native error: 22105");
  EXPECT_EQ(MessageOf([&] { reports.SetSessionName(""); }), "Session name missing - Native error: 22103");
  reports.SetSessionName("REPORTS2");  // its own name in another case
  reports.SetSessionName("Statistics2");
  EXPECT_EQ(KrxSessions().FindSession("statistics2"), &reports);
  EXPECT_EQ(KrxSessions().FindSession("Reports2"), nullptr);
  // Once the session is active, any rename throws 22108.
  reports.SetActive(true);
  EXPECT_EQ(MessageOf([&] { reports.SetSessionName("Other2"); }),
            "Cannot perform this operation on an active session - Native error: 22108");
}

}  // namespace
}  // namespace krx
