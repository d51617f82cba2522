// Relational operators: the nodes of a query's execution tree. Every
// operator runs its inputs and keeps its own rows (materialised as vectors
// of values); it is a row source for the expressions bound to it, which
// read its current row. Columns that the select list does not show stay in
// the rows as hidden columns, so that ORDER BY can use them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KrxExprNode.h"
#include "KrxVariant.h"

namespace krx {

class TKrxExecSession;

struct TKrxAOColumn {
  std::string qualifier;  // alias or name of the column's table; empty for computed items
  std::string name;
  TKrxAdvancedType type = TKrxAdvancedType::Integer;
  int32_t size = 0;
  bool output = true;
};

using TKrxAORow = std::vector<TKrxVariant>;

struct TKrxAOSortKey {
  int column = 0;
  bool descending = false;
  bool caseInsensitive = false;
};

// What an operator hands its rows to when it streams them.
class IKrxRowConsumer {
 public:
  virtual ~IKrxRowConsumer() = default;
  // `row` is the producer's current row while this runs; it is reused for
  // the next row, so a consumer copies what it keeps.
  virtual void TakeRow(const TKrxAORow& row) = 0;
};

class TKrxAO : public IKrxRowSource {
 public:
  TKrxAO() = default;
  ~TKrxAO() override;
  TKrxAO(const TKrxAO&) = delete;
  TKrxAO& operator=(const TKrxAO&) = delete;

  const std::vector<TKrxAOColumn>& Columns() const { return columns_; }
  std::vector<TKrxAOColumn>& MutableColumns() { return columns_; }
  // Positions of the output columns in order.
  std::vector<int> OutputColumns() const;
  std::vector<TKrxAORow>& Rows() { return rows_; }
  TKrxAO* Left() const { return left_.get(); }
  TKrxAO* Right() const { return right_.get(); }
  // Operators that produce their rows from a stored table.
  virtual bool IsTable() const { return false; }
  // Whether Run itself judges the filters; for the others Execute drops
  // the rows that fail them afterwards.
  virtual bool FiltersInRun() const { return false; }

  // Runs the inputs and fills the rows (again on every call), then sorts
  // them by the sort keys.
  void Execute(TKrxExecSession& session);
  // Runs the inputs and hands every row that passes the filters to
  // `consumer`, in the order Execute would keep them. An operator that can
  // makes them one at a time and keeps none; the others execute first.
  virtual void Stream(TKrxExecSession& session, IKrxRowConsumer& consumer);

  // Conditions bound to this operator: every one must hold for a row to be
  // kept. The nodes belong to the statement's expressions.
  void AddFilter(TKrxExprNode* condition) { filters_.push_back(condition); }
  const std::vector<TKrxExprNode*>& Filters() const { return filters_; }
  std::vector<TKrxAOSortKey>& SortKeys() { return sortKeys_; }
  // Visits the root of every expression this operator evaluates (its
  // filters and what a subclass computes besides), not those of its inputs.
  virtual void ForEachExpression(const std::function<void(TKrxExprNode&)>& visit) const;

  void SetCurrent(const TKrxAORow* row) { current_ = row; }

  // IKrxRowSource over the current row; hidden columns are not found.
  int FindColumn(std::string_view qualifier, std::string_view name, int& column) const override;
  TKrxAdvancedType ColumnType(int column) const override { return columns_[column].type; }
  int32_t ColumnSize(int column) const override { return columns_[column].size; }
  const TKrxVariant& ColumnValue(int column) const override;
  // Something reads the column: the operator passes that on to the input
  // columns it takes the values from, so that a table can leave the
  // columns nobody reads unfilled.
  void NoteRead(int column) const override;
  bool IsRead(int column) const { return static_cast<size_t>(column) < read_.size() && read_[column]; }

  // True when every filter holds for the current row.
  bool FiltersHold() const;

 protected:
  virtual void Run(TKrxExecSession& session) = 0;
  // True when Run already leaves the rows in the order of the sort keys.
  virtual bool RunsInSortOrder() const { return false; }
  // Called once per column on its first NoteRead.
  virtual void NoteInputRead(int /*column*/) const {}

  std::vector<TKrxAOColumn> columns_;
  std::vector<TKrxAORow> rows_;
  const TKrxAORow* current_ = nullptr;
  std::unique_ptr<TKrxAO> left_;
  std::unique_ptr<TKrxAO> right_;
  std::vector<TKrxExprNode*> filters_;
  std::vector<TKrxAOSortKey> sortKeys_;
  mutable std::vector<bool> read_;

 private:
  void Sort();
};

// The truth of a condition node's value: TRUE only (NULL rejects).
bool KrxConditionHolds(TKrxExprNode& condition);
// Order of two values for sorting and grouping: NULL first, then by value.
int KrxCompareForSort(const TKrxVariant& a, const TKrxVariant& b, bool caseInsensitive);
// A text standing for the value such that equal values give equal texts
// (numbers of any type by their decimal form); appended to `key`.
void KrxAppendValueKey(const TKrxVariant& value, std::string& key);

}  // namespace krx
