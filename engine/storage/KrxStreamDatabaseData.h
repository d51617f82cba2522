// What the in-memory database "MEMORY" and the temporary database "TEMP"
// share: pages for the indexes of their tables, a stream per table for the
// records, and the list of their tables, found by name without regard to
// case. The tables live as long as the database object.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "KrxDatabaseData.h"
#include "KrxStream.h"

namespace krx {

class TKrxStreamTableData;

class TKrxStreamDatabaseData : public TKrxDatabaseData {
 public:
  using TKrxDatabaseData::TKrxDatabaseData;
  ~TKrxStreamDatabaseData() override = default;

  // A new, empty stream for one table's records.
  virtual std::unique_ptr<TKrxStream> NewRecordStream() = 0;

  // Tables by KrxNameKey of their names.
  std::map<std::string, std::shared_ptr<TKrxStreamTableData>>& Tables() { return tables_; }

 protected:
  // Derived databases call this first in their destructors: the tables work
  // on the database's pages, which go with the derived object.
  void DropAllTables() { tables_.clear(); }

 private:
  std::map<std::string, std::shared_ptr<TKrxStreamTableData>> tables_;
};

}  // namespace krx
