#include "KrxAOTable.h"

#include <algorithm>

#include "KrxException.h"
#include "KrxExecSession.h"
#include "KrxExprNodeComparison.h"
#include "KrxExprNodeField.h"
#include "KrxExecTable.h"
#include "KrxExecValue.h"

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

bool TKrxAOTable::FindKeyFilter(int& indexNo, TKrxExprNode*& valueNode) const {
  const auto& indexes = table_->IndexDefs();
  for (TKrxExprNode* filter : filters_) {
    if (filter->Operation() != eoEqual || filter->ChildCount() != 2 || filter->CaseInsensitive()) continue;
    if (static_cast<TKrxExprNodeComparison*>(filter)->Quantifier() != TKrxQuantifier::None) continue;
    for (int side = 0; side < 2; ++side) {
      TKrxExprNode& field = filter->Child(side);
      TKrxExprNode& value = filter->Child(1 - side);
      if (field.Operation() != eoField || !value.IsConstant()) continue;
      const auto& ref = static_cast<const TKrxExprNodeField&>(field);
      if (ref.Source() != this) continue;
      const std::string& name = columns_[ref.Column()].name;
      for (size_t i = 0; i < indexes.size(); ++i) {
        const TKrxIndexDef& def = indexes[i];
        if (def.temporary || def.columns.empty() || def.columns[0].caseInsensitive) continue;
        if (!KrxSameName(def.columns[0].fieldName, name)) continue;
        indexNo = static_cast<int>(i);
        valueNode = &value;
        return true;
      }
    }
  }
  return false;
}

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

  int indexNo = -1;
  TKrxExprNode* valueNode = nullptr;
  if (FindKeyFilter(indexNo, valueNode)) {
    const TKrxIndexDef& def = table_->IndexDefs()[static_cast<size_t>(indexNo)];
    const int fieldNo = table_->Fields().IndexOf(def.columns[0].fieldName);
    TKrxVariant key = valueNode->Evaluate();
    bool usable = !key.IsNull() && fieldNo >= 0;
    if (usable) {
      try {
        const TKrxStorageType keyType = table_->Fields()[static_cast<size_t>(fieldNo)].storageType;
        // A quoted date reaches the index as the filter reads it.
        TKrxVariant date;
        if (KrxIsDateTimeType(keyType) && KrxReadLocalDate(key, session.ValueFormat(), date)) key = date;
        key.ConvertTo(keyType);
        usable = !key.IsNull();
      } catch (const EKrxException&) {
        usable = false;  // a key of another kind: the scan decides
      }
    }
    if (usable) {
      table_->SetActiveIndex(cursor, def.name);
      if (!table_->LocateByKey(cursor, {key})) return;
      TKrxVariant value;
      do {
        KrxGetRecordField(table_->Fields(), cursor.record.data(), fieldNo, value);
        if (value.IsNull() || TKrxVariant::Compare(value, key) != 0) break;
        TakeRow(cursor);
      } while (table_->Data().ReadRecord(cursor, TKrxReadMode::Next) == kKrxRecordFound);
      return;
    }
  }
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

}  // namespace krx
