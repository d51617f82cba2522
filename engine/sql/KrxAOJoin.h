// The join of two inputs: rows of both sides side by side (the left
// input's columns first). The right input is kept; the left one streams
// by, and its rows meet the right rows whose join columns are equal (found
// through a hash of the right side's values), or every right row when
// there are no join columns. The ON condition of an outer join decides
// which rows match, and the filters bound here judge the joined rows. Rows
// come in the left input's order, each left row's matches in the right
// input's order; a RIGHT or FULL join's unmatched right rows come last.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "KrxAO.h"
#include "KrxSQLSelect.h"

namespace krx {

class TKrxAOJoin : public TKrxAO {
 public:
  TKrxAOJoin(std::unique_ptr<TKrxAO> left, std::unique_ptr<TKrxAO> right, TKrxJoinType type);

  TKrxJoinType JoinType() const { return type_; }
  void SetJoinType(TKrxJoinType type) { type_ = type; }
  // Column numbers in the left and in the right input.
  void AddJoinPair(int leftColumn, int rightColumn) {
    pairs_.emplace_back(leftColumn, rightColumn);
    left_->NoteRead(leftColumn);
    right_->NoteRead(rightColumn);
  }
  const std::vector<std::pair<int, int>>& JoinPairs() const { return pairs_; }
  // Matching conditions of an outer join (all must hold), bound to this
  // operator.
  void AddOnCondition(TKrxExprNode* condition) { on_.push_back(condition); }
  void ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const override;

 protected:
  bool FiltersInDoNext() const override { return true; }
  void DoOpen(TKrxExecSession& session) override;
  bool DoNext() override;
  void DoClose() override;
  void NoteInputRead(int column) const override;

 private:
  // Raises "Cannot compare values for fields" when a pair of join columns
  // holds values of kinds that do not compare (one pair of values per
  // column pair tells: a column holds values of one kind).
  void CheckComparable(const TKrxAORow& leftRow);
  // The key of a row's join columns; false when one is NULL (it matches
  // nothing).
  bool KeyOf(const TKrxAORow& row, bool leftSide);
  void PutLeft(const TKrxAORow* row);
  void PutRight(const TKrxAORow* row);
  // Takes the next left row and finds its candidates; false after the last.
  bool NextLeftRow();
  bool Matches();

  TKrxJoinType type_;
  std::vector<std::pair<int, int>> pairs_;
  std::vector<TKrxExprNode*> on_;
  TKrxAORow joined_;
  // While open: the right input's rows by the values of their join
  // columns, and the state of the walk.
  std::unordered_multimap<std::string, size_t> byKey_;
  std::string key_;
  std::vector<bool> rightMatched_;
  std::vector<const TKrxVariant*> rightFirstValues_;  // per pair: the right side's first non-NULL value
  std::vector<bool> pairChecked_;
  std::vector<int> copiedLeft_, copiedRight_;  // the columns of each side a joined row carries
  std::vector<size_t> hits_;
  size_t nextHit_ = 0;
  bool allRight_ = false;  // every right row is a candidate
  bool onLeftRow_ = false;
  bool leftMatched_ = false;
  bool leftDone_ = false;
  size_t nextUnmatched_ = 0;
};

}  // namespace krx
