// Projection: computes the select items of its input row by row as the
// input streams by. Output columns are the items; every input column
// follows as a hidden column, so a sort can use columns the list does not
// show. With DISTINCT a row whose items all equal those of an earlier row
// is dropped (the first one stays, with its hidden values).
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "KrxAO.h"

namespace krx {

class TKrxExpression;
class TKrxExecRuntime;

// One select item as an operator computes it: an input column or an
// expression bound to the input.
struct TKrxAOItem {
  std::string name;
  std::string qualifier;
  int inputColumn = -1;
  TKrxExpression* expression = nullptr;
};

class TKrxAOTableExpr : public TKrxAO {
 public:
  TKrxAOTableExpr(std::unique_ptr<TKrxAO> input, std::vector<TKrxAOItem> items, bool distinct,
                  TKrxExecRuntime* runtime);

  const std::vector<TKrxAOItem>& Items() const { return items_; }
  void ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const override;

 protected:
  bool FiltersInDoNext() const override { return true; }
  void DoOpen(TKrxExecSession& session) override;
  bool DoNext() override;
  void DoClose() override;
  void NoteInputRead(int column) const override;

 private:
  std::vector<TKrxAOItem> items_;
  bool distinct_;
  TKrxExecRuntime* runtime_;
  // While open: the rows made so far, the items of those kept (DISTINCT),
  // the input columns a row carries as hidden columns.
  int64_t made_ = 0;
  std::unordered_set<std::string> seen_;
  std::string key_;
  std::vector<int> carried_;
  TKrxAORow row_;
};

// Visits the root of every item's expression.
void KrxForEachItemExpression(const std::vector<TKrxAOItem>& items,
                              const std::function<void(TKrxExprNode&)>& visit);

// The type and size of an item over its input.
void KrxDescribeItem(const TKrxAOItem& item, const TKrxAO& input, TKrxAOColumn& column);

}  // namespace krx
