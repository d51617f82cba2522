#include "KrxIndexRange.h"

#include "KrxException.h"
#include "KrxExecSession.h"
#include "KrxExecTable.h"
#include "KrxExecValue.h"
#include "KrxExprNodeBoolean.h"
#include "KrxExprNodeComparison.h"
#include "KrxExprNodeField.h"

namespace krx {

namespace {

// The field number of a column of `table` that the node reads, else -1.
int FieldOf(const TKrxExprNode& node, const IKrxRowSource& table) {
  if (node.Operation() != eoField) return -1;
  const auto& ref = static_cast<const TKrxExprNodeField&>(node);
  return ref.Source() == &table ? ref.Column() : -1;
}

// The column that leads an index the range may read: ascending for bounds,
// in the stored order of its values (no case folding).
bool LeadsIndex(TKrxExecTable& data, int fieldNo, bool forBounds, int& indexNo) {
  const std::string& name = data.Fields()[static_cast<size_t>(fieldNo)].name;
  const auto& indexes = data.IndexDefs();
  for (size_t i = 0; i < indexes.size(); ++i) {
    const TKrxIndexDef& def = indexes[i];
    if (def.temporary || def.columns.empty()) continue;
    const TKrxIndexColumnDef& first = def.columns[0];
    if (first.caseInsensitive || (forBounds && first.descending) || !KrxSameName(first.fieldName, name)) continue;
    indexNo = static_cast<int>(i);
    return true;
  }
  return false;
}

// Index order agrees with the comparisons of conditions for numbers and
// dates; strings compare through the locale in both but keys may hold only
// a prefix of a value, so they get no bounds.
bool OrderedLikeConditions(TKrxStorageType type) { return KrxIsNumericType(type) || KrxIsDateTimeType(type); }

// The comparison seen from the column: `5 < x` reads as `x > 5`.
TKrxExprOp Mirrored(TKrxExprOp op) {
  switch (op) {
    case eoGreater: return eoLess;
    case eoLess: return eoGreater;
    case eoGreaterEqual: return eoLessEqual;
    case eoLessEqual: return eoGreaterEqual;
    default: return op;
  }
}

struct TBounds {
  TKrxExprNode* lower = nullptr;
  bool lowerTakesNull = false;  // a loose `>`: NULL is greatest and passes it
  TKrxExprNode* upper = nullptr;
};

// Bounds on `fieldNo` found in the condition, if it is a plain comparison
// or BETWEEN of that column with values that depend on no row.
void CollectBounds(TKrxExprNode& condition, const IKrxRowSource& table, int fieldNo, TBounds& bounds) {
  const TKrxExprOp op = condition.Operation();
  if (op == eoBetween) {
    const auto& between = static_cast<const TKrxExprNodeBoolean&>(condition);
    if (between.Negated() || condition.ChildCount() != 3 || FieldOf(condition.Child(0), table) != fieldNo) return;
    // NULL never lies between: both bounds exclude it.
    if (condition.Child(1).IsConstant() && !bounds.lower) bounds.lower = &condition.Child(1);
    if (condition.Child(2).IsConstant() && !bounds.upper) bounds.upper = &condition.Child(2);
    return;
  }
  if (op != eoGreater && op != eoGreaterEqual && op != eoLess && op != eoLessEqual) return;
  const auto& comparison = static_cast<const TKrxExprNodeComparison&>(condition);
  if (comparison.Quantifier() != TKrxQuantifier::None || condition.ChildCount() != 2) return;
  for (int side = 0; side < 2; ++side) {
    if (FieldOf(condition.Child(side), table) != fieldNo || !condition.Child(1 - side).IsConstant()) continue;
    TKrxExprNode* value = &condition.Child(1 - side);
    const TKrxExprOp fromColumn = side == 0 ? op : Mirrored(op);
    if (fromColumn == eoLess || fromColumn == eoLessEqual) {
      if (!bounds.upper) bounds.upper = value;
    } else if (!bounds.lower) {
      bounds.lower = value;
      bounds.lowerTakesNull = !comparison.NullStrict();
    }
    return;
  }
}

bool FindEquality(const std::vector<TKrxExprNode*>& conditions, const IKrxRowSource& table, TKrxExecTable& data,
                  TKrxIndexRange& range) {
  for (TKrxExprNode* condition : conditions) {
    // A LIKE prefix reads as an equality that holds for every value starting
    // with the constant; those need not lie together in the index's order.
    if (condition->Operation() != eoEqual || condition->ChildCount() != 2 || condition->CaseInsensitive() ||
        condition->PartialMatch()) {
      continue;
    }
    if (static_cast<TKrxExprNodeComparison*>(condition)->Quantifier() != TKrxQuantifier::None) continue;
    for (int side = 0; side < 2; ++side) {
      const int fieldNo = FieldOf(condition->Child(side), table);
      if (fieldNo < 0 || !condition->Child(1 - side).IsConstant()) continue;
      if (!LeadsIndex(data, fieldNo, false, range.indexNo)) continue;
      range.fieldNo = fieldNo;
      range.equal = &condition->Child(1 - side);
      return true;
    }
  }
  return false;
}

}  // namespace

bool KrxFindIndexRange(const std::vector<TKrxExprNode*>& conditions, const IKrxRowSource& table,
                       TKrxExecTable& data, TKrxIndexRange& range) {
  if (FindEquality(conditions, table, data, range)) return true;
  const TKrxFieldDefs& fields = data.Fields();
  for (const TKrxFieldDef& field : fields) {
    if (!OrderedLikeConditions(field.storageType)) continue;
    int indexNo = -1;
    if (!LeadsIndex(data, field.fieldNo, true, indexNo)) continue;
    TBounds bounds;
    for (TKrxExprNode* condition : conditions) CollectBounds(*condition, table, field.fieldNo, bounds);
    // NULL keys come first in the index: a lower bound that NULL passes
    // helps only when an upper bound (which NULL never passes) stands too.
    if (bounds.lowerTakesNull && !bounds.upper) bounds.lower = nullptr;
    if (!bounds.lower && !bounds.upper) continue;
    // The first column bounded on both sides wins, else the first bounded.
    const bool twoSided = bounds.lower && bounds.upper;
    if (range.indexNo >= 0 && ((range.lower && range.upper) || !twoSided)) continue;
    range.indexNo = indexNo;
    range.fieldNo = field.fieldNo;
    range.lower = bounds.lower;
    range.upper = bounds.upper;
  }
  return range.indexNo >= 0;
}

bool KrxIndexOrderingColumn(TKrxExecTable& data, int fieldNo, int& indexNo, bool& descending) {
  if (!OrderedLikeConditions(data.Fields()[static_cast<size_t>(fieldNo)].storageType)) return false;
  if (!LeadsIndex(data, fieldNo, false, indexNo)) return false;
  descending = data.IndexDefs()[static_cast<size_t>(indexNo)].columns[0].descending;
  return true;
}

bool KrxIndexKeyValue(TKrxExprNode& node, TKrxStorageType keyType, const TKrxValueFormat& format, TKrxVariant& key) {
  key = node.Evaluate();
  if (key.IsNull()) return false;
  try {
    TKrxVariant date;
    if (KrxIsDateTimeType(keyType) && KrxReadLocalDate(key, format, date)) key = date;
    // A fraction for an integer column rounds to a neighbour, which leaves
    // the range wide enough; a number out of the column's range raises.
    key.ConvertTo(keyType);
  } catch (const EKrxException&) {
    return false;  // a value of another kind: the scan decides
  }
  return !key.IsNull();
}

}  // namespace krx
