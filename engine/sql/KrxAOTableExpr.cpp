/*
 * Builds a projection operator over one input. The constructor describes each item's column and
 * then appends every input column as a hidden, non-output column. Open chooses which of those
 * input columns to copy and opens the input. Each Next call pulls input rows, works out the items
 * into one reused row buffer, drops repeated item tuples when distinct, copies the chosen input
 * columns, applies the filters and counts the rows it makes.
 */
#include "KrxAOTableExpr.h"

#include <unordered_set>

#include "KrxException.h"
#include "KrxExecBind.h"
#include "KrxExpression.h"

namespace krx {

void KrxDescribeItem(const TKrxAOItem& item, const TKrxAO& input, TKrxAOColumn& column) {
  column.name = item.name;
  column.qualifier = item.qualifier;
  column.output = true;
  if (item.expression == nullptr) {
    // An item without an expression names an input column, so inputColumn must be a valid index
    // into the input's columns.
    const TKrxAOColumn& source = input.Columns()[static_cast<size_t>(item.inputColumn)];
    column.type = source.type;
    column.size = source.size;
    return;
  }
  // An expression whose result type cannot be worked out raises; its column becomes an Integer of
  // size 0 instead of failing the whole statement.
  try {
    column.type = item.expression->ResultType();
    column.size = item.expression->ResultSize();
  } catch (const EKrxException&) {
    // A value whose type the tree cannot tell (a bare NULL).
    column.type = TKrxAdvancedType::Integer;
    column.size = 0;
  }
  if (column.type == TKrxAdvancedType::Unknown) column.type = TKrxAdvancedType::Integer;
}

void KrxForEachItemExpression(const std::vector<TKrxAOItem>& items,
                              const std::function<void(TKrxExprNode&)>& visit) {
  for (const TKrxAOItem& item : items)
    if (item.expression && item.expression->Root()) visit(*item.expression->Root());
}

TKrxAOTableExpr::TKrxAOTableExpr(std::unique_ptr<TKrxAO> input, std::vector<TKrxAOItem> items, bool distinct,
                                 TKrxExecRuntime* runtime)
    : items_(std::move(items)), distinct_(distinct), runtime_(runtime) {
  // left_ must be set before KrxDescribeItem dereferences it below.
  left_ = std::move(input);
  for (const TKrxAOItem& item : items_) {
    TKrxAOColumn column;
    KrxDescribeItem(item, *left_, column);
    columns_.push_back(std::move(column));
  }
  // Hidden columns start after the items: with 2 items over 3 input columns, input column 1 sits
  // at position 3.
  for (const TKrxAOColumn& c : left_->Columns()) {
    columns_.push_back(c);
    columns_.back().output = false;
  }
  // Every item is worked out for every row (DISTINCT compares them all).
  for (const TKrxAOItem& item : items_)
    if (!item.expression) left_->NoteRead(item.inputColumn);
}

void TKrxAOTableExpr::ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const {
  TKrxAO::ForEachExpression(visit);
  KrxForEachItemExpression(items_, visit);
}

void TKrxAOTableExpr::NoteInputRead(int column) const {
  // Items read their inputs already; a hidden column is the input's own.
  if (static_cast<size_t>(column) >= items_.size()) left_->NoteRead(column - static_cast<int>(items_.size()));
}

void TKrxAOTableExpr::DoOpen(TKrxExecSession& session) {
  made_ = 0;
  seen_.clear();
  carried_.clear();
  const size_t itemCount = items_.size();
  for (size_t c = 0; c < left_->Columns().size(); ++c)
    if (!leaveUnread_ || IsRead(static_cast<int>(itemCount + c))) carried_.push_back(static_cast<int>(c));
  row_.assign(columns_.size(), TKrxVariant());
  left_->Open(session);
}

bool TKrxAOTableExpr::DoNext() {
  const size_t itemCount = items_.size();
  while (left_->Next()) {
    const TKrxAORow& input = *left_->CurrentRow();
    // The row number is the one this row gets if it is kept; dropped rows do not advance made_.
    if (runtime_) runtime_->SetRowNumber(made_ + 1);
    for (size_t i = 0; i < itemCount; ++i) {
      const TKrxAOItem& item = items_[i];
      if (item.expression) row_[i] = item.expression->GetValue(true);
      else row_[i] = input[static_cast<size_t>(item.inputColumn)];
    }
    if (distinct_) {
      key_.clear();
      for (size_t i = 0; i < itemCount; ++i) KrxAppendValueKey(row_[i], key_);
      // The first row with a given item tuple is kept; its hidden values are the ones returned,
      // because carried columns are copied only after this check.
      if (!seen_.insert(key_).second) continue;
    }
    for (int c : carried_) row_[itemCount + static_cast<size_t>(c)] = input[static_cast<size_t>(c)];
    current_ = &row_;
    // Filters run on the finished row, hidden columns included, which is why FiltersInDoNext
    // returns true.
    if (!FiltersHold()) continue;
    ++made_;
    return true;
  }
  current_ = nullptr;
  return false;
}

void TKrxAOTableExpr::DoClose() {
  left_->Close();
  // seen_ can grow to one key per distinct row, so it is emptied here rather than held until the
  // next open.
  seen_.clear();
}

}  // namespace krx
