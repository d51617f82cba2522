// A statement that names another database file reaches it through a
// database component made for the statement alone, in the session of the
// query's component and registered there under its name while the
// statement runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "KrxExecSession.h"
#include "KrxGuid.h"

namespace krx {

class TKrxDatabase;

// Makes and connects the component for `fileName` with `password` (both in
// the national code page, as the statement gives them): silent, taking
// DisableTempFiles from `queryDatabase`, named "ExternalDb" and a GUID from
// `newGuid` ("Duplicate database name '%s'" when that name is taken), or for
// an index change "TEMP_DB" and a GUID, drawn again while the name is
// taken. A failure to connect (a wrong password: "Database password is
// invalid.") is raised as it is, and leaves no component behind. The
// returned session owns the component and frees it when the statement ends.
std::unique_ptr<TKrxExecSession> KrxOpenStatementDatabase(
    TKrxDatabase& queryDatabase, const std::string& fileName, const std::string& password, TKrxExternalUse use,
    const TKrxValueFormat& format, const std::function<std::string()>& newGuid = KrxNewGuidText);

}  // namespace krx
