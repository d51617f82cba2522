// One stored table as the source of a query: its records, filtered by the
// conditions bound to it, read one at a time through a cursor attached
// while the operator is open (the whole table, or an index range the
// conditions allow). Every column is an output column, qualified by the
// reference's alias (or the table name). When Execute keeps the rows, the
// record IDs are kept beside them for the statements that change those
// records. BLOB values are read for the kept rows only (and for every row
// when the condition reads them). A table told to leave unread columns
// decodes only the columns something has noted a read of; the others stay
// NULL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KrxAO.h"
#include "KrxRecordPage.h"
#include "KrxTableCursor.h"

namespace krx {

class TKrxExecTable;
class TKrxExprNode;
struct TKrxIndexRange;

class TKrxAOTable : public TKrxAO {
 public:
  // Opens the table of the session's database ("Table '%s' not exists."
  // when there is none).
  TKrxAOTable(TKrxExecSession& session, const std::string& tableName, const std::string& alias);
  // A table of another database file or of the in-memory database, read in
  // the session of that store, which the operator keeps for as long as it
  // lives.
  TKrxAOTable(std::unique_ptr<TKrxExecSession> ownSession, const std::string& tableName, const std::string& alias);
  ~TKrxAOTable() override;

  bool IsTable() const override { return true; }
  const std::string& TableName() const { return tableName_; }
  const std::string& Qualifier() const { return qualifier_; }
  TKrxExecTable& Table() { return *table_; }
  // The session of another database file (or of the in-memory database)
  // the table lives in; none for a table of the query's own database.
  TKrxExecSession* OwnSession() { return ownSession_.get(); }
  const std::vector<TKrxRecordID>& RecordIDs() const { return recordIDs_; }
  // Whether kept rows carry their BLOB values (default); a statement that
  // only needs the records (DELETE, an UPDATE whose values read no BLOB)
  // turns it off, and the BLOB columns of its rows then read as NULL.
  void SetKeepBlobValues(bool keep) { keepBlobValues_ = keep; }
  // The statement needs only the least (or greatest) value of one column,
  // NULLs aside: MIN or MAX alone over the table. With no condition and an
  // index ordering the column, the scan then walks the index from that end
  // and ends after the first record whose value is not NULL.
  void SetExtremeOnly(int fieldNo, bool greatest) {
    extremeField_ = fieldNo;
    extremeGreatest_ = greatest;
  }
  // True when the expression reads a BLOB column of this table, or may read
  // one through a nested query.
  bool ReadsBlob(TKrxExprNode& node) const;

 protected:
  bool FiltersInDoNext() const override { return true; }
  void DoOpen(TKrxExecSession& session) override;
  bool DoNext() override;
  void DoClose() override;

 private:
  // Places the cursor at the start of an index range; false when the
  // range's values do not suit the index (the whole table is read then).
  bool OpenIndexRange(TKrxExecSession& session, const TKrxIndexRange& range);
  // Places the cursor at the end of an index where the wanted extreme is;
  // false when no index orders the column.
  bool OpenExtreme();
  // Moves the cursor to the next record of the scan; false past its end.
  bool Step();
  // Whether the record at the cursor is past the end of the index range.
  bool PastRangeEnd();
  // Fills the row from the record at the cursor; false when the filters
  // reject it.
  bool TakeRow();
  // Reads the row's BLOB values into the row.
  void LoadBlobs();
  // Adds to `fields` the fields of this table the expression reads; false
  // when it may read the row in ways not seen from its nodes (a subquery).
  bool CollectFieldsRead(TKrxExprNode& node, std::vector<bool>& fields) const;

  // Declared first so that the table lets go of its file before the file's
  // session ends.
  std::unique_ptr<TKrxExecSession> ownSession_;
  std::string tableName_;
  std::string qualifier_;
  std::shared_ptr<TKrxExecTable> table_;
  std::vector<TKrxRecordID> recordIDs_;
  TKrxAORow row_;
  std::vector<int> blobFields_;
  // The non-BLOB fields a row fills: those the filters read first, the
  // others only for a row the filters keep.
  std::vector<int> filterFields_;
  std::vector<int> laterFields_;
  bool filtersReadBlobs_ = false;
  bool keepBlobValues_ = true;
  // The scan while open.
  std::unique_ptr<TKrxCursor> cursor_;
  enum class TScan { None, Table, Range, Extreme } scan_ = TScan::None;
  bool started_ = false;   // the cursor stands on the scan's first record or later
  bool atFirst_ = false;   // the cursor stands on a record not yet taken
  int rangeField_ = -1;
  bool rangeEqual_ = false;
  bool rangeHasEnd_ = false;
  TKrxVariant rangeEnd_;
  TKrxVariant rangeValue_;
  int extremeField_ = -1;
  bool extremeGreatest_ = false;
  bool extremeForward_ = true;  // the walk's direction through the index
};

}  // namespace krx
