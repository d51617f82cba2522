// Grouping: rows of the input with equal GROUP BY values form a group (the
// whole input is one group when there are no GROUP BY columns); the
// aggregates of the items are fed every row of the group, and the other
// items take the values of the group's first row. Groups come out in the
// order of their GROUP BY values. The GROUP BY columns follow the items as
// hidden columns.
//
// The input streams in: each row goes to its group's accumulators as the
// input makes it, and only one set of accumulators and the first row are
// kept per group, never the input rows.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "KrxAOTableExpr.h"
#include "KrxExprNodeAggregated.h"

namespace krx {

class TKrxAOGroupBy : public TKrxAO, private IKrxRowConsumer {
 public:
  TKrxAOGroupBy(std::unique_ptr<TKrxAO> input, std::vector<TKrxAOItem> items, std::vector<int> groupColumns,
                TKrxExecRuntime* runtime);

  // HAVING, bound to the input; judged once per group after its rows.
  void SetHaving(TKrxExpression* having);
  void ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const override;

 protected:
  void Run(TKrxExecSession& session) override;
  void NoteInputRead(int /*column*/) const override {}
  // Groups come out ascending by their values: an ORDER BY of leading
  // GROUP BY columns, ascending, needs no sort.
  bool RunsInSortOrder() const override;

 private:
  // Orders group keys (the GROUP BY values) and input rows by them.
  struct TKeyOrder {
    using is_transparent = void;
    const std::vector<int>* groupColumns;
    bool operator()(const TKrxAORow& a, const TKrxAORow& b) const;
    bool operator()(const TKrxAORow& key, const TKrxAORow* row) const;
    bool operator()(const TKrxAORow* row, const TKrxAORow& key) const;
  };

  void TakeRow(const TKrxAORow& row) override;
  // Points every aggregate at the accumulators of group `group`.
  void UseGroup(size_t group);
  size_t AddGroup(const TKrxAORow& row);
  void ResetAll();
  // Hands the aggregates their own states back and forgets the groups.
  void ForgetGroups();
  void Emit(const TKrxAORow* groupRow);
  void CollectAggregates(TKrxExprNode& node);

  std::vector<TKrxAOItem> items_;
  std::vector<int> groupColumns_;
  TKrxExpression* having_ = nullptr;
  TKrxExecRuntime* runtime_;
  // The aggregate nodes of the items and of HAVING.
  std::vector<TKrxExprNodeAggregated*> aggregates_;
  // Per run: group keys to group numbers, and per group its first row and
  // its accumulators (aggregates_.size() of them).
  std::map<TKrxAORow, size_t, TKeyOrder> groups_;
  std::vector<TKrxAORow> firstRows_;
  std::vector<TKrxAggregateState> states_;
  TKrxAORow emitted_;
};

}  // namespace krx
