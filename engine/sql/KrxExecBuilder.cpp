/*
 * Turns parsed queries, including their set operations, into a tree of TKrxAO operators.
 * BuildQuery builds each block through BuildSelect. BuildSelect builds the FROM inputs through
 * BuildFrom and BuildReference and pushes each condition down to the lowest operator that has its
 * columns. It then puts a grouping or plain table-expression operator on top, then sorting and a
 * row limit. The builder carries the row sources of an enclosing query, and binding any condition
 * to one of them sets usedOuter_. unionSortBlock_ is state shared between BuildQuery and
 * BuildSelect, so the ORDER BY in a union's last block sorts the whole union instead of that
 * block.
 */
#include "KrxExecBuilder.h"

#include <algorithm>
#include <cstdio>

#include "KrxAOGroupBy.h"
#include "KrxAOJoin.h"
#include "KrxAOTable.h"
#include "KrxAOTableExpr.h"
#include "KrxAOUnion.h"
#include "KrxException.h"
#include "KrxExecExternal.h"
#include "KrxExecSession.h"
#include "KrxExprNodeComparison.h"
#include "KrxExprNodeField.h"
#include "KrxExpression.h"
#include "KrxLocale.h"
#include "KrxSQLSelect.h"
#include "KrxSQLUnion.h"

namespace krx {

TKrxQueryBuilder::TKrxQueryBuilder(TKrxExecSession& session, TKrxExecRuntime* runtime, TKrxRowSources outer)
    : session_(session), runtime_(runtime), outer_(std::move(outer)) {}

// The local source comes first and the outer ones after it, so in binding the nearest match wins;
// a null local is left out.
TKrxRowSources TKrxQueryBuilder::WithOuter(const IKrxRowSource* local) const {
  TKrxRowSources sources;
  sources.reserve(outer_.size() + 1);
  if (local) sources.push_back(local);
  sources.insert(sources.end(), outer_.begin(), outer_.end());
  return sources;
}

void TKrxQueryBuilder::PrepareExpression(TKrxExpression& expression, const TKrxRowSources& sources) {
  if (!expression.Root()) return;
  TKrxRowSources all = sources;
  all.insert(all.end(), outer_.begin(), outer_.end());
  // firstOuter is the number of local sources, so any column taken from outer_ marks this query as
  // correlated.
  if (KrxBindNode(*expression.Root(), all, sources.size())) usedOuter_ = true;
  KrxPrepareNode(*expression.Root(), session_, all, runtime_);
}

// ---- query expressions ----

namespace {

std::unique_ptr<TKrxAO> BuildNode(TKrxQueryBuilder& builder, const TKrxQueryExprNode& node) {
  // Set operations recurse into both sides; when the node's `all` flag is off, duplicates are
  // removed.
  if (node.operation == qoSelect) return builder.BuildSelect(*node.select);
  auto left = BuildNode(builder, *node.left);
  auto right = BuildNode(builder, *node.right);
  const TKrxUnionKind kind =
      node.operation == qoUnion ? ukUnion : (node.operation == qoIntersect ? ukIntersect : ukExcept);
  return std::make_unique<TKrxAOUnion>(std::move(left), std::move(right), kind, !node.all, node.corresponding,
                                       node.correspondingColumns);
}

}  // namespace

std::unique_ptr<TKrxAO> TKrxQueryBuilder::BuildQuery(const TKrxSQLUnion& query) {
  // "a UNION b ORDER BY ..." is read with the ORDER BY in the last block;
  // it sorts the union's result.
  const TKrxSQLSelect* lastBlock = nullptr;
  if (query.Root().operation != qoSelect) {
    // The last block is the rightmost leaf: for (a UNION b) UNION c, one step to the right reaches
    // c.
    const TKrxQueryExprNode* node = &query.Root();
    while (node->operation != qoSelect) node = node->right.get();
    lastBlock = node->select.get();
  }
  // The value is saved and restored because a derived table in FROM calls BuildQuery again on this
  // same builder and would otherwise overwrite it.
  const TKrxSQLSelect* saved = unionSortBlock_;
  unionSortBlock_ = lastBlock;
  std::unique_ptr<TKrxAO> top = BuildNode(*this, query.Root());
  unionSortBlock_ = saved;
  // An ORDER BY attached to the whole query takes precedence; otherwise the last block's
  // specifications sort the union result.
  if (!query.SortSpecifications().empty()) ApplyOrderBy(*top, query.SortSpecifications());
  else if (lastBlock && !lastBlock->SortSpecifications().empty()) ApplyOrderBy(*top, lastBlock->SortSpecifications());
  return top;
}

// ---- inputs ----

namespace {

// The two columns of a plain equality "column = column"; false for any
// other condition.
bool ColumnEquality(TKrxExprNode& condition, TKrxExprNodeField*& a, TKrxExprNodeField*& b) {
  // Only an unquantified, case-sensitive equality of two bare column references qualifies; a = b +
  // 0 or a = ANY (...) do not.
  if (condition.Operation() != eoEqual || condition.ChildCount() != 2 || condition.CaseInsensitive()) return false;
  if (static_cast<TKrxExprNodeComparison&>(condition).Quantifier() != TKrxQuantifier::None) return false;
  if (condition.Child(0).Operation() != eoField || condition.Child(1).Operation() != eoField) return false;
  a = &static_cast<TKrxExprNodeField&>(condition.Child(0));
  b = &static_cast<TKrxExprNodeField&>(condition.Child(1));
  return true;
}

// The table reference (a stored or a derived table) below the joins of
// `op` that a column of `op` comes from, and the column's number there.
const TKrxAO& ReferenceOf(const TKrxAO& op, int column, int& columnThere) {
  const auto* join = dynamic_cast<const TKrxAOJoin*>(&op);
  if (!join) {
    columnThere = column;
    return op;
  }
  // A join's columns are its left input's followed by its right's: with a left width of 3, column
  // 4 is column 1 of the right side, followed down until an operator that is not a join.
  const int leftWidth = static_cast<int>(join->Left()->Columns().size());
  if (column < leftWidth) return ReferenceOf(*join->Left(), column, columnThere);
  return ReferenceOf(*join->Right(), column - leftWidth, columnThere);
}

// Raises "Both join fields are from the same table" (10334) for an
// equality of two columns of one table reference among the join's inputs
// (two references of one table under different aliases are two).
void CheckJoinColumnsOfOneTable(const TKrxAOJoin& join, TKrxExprNode& condition) {
  TKrxExprNodeField* a = nullptr;
  TKrxExprNodeField* b = nullptr;
  if (!ColumnEquality(condition, a, b)) return;
  int aColumn = -1, bColumn = -1;
  // Unknown and ambiguous names are reported when the condition is bound.
  if (join.FindColumn(a->Qualifier(), a->Name(), aColumn) != 1 ||
      join.FindColumn(b->Qualifier(), b->Name(), bColumn) != 1)
    return;
  int no1 = -1, no2 = -1;
  const TKrxAO& first = ReferenceOf(join, aColumn, no1);
  const TKrxAO& second = ReferenceOf(join, bColumn, no2);
  // This compares operator objects, not table names, so t AS x JOIN t AS y gives two different
  // operators and passes.
  if (&first != &second) return;
  throw EKrxException(KrxError::JoinFieldsSameTable, first.Columns()[static_cast<size_t>(no1)].name,
                      second.Columns()[static_cast<size_t>(no2)].name, no1, no2);
}

}  // namespace

namespace {

// The two columns of an equality between a column of `left` and one of
// `right` (each found once there and not on the other side), as column
// numbers there; false for any other condition.
bool EqualityAcross(const TKrxAO& left, const TKrxAO& right, TKrxExprNode& condition, int& leftColumn,
                    int& rightColumn) {
  TKrxExprNodeField* a = nullptr;
  TKrxExprNodeField* b = nullptr;
  if (!ColumnEquality(condition, a, b)) return false;
  int al = -1, ar = -1, bl = -1, br = -1;
  // Each column must be found exactly once on one side and not at all on the other; a name visible
  // on both sides cannot form a pair.
  const int aInLeft = left.FindColumn(a->Qualifier(), a->Name(), al);
  const int aInRight = right.FindColumn(a->Qualifier(), a->Name(), ar);
  const int bInLeft = left.FindColumn(b->Qualifier(), b->Name(), bl);
  const int bInRight = right.FindColumn(b->Qualifier(), b->Name(), br);
  if (aInLeft == 1 && aInRight == 0 && bInRight == 1 && bInLeft == 0) {
    leftColumn = al;
    rightColumn = br;
    return true;
  }
  // The reversed form b = a is accepted too; the outputs are always the left column, then the
  // right column.
  if (aInRight == 1 && aInLeft == 0 && bInLeft == 1 && bInRight == 0) {
    leftColumn = bl;
    rightColumn = ar;
    return true;
  }
  return false;
}

}  // namespace

bool KrxTryJoinPair(TKrxAOJoin& join, TKrxExprNode& condition) {
  int l = -1, r = -1;
  if (!EqualityAcross(*join.Left(), *join.Right(), condition, l, r)) return false;
  join.AddJoinPair(l, r);
  return true;
}

std::unique_ptr<TKrxAO> TKrxQueryBuilder::BuildReference(const TKrxTableReference& reference) {
  switch (reference.kind) {
    case trTable: {
      // The session KrxTableSession places in `memory` is moved into the table operator.
      if (reference.inMemory) {
        std::unique_ptr<TKrxExecSession> memory;
        KrxTableSession(session_, std::string(), std::string(), reference.tableName, true, memory);
        return std::make_unique<TKrxAOTable>(std::move(memory), reference.tableName, reference.alias);
      }
      // A named database makes the table come from an external source opened with that name and
      // password.
      if (!reference.databaseName.empty())
        return std::make_unique<TKrxAOTable>(
            session_.OpenExternal(reference.databaseName, reference.password, TKrxExternalUse::Table),
            reference.tableName, reference.alias);
      return std::make_unique<TKrxAOTable>(session_, reference.tableName, reference.alias);
    }
    case trSubquery: {
      std::unique_ptr<TKrxAO> inner = BuildQuery(*reference.subquery);
      // Only output columns take the alias as their qualifier; without an alias, the inner
      // qualifiers remain.
      if (!reference.alias.empty())
        for (TKrxAOColumn& c : inner->MutableColumns())
          if (c.output) c.qualifier = reference.alias;
      return inner;
    }
    case trJoin:
      break;
  }
  // Reached only for trJoin: both sides are built recursively, then the USING, NATURAL and ON
  // clauses are bound.
  auto join = std::make_unique<TKrxAOJoin>(BuildReference(*reference.left), BuildReference(*reference.right),
                                           reference.joinType);
  BindOn(*join, reference);
  return join;
}

void TKrxQueryBuilder::BindOn(TKrxAOJoin& join, const TKrxTableReference& reference) {
  TKrxAO& left = *join.Left();
  TKrxAO& right = *join.Right();
  auto pairByName = [&](const std::string& name, bool required) {
    int l = -1, r = -1;
    // Matches by bare name on both sides; a USING name missing from either side fails, while a
    // NATURAL name that is missing simply forms no pair.
    if (left.FindColumn({}, name, l) > 0 && right.FindColumn({}, name, r) > 0) {
      join.AddJoinPair(l, r);
      return;
    }
    if (required) throw EKrxException(KrxError::UsingColumnNotFound, name);
  };
  for (const std::string& name : reference.usingColumns) pairByName(name, true);
  if (reference.natural) {
    // NATURAL pairs every left output column whose name also appears on the right.
    for (int c : left.OutputColumns()) pairByName(left.Columns()[static_cast<size_t>(c)].name, false);
  }
  // A cross join that has pairs or an ON clause becomes inner, so the checks below treat it as an
  // inner join.
  if (join.JoinType() == jtCross && (!join.JoinPairs().empty() || reference.on)) join.SetJoinType(jtInner);
  if (!reference.on || !reference.on->Root()) return;

  std::vector<TKrxExprNode*> parts;
  KrxSplitConjuncts(reference.on->Root(), parts);
  const bool outer = join.JoinType() == jtLeft || join.JoinType() == jtRight || join.JoinType() == jtFull;
  for (TKrxExprNode* part : parts) {
    // An inner join's ON equality names the columns the two sides are
    // joined on; one whose both ends are in one table joins nothing.
    if (join.JoinType() == jtInner) CheckJoinColumnsOfOneTable(join, *part);
    // Equalities across the two sides become join pairs instead of filters; every other part must
    // bind within the join or the outer sources.
    if (KrxTryJoinPair(join, *part)) continue;
    if (!KrxCanBindNode(*part, WithOuter(&join))) throw EKrxException(KrxError::OnNotApplicable);
    // With firstOuter 1, source 0 is the join itself, so binding to any later source means an
    // outer query's row.
    if (KrxBindNode(*part, WithOuter(&join), 1)) usedOuter_ = true;
    KrxPrepareNode(*part, session_, WithOuter(&join), runtime_);
    // An outer join's ON decides which rows match; an inner join's filters.
    if (outer) join.AddOnCondition(part);
    else join.AddFilter(part);
  }
}

std::unique_ptr<TKrxAO> TKrxQueryBuilder::BuildFrom(const TKrxSQLSelect& select) {
  std::vector<TKrxExprNode*> parts;
  if (select.Where()) KrxSplitConjuncts(select.Where()->Root(), parts);
  std::vector<bool> used(parts.size(), false);
  std::vector<std::unique_ptr<TKrxAO>> references;
  for (const TKrxTableReference& reference : select.From()) references.push_back(BuildReference(reference));
  // A block with no FROM item fails here, after the loop over references has built none.
  if (references.empty()) throw EKrxException(KrxError::SearchNotApplicable);

  // Comma-separated references are joined one at a time, each next one
  // chosen by the equalities of WHERE: the first (in the order named) that
  // an equality links to those joined so far, else the next one named.
  // Every equality between the two sides becomes a join column pair, so a
  // chain of tables costs as many rows as it has, never their product.
  const size_t count = references.size();
  // These are recorded before the references are moved into joins, so the column order can be
  // rebuilt afterwards.
  std::vector<std::vector<int>> shown(count);  // each reference's output columns
  std::vector<size_t> widths(count);
  for (size_t i = 0; i < count; ++i) {
    shown[i] = references[i]->OutputColumns();
    widths[i] = references[i]->Columns().size();
  }
  std::vector<size_t> joinOrder{0};
  std::unique_ptr<TKrxAO> from = std::move(references[0]);
  while (joinOrder.size() < count) {
    size_t next = count;
    // References already joined are null and skipped; the search stops at the first candidate
    // linked to the joined part by an unused equality.
    for (size_t i = 0; i < count && next == count; ++i) {
      if (!references[i]) continue;
      for (size_t k = 0; k < parts.size(); ++k) {
        int l = -1, r = -1;
        if (!used[k] && EqualityAcross(*from, *references[i], *parts[k], l, r)) {
          next = i;
          break;
        }
      }
    }
    // With no linking equality, the lowest-numbered reference not yet joined is taken.
    if (next == count)
      next = static_cast<size_t>(std::find_if(references.begin(), references.end(), [](const auto& r) { return r != nullptr; }) -
                                 references.begin());
    auto join = std::make_unique<TKrxAOJoin>(std::move(from), std::move(references[next]), jtCross);
    for (size_t k = 0; k < parts.size(); ++k)
      if (!used[k] && KrxTryJoinPair(*join, *parts[k])) used[k] = true;
    if (!join->JoinPairs().empty()) join->SetJoinType(jtInner);
    from = std::move(join);
    joinOrder.push_back(next);
  }
  // Example: FROM a, b, c WHERE a.x = c.x AND c.y = b.y joins a, then c (through a.x = c.x), then
  // b, so joinOrder is 0, 2, 1. With widths 2, 3 and 4 the offsets are a 0, c 2, b 6, and the
  // order lists a's columns, then b's from 6, then c's from 2.
  if (!std::is_sorted(joinOrder.begin(), joinOrder.end())) {
    // The columns are presented in the order the tables are named.
    std::vector<size_t> offset(count);
    size_t at = 0;
    for (size_t i : joinOrder) {
      offset[i] = at;
      at += widths[i];
    }
    std::vector<int> order;
    for (size_t i = 0; i < count; ++i)
      for (int c : shown[i]) order.push_back(static_cast<int>(offset[i]) + c);
    from->SetColumnOrder(std::move(order));
  }
  // Parts that did not become join pairs are pushed down as filters.
  for (size_t i = 0; i < parts.size(); ++i)
    if (!used[i]) PlaceCondition(*from, parts[i]);
  return from;
}

void TKrxQueryBuilder::Attach(TKrxAO& op, TKrxExprNode* condition) {
  // Binds against op first, then the outer sources, so binding to any source after op marks the
  // query correlated.
  if (KrxBindNode(*condition, WithOuter(&op), 1)) usedOuter_ = true;
  KrxPrepareNode(*condition, session_, WithOuter(&op), runtime_);
  op.AddFilter(condition);
}

bool TKrxQueryBuilder::PlaceAt(TKrxAO& op, TKrxExprNode* condition) {
  if (auto* join = dynamic_cast<TKrxAOJoin*>(&op)) {
    // A condition on the side an outer join fills with NULLs must see the
    // joined rows.
    const TKrxJoinType type = join->JoinType();
    // The left input is tried first. A left join pushes only into its left input and a right join
    // only into its right, because the other side is filled with NULLs; a full join pushes into
    // neither.
    if ((type == jtCross || type == jtInner || type == jtLeft) && PlaceAt(*join->Left(), condition)) return true;
    if ((type == jtCross || type == jtInner || type == jtRight) && PlaceAt(*join->Right(), condition)) return true;
  }
  // Only op's own columns count here; conditions that need outer references are handled by
  // PlaceCondition.
  if (!KrxCanBindNode(*condition, {&op})) return false;
  Attach(op, condition);
  return true;
}

void TKrxQueryBuilder::PlaceCondition(TKrxAO& root, TKrxExprNode* condition) {
  // A part without columns of its own (a constant, EXISTS over a subquery)
  // goes to the top of the inputs, where every row passes.
  if (!KrxHasColumnReferences(*condition)) {
    Attach(root, condition);
    return;
  }
  if (PlaceAt(root, condition)) return;
  // A condition that also needs the enclosing query's row binds only with the outer sources added,
  // so it stays at the root.
  if (!outer_.empty() && KrxCanBindNode(*condition, WithOuter(&root))) {
    Attach(root, condition);
    return;
  }
  throw EKrxException(KrxError::SearchNotApplicable);
}

// ---- the select list ----

std::unique_ptr<TKrxAO> TKrxQueryBuilder::BuildRows(const TKrxSQLSelect& select) { return BuildFrom(select); }

namespace {

bool IsGroupColumn(const std::vector<int>& groupColumns, int column) {
  return std::find(groupColumns.begin(), groupColumns.end(), column) != groupColumns.end();
}

// When every item is MIN of one column of the table, or every item MAX of
// it, the table is told that only that extreme matters.
void NoteExtremeOnly(TKrxAOTable& table, const std::vector<TKrxAOItem>& items) {
  // Records one column and one direction; any item that is not MIN or MAX of a bound column of
  // this table, or that disagrees with an earlier item, leaves the table untouched. MIN(x), MIN(x)
  // qualifies; MIN(x), MAX(x) does not.
  int column = -1;
  bool greatest = false;
  for (const TKrxAOItem& item : items) {
    const TKrxExprNode* root = item.expression ? item.expression->Root() : nullptr;
    if (!root || (root->Operation() != eoAggMin && root->Operation() != eoAggMax) || root->ChildCount() != 1) return;
    const TKrxExprNode& argument = root->Child(0);
    if (argument.Operation() != eoField) return;
    const auto& field = static_cast<const TKrxExprNodeField&>(argument);
    const bool max = root->Operation() == eoAggMax;
    if (field.Source() != &table || field.Column() < 0) return;
    if (column >= 0 && (field.Column() != column || max != greatest)) return;
    column = field.Column();
    greatest = max;
  }
  if (column >= 0) table.SetExtremeOnly(column, greatest);
}

}  // namespace

std::unique_ptr<TKrxAO> TKrxQueryBuilder::BuildSelect(const TKrxSQLSelect& select) {
  std::unique_ptr<TKrxAO> from = BuildFrom(select);
  TKrxAO& input = *from;

  std::vector<TKrxAOItem> items;
  bool aggregates = false;
  // Counts every select-list item, star items included, so in SELECT t.*, a + 1 the expression is
  // named EXPR2.
  int expressionNo = 0;
  auto addColumn = [&](int column) {
    TKrxAOItem item;
    item.name = input.Columns()[static_cast<size_t>(column)].name;
    item.qualifier = input.Columns()[static_cast<size_t>(column)].qualifier;
    item.inputColumn = column;
    items.push_back(std::move(item));
  };
  if (select.SelectAll()) {
    for (int c : input.OutputColumns()) addColumn(c);
  } else {
    for (const TKrxSelectListItem& listItem : select.SelectList()) {
      ++expressionNo;
      if (listItem.isAllFields) {
        bool any = false;
        for (int c : input.OutputColumns()) {
          if (!KrxSameName(input.Columns()[static_cast<size_t>(c)].qualifier, listItem.qualifier)) continue;
          addColumn(c);
          any = true;
        }
        // t.* must match at least one output column of the inputs.
        if (!any) throw EKrxException(KrxError::FieldNotFound, listItem.qualifier + ".*");
        continue;
      }
      TKrxAOItem item;
      if (!listItem.isExpression || !listItem.expression) {
        int column = -1;
        const TKrxRowSources local{&input};
        // A plain column goes straight through as inputColumn with no expression; unknown and
        // ambiguous names fail here rather than at binding.
        const int count = input.FindColumn(listItem.qualifier, listItem.fieldName, column);
        const std::string display =
            listItem.qualifier.empty() ? listItem.fieldName : listItem.qualifier + "." + listItem.fieldName;
        if (count == 0) throw EKrxException(KrxError::FieldNotFound, display);
        if (count > 1) throw EKrxException(KrxError::AmbiguousFieldReference, display);
        item.inputColumn = column;
        item.name = listItem.alias.empty() ? input.Columns()[static_cast<size_t>(column)].name : listItem.alias;
        item.qualifier = input.Columns()[static_cast<size_t>(column)].qualifier;
      } else {
        item.expression = listItem.expression.get();
        // Expressions bind against the inputs first, then the outer sources.
        PrepareExpression(*item.expression, {&input});
        aggregates = aggregates || item.expression->IsAggregate();
        char name[24];
        std::snprintf(name, sizeof name, "EXPR%d", expressionNo);
        item.name = listItem.alias.empty() ? std::string(name) : listItem.alias;
      }
      items.push_back(std::move(item));
    }
  }

  // A single table reads its BLOB values from their pages only when the
  // block uses a BLOB column (its condition decides that on its own).
  auto* table = dynamic_cast<TKrxAOTable*>(&input);
  // Only a single-table input is tracked; readsBlob dereferences table, so it is only called after
  // a table check.
  bool blobsUsed = false;
  auto readsBlob = [&](TKrxExpression* expression) {
    return expression && expression->Root() && table->ReadsBlob(*expression->Root());
  };
  auto isBlobColumn = [&](int column) {
    return column >= 0 && KrxIsBlobType(input.Columns()[static_cast<size_t>(column)].type);
  };
  if (table) {
    for (const TKrxAOItem& item : items)
      if (item.expression ? readsBlob(item.expression) : isBlobColumn(item.inputColumn)) blobsUsed = true;
    for (const TKrxSortSpecification& spec : select.SortSpecifications()) {
      if (spec.isNumber) continue;  // an output column, seen above
      // A sort name counts if any column of the input, hidden or not, has that name and a BLOB
      // type.
      for (const TKrxAOColumn& c : input.Columns())
        if (KrxIsBlobType(c.type) && KrxSameName(c.name, spec.columnName)) blobsUsed = true;
    }
  }

  std::unique_ptr<TKrxAO> top;
  // Any aggregate in the select list makes the block grouped even without GROUP BY.
  const bool grouping = aggregates || !select.GroupBy().empty();
  if (grouping) {
    std::vector<int> groupColumns;
    int i = 0;
    for (const TKrxSelectListItem& g : select.GroupBy()) {
      int column = -1;
      // Only a name that is not found at all fails; otherwise the column number FindColumn gives
      // becomes a group key.
      if (input.FindColumn(g.qualifier, g.fieldName, column) == 0)
        throw EKrxException(KrxError::InvalidGroupByField, g.qualifier, g.fieldName, i, 0);
      groupColumns.push_back(column);
      if (isBlobColumn(column)) blobsUsed = true;
      ++i;
    }
    for (const TKrxAOItem& item : items) {
      if (!item.expression) {
        // A plain column in a grouped block must be a group column.
        if (!IsGroupColumn(groupColumns, item.inputColumn)) {
          const TKrxAOColumn& c = input.Columns()[static_cast<size_t>(item.inputColumn)];
          throw EKrxException(KrxError::FieldNotInGroupBy, c.qualifier, item.name, item.inputColumn, c.name);
        }
        continue;
      }
      if (item.expression->IsAggregate()) continue;
      for (TKrxExprNodeField* field : item.expression->Fields()) {
        // Only references to this block's input are checked; columns of an outer query are not
        // restricted here.
        if (field->Source() == &input && !IsGroupColumn(groupColumns, field->Column()))
          throw EKrxException(KrxError::ExpressionNotGroupable, item.name, item.name);
      }
    }
    const bool hasHaving = select.Having() && select.Having()->Root();
    // The extreme-only note is given only when there are no group columns and no HAVING.
    if (table && groupColumns.empty() && !hasHaving) NoteExtremeOnly(*table, items);
    auto group = std::make_unique<TKrxAOGroupBy>(std::move(from), std::move(items), std::move(groupColumns), runtime_);
    if (TKrxExpression* having = select.Having()) {
      if (having->Root()) {
        // HAVING binds against the grouping operator's Left() plus the outer sources; a failure is
        // reported as HavingNotApplicable rather than as a field error.
        if (!KrxCanBindNode(*having->Root(), WithOuter(group->Left()))) throw EKrxException(KrxError::HavingNotApplicable);
        PrepareExpression(*having, {group->Left()});
        if (table && readsBlob(having)) blobsUsed = true;
        group->SetHaving(having);
      }
    }
    top = std::move(group);
    if (select.Distinct()) {
      std::vector<TKrxAOItem> again;
      for (int c : top->OutputColumns()) {
        TKrxAOItem item;
        item.name = top->Columns()[static_cast<size_t>(c)].name;
        item.qualifier = top->Columns()[static_cast<size_t>(c)].qualifier;
        item.inputColumn = c;
        again.push_back(std::move(item));
      }
      // DISTINCT over a grouped block is done by a second table-expression operator that copies
      // every output column of the grouping.
      top = std::make_unique<TKrxAOTableExpr>(std::move(top), std::move(again), true, runtime_);
    }
  } else {
    if (select.Having() && select.Having()->Root()) throw EKrxException(KrxError::HavingNotApplicable);
    top = std::make_unique<TKrxAOTableExpr>(std::move(from), std::move(items), select.Distinct(), runtime_);
  }

  // This is set only after the select list, ORDER BY, GROUP BY and HAVING have all been checked
  // for BLOB use.
  if (table) table->SetKeepBlobValues(blobsUsed);
  // The union's last block leaves its ORDER BY to BuildQuery, which applies it to the whole union.
  if (!select.SortSpecifications().empty() && &select != unionSortBlock_)
    ApplyOrderBy(*top, select.SortSpecifications());
  // A negative count means no TOP; the limit wraps the operator after sorting has been applied.
  if (select.TopRowCount() >= 0)
    top = std::make_unique<TKrxAOSQLTopRowCount>(std::move(top), select.TopRowCount(), select.TopFirstRow());
  return top;
}

// ---- ORDER BY ----

namespace {

// A column of `op` by [qualifier.]name among its output columns, then its
// hidden ones; -1 when none.
int FindSortColumn(const TKrxAO& op, const TKrxSortSpecification& spec) {
  // The first pass searches output columns and the second only hidden ones, so a visible column
  // wins over a hidden one with the same name.
  for (int pass = 0; pass < 2; ++pass) {
    const bool output = pass == 0;
    for (size_t i = 0; i < op.Columns().size(); ++i) {
      const TKrxAOColumn& c = op.Columns()[i];
      if (c.output != output || !KrxSameName(c.name, spec.columnName)) continue;
      if (!spec.qualifier.empty() && !KrxSameName(c.qualifier, spec.qualifier)) continue;
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

void TKrxQueryBuilder::ApplyOrderBy(TKrxAO& top, const std::vector<TKrxSortSpecification>& specs) {
  std::vector<TKrxAOSortKey>& keys = top.SortKeys();
  // Replaces any sort keys set earlier on this operator.
  keys.clear();
  const std::vector<int> output = top.OutputColumns();
  for (const TKrxSortSpecification& spec : specs) {
    TKrxAOSortKey key;
    key.descending = spec.descending;
    if (spec.isNumber) {
      const long long n = std::atoll(spec.columnName.c_str());
      // Numbers are 1-based over the output columns: with outputs 0, 3, 5, ORDER BY 2 sorts on
      // column 3. Non-numeric text reads as 0 and fails.
      if (n < 1 || n > static_cast<long long>(output.size())) throw EKrxException(KrxError::InvalidOrderByNumber, n);
      key.column = output[static_cast<size_t>(n - 1)];
    } else {
      key.column = FindSortColumn(top, spec);
      if (key.column < 0) {
        const std::string shown = spec.qualifier.empty() ? spec.columnName : spec.qualifier + "." + spec.columnName;
        throw EKrxException(KrxError::OrderByColumnNotFound, shown);
      }
    }
    // The sort column is noted as read, whether it is an output column or a hidden one.
    top.NoteRead(key.column);
    keys.push_back(key);
  }
}

// ---- the result ----

void KrxLeaveUnreadColumns(TKrxAO& top) {
  // Every output column is noted as read before SetLeaveUnread(true), so all result columns count
  // as read.
  for (int c : top.OutputColumns()) top.NoteRead(c);
  top.SetLeaveUnread(true);
}

}  // namespace krx
