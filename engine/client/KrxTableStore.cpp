/*
 * Routes each table operation to one of two back ends, chosen once from the session: the session's
 * stream store when it is a store, otherwise its disk database. Disk calls that drop, rename,
 * empty or change indexes also get the session number, which the stream calls do not take.
 * Emptying and index changes open the table's shared data object and act on it. NewSource builds
 * the matching record source and sets the active index on that source's own cursor.
 */
#include "KrxTableStore.h"

#include "KrxLocalSession.h"
#include "KrxStreamTableSource.h"
#include "KrxTableDataDisk.h"
#include "KrxTableDataStream.h"
#include "KrxTableSource.h"

namespace krx {

TKrxTableStore::TKrxTableStore(TKrxLocalSession& session) : session_(session.SessionNumber()) {
  // Exactly one of stream_ and disk_ is set, and every method tests stream_ to pick the back end.
  if (session.IsStore()) stream_ = session.Store();
  else disk_ = &session.Data();
}

bool TKrxTableStore::TableExists(const std::string& name) {
  return stream_ != nullptr ? TKrxStreamTableData::TableExists(*stream_, name)
                            : TKrxDiskTableData::TableExists(*disk_, name);
}

std::shared_ptr<TKrxTableData> TKrxTableStore::OpenTable(const std::string& name) {
  if (stream_ != nullptr) return TKrxStreamTableData::OpenTable(*stream_, name);
  return TKrxDiskTableData::OpenTable(*disk_, name);
}

void TKrxTableStore::CreateTable(const std::string& name, const TKrxTableDefinition& definition) {
  if (stream_ != nullptr) TKrxStreamTableData::CreateTable(*stream_, name, definition);
  else TKrxDiskTableData::CreateTable(*disk_, name, definition);
}

void TKrxTableStore::DropTable(const std::string& name) {
  if (stream_ != nullptr) TKrxStreamTableData::DropTable(*stream_, name);
  else TKrxDiskTableData::DropTable(*disk_, name, session_);
}

void TKrxTableStore::RenameTable(const std::string& name, const std::string& newName) {
  if (stream_ != nullptr) TKrxStreamTableData::RenameTable(*stream_, name, newName);
  else TKrxDiskTableData::RenameTable(*disk_, name, newName, session_);
}

void TKrxTableStore::EmptyTable(const std::string& name) {
  if (stream_ != nullptr) TKrxStreamTableData::OpenTable(*stream_, name)->Empty();
  else TKrxDiskTableData::OpenTable(*disk_, name)->Empty(session_);  // commits at its end
}

void TKrxTableStore::AddIndex(const std::string& name, const TKrxIndexDef& definition) {
  if (stream_ != nullptr) TKrxStreamTableData::OpenTable(*stream_, name)->AddIndex(definition);
  else TKrxDiskTableData::OpenTable(*disk_, name)->AddIndex(session_, definition);
}

void TKrxTableStore::DropIndex(const std::string& name, const std::string& indexName) {
  if (stream_ != nullptr) TKrxStreamTableData::OpenTable(*stream_, name)->DropIndex(indexName);
  else TKrxDiskTableData::OpenTable(*disk_, name)->DropIndex(session_, indexName);
}

std::unique_ptr<TKrxRecordSource> TKrxTableStore::NewSource(const std::string& name, const std::string& indexName,
                                                            bool inTransaction) {
  if (stream_ != nullptr) {
    // The stream source takes no transaction flag; inTransaction only reaches disk tables.
    auto source = std::make_unique<TKrxStreamTableSource>(TKrxStreamTableData::OpenTable(*stream_, name), session_);
    if (!indexName.empty()) source->Table().SetActiveIndex(source->TableCursor(), indexName);
    return source;
  }
  auto source = std::make_unique<TKrxTableSource>(TKrxDiskTableData::OpenTable(*disk_, name), session_, inTransaction);
  // An empty index name leaves the source in the table's physical order.
  if (!indexName.empty()) source->Table().SetActiveIndex(source->TableCursor(), indexName);
  return source;
}

}  // namespace krx
