// The connection a query's statements run in: the database component's
// local session (its database object, session number and transaction) and
// the format in which text values are read into numbers and dates.
#pragma once

#include <memory>

#include "KrxExecSession.h"
#include "KrxFormatSettings.h"

namespace krx {

class TKrxDatabase;
class TKrxLocalSession;

class TKrxLocalExecSession : public TKrxExecSession {
 public:
  // The connection of the query's database component.
  TKrxLocalExecSession(TKrxDatabase& database, const TKrxFormatSettings& settings, bool requestLive);
  // The connection of a component made for one statement (see
  // KrxStatementDatabase.h): owned here, and freed with this session, which
  // disconnects it and takes it out of its session.
  TKrxLocalExecSession(std::unique_ptr<TKrxDatabase> statementDatabase, TKrxValueFormat format);
  ~TKrxLocalExecSession() override;
  TKrxLocalExecSession(const TKrxLocalExecSession&) = delete;
  TKrxLocalExecSession& operator=(const TKrxLocalExecSession&) = delete;

  TKrxDiskDatabaseData& Database() override;
  int32_t SessionID() const override;
  bool InTransaction() const override;
  // Through the local session, so that the database component sees a
  // transaction started or ended by SQL text.
  void StartTransaction() override;
  void Commit(bool flush) override;
  void Rollback() override;
  const TKrxValueFormat& ValueFormat() const override { return format_; }
  bool RequestLive() const override { return requestLive_; }
  // Another file is reached through a database component made for the
  // statement in this component's session.
  std::unique_ptr<TKrxExecSession> OpenExternal(const std::string& fileName, const std::string& password,
                                                TKrxExternalUse use) override;
  // The process's in-memory database, from the database data registry.
  TKrxMemoryDatabaseData* MemoryDatabase() override;
  // The process's temporary database, from the same registry.
  TKrxTemporaryDatabaseData& TemporaryDatabase() override;
  // None when the component connects to "MEMORY" or "TEMP".
  TKrxDiskDatabaseData* FileDatabase() override;

 private:
  std::unique_ptr<TKrxDatabase> owned_;
  TKrxDatabase& database_;
  TKrxLocalSession& session_;
  TKrxValueFormat format_;
  bool requestLive_;
};

}  // namespace krx
