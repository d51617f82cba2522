// The rows of INSERT ... SELECT on their way to the target: the query's
// result is copied into a table of the temporary database named
// "TmpTableForInsert" and a fresh GUID text before the target is locked,
// and the target's records are appended from it. The table lives in a
// temporary stream (moved to a file when it grows), so a large result is
// not held in memory while it is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KrxAO.h"
#include "KrxExecTable.h"

namespace krx {

class TKrxTemporaryDatabaseData;

class TKrxInsertTemporaryTable {
 public:
  // Creates the table with `fields`; a row taken gives the values at
  // `columns` of the producer's row, in that order.
  TKrxInsertTemporaryTable(TKrxExecSession& session, const TKrxFieldDefs& fields, std::vector<int> columns);
  // Drops the table, however the statement ended.
  ~TKrxInsertTemporaryTable();
  TKrxInsertTemporaryTable(const TKrxInsertTemporaryTable&) = delete;
  TKrxInsertTemporaryTable& operator=(const TKrxInsertTemporaryTable&) = delete;

  size_t ColumnCount() const { return columns_.size(); }
  void TakeRow(const TKrxAORow& row);
  // Hands every row kept to `take` in the order taken, one value per
  // column of the table.
  void ReadRows(const std::function<void(const TKrxAORow&)>& take);

 private:
  TKrxTemporaryDatabaseData& database_;
  std::string name_;
  std::shared_ptr<TKrxExecTable> table_;
  TKrxCursor cursor_;
  std::vector<int> columns_;
  const TKrxValueFormat& format_;
};

// Runs the tree into a new temporary table of the session's temporary
// database. The rows go over one by one as the tree makes them, unless a
// computed text has no size before its values are known: then the tree
// runs first (those texts get room for their longest value), and each row
// is let go once copied.
std::unique_ptr<TKrxInsertTemporaryTable> KrxRunIntoTemporaryTable(TKrxAO& tree, TKrxExecSession& session);

}  // namespace krx
