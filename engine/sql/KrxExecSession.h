// What running statements need from the connection they run in: the open
// database, the session number, the transaction state, the rules for
// reading text values into numbers and dates, and the in-memory and
// temporary databases. The client layer hands one to the processor;
// TKrxDirectExecSession serves code that holds a database object itself
// (tools, tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace krx {

class TKrxDiskDatabaseData;
class TKrxMemoryDatabaseData;
class TKrxTemporaryDatabaseData;

// How text assigned to a number or date column is read.
struct TKrxValueFormat {
  // Letters y, M (or m) and d give the order of a date's parts; any
  // non-digit separates them.
  std::string shortDateFormat = "yyyy/M/d";
  char decimalSeparator = '.';
};

// What a statement reaches another database file for: a table (its rows or
// its definition), or an index of a table (CREATE INDEX, DROP INDEX). The
// connection may name what it opens for the statement by it.
enum class TKrxExternalUse { Table, Index };

class TKrxExecSession {
 public:
  TKrxExecSession();
  virtual ~TKrxExecSession();
  TKrxExecSession(const TKrxExecSession&) = delete;
  TKrxExecSession& operator=(const TKrxExecSession&) = delete;

  virtual TKrxDiskDatabaseData& Database() = 0;
  virtual int32_t SessionID() const = 0;
  virtual bool InTransaction() const = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit(bool flush) = 0;
  virtual void Rollback() = 0;
  virtual const TKrxValueFormat& ValueFormat() const = 0;
  // Whether results may be presented for editing.
  virtual bool RequestLive() const { return false; }
  // A session over another database file that a statement names, with
  // the statement's password; it lives until the statement ends. By
  // default the file is opened directly, reading text values as this
  // session does.
  virtual std::unique_ptr<TKrxExecSession> OpenExternal(const std::string& fileName, const std::string& password,
                                                        TKrxExternalUse use);
  // The process's in-memory database "MEMORY"; none where the connection
  // offers no in-memory tables.
  virtual TKrxMemoryDatabaseData* MemoryDatabase() { return nullptr; }
  // Set on the session that stands for the in-memory database in a
  // statement: its tables are those of MemoryDatabase().
  virtual bool InMemoryStore() const { return false; }
  // The process's temporary database "TEMP", where statements keep the
  // tables they need for their own work. A session that is given none
  // makes one of its own on first use.
  virtual TKrxTemporaryDatabaseData& TemporaryDatabase();
  // The database file whose transactions the session runs; none for a
  // connection to the in-memory or temporary database.
  virtual TKrxDiskDatabaseData* FileDatabase() { return InMemoryStore() ? nullptr : &Database(); }

  // Runs one statement. Inside a transaction it runs under a savepoint of
  // the session's pages: a statement that fails takes back its own changes
  // and the transaction goes on without them. Should the savepoint itself
  // fail, the whole transaction is rolled back rather than kept half done.
  void RunStatement(const std::function<void()>& statement);

 private:
  std::unique_ptr<TKrxTemporaryDatabaseData> ownTemporary_;
};

class TKrxDirectExecSession : public TKrxExecSession {
 public:
  TKrxDirectExecSession(TKrxDiskDatabaseData& database, int32_t sessionID) : database_(database), session_(sessionID) {}

  TKrxDiskDatabaseData& Database() override { return database_; }
  int32_t SessionID() const override { return session_; }
  bool InTransaction() const override { return inTransaction_; }
  // "Transaction is already active" when one runs; commit and roll back
  // need one ("Transaction is not active").
  void StartTransaction() override;
  void Commit(bool flush) override;
  void Rollback() override;
  const TKrxValueFormat& ValueFormat() const override { return format_; }
  TKrxValueFormat& MutableValueFormat() { return format_; }
  TKrxMemoryDatabaseData* MemoryDatabase() override { return memory_; }
  void SetMemoryDatabase(TKrxMemoryDatabaseData* memory) { memory_ = memory; }
  TKrxTemporaryDatabaseData& TemporaryDatabase() override;
  void SetTemporaryDatabase(TKrxTemporaryDatabaseData* temporary) { temporary_ = temporary; }

 private:
  TKrxDiskDatabaseData& database_;
  TKrxMemoryDatabaseData* memory_ = nullptr;
  TKrxTemporaryDatabaseData* temporary_ = nullptr;
  int32_t session_;
  bool inTransaction_ = false;
  TKrxValueFormat format_;
};

}  // namespace krx
