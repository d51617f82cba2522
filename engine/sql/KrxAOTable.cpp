/*
 * Reads a stored table for a query. DoOpen splits the read fields into those the filters need,
 * those decoded only for kept rows, and BLOB fields, then attaches a cursor. It picks one of three
 * scans: an index walk from one end for a lone MIN or MAX, an index range the filters allow, or
 * the whole table. DoNext repeats Step to move the cursor and TakeRow to decode and judge the
 * record until one is kept, saving the record's ID when rows are kept. DoClose detaches the
 * cursor, and the destructor calls it and drops any error.
 */
#include "KrxAOTable.h"

#include <algorithm>

#include "KrxException.h"
#include "KrxExecSession.h"
#include "KrxExprNodeField.h"
#include "KrxExecTable.h"
#include "KrxExecValue.h"
#include "KrxIndexRange.h"

namespace krx {

TKrxAOTable::TKrxAOTable(std::unique_ptr<TKrxExecSession> ownSession, const std::string& tableName,
                         const std::string& alias)
    : TKrxAOTable(*ownSession, tableName, alias) {
  // The delegated constructor has already opened the table through this session before the
  // operator takes ownership of it.
  ownSession_ = std::move(ownSession);
}

TKrxAOTable::TKrxAOTable(TKrxExecSession& session, const std::string& tableName, const std::string& alias)
    : tableName_(tableName), qualifier_(alias.empty() ? tableName : alias) {
  table_ = KrxOpenExecTable(session, tableName);
  const TKrxFieldDefs& fields = table_->Fields();
  columns_.reserve(fields.Count());
  for (const TKrxFieldDef& f : fields) {
    TKrxAOColumn column;
    column.qualifier = qualifier_;
    column.name = f.name;
    column.type = f.advancedType;
    column.size = f.size;
    columns_.push_back(std::move(column));
  }
  row_.resize(fields.Count());
}

bool TKrxAOTable::ReadsBlob(TKrxExprNode& node) const {
  // A nested query counts as reading a BLOB, since what it reads is not seen from here.
  if (node.Operation() == eoSubquery) return true;
  if (node.Operation() == eoField) {
    const auto& ref = static_cast<const TKrxExprNodeField&>(node);
    return ref.Source() == this && ref.Column() >= 0 && KrxIsBlobType(columns_[ref.Column()].type);
  }
  for (size_t i = 0; i < node.ChildCount(); ++i)
    if (ReadsBlob(node.Child(i))) return true;
  return false;
}

void TKrxAOTable::LoadBlobs() {
  for (int fieldNo : blobFields_) table_->ReadValue(*cursor_, fieldNo, row_[static_cast<size_t>(fieldNo)]);
}

bool TKrxAOTable::CollectFieldsRead(TKrxExprNode& node, std::vector<bool>& fields) const {
  // A subquery stops the collection, and the caller then decodes every read field before
  // filtering.
  if (node.Operation() == eoSubquery) return false;
  if (node.Operation() == eoField) {
    const auto& ref = static_cast<const TKrxExprNodeField&>(node);
    if (ref.Source() == this && ref.Column() >= 0 && static_cast<size_t>(ref.Column()) < fields.size())
      fields[static_cast<size_t>(ref.Column())] = true;
    return true;
  }
  for (size_t i = 0; i < node.ChildCount(); ++i)
    if (!CollectFieldsRead(node.Child(i), fields)) return false;
  return true;
}

bool TKrxAOTable::TakeRow() {
  const TKrxFieldDefs& fields = table_->Fields();
  const uint8_t* record = cursor_->record.data();
  // Only the fields the filters read are decoded before judging; BLOB fields are set NULL first,
  // so a rejected row never loads them.
  for (int fieldNo : filterFields_) KrxGetRecordField(fields, record, fieldNo, row_[static_cast<size_t>(fieldNo)]);
  for (int fieldNo : blobFields_)
    row_[static_cast<size_t>(fieldNo)].SetNull(fields[static_cast<size_t>(fieldNo)].storageType);
  // BLOB values are read from their pages only for the rows kept, unless
  // the condition itself needs them.
  if (filtersReadBlobs_) LoadBlobs();
  current_ = &row_;
  // A rejected record returns here, before its later fields or BLOBs are decoded.
  if (!FiltersHold()) return false;
  for (int fieldNo : laterFields_) KrxGetRecordField(fields, record, fieldNo, row_[static_cast<size_t>(fieldNo)]);
  // BLOBs the filters already loaded are not read again; with keepBlobValues_ off, the BLOB
  // columns stay NULL.
  if (!filtersReadBlobs_ && keepBlobValues_) LoadBlobs();
  return true;
}

TKrxAOTable::~TKrxAOTable() {
  try {
    // A destructor must not throw, so an error while detaching is dropped.
    DoClose();
  } catch (...) {
  }
}

void TKrxAOTable::DoOpen(TKrxExecSession& querySession) {
  // A table of another store reads through its own session, not the query's.
  TKrxExecSession& session = ownSession_ ? *ownSession_ : querySession;
  recordIDs_.clear();
  // While scan_ stays None, an early return below makes every Step fail, so the scan yields no
  // row.
  scan_ = TScan::None;
  // A condition that depends on no row decides for every row at once: the
  // field-list reads ("where 1=2") then cost no scan.
  for (TKrxExprNode* filter : filters_)
    if (filter->IsConstant() && !KrxConditionHolds(*filter)) return;
  blobFields_.clear();
  filterFields_.clear();
  laterFields_.clear();
  row_.resize(columns_.size());
  // Most rows of a filtered scan are rejected: their other fields are
  // never decoded.
  std::vector<bool> filtersRead(columns_.size(), false);
  bool filtersSeenWhole = true;
  // A filter holding a subquery turns filtersSeenWhole false, and every read non-BLOB field is
  // then decoded before filtering.
  for (TKrxExprNode* filter : filters_) filtersSeenWhole = filtersSeenWhole && CollectFieldsRead(*filter, filtersRead);
  for (const TKrxFieldDef& f : table_->Fields()) {
    row_[static_cast<size_t>(f.fieldNo)].SetNull(f.storageType);
    // Fields nothing noted a read of stay NULL with their storage type and are never decoded.
    if (leaveUnread_ && !IsRead(f.fieldNo)) continue;
    if (f.IsBlob()) blobFields_.push_back(f.fieldNo);
    else if (!filtersSeenWhole || filtersRead[static_cast<size_t>(f.fieldNo)]) filterFields_.push_back(f.fieldNo);
    else laterFields_.push_back(f.fieldNo);
  }
  filtersReadBlobs_ = false;
  // When any filter reads a BLOB, TakeRow loads the BLOBs before judging each row.
  if (!blobFields_.empty())
    for (TKrxExprNode* filter : filters_)
      if (ReadsBlob(*filter)) filtersReadBlobs_ = true;
  auto cursor = std::make_unique<TKrxCursor>(session.SessionID());
  std::vector<int> fieldsRead = filterFields_;
  fieldsRead.insert(fieldsRead.end(), laterFields_.begin(), laterFields_.end());
  cursor->readRuns = KrxRecordRunsOfFields(table_->Fields(), std::move(fieldsRead));
  cursor->inTransaction = session.InTransaction();
  cursor->lingering = lingering_;
  table_->Attach(*cursor);
  cursor_ = std::move(cursor);
  started_ = false;
  atFirst_ = false;
  // The extreme walk is used only without filters, because Step ends it at the first non-NULL
  // record whatever TakeRow decides.
  if (filters_.empty() && extremeField_ >= 0 && OpenExtreme()) return;
  TKrxIndexRange range;
  // The filters still judge every record of the range; when no range applies, the whole table is
  // scanned.
  if (KrxFindIndexRange(filters_, *this, *table_, range) && OpenIndexRange(session, range)) return;
  scan_ = TScan::Table;
}

bool TKrxAOTable::OpenExtreme() {
  int indexNo = -1;
  bool descending = false;
  if (!KrxIndexOrderingColumn(*table_, extremeField_, indexNo, descending)) return false;
  // The extreme sits at the index's last entry for MAX of an ascending
  // index; NULLs, wherever the index keeps them, are walked past.
  extremeForward_ = extremeGreatest_ == descending;
  table_->SetActiveIndex(*cursor_, table_->IndexDefs()[static_cast<size_t>(indexNo)].name);
  const TKrxReadMode edge = extremeForward_ ? TKrxReadMode::First : TKrxReadMode::Last;
  const bool positioned = table_->Data().ReadRecord(*cursor_, edge) == kKrxRecordFound;
  // An empty index leaves scan_ None but still returns true, so no table scan is tried.
  scan_ = positioned ? TScan::Extreme : TScan::None;
  atFirst_ = positioned;
  return true;
}

bool TKrxAOTable::OpenIndexRange(TKrxExecSession& session, const TKrxIndexRange& range) {
  const TKrxStorageType keyType = table_->Fields()[static_cast<size_t>(range.fieldNo)].storageType;
  TKrxVariant first;
  // An equality serves as both the lower and the upper bound.
  TKrxExprNode* lower = range.equal ? range.equal : range.lower;
  TKrxExprNode* upper = range.equal ? range.equal : range.upper;
  // A bound that cannot be used leaves the whole table to the scan: a loose
  // lower bound alone would leave out the NULL keys before it.
  if (lower && !KrxIndexKeyValue(*lower, keyType, session.ValueFormat(), first)) return false;
  if (upper && !KrxIndexKeyValue(*upper, keyType, session.ValueFormat(), rangeEnd_)) return false;
  rangeField_ = range.fieldNo;
  rangeEqual_ = range.equal != nullptr;
  rangeHasEnd_ = upper != nullptr;
  table_->SetActiveIndex(*cursor_, table_->IndexDefs()[static_cast<size_t>(range.indexNo)].name);
  // An equality locates its key, and a lower bound locates the first key at least as large. An
  // upper bound alone starts at the index's first entry.
  const bool positioned =
      range.equal   ? table_->LocateByKey(*cursor_, {first})
      : lower       ? table_->LocateByKey(*cursor_, {first}, TKrxLocateMode::AtLeast)
                    : table_->Data().ReadRecord(*cursor_, TKrxReadMode::First) == kKrxRecordFound;
  scan_ = positioned ? TScan::Range : TScan::None;
  atFirst_ = positioned;
  // True with scan_ None means no record lies in the range.
  return true;
}

bool TKrxAOTable::PastRangeEnd() {
  if (!rangeHasEnd_) return false;
  KrxGetRecordField(table_->Fields(), cursor_->record.data(), rangeField_, rangeValue_);
  // For an equality, a NULL key or any other key ends the range: seeking 5, the walk stops at the
  // first 6.
  if (rangeEqual_) return rangeValue_.IsNull() || TKrxVariant::Compare(rangeValue_, rangeEnd_) != 0;
  // NULL keys come first: a NULL here is still before the end.
  return !rangeValue_.IsNull() && TKrxVariant::Compare(rangeValue_, rangeEnd_) > 0;
}

bool TKrxAOTable::Step() {
  switch (scan_) {
    case TScan::None:
      return false;
    case TScan::Table: {
      const TKrxReadMode mode = started_ ? TKrxReadMode::Next : TKrxReadMode::First;
      started_ = true;
      if (table_->Data().ReadRecord(*cursor_, mode) == kKrxRecordFound) return true;
      break;
    }
    case TScan::Range:
      // The record the open positioned on is taken before the cursor moves.
      if (atFirst_) atFirst_ = false;
      else if (table_->Data().ReadRecord(*cursor_, TKrxReadMode::Next) != kKrxRecordFound) break;
      if (!PastRangeEnd()) return true;
      break;
    case TScan::Extreme:
      if (atFirst_) atFirst_ = false;
      else if (table_->Data().ReadRecord(*cursor_, extremeForward_ ? TKrxReadMode::Next : TKrxReadMode::Prior) !=
               kKrxRecordFound)
        break;
      // The first value that is not NULL is the extreme: the scan ends with it.
      if (!KrxRecordFieldIsNull(cursor_->record.data(), extremeField_)) scan_ = TScan::None;
      // A record whose value is NULL is still returned, and the walk goes on past it.
      return true;
  }
  // A failed read ends the scan for good, so later calls return false at once.
  scan_ = TScan::None;
  return false;
}

bool TKrxAOTable::DoNext() {
  while (Step()) {
    if (!TakeRow()) continue;
    // Record IDs line up one to one with the kept rows.
    if (keepingRows_) recordIDs_.push_back(cursor_->recordID);
    return true;
  }
  current_ = nullptr;
  return false;
}

void TKrxAOTable::DoClose() {
  scan_ = TScan::None;
  if (!cursor_) return;
  // cursor_ is emptied before Detach, so a second DoClose, as from the destructor, returns at
  // once.
  std::unique_ptr<TKrxCursor> cursor = std::move(cursor_);
  table_->Detach(*cursor);
}

}  // namespace krx
