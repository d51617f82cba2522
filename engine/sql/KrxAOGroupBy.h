// Grouping: rows of the input with equal GROUP BY values form a group (the
// whole input is one group when there are no GROUP BY columns); the
// aggregates of the items are fed every row of the group, and the other
// items take the values of the group's first row. Groups come out in the
// order of their GROUP BY values. The GROUP BY columns follow the items as
// hidden columns.
//
// The input streams in when the grouping opens: each row goes to its
// group's accumulators as the input makes it, and only one set of
// accumulators, the group's values and its first row (packed, the columns
// read at output) are kept per group, never the input rows. A row whose
// values have the same bytes as a known group's finds it by hash; only a
// new set of values is placed among the ordered groups, through collation
// keys made once for its texts.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "KrxAOTableExpr.h"
#include "KrxExprNodeAggregated.h"

namespace krx {

class TKrxAOGroupBy : public TKrxAO {
 public:
  TKrxAOGroupBy(std::unique_ptr<TKrxAO> input, std::vector<TKrxAOItem> items, std::vector<int> groupColumns,
                TKrxExecRuntime* runtime);
  ~TKrxAOGroupBy() override;

  // HAVING, bound to the input; judged once per group after its rows.
  void SetHaving(TKrxExpression* having);
  void ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const override;

 protected:
  void DoOpen(TKrxExecSession& session) override;
  bool DoNext() override;
  void DoClose() override;
  void NoteInputRead(int /*column*/) const override {}
  // Groups come out ascending by their values: an ORDER BY of leading
  // GROUP BY columns, ascending, needs no sort.
  bool RunsInSortOrder() const override;

 private:
  struct TGroupKey {
    std::string packed;     // the GROUP BY values packed one after another
    std::string collation;  // per value: u32 byte count and the collation key of its text (0: not text)
  };
  // Orders group keys as KrxComparePackedValues orders their values.
  struct TKeyOrder {
    size_t columns;
    bool operator()(const TGroupKey& a, const TGroupKey& b) const;
  };
  using TGroupMap = std::map<TGroupKey, size_t, TKeyOrder>;

  void TakeRow(const TKrxAORow& row);
  // Points every aggregate at the accumulators of group `group`.
  void UseGroup(size_t group);
  size_t AddGroup(const TKrxAORow& row);
  void ResetAll();
  // Hands the aggregates their own states back and forgets the groups.
  void ForgetGroups();
  // Makes the output row of a group (null: the one row of an empty input
  // without GROUP BY); false when HAVING rejects it.
  bool Emit(const std::string* firstRow);
  void CollectAggregates(TKrxExprNode& node);
  // Fills key_.collation for the packed values of key_.packed.
  void MakeCollationKeys();

  std::vector<TKrxAOItem> items_;
  std::vector<int> groupColumns_;
  TKrxExpression* having_ = nullptr;
  TKrxExecRuntime* runtime_;
  // The aggregate nodes of the items and of HAVING.
  std::vector<TKrxExprNodeAggregated*> aggregates_;
  // The input columns the items and HAVING read at output.
  std::vector<int> kept_;
  // While open: group keys to group numbers, and per group its first row
  // (the kept columns, packed) and its accumulators (aggregates_.size() of
  // them); then the walk over the groups in order.
  TGroupMap groups_;
  // The same groups by the bytes of their packed values (views of the keys
  // of groups_, whose nodes never move).
  std::unordered_map<std::string_view, size_t> byBytes_;
  std::deque<std::string> otherBytes_;  // keys of byBytes_ that are no key of groups_
  // Per group column, the collation key of each text met: a customer or a
  // product is a part of many groups.
  std::vector<std::unordered_map<std::string, std::string>> collationKeys_;
  std::vector<std::string> firstRows_;
  std::vector<TKrxAggregateState> states_;
  TGroupKey key_;
  TGroupMap::const_iterator nextGroup_;
  bool singleGroupDue_ = false;  // without GROUP BY: the one output row is still to come
  TKrxAORow firstRow_;
  TKrxAORow emitted_;
  int64_t made_ = 0;
};

}  // namespace krx
