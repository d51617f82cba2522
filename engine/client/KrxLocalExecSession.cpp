/*
 * Implements the execution session over a database component's local session. Session number,
 * database data and transaction calls pass straight through to the TKrxLocalSession. The value
 * format is copied from the component's short date format and decimal separator, or taken as
 * given. Memory and temporary databases always come from the process-wide registry, whatever this
 * session connects to.
 */
#include "KrxLocalExecSession.h"

#include "KrxDatabase.h"
#include "KrxDatabaseDataRegistry.h"
#include "KrxLocalSession.h"
#include "KrxStatementDatabase.h"

namespace krx {

TKrxLocalExecSession::TKrxLocalExecSession(TKrxDatabase& database, const TKrxFormatSettings& settings,
                                           bool requestLive)
    : database_(database), session_(database.LocalSession()), requestLive_(requestLive) {
  format_.shortDateFormat = settings.shortDateFormat;
  format_.decimalSeparator = settings.decimalSeparator;
}

// owned_ is declared before database_ and session_, so it is initialised first and both references
// can bind to the object it holds.
TKrxLocalExecSession::TKrxLocalExecSession(std::unique_ptr<TKrxDatabase> statementDatabase, TKrxValueFormat format)
    : owned_(std::move(statementDatabase)),
      database_(*owned_),
      session_(owned_->LocalSession()),
      format_(std::move(format)),
      requestLive_(false) {}

TKrxLocalExecSession::~TKrxLocalExecSession() = default;

// Throws "database closed" while the local session is attached to "MEMORY" or "TEMP", since Data()
// needs a file attachment.
TKrxDiskDatabaseData& TKrxLocalExecSession::Database() { return session_.Data(); }

int32_t TKrxLocalExecSession::SessionID() const { return session_.SessionNumber(); }

bool TKrxLocalExecSession::InTransaction() const { return session_.InTransaction(); }

void TKrxLocalExecSession::StartTransaction() { session_.StartTransaction(); }

void TKrxLocalExecSession::Commit(bool flush) { session_.Commit(flush); }

void TKrxLocalExecSession::Rollback() { session_.Rollback(); }

std::unique_ptr<TKrxExecSession> TKrxLocalExecSession::OpenExternal(const std::string& fileName,
                                                                    const std::string& password,
                                                                    TKrxExternalUse use) {
  // The statement's session gets this session's format_, so it reads text values into numbers and
  // dates the same way.
  return KrxOpenStatementDatabase(database_, fileName, password, use, format_);
}

TKrxDiskDatabaseData* TKrxLocalExecSession::FileDatabase() { return session_.IsStore() ? nullptr : &session_.Data(); }

TKrxMemoryDatabaseData* TKrxLocalExecSession::MemoryDatabase() {
  return &TKrxDatabaseDataRegistry::Instance().MemoryDatabase();
}

TKrxTemporaryDatabaseData& TKrxLocalExecSession::TemporaryDatabase() {
  return TKrxDatabaseDataRegistry::Instance().TemporaryDatabase();
}

}  // namespace krx
