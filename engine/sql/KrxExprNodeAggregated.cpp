/*
 * Computes COUNT(*), COUNT, SUM, AVG, MIN and MAX over a group in three steps that the executor
 * drives. ResetAggregates clears the state, AccumulateAggregates folds in one row's argument, and
 * Evaluate turns the state into the group's value. All three use state_, which points either at
 * the node's own state or at one that the grouping installed. NULL arguments are skipped before
 * count is raised, so count is the number of values taken, and a zero count makes SUM, AVG, MIN
 * and MAX NULL.
 */
#include "KrxExprNodeAggregated.h"

#include "KrxCompare.h"
#include "KrxException.h"
#include "KrxExprNodeArithmetic.h"
#include "KrxFunctions.h"
#include "KrxParserErrors.h"

namespace krx {

namespace {

using A = TKrxAdvancedType;
using S = TKrxStorageType;

// SUM keeps a floating-point or currency argument type; any other numeric type sums into LargeInt,
// so SUM of an Integer column gives LargeInt.
bool IsSumKeptType(A type) { return type == A::Single || type == A::Double || type == A::Extended || type == A::Currency; }

}  // namespace

TKrxAdvancedType TKrxExprNodeAggregated::ResultType() const {
  switch (op_) {
    case eoAggCount:
    case eoAggCountAll: return A::Integer;
    case eoAggAvg: return A::Double;
    case eoAggSum: {
      const A type = children_[0]->ResultType();
      return IsSumKeptType(type) ? type : A::LargeInt;
    }
    default: return children_[0]->ResultType();
  }
}

// Only MIN and MAX return one of the argument's values, so only they take over its size.
int32_t TKrxExprNodeAggregated::ResultSize() const {
  return op_ == eoAggMin || op_ == eoAggMax ? children_[0]->ResultSize() : 0;
}

void TKrxExprNodeAggregated::ResetAggregates() {
  state_->count = 0;
  state_->average = 0;
  state_->running.SetNull();
}

void TKrxExprNodeAggregated::AccumulateAggregates() {
  // COUNT(*) counts rows without evaluating anything, so rows whose values are all NULL count too.
  if (op_ == eoAggCountAll) {
    ++state_->count;
    return;
  }
  const TKrxVariant& value = children_[0]->Evaluate();
  if (value.IsNull()) return;
  switch (op_) {
    case eoAggCount: break;
    case eoAggSum:
      if (!KrxIsNumericType(value.Type())) throw EKrxException(KrxError::NotNumericArgument, "SUM");
      // The first value is copied in its own type and later values are added to it; Evaluate
      // converts the total to the result type.
      if (state_->count == 0) {
        state_->running = value;
      } else {
        KrxExprAddValue(state_->running, value, false);
      }
      break;
    case eoAggAvg:
      if (!KrxIsNumericType(value.Type())) KrxRaiseAt(KrxError::NotNumericArgument, 30133, "AVG");
      // For AVG of 1, 2 and 4, average reaches 7 and count reaches 3, and Evaluate returns 7/3.
      state_->average += value.AsExtended();
      break;
    case eoAggMin:
    case eoAggMax: {
      if (state_->count == 0) {
        state_->running = value;
        break;
      }
      TKrxNullSide nulls;
      // The comparison ignores case, and on a tie the earlier value stays, so among equal texts
      // that differ only in case the first one seen is kept.
      const int order = KrxExprCompare(value, state_->running, true, false, nulls);
      if ((op_ == eoAggMin && order < 0) || (op_ == eoAggMax && order > 0)) state_->running = value;
      break;
    }
    default: break;
  }
  ++state_->count;
}

const TKrxVariant& TKrxExprNodeAggregated::Evaluate() {
  switch (op_) {
    case eoAggCount:
    // The 64-bit count is narrowed to int32 to fit the Integer result.
    case eoAggCountAll: value_.SetInt32(static_cast<int32_t>(state_->count)); break;
    case eoAggAvg:
      if (state_->count == 0) {
        value_.SetNull(S::Double);
      } else {
        value_.SetDouble(static_cast<double>(state_->average / static_cast<long double>(state_->count)));
      }
      break;
    case eoAggSum: {
      const S type = KrxExprStorageOf(ResultType());
      if (state_->count == 0) {
        value_.SetNull(type);
      } else {
        // The running sum is converted to the storage of ResultType; for example, an Integer total
        // becomes LargeInt storage.
        value_ = state_->running.ConvertedTo(type);
      }
      break;
    }
    default:
      if (state_->count == 0) {
        value_.SetNull(KrxExprStorageOf(children_[0]->ResultType()));
      } else {
        value_ = state_->running;
      }
      break;
  }
  return value_;
}

}  // namespace krx
