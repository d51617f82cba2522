#include "KrxAOGroupBy.h"

#include "KrxExecBind.h"
#include "KrxExpression.h"

namespace krx {

namespace {

int CompareKeys(const TKrxAORow& key, const TKrxAORow& row, const std::vector<int>& columns) {
  for (size_t i = 0; i < columns.size(); ++i) {
    const int c = KrxCompareForSort(key[i], row[static_cast<size_t>(columns[i])], false);
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace

bool TKrxAOGroupBy::TKeyOrder::operator()(const TKrxAORow& a, const TKrxAORow& b) const {
  for (size_t i = 0; i < a.size(); ++i) {
    const int c = KrxCompareForSort(a[i], b[i], false);
    if (c != 0) return c < 0;
  }
  return false;
}

bool TKrxAOGroupBy::TKeyOrder::operator()(const TKrxAORow& key, const TKrxAORow* row) const {
  return CompareKeys(key, *row, *groupColumns) < 0;
}

bool TKrxAOGroupBy::TKeyOrder::operator()(const TKrxAORow* row, const TKrxAORow& key) const {
  return CompareKeys(key, *row, *groupColumns) > 0;
}

TKrxAOGroupBy::TKrxAOGroupBy(std::unique_ptr<TKrxAO> input, std::vector<TKrxAOItem> items,
                             std::vector<int> groupColumns, TKrxExecRuntime* runtime)
    : items_(std::move(items)),
      groupColumns_(std::move(groupColumns)),
      runtime_(runtime),
      groups_(TKeyOrder{&groupColumns_}) {
  left_ = std::move(input);
  for (const TKrxAOItem& item : items_) {
    TKrxAOColumn column;
    KrxDescribeItem(item, *left_, column);
    columns_.push_back(std::move(column));
    if (item.expression && item.expression->Root()) CollectAggregates(*item.expression->Root());
  }
  for (int g : groupColumns_) {
    columns_.push_back(left_->Columns()[static_cast<size_t>(g)]);
    columns_.back().output = false;
    left_->NoteRead(g);
  }
  for (const TKrxAOItem& item : items_)
    if (!item.expression) left_->NoteRead(item.inputColumn);
  emitted_.resize(columns_.size());
}

void TKrxAOGroupBy::ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const {
  TKrxAO::ForEachExpression(visit);
  KrxForEachItemExpression(items_, visit);
  if (having_ && having_->Root()) visit(*having_->Root());
}

void TKrxAOGroupBy::SetHaving(TKrxExpression* having) {
  having_ = having;
  if (having_ && having_->Root()) CollectAggregates(*having_->Root());
}

void TKrxAOGroupBy::CollectAggregates(TKrxExprNode& node) {
  // An aggregate accumulates its own argument; nothing below it is reset
  // or fed by the grouping.
  if (auto* aggregate = dynamic_cast<TKrxExprNodeAggregated*>(&node)) {
    aggregates_.push_back(aggregate);
    return;
  }
  for (size_t i = 0; i < node.ChildCount(); ++i) CollectAggregates(node.Child(i));
}

void TKrxAOGroupBy::UseGroup(size_t group) {
  TKrxAggregateState* states = states_.data() + group * aggregates_.size();
  for (size_t k = 0; k < aggregates_.size(); ++k) aggregates_[k]->UseState(states + k);
}

void TKrxAOGroupBy::ResetAll() {
  for (TKrxExprNodeAggregated* aggregate : aggregates_) aggregate->ResetAggregates();
}

size_t TKrxAOGroupBy::AddGroup(const TKrxAORow& row) {
  const size_t group = firstRows_.size();
  firstRows_.push_back(row);
  states_.resize(states_.size() + aggregates_.size());
  UseGroup(group);
  ResetAll();
  return group;
}

void TKrxAOGroupBy::TakeRow(const TKrxAORow& row) {
  size_t group = 0;
  if (groupColumns_.empty()) {
    if (firstRows_.empty()) AddGroup(row);
  } else {
    auto found = groups_.find(&row);
    if (found != groups_.end()) {
      group = found->second;
    } else {
      TKrxAORow key;
      key.reserve(groupColumns_.size());
      for (int g : groupColumns_) key.push_back(row[static_cast<size_t>(g)]);
      group = AddGroup(row);
      groups_.emplace(std::move(key), group);
    }
  }
  UseGroup(group);
  for (TKrxExprNodeAggregated* aggregate : aggregates_) aggregate->AccumulateAggregates();
}

void TKrxAOGroupBy::Emit(const TKrxAORow* groupRow) {
  left_->SetCurrent(groupRow);
  if (having_ && !having_->IsTrue()) return;
  if (runtime_) runtime_->SetRowNumber(static_cast<int64_t>(rows_.size()) + 1);
  for (size_t i = 0; i < items_.size(); ++i) {
    const TKrxAOItem& item = items_[i];
    if (item.expression) emitted_[i] = item.expression->GetValue(true);
    else if (groupRow) emitted_[i] = (*groupRow)[static_cast<size_t>(item.inputColumn)];
    else emitted_[i].SetNull();
  }
  for (size_t g = 0; g < groupColumns_.size(); ++g) {
    if (groupRow) emitted_[items_.size() + g] = (*groupRow)[static_cast<size_t>(groupColumns_[g])];
    else emitted_[items_.size() + g].SetNull();
  }
  rows_.push_back(emitted_);
}

void TKrxAOGroupBy::ForgetGroups() {
  for (TKrxExprNodeAggregated* aggregate : aggregates_) aggregate->UseState(nullptr);
  groups_.clear();
  firstRows_.clear();
  states_.clear();
}

bool TKrxAOGroupBy::RunsInSortOrder() const {
  if (sortKeys_.size() > groupColumns_.size()) return false;
  for (size_t i = 0; i < sortKeys_.size(); ++i) {
    const TKrxAOSortKey& key = sortKeys_[i];
    if (key.descending || key.caseInsensitive) return false;
    const auto column = static_cast<size_t>(key.column);
    const bool hiddenGroupColumn = column == items_.size() + i;
    const bool itemOfGroupColumn =
        column < items_.size() && !items_[column].expression && items_[column].inputColumn == groupColumns_[i];
    if (!hiddenGroupColumn && !itemOfGroupColumn) return false;
  }
  return true;
}

void TKrxAOGroupBy::Run(TKrxExecSession& session) {
  // The aggregates must not keep pointing into this run's states, however
  // it ends (the states move as groups are added: UseGroup points anew).
  struct Forget {
    ~Forget() { op.ForgetGroups(); }
    TKrxAOGroupBy& op;
  } forget{*this};
  left_->Stream(session, *this);
  if (firstRows_.empty()) {
    // Aggregates over no rows still give one row when nothing is grouped.
    if (groupColumns_.empty()) {
      states_.resize(aggregates_.size());
      UseGroup(0);
      ResetAll();
      Emit(nullptr);
    }
  } else if (groupColumns_.empty()) {
    UseGroup(0);
    Emit(&firstRows_[0]);
  } else {
    for (const auto& [key, group] : groups_) {
      UseGroup(group);
      Emit(&firstRows_[group]);
    }
  }
  left_->SetCurrent(nullptr);
}

}  // namespace krx
