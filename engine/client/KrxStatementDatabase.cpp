/*
 * Builds and connects the database component that a statement uses to reach another database file.
 * The component is named under the session list's lock, and its file name and password are
 * converted to UTF-8. A connect error is converted back to the national code page. The finished
 * component is handed to a new local exec session that owns it.
 */
#include "KrxStatementDatabase.h"

#include <mutex>

#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxLocalExecSession.h"
#include "KrxLocale.h"
#include "KrxSession.h"

namespace krx {

namespace {

constexpr const char* kTableDatabasePrefix = "ExternalDb";
constexpr const char* kIndexDatabasePrefix = "TEMP_DB";

}  // namespace

std::unique_ptr<TKrxExecSession> KrxOpenStatementDatabase(TKrxDatabase& queryDatabase, const std::string& fileName,
                                                          const std::string& password, TKrxExternalUse use,
                                                          const TKrxValueFormat& format,
                                                          const std::function<std::string()>& newGuid) {
  TKrxSession& session = queryDatabase.Session();
  auto database = std::make_unique<TKrxDatabase>(session.SessionName());
  {
    // The lock covers both the check for a taken name and the naming.
    std::lock_guard<std::recursive_mutex> guard(KrxSessions().Lock());
    const bool forIndex = use == TKrxExternalUse::Index;
    const std::string prefix = forIndex ? kIndexDatabasePrefix : kTableDatabasePrefix;
    std::string name = prefix + newGuid();
    while (forIndex && session.FindDatabase(name) != nullptr) name = prefix + newGuid();
    database->SetDatabaseName(std::move(name));
  }
  // The component speaks UTF-8, like every client property.
  database->SetDatabaseFileName(KrxGbToUtf8(fileName));
  database->SetPassword(KrxGbToUtf8(password));
  database->SetSilentMode(true);
  database->SetDisableTempFiles(queryDatabase.DisableTempFiles());
  try {
    // If Connect throws, the unique_ptr still owns the component and frees it as the exception
    // leaves.
    database->Connect();
  } catch (const EKrxException& e) {
    // Back to the national code page of the statement's other errors.
    throw EKrxException(KrxUtf8ToGb(e.Message()), e.NativeError());
  }
  return std::make_unique<TKrxLocalExecSession>(std::move(database), format);
}

}  // namespace krx
