#include "KrxAOTable.h"

#include <algorithm>

#include "KrxException.h"
#include "KrxExecSession.h"
#include "KrxExprNodeField.h"
#include "KrxExecTable.h"
#include "KrxExecValue.h"
#include "KrxIndexRange.h"

namespace krx {

namespace {

// Detaches the scan's cursor however the scan ends.
struct AttachedCursor {
  AttachedCursor(TKrxExecTable& table, int32_t session, bool inTransaction) : table(table), cursor(session) {
    cursor.inTransaction = inTransaction;
    table.Attach(cursor);
  }
  ~AttachedCursor() { table.Detach(cursor); }
  TKrxExecTable& table;
  TKrxCursor cursor;
};

}  // namespace

TKrxAOTable::TKrxAOTable(std::unique_ptr<TKrxExecSession> ownSession, const std::string& tableName,
                         const std::string& alias)
    : TKrxAOTable(*ownSession, tableName, alias) {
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
  scratch_.resize(fields.Count());
}

TKrxAOTable::~TKrxAOTable() = default;

bool TKrxAOTable::ReadsBlob(TKrxExprNode& node) const {
  if (node.Operation() == eoSubquery) return true;
  if (node.Operation() == eoField) {
    const auto& ref = static_cast<const TKrxExprNodeField&>(node);
    return ref.Source() == this && ref.Column() >= 0 && KrxIsBlobType(columns_[ref.Column()].type);
  }
  for (size_t i = 0; i < node.ChildCount(); ++i)
    if (ReadsBlob(node.Child(i))) return true;
  return false;
}

void TKrxAOTable::LoadBlobs(TKrxCursor& cursor) {
  for (int fieldNo : blobFields_) table_->ReadValue(cursor, fieldNo, scratch_[static_cast<size_t>(fieldNo)]);
}

void TKrxAOTable::TakeRow(TKrxCursor& cursor) {
  const TKrxFieldDefs& fields = table_->Fields();
  for (int fieldNo : decodedFields_)
    KrxGetRecordField(fields, cursor.record.data(), fieldNo, scratch_[static_cast<size_t>(fieldNo)]);
  for (int fieldNo : blobFields_)
    scratch_[static_cast<size_t>(fieldNo)].SetNull(fields[static_cast<size_t>(fieldNo)].storageType);
  // BLOB values are read from their pages only for the rows kept, unless
  // the condition itself needs them.
  if (filtersReadBlobs_) LoadBlobs(cursor);
  current_ = &scratch_;
  if (!FiltersHold()) return;
  if (!filtersReadBlobs_ && keepBlobValues_) LoadBlobs(cursor);
  if (consumer_) {
    consumer_->TakeRow(scratch_);
    return;
  }
  // The kept row takes the scratch values over rather than a copy of them.
  rows_.push_back(std::move(scratch_));
  recordIDs_.push_back(cursor.recordID);
  scratch_.resize(fields.Count());
  current_ = nullptr;
}

void TKrxAOTable::Stream(TKrxExecSession& session, IKrxRowConsumer& consumer) {
  if (!sortKeys_.empty()) {
    TKrxAO::Stream(session, consumer);
    return;
  }
  rows_.clear();
  struct Handing {
    ~Handing() {
      table.consumer_ = nullptr;
      table.current_ = nullptr;
    }
    TKrxAOTable& table;
  } handing{*this};
  consumer_ = &consumer;
  Run(session);
}

void TKrxAOTable::Run(TKrxExecSession& querySession) {
  TKrxExecSession& session = ownSession_ ? *ownSession_ : querySession;
  recordIDs_.clear();
  // A condition that depends on no row decides for every row at once: the
  // field-list reads ("where 1=2") then cost no scan.
  for (TKrxExprNode* filter : filters_)
    if (filter->IsConstant() && !KrxConditionHolds(*filter)) return;
  blobFields_.clear();
  decodedFields_.clear();
  for (const TKrxFieldDef& f : table_->Fields()) {
    scratch_[static_cast<size_t>(f.fieldNo)].SetNull(f.storageType);
    if (leaveUnread_ && !IsRead(f.fieldNo)) continue;
    (f.IsBlob() ? blobFields_ : decodedFields_).push_back(f.fieldNo);
  }
  filtersReadBlobs_ = false;
  if (!blobFields_.empty())
    for (TKrxExprNode* filter : filters_)
      if (ReadsBlob(*filter)) filtersReadBlobs_ = true;
  AttachedCursor scan(*table_, session.SessionID(), session.InTransaction());
  TKrxCursor& cursor = scan.cursor;

  TKrxIndexRange range;
  if (KrxFindIndexRange(filters_, *this, *table_, range) && ScanIndexRange(session, cursor, range)) return;
  if (table_->Data().ReadRecord(cursor, TKrxReadMode::First) != kKrxRecordFound) return;
  if (filters_.empty() && !consumer_) {
    const auto count = static_cast<size_t>(std::max<int64_t>(0, table_->Data().RecordCount(cursor)));
    rows_.reserve(count);
    recordIDs_.reserve(count);
  }
  do {
    TakeRow(cursor);
  } while (table_->Data().ReadRecord(cursor, TKrxReadMode::Next) == kKrxRecordFound);
}

bool TKrxAOTable::ScanIndexRange(TKrxExecSession& session, TKrxCursor& cursor, const TKrxIndexRange& range) {
  const TKrxStorageType keyType = table_->Fields()[static_cast<size_t>(range.fieldNo)].storageType;
  TKrxVariant first, last;
  TKrxExprNode* lower = range.equal ? range.equal : range.lower;
  TKrxExprNode* upper = range.equal ? range.equal : range.upper;
  // A bound that cannot be used leaves the whole table to the scan: a loose
  // lower bound alone would leave out the NULL keys before it.
  if (lower && !KrxIndexKeyValue(*lower, keyType, session.ValueFormat(), first)) return false;
  if (upper && !KrxIndexKeyValue(*upper, keyType, session.ValueFormat(), last)) return false;
  table_->SetActiveIndex(cursor, table_->IndexDefs()[static_cast<size_t>(range.indexNo)].name);
  const bool positioned =
      range.equal   ? table_->LocateByKey(cursor, {first})
      : lower       ? table_->LocateByKey(cursor, {first}, TKrxLocateMode::AtLeast)
                    : table_->Data().ReadRecord(cursor, TKrxReadMode::First) == kKrxRecordFound;
  if (!positioned) return true;
  TKrxVariant value;
  do {
    if (upper) {
      KrxGetRecordField(table_->Fields(), cursor.record.data(), range.fieldNo, value);
      if (range.equal) {
        if (value.IsNull() || TKrxVariant::Compare(value, last) != 0) break;
      } else if (!value.IsNull() && TKrxVariant::Compare(value, last) > 0) {
        break;  // NULL keys come first: a NULL here is still before the end
      }
    }
    TakeRow(cursor);
  } while (table_->Data().ReadRecord(cursor, TKrxReadMode::Next) == kKrxRecordFound);
  return true;
}

}  // namespace krx
