// One stored table as the source of a query: its records, filtered by the
// conditions bound to it. Every column is an output column, qualified by
// the reference's alias (or the table name). The record IDs of the kept rows
// are kept beside them for the statements that change those records.
// BLOB values are read for the kept rows only (and for every row when the
// condition reads them). A table told to leave unread columns decodes only
// the columns something has noted a read of; the others stay NULL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KrxAO.h"
#include "KrxRecordPage.h"

namespace krx {

class TKrxExecTable;
class TKrxExprNode;
struct TKrxCursor;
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
  // True when the expression reads a BLOB column of this table, or may read
  // one through a nested query.
  bool ReadsBlob(TKrxExprNode& node) const;
  // Decode only the columns noted as read (a query whose whole tree is
  // built); statements that write rows back leave it off.
  void SetLeaveUnread(bool leave) { leaveUnread_ = leave; }
  // Hands the kept rows to the consumer as the scan finds them, keeping
  // none (unless the table is sorted).
  void Stream(TKrxExecSession& session, IKrxRowConsumer& consumer) override;

 protected:
  bool FiltersInRun() const override { return true; }
  void Run(TKrxExecSession& session) override;

 private:
  // Reads the records of an index range instead of the whole table; false
  // when the range's values do not suit the index.
  bool ScanIndexRange(TKrxExecSession& session, TKrxCursor& cursor, const TKrxIndexRange& range);
  void TakeRow(TKrxCursor& cursor);
  // Reads the row's BLOB values into the scratch row.
  void LoadBlobs(TKrxCursor& cursor);

  // Declared first so that the table lets go of its file before the file's
  // session ends.
  std::unique_ptr<TKrxExecSession> ownSession_;
  std::string tableName_;
  std::string qualifier_;
  std::shared_ptr<TKrxExecTable> table_;
  std::vector<TKrxRecordID> recordIDs_;
  TKrxAORow scratch_;
  std::vector<int> blobFields_;
  std::vector<int> decodedFields_;  // the non-BLOB fields a row fills
  IKrxRowConsumer* consumer_ = nullptr;
  bool leaveUnread_ = false;
  bool filtersReadBlobs_ = false;
  bool keepBlobValues_ = true;
};

}  // namespace krx
