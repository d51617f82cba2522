// Statements may name a table of another database file ("file".table, or
// file.table): the table is reached through a session of its own over that
// file, opened with the statement's password for the time of the statement.
#pragma once

#include <memory>
#include <string>

#include "KrxExecSession.h"

namespace krx {

class TKrxDiskDatabaseData;

// A session over a database file opened for one statement. Outside any
// transaction: each change it makes commits when its statement's write
// batch ends. The file is closed again when this process had not opened it.
class TKrxExternalExecSession : public TKrxExecSession {
 public:
  TKrxExternalExecSession(const std::string& fileName, const std::string& password, TKrxValueFormat format);
  ~TKrxExternalExecSession() override;
  TKrxExternalExecSession(const TKrxExternalExecSession&) = delete;
  TKrxExternalExecSession& operator=(const TKrxExternalExecSession&) = delete;

  TKrxDiskDatabaseData& Database() override { return *database_; }
  int32_t SessionID() const override { return session_; }
  bool InTransaction() const override { return false; }
  // SQL text starts and ends transactions in the query's own session only.
  void StartTransaction() override;
  void Commit(bool flush) override;
  void Rollback() override;
  const TKrxValueFormat& ValueFormat() const override { return format_; }

 private:
  std::shared_ptr<TKrxDiskDatabaseData> database_;
  int32_t session_ = -1;
  bool openedHere_ = false;
  TKrxValueFormat format_;
};

// The in-memory database as a statement's store: the query session's
// number and value format, no transactions (in-memory tables keep every
// change at once).
class TKrxMemoryExecSession : public TKrxExecSession {
 public:
  explicit TKrxMemoryExecSession(TKrxExecSession& query) : query_(query) {}

  TKrxDiskDatabaseData& Database() override { return query_.Database(); }
  int32_t SessionID() const override { return query_.SessionID(); }
  bool InTransaction() const override { return false; }
  void StartTransaction() override;
  void Commit(bool flush) override;
  void Rollback() override;
  const TKrxValueFormat& ValueFormat() const override { return query_.ValueFormat(); }
  TKrxMemoryDatabaseData* MemoryDatabase() override { return query_.MemoryDatabase(); }
  TKrxTemporaryDatabaseData& TemporaryDatabase() override { return query_.TemporaryDatabase(); }
  bool InMemoryStore() const override { return true; }

 private:
  TKrxExecSession& query_;
};

// The session a statement's table lives in: the in-memory database's when
// the table is in-memory ("In-memory tables are not available in this
// database" where the connection has none), the query's own when no
// database file is named, else one over that file; kept in `external`
// until the statement ends.
TKrxExecSession& KrxTableSession(TKrxExecSession& session, const std::string& databaseName,
                                 const std::string& password, const std::string& tableName, bool inMemory,
                                 std::unique_ptr<TKrxExecSession>& external,
                                 TKrxExternalUse use = TKrxExternalUse::Table);

}  // namespace krx
