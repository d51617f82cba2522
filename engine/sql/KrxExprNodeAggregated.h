// COUNT(*), COUNT(v), SUM, AVG, MIN and MAX. The executor resets the node at
// the start of a group, accumulates it once per row and then evaluates it.
// NULL values are skipped; with none left SUM, AVG, MIN and MAX give NULL and
// COUNT 0. DISTINCT is accepted and does not change the result.
// The running values live in a state the grouping may swap, so that many
// groups can be accumulated side by side.
#pragma once

#include "KrxExprNode.h"

namespace krx {

struct TKrxAggregateState {
  int64_t count = 0;
  TKrxVariant running;       // sum, minimum or maximum so far
  long double average = 0;   // AVG adds as floating point
};

class TKrxExprNodeAggregated : public TKrxExprNode {
 public:
  TKrxExprNodeAggregated(TKrxExprOp op, bool distinct) : TKrxExprNode(op), distinct_(distinct) {}

  bool Distinct() const { return distinct_; }

  const TKrxVariant& Evaluate() override;
  TKrxAdvancedType ResultType() const override;
  int32_t ResultSize() const override;
  bool IsAggregate() const override { return true; }
  bool IsConstant() const override { return false; }
  void ResetAggregates() override;
  void AccumulateAggregates() override;
  // Where the running values are kept from now on; nullptr: the node's own.
  void UseState(TKrxAggregateState* state) { state_ = state ? state : &own_; }

 private:
  bool distinct_;
  TKrxAggregateState own_;
  TKrxAggregateState* state_ = &own_;
};

}  // namespace krx
