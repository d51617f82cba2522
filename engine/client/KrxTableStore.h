// The tables of what a local session is attached to: its database file, or
// the process's in-memory or temporary database. The table component works
// on either through this, by table name in the national code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "KrxDatabaseDataDisk.h"
#include "KrxRecordSource.h"
#include "KrxStreamDatabaseData.h"
#include "KrxTableData.h"

namespace krx {

class TKrxLocalSession;

class TKrxTableStore {
 public:
  explicit TKrxTableStore(TKrxLocalSession& session);

  bool InStore() const { return stream_ != nullptr; }
  bool TableExists(const std::string& name);
  // The table's shared data object; the table must exist.
  std::shared_ptr<TKrxTableData> OpenTable(const std::string& name);
  void CreateTable(const std::string& name, const TKrxTableDefinition& definition);
  void DropTable(const std::string& name);
  void RenameTable(const std::string& name, const std::string& newName);
  // Emptying, adding and dropping an index commit the session at their end.
  void EmptyTable(const std::string& name);
  void AddIndex(const std::string& name, const TKrxIndexDef& definition);
  void DropIndex(const std::string& name, const std::string& indexName);

  // A record source over the table, its cursor attached and in the order
  // of indexName ("" = physical order).
  std::unique_ptr<TKrxRecordSource> NewSource(const std::string& name, const std::string& indexName,
                                              bool inTransaction);

 private:
  TKrxDiskDatabaseData* disk_ = nullptr;
  TKrxStreamDatabaseData* stream_ = nullptr;
  int32_t session_ = 0;
};

}  // namespace krx
