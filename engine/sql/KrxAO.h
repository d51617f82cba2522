// Relational operators: the nodes of a query's execution tree. Rows are
// pulled one at a time: Open readies an operator (and its inputs) to hand
// out its rows, each Next makes the next row current, Close lets go of what
// Open took. An operator keeps no rows unless its work needs them (a join
// keeps its right input, a grouping its groups, a sort its rows); it is a
// row source for the expressions bound to it, which read its current row.
// Columns that the select list does not show stay in the rows as hidden
// columns, so that ORDER BY can use them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KrxExprNode.h"
#include "KrxTableCursor.h"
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

class TKrxSortedRows;

class TKrxAO : public IKrxRowSource {
 public:
  TKrxAO();
  ~TKrxAO() override;
  TKrxAO(const TKrxAO&) = delete;
  TKrxAO& operator=(const TKrxAO&) = delete;

  const std::vector<TKrxAOColumn>& Columns() const { return columns_; }
  std::vector<TKrxAOColumn>& MutableColumns() { return columns_; }
  // Positions of the output columns in order: by position, or in the
  // order given to SetColumnOrder.
  std::vector<int> OutputColumns() const;
  // The order in which the output columns are presented (a join built in
  // another order than its tables are named in presents them as named).
  void SetColumnOrder(std::vector<int> order) { columnOrder_ = std::move(order); }
  TKrxAO* Left() const { return left_.get(); }
  TKrxAO* Right() const { return right_.get(); }
  // Operators that produce their rows from a stored table.
  virtual bool IsTable() const { return false; }

  // ---- rows one at a time ----
  // Readies the operator to hand out its rows from the first, in the order
  // of the sort keys when it has some (an operator already open starts
  // again).
  void Open(TKrxExecSession& session);
  // Makes the next row that passes the filters current; false after the
  // last one.
  bool Next();
  // Lets go of what Open took (cursors, kept rows); the operator can be
  // opened again.
  void Close();
  // The current row, null before the first and after the last.
  const TKrxAORow* CurrentRow() const { return current_; }

  // ---- every row at once ----
  // Opens, keeps every row in Rows() and closes again (for the statements
  // that change the rows they select, and for subqueries).
  void Execute(TKrxExecSession& session);
  std::vector<TKrxAORow>& Rows() { return rows_; }

  // For a tree whose reader takes only the output columns of its top:
  // every operator may leave the columns nobody noted a read of unfilled
  // (a table does not decode them, a sort does not keep them).
  void SetLeaveUnread(bool leave);
  // Who reads the rows between the tree's steps: the cursors of the tree's
  // tables name it as the reader that holds them open.
  void SetLingeringReader(IKrxLingeringReader* reader);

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
  // What a subclass does for Open, Next and Close. DoNext makes the next
  // row current (current_) and answers false after the last; it judges the
  // filters itself when FiltersInDoNext says so, otherwise Next does.
  virtual void DoOpen(TKrxExecSession& session) = 0;
  virtual bool DoNext() = 0;
  virtual void DoClose() {}
  virtual bool FiltersInDoNext() const { return false; }
  // True when the rows already come in the order of the sort keys.
  virtual bool RunsInSortOrder() const { return false; }
  // Called once per column on its first NoteRead.
  virtual void NoteInputRead(int /*column*/) const {}

  std::vector<TKrxAOColumn> columns_;
  std::vector<int> columnOrder_;
  std::vector<TKrxAORow> rows_;
  const TKrxAORow* current_ = nullptr;
  std::unique_ptr<TKrxAO> left_;
  std::unique_ptr<TKrxAO> right_;
  std::vector<TKrxExprNode*> filters_;
  std::vector<TKrxAOSortKey> sortKeys_;
  mutable std::vector<bool> read_;
  bool leaveUnread_ = false;
  IKrxLingeringReader* lingering_ = nullptr;
  // Set while Execute keeps the rows.
  bool keepingRows_ = false;

 private:
  bool NextUnsorted();

  // The rows in sort order, while open with sort keys the rows do not come in.
  std::unique_ptr<TKrxSortedRows> sorted_;
  TKrxAORow sortedRow_;
  bool open_ = false;
};

// The truth of a condition node's value: TRUE only (NULL rejects).
bool KrxConditionHolds(TKrxExprNode& condition);
// Order of two values for sorting and grouping: NULL first, then by value.
int KrxCompareForSort(const TKrxVariant& a, const TKrxVariant& b, bool caseInsensitive);
// A text standing for the value such that equal values give equal texts
// (numbers of any type by their decimal form); appended to `key`.
void KrxAppendValueKey(const TKrxVariant& value, std::string& key);

}  // namespace krx
