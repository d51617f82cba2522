// The join of two inputs: rows of both sides side by side (the left
// input's columns first). Pairs of join columns are matched through a hash
// of the right side's values; the ON condition of an outer join decides
// which rows match, and the filters bound here judge the joined rows.
#pragma once

#include <memory>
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
  bool FiltersInRun() const override { return true; }
  void Run(TKrxExecSession& session) override;
  void NoteInputRead(int column) const override;

 private:
  // Raises "Cannot compare values for fields" when a pair of join columns
  // holds values of kinds that do not compare.
  void CheckComparable(const std::vector<TKrxAORow>& leftRows, const std::vector<TKrxAORow>& rightRows) const;
  bool Matches();
  void Emit();

  TKrxJoinType type_;
  std::vector<std::pair<int, int>> pairs_;
  std::vector<TKrxExprNode*> on_;
  TKrxAORow joined_;
};

}  // namespace krx
