/*
 * Runs the join. DoOpen executes the right input into kept rows, hashes them by the packed key of
 * their join columns and opens the left input. DoNext then pulls left rows one at a time through
 * NextLeftRow. It walks each left row's candidate right rows (the hash hits, or every right row
 * when there are no pairs) and writes both sides into the one reused row joined_. It returns the
 * first joined row that passes the ON conditions and the filters. onLeftRow_, nextHit_ and
 * nextUnmatched_ let the next call resume where the last one returned, and rightMatched_ keeps the
 * right rows a RIGHT or FULL join emits last.
 */
#include "KrxAOJoin.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "KrxException.h"

namespace krx {

TKrxAOJoin::TKrxAOJoin(std::unique_ptr<TKrxAO> left, std::unique_ptr<TKrxAO> right, TKrxJoinType type)
    : type_(type) {
  left_ = std::move(left);
  right_ = std::move(right);
  for (const TKrxAOColumn& c : left_->Columns()) columns_.push_back(c);
  for (const TKrxAOColumn& c : right_->Columns()) columns_.push_back(c);
}

void TKrxAOJoin::ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const {
  TKrxAO::ForEachExpression(visit);
  for (TKrxExprNode* condition : on_) visit(*condition);
}

void TKrxAOJoin::NoteInputRead(int column) const {
  // A joined column below the left width is a left column; above it, the width is subtracted: with
  // 3 left columns, joined column 4 is right column 1.
  const int leftWidth = static_cast<int>(left_->Columns().size());
  if (column < leftWidth) left_->NoteRead(column);
  else right_->NoteRead(column - leftWidth);
}

void TKrxAOJoin::CheckComparable(const TKrxAORow& leftRow) {
  // Each pair is checked once, on the first left row whose value for it is not NULL; the compare's
  // own error is rethrown naming both columns.
  for (size_t p = 0; p < pairs_.size(); ++p) {
    if (pairChecked_[p]) continue;
    const auto [l, r] = pairs_[p];
    const TKrxVariant& a = leftRow[static_cast<size_t>(l)];
    if (a.IsNull()) continue;
    pairChecked_[p] = true;
    const TKrxVariant* b = rightFirstValues_[p];
    // The right side has no non-NULL value for this pair, so there is nothing to compare with, and
    // the pair still stays marked as checked.
    if (!b) continue;
    try {
      TKrxVariant::Compare(a, *b);
    } catch (const EKrxException& e) {
      throw EKrxException(KrxError::JoinValuesIncomparable, left_->Columns()[static_cast<size_t>(l)].name,
                          right_->Columns()[static_cast<size_t>(r)].name, e.Message());
    }
  }
}

bool TKrxAOJoin::KeyOf(const TKrxAORow& row, bool leftSide) {
  // Values are matched by a text standing for them, which would let a date
  // meet a text silently: CheckComparable guards that.
  key_.clear();
  for (const auto& [l, r] : pairs_) {
    const TKrxVariant& v = row[static_cast<size_t>(leftSide ? l : r)];
    // A NULL equals nothing, so the row gets no key: such a right row never enters byKey_, and
    // such a left row gets no hits.
    if (v.IsNull()) return false;
    KrxAppendValueKey(v, key_);
  }
  return true;
}

// Only the carried columns are written; a null row writes NULLs, giving the missing side of an
// outer row.
void TKrxAOJoin::PutLeft(const TKrxAORow* row) {
  for (int c : copiedLeft_) {
    if (row) joined_[static_cast<size_t>(c)] = (*row)[static_cast<size_t>(c)];
    else joined_[static_cast<size_t>(c)].SetNull();
  }
}

void TKrxAOJoin::PutRight(const TKrxAORow* row) {
  const size_t leftWidth = left_->Columns().size();
  for (int c : copiedRight_) {
    if (row) joined_[leftWidth + static_cast<size_t>(c)] = (*row)[static_cast<size_t>(c)];
    else joined_[leftWidth + static_cast<size_t>(c)].SetNull();
  }
}

bool TKrxAOJoin::Matches() {
  // The ON conditions read the row through current_, so it must point at joined_ before they are
  // judged.
  current_ = &joined_;
  for (TKrxExprNode* condition : on_)
    if (!KrxConditionHolds(*condition)) return false;
  return true;
}

void TKrxAOJoin::DoOpen(TKrxExecSession& session) {
  const size_t leftWidth = left_->Columns().size();
  copiedLeft_.clear();
  copiedRight_.clear();
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (leaveUnread_ && !IsRead(static_cast<int>(c))) continue;
    if (c < leftWidth) copiedLeft_.push_back(static_cast<int>(c));
    else copiedRight_.push_back(static_cast<int>(c - leftWidth));
  }
  joined_.assign(columns_.size(), TKrxVariant());
  // The right input runs to completion and its rows stay kept until DoClose; rightFirstValues_ and
  // byKey_ index into them.
  right_->Execute(session);
  const std::vector<TKrxAORow>& rightRows = right_->Rows();
  rightMatched_.assign(rightRows.size(), false);
  byKey_.clear();
  rightFirstValues_.assign(pairs_.size(), nullptr);
  pairChecked_.assign(pairs_.size(), false);
  for (size_t p = 0; p < pairs_.size(); ++p) {
    for (const TKrxAORow& row : rightRows) {
      const TKrxVariant& v = row[static_cast<size_t>(pairs_[p].second)];
      if (v.IsNull()) continue;
      rightFirstValues_[p] = &v;
      break;
    }
  }
  // With no join pairs, every right row is a candidate and no hash is built.
  allRight_ = pairs_.empty();
  if (!allRight_) {
    byKey_.reserve(rightRows.size());
    for (size_t i = 0; i < rightRows.size(); ++i)
      if (KeyOf(rightRows[i], false)) byKey_.emplace(key_, i);
  }
  onLeftRow_ = false;
  leftDone_ = false;
  nextUnmatched_ = 0;
  left_->Open(session);
}

bool TKrxAOJoin::NextLeftRow() {
  if (leftDone_ || !left_->Next()) {
    leftDone_ = true;
    return false;
  }
  const TKrxAORow& leftRow = *left_->CurrentRow();
  PutLeft(&leftRow);
  onLeftRow_ = true;
  leftMatched_ = false;
  nextHit_ = 0;
  hits_.clear();
  if (allRight_) return true;
  CheckComparable(leftRow);
  if (!KeyOf(leftRow, true)) return true;
  auto [first, last] = byKey_.equal_range(key_);
  for (auto it = first; it != last; ++it) hits_.push_back(it->second);
  // Buckets come back in no fixed order; the right input's order is kept.
  std::sort(hits_.begin(), hits_.end());
  return true;
}

bool TKrxAOJoin::DoNext() {
  const std::vector<TKrxAORow>& rightRows = right_->Rows();
  const bool keepLeft = type_ == jtLeft || type_ == jtFull;
  const bool keepRight = type_ == jtRight || type_ == jtFull;
  while (!leftDone_) {
    // After a left row's candidates are all tried, the next left row is taken; the loop stops once
    // the left input ends.
    if (!onLeftRow_ && !NextLeftRow()) break;
    const size_t candidates = allRight_ ? rightRows.size() : hits_.size();
    while (nextHit_ < candidates) {
      const size_t i = allRight_ ? nextHit_ : hits_[nextHit_];
      ++nextHit_;
      PutRight(&rightRows[i]);
      // A CROSS join takes every candidate; other joins must still pass the ON conditions, even
      // for hash hits.
      if (type_ != jtCross && !Matches()) continue;
      // A row counts as matched before the filters judge it, so a left row whose joined rows the
      // filters all drop gets no NULL-extended row.
      leftMatched_ = true;
      rightMatched_[i] = true;
      current_ = &joined_;
      if (FiltersHold()) return true;
    }
    onLeftRow_ = false;
    // A LEFT or FULL join emits an unmatched left row once, with NULL right columns.
    if (!leftMatched_ && keepLeft) {
      PutRight(nullptr);
      current_ = &joined_;
      if (FiltersHold()) return true;
    }
  }
  if (keepRight) {
    // nextUnmatched_ survives returns, so each unmatched right row is looked at once across calls.
    while (nextUnmatched_ < rightRows.size()) {
      const size_t i = nextUnmatched_++;
      if (rightMatched_[i]) continue;
      PutLeft(nullptr);
      PutRight(&rightRows[i]);
      current_ = &joined_;
      if (FiltersHold()) return true;
    }
  }
  current_ = nullptr;
  return false;
}

void TKrxAOJoin::DoClose() {
  left_->Close();
  // Clearing the kept right rows leaves rightFirstValues_ pointing at nothing, so it is cleared
  // alongside.
  right_->Rows().clear();
  byKey_.clear();
  rightMatched_.clear();
  rightFirstValues_.clear();
  hits_.clear();
}

}  // namespace krx
