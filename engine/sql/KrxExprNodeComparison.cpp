/*
 * Evaluates a comparison between two values, or, for ANY/SOME and ALL, between a value and each
 * row of a subquery. Holds applies the node's case, partial-match and date-format settings and
 * decides under nullStrict_.
 */
#include "KrxExprNodeComparison.h"

#include "KrxCompare.h"
#include "KrxExprNodeSubquery.h"

namespace krx {

bool TKrxExprNodeComparison::Holds(const TKrxVariant& left, const TKrxVariant& right) const {
  TKrxNullSide nulls;
  const int order = KrxExprCompare(left, right, caseInsensitive_, partialMatch_, nulls, valueFormat_);
  return KrxComparisonHolds(op_, order, nulls, nullStrict_);
}

const TKrxVariant& TKrxExprNodeComparison::Evaluate() {
  const TKrxVariant& left = children_[0]->Evaluate();
  bool result;
  if (quantifier_ == TKrxQuantifier::None) {
    result = Holds(left, children_[1]->Evaluate());
  } else {
    auto& subquery = static_cast<TKrxExprNodeSubquery&>(*children_[1]);
    subquery.Open();
    // ANY: some row satisfies; ALL: no row fails (true for no rows).
    result = quantifier_ == TKrxQuantifier::All;
    // result starts as the answer for an empty subquery. The first row whose test differs from it
    // flips the result and ends the scan; for example, ALL stops with false at the first row that
    // fails.
    while (subquery.Next()) {
      if (Holds(left, subquery.Value()) != result) {
        result = !result;
        break;
      }
    }
  }
  // Whatever the inputs, the stored result here is a known BOOLEAN.
  value_.SetBoolean(result);
  return value_;
}

}  // namespace krx
