/*
 * Implements grouping by reading the whole input in Open, assigning each row to a group and
 * feeding that group's aggregate states, then emitting one row per group in the order of the group
 * map. A group is found first by the exact packed bytes of its grouping values and, failing that,
 * through an ordered map whose comparison uses collation sort keys for text, so texts with equal
 * sort keys share a group. Each group keeps the packed input values of its first row and a slice
 * of states_ with one state per aggregate node. The output columns are the items followed by
 * hidden copies of the grouping columns.
 */
#include "KrxAOGroupBy.h"

#include <algorithm>
#include <cstring>

#include "KrxExecBind.h"
#include "KrxExpression.h"
#include "KrxLocale.h"
#include "KrxPackedRow.h"

namespace krx {

namespace {

// memcpy reads the count without needing p to be aligned.
uint32_t ReadCount(const char* p) {
  uint32_t n;
  std::memcpy(&n, p, sizeof n);
  return n;
}

}  // namespace

// Builds key_.collation: for each grouping column a 32-bit length followed by the sort key of its
// text, or a zero length when the value is not narrow text. For the values ('ab', 5) that is the
// size of key('ab'), the key's bytes, then four zero bytes. Sort keys are cached per column by
// text, so each distinct text is converted once until ForgetGroups.
void TKrxAOGroupBy::MakeCollationKeys() {
  std::string& collation = key_.collation;
  collation.clear();
  collationKeys_.resize(groupColumns_.size());
  const auto* p = reinterpret_cast<const uint8_t*>(key_.packed.data());
  for (size_t i = 0; i < groupColumns_.size(); ++i, p += KrxPackedValueSize(p)) {
    std::string_view text;
    if (!KrxPackedNarrowText(p, text)) {
      collation.append(sizeof(uint32_t), '\0');
      continue;
    }
    auto [known, added] = collationKeys_[i].try_emplace(std::string(text));
    if (added) KrxAppendSortKey(text, false, known->second);
    const auto n = static_cast<uint32_t>(known->second.size());
    collation.append(reinterpret_cast<const char*>(&n), sizeof n);
    collation.append(known->second);
  }
}

// Compares column by column: when both sides have sort keys, by their bytes and then by length;
// otherwise by the packed values. The packed pointers are only walked forward to column i when
// such a column is reached.
bool TKrxAOGroupBy::TKeyOrder::operator()(const TGroupKey& a, const TGroupKey& b) const {
  const auto* x = reinterpret_cast<const uint8_t*>(a.packed.data());
  const auto* y = reinterpret_cast<const uint8_t*>(b.packed.data());
  size_t packedColumn = 0;  // the column x and y stand on; only a value that is no text is looked up there
  const char* cx = a.collation.data();
  const char* cy = b.collation.data();
  for (size_t i = 0; i < columns; ++i) {
    const uint32_t nx = ReadCount(cx), ny = ReadCount(cy);
    cx += sizeof nx;
    cy += sizeof ny;
    int c;
    if (nx != 0 && ny != 0) {
      // For example, sort keys 'ab' and 'abc' agree over two bytes, and the shorter one orders
      // first.
      c = std::memcmp(cx, cy, std::min(nx, ny));
      if (c == 0) c = nx < ny ? -1 : (ny < nx ? 1 : 0);
    } else {
      for (; packedColumn < i; ++packedColumn) {
        x += KrxPackedValueSize(x);
        y += KrxPackedValueSize(y);
      }
      c = KrxComparePackedValues(x, y, false);
    }
    if (c != 0) return c < 0;
    cx += nx;
    cy += ny;
  }
  return false;
}

// Items are described against the input and their aggregates collected. A hidden column is then
// appended for each grouping column, and the grouping columns and the plain item columns are
// marked read on the input, so they are filled even when unread columns are left out.
TKrxAOGroupBy::TKrxAOGroupBy(std::unique_ptr<TKrxAO> input, std::vector<TKrxAOItem> items,
                             std::vector<int> groupColumns, TKrxExecRuntime* runtime)
    : items_(std::move(items)),
      groupColumns_(std::move(groupColumns)),
      runtime_(runtime),
      groups_(TKeyOrder{groupColumns_.size()}) {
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
  // The HAVING root is visited too, so any walk over this operator's expressions reaches it.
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
  // Group g's states take entries g*A to g*A+A-1 for A aggregates; with 3 aggregates, group 2 uses
  // entries 6 to 8. Growing states_ can move these entries, which is why UseGroup is called again
  // before each use.
  TKrxAggregateState* states = states_.data() + group * aggregates_.size();
  for (size_t k = 0; k < aggregates_.size(); ++k) aggregates_[k]->UseState(states + k);
}

void TKrxAOGroupBy::ResetAll() {
  for (TKrxExprNodeAggregated* aggregate : aggregates_) aggregate->ResetAggregates();
}

size_t TKrxAOGroupBy::AddGroup(const TKrxAORow& row) {
  const size_t group = firstRows_.size();
  std::string& first = firstRows_.emplace_back();
  // Only the kept columns are packed, in kept_ order; Emit unpacks them in that same order.
  for (int c : kept_) KrxPackValue(row[static_cast<size_t>(c)], first);
  states_.resize(states_.size() + aggregates_.size());
  UseGroup(group);
  // ResetAll initialises the fresh states that UseGroup has just bound.
  ResetAll();
  return group;
}

void TKrxAOGroupBy::TakeRow(const TKrxAORow& row) {
  size_t group = 0;
  if (groupColumns_.empty()) {
    // Without grouping columns every row goes to group 0, which the first row creates.
    if (firstRows_.empty()) AddGroup(row);
  } else {
    key_.packed.clear();
    for (int g : groupColumns_) KrxPackValue(row[static_cast<size_t>(g)], key_.packed);
    // Bytes seen before map straight to their group, including bytes that only collated equal to
    // it.
    if (auto same = byBytes_.find(key_.packed); same != byBytes_.end()) {
      group = same->second;
    } else {
      // New bytes; the values may still equal a known group's by collation.
      MakeCollationKeys();
      // One search serves both a known group and the place of a new one.
      auto found = groups_.lower_bound(key_);
      // lower_bound yields the first key not less than key_; it is the same group exactly when
      // key_ is not less than it either.
      if (found != groups_.end() && !groups_.key_comp()(key_, found->first)) {
        group = found->second;
      } else {
        group = AddGroup(row);
        found = groups_.emplace_hint(found, key_, group);
      }
      // Bytes that only collate equal to the group's own are kept aside.
      const std::string& bytes =
          found->first.packed == key_.packed ? found->first.packed : otherBytes_.emplace_back(key_.packed);
      byBytes_.emplace(bytes, group);
    }
  }
  UseGroup(group);
  // Each aggregate adds the current input row to the state that UseGroup just bound.
  for (TKrxExprNodeAggregated* aggregate : aggregates_) aggregate->AccumulateAggregates();
}

// Unpacks the group's first input row into firstRow_ and makes it the input's current row, so item
// expressions and HAVING read grouping values and plain columns from it while aggregates read the
// bound states. A null firstRow stands for the single group over no rows, whose plain columns come
// out NULL. Returns false when HAVING rejects the group, without counting it.
bool TKrxAOGroupBy::Emit(const std::string* firstRow) {
  const TKrxAORow* groupRow = nullptr;
  if (firstRow) {
    const auto* p = reinterpret_cast<const uint8_t*>(firstRow->data());
    for (int c : kept_) p += KrxUnpackValue(p, firstRow_[static_cast<size_t>(c)]);
    groupRow = &firstRow_;
  }
  left_->SetCurrent(groupRow);
  if (having_ && !having_->IsTrue()) return false;
  // Row numbers count emitted groups from 1; rejected groups do not advance them.
  if (runtime_) runtime_->SetRowNumber(made_ + 1);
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
  ++made_;
  current_ = &emitted_;
  return true;
}

// Every aggregate is unbound before states_ is freed, so no node is left pointing into released
// states.
void TKrxAOGroupBy::ForgetGroups() {
  for (TKrxExprNodeAggregated* aggregate : aggregates_) aggregate->UseState(nullptr);
  byBytes_.clear();
  groups_.clear();
  otherBytes_.clear();
  collationKeys_.clear();
  firstRows_.clear();
  states_.clear();
}

// The groups come out in the map's key order, so no sort is needed when each sort key i is
// ascending, case-sensitive and names grouping column i, either as its hidden copy or as a plain
// item taking that input column. For example, with GROUP BY a, b, ORDER BY a qualifies but ORDER
// BY b alone does not.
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

void TKrxAOGroupBy::DoOpen(TKrxExecSession& session) {
  ForgetGroups();
  made_ = 0;
  kept_.clear();
  // kept_ is worked out again at each Open because read marks may have grown since; when unread
  // columns are left out, first rows store only the read input columns.
  const size_t inputWidth = left_->Columns().size();
  for (size_t c = 0; c < inputWidth; ++c)
    if (!leaveUnread_ || left_->IsRead(static_cast<int>(c))) kept_.push_back(static_cast<int>(c));
  firstRow_.assign(inputWidth, TKrxVariant());
  emitted_.assign(columns_.size(), TKrxVariant());
  try {
    // The whole input is consumed here; DoNext only walks the finished groups.
    left_->Open(session);
    while (left_->Next()) TakeRow(*left_->CurrentRow());
    left_->Close();
  } catch (...) {
    // On failure the partial groups are dropped and the input is closed; its close error is
    // swallowed so the original exception goes on.
    ForgetGroups();
    try {
      left_->Close();
    } catch (...) {
    }
    throw;
  }
  // With no grouping columns one row is due even for empty input; groups_ stays empty then, so
  // nextGroup_ yields nothing more.
  singleGroupDue_ = groupColumns_.empty();
  nextGroup_ = groups_.begin();
}

bool TKrxAOGroupBy::DoNext() {
  if (singleGroupDue_) {
    singleGroupDue_ = false;
    if (firstRows_.empty()) {
      // Aggregates over no rows still give one row when nothing is grouped.
      states_.resize(aggregates_.size());
      UseGroup(0);
      ResetAll();
      if (Emit(nullptr)) return true;
    } else {
      UseGroup(0);
      if (Emit(&firstRows_[0])) return true;
    }
  }
  // Groups that HAVING rejects are skipped by the loop.
  while (nextGroup_ != groups_.end()) {
    const size_t group = nextGroup_->second;
    ++nextGroup_;
    UseGroup(group);
    if (Emit(&firstRows_[group])) return true;
  }
  // After the last group the input's current row is cleared, so nothing reads a stale first row.
  left_->SetCurrent(nullptr);
  current_ = nullptr;
  return false;
}

void TKrxAOGroupBy::DoClose() {
  // The input was already closed at the end of DoOpen; closing it again does nothing because Close
  // returns when the operator is not open.
  left_->Close();
  left_->SetCurrent(nullptr);
  ForgetGroups();
}

// ForgetGroups unbinds the statement's aggregate nodes, leaving them pointing at no state.
TKrxAOGroupBy::~TKrxAOGroupBy() { ForgetGroups(); }

}  // namespace krx
