/*
 * Implements the pull protocol shared by query operators around the subclass hooks DoOpen, DoNext
 * and DoClose. Next applies the operator's filters unless the subclass judges them itself. When
 * sort keys are set and the rows do not already come in their order, Open drains the subclass into
 * a sorted store and closes it; from then on Next and Close work on the sorted rows only. NoteRead
 * passes read marks down to the inputs so unread columns can be skipped. The free helpers give the
 * NULL-aware truth, ordering and key texts used across operators.
 */
#include "KrxAO.h"

#include <algorithm>

#include "KrxExecSession.h"
#include "KrxFieldDef.h"
#include "KrxSortedRows.h"
#include "KrxTemporaryDatabaseData.h"

namespace krx {

TKrxAO::TKrxAO() = default;
TKrxAO::~TKrxAO() = default;

void TKrxAO::ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const {
  for (TKrxExprNode* filter : filters_) visit(*filter);
}

std::vector<int> TKrxAO::OutputColumns() const {
  std::vector<int> out;
  if (!columnOrder_.empty()) {
    for (int c : columnOrder_)
      if (columns_[static_cast<size_t>(c)].output) out.push_back(c);
    return out;
  }
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].output) out.push_back(static_cast<int>(i));
  return out;
}

void TKrxAO::Open(TKrxExecSession& session) {
  // Reopening closes first, so a sort store or subclass resources from an earlier run are
  // released.
  if (open_) Close();
  current_ = nullptr;
  open_ = true;
  DoOpen(session);
  if (sortKeys_.empty() || RunsInSortOrder()) return;
  // The rows go through a sort: only the columns something reads are kept.
  std::vector<int> kept;
  for (size_t c = 0; c < columns_.size(); ++c)
    if (!leaveUnread_ || IsRead(static_cast<int>(c))) kept.push_back(static_cast<int>(c));
  auto sorted = std::make_unique<TKrxSortedRows>(session.TemporaryDatabase(), std::move(kept), sortKeys_,
                                                 columns_.size());
  while (NextUnsorted()) sorted->Add(*current_);
  sorted->Finish();
  // The subclass is closed as soon as its rows are stored, which is why Close returns early while
  // sorted_ is set instead of calling DoClose a second time.
  DoClose();
  sorted_ = std::move(sorted);
  current_ = nullptr;
}

bool TKrxAO::NextUnsorted() {
  for (;;) {
    if (!DoNext()) {
      current_ = nullptr;
      return false;
    }
    // Rows failing a filter are skipped in the loop, so one call may pull many input rows.
    if (FiltersInDoNext() || filters_.empty() || FiltersHold()) return true;
  }
}

bool TKrxAO::Next() {
  if (!open_) return false;
  if (!sorted_) return NextUnsorted();
  if (!sorted_->Next(sortedRow_)) {
    current_ = nullptr;
    return false;
  }
  current_ = &sortedRow_;
  return true;
}

void TKrxAO::Close() {
  if (!open_) return;
  open_ = false;
  current_ = nullptr;
  if (sorted_) {
    sorted_.reset();
    // Swapping with an empty row frees the buffer's memory, not just its contents.
    TKrxAORow().swap(sortedRow_);
    return;
  }
  DoClose();
}

void TKrxAO::Execute(TKrxExecSession& session) {
  rows_.clear();
  keepingRows_ = true;
  // The guard clears keepingRows_ and closes on every exit, also when Open or Next throws; an
  // error from Close is swallowed so the first exception goes on.
  struct Closing {
    ~Closing() {
      op.keepingRows_ = false;
      try {
        op.Close();
      } catch (...) {
      }
    }
    TKrxAO& op;
  } closing{*this};
  Open(session);
  while (Next()) rows_.push_back(*current_);
}

void TKrxAO::SetLingeringReader(IKrxLingeringReader* reader) {
  lingering_ = reader;
  if (left_) left_->SetLingeringReader(reader);
  if (right_) right_->SetLingeringReader(reader);
}

void TKrxAO::SetLeaveUnread(bool leave) {
  leaveUnread_ = leave;
  if (left_) left_->SetLeaveUnread(leave);
  if (right_) right_->SetLeaveUnread(leave);
}

void TKrxAO::NoteRead(int column) const {
  if (column < 0) return;
  // read_ grows to the current column count on demand; indexes past it are ignored.
  if (read_.size() < columns_.size()) read_.resize(columns_.size(), false);
  if (static_cast<size_t>(column) >= read_.size() || read_[column]) return;
  read_[column] = true;
  // Only the first read of each column is passed on, so each input hears of it once.
  NoteInputRead(column);
}

// Returns how many output columns match and sets column to the first of them, so a caller can
// treat a count above one as ambiguous; an empty qualifier matches a column of any table.
int TKrxAO::FindColumn(std::string_view qualifier, std::string_view name, int& column) const {
  int matches = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    const TKrxAOColumn& c = columns_[i];
    if (!c.output) continue;
    if (!KrxSameName(c.name, name)) continue;
    if (!qualifier.empty() && !KrxSameName(c.qualifier, qualifier)) continue;
    if (matches == 0) column = static_cast<int>(i);
    ++matches;
  }
  return matches;
}

const TKrxVariant& TKrxAO::ColumnValue(int column) const {
  static const TKrxVariant kNull;
  if (!current_) return kNull;
  return (*current_)[static_cast<size_t>(column)];
}

bool TKrxAO::FiltersHold() const {
  for (TKrxExprNode* condition : filters_)
    if (!KrxConditionHolds(*condition)) return false;
  return true;
}

bool KrxConditionHolds(TKrxExprNode& condition) {
  const TKrxVariant& value = condition.Evaluate();
  return !value.IsNull() && value.AsBoolean();
}

int KrxCompareForSort(const TKrxVariant& a, const TKrxVariant& b, bool caseInsensitive) {
  // Two NULLs compare equal and a NULL sorts before any value.
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  return TKrxVariant::Compare(a, b, caseInsensitive);
}

void KrxAppendValueKey(const TKrxVariant& value, std::string& key) {
  if (value.IsNull()) {
    // Marker bytes tell NULL from a value, and the closing marker separates the values when
    // several columns' keys are appended one after another.
    key += '\x02';
    return;
  }
  key += '\x03';
  const TKrxStorageType type = value.Type();
  if (KrxIsNumericType(type) || type == TKrxStorageType::Boolean) {
    // Numbers and booleans go through one extended-precision decimal form with 18 digits, so equal
    // numbers of different types give the same text.
    key += KrxFloatToString(value.AsExtended(), 18);
  } else if (KrxIsWideStringType(type)) {
    key += value.AsString();
  } else if (KrxIsDateTimeType(type)) {
    const TKrxTimeStamp ts = value.AsTimeStamp();
    key += std::to_string(ts.date);
    key += ':';
    key += std::to_string(ts.time);
  } else {
    key += value.StringValue();
  }
  key += '\x01';
}

}  // namespace krx
