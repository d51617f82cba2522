// Evaluation of CAST, CASE and COALESCE.
#include <algorithm>

#include "KrxCompare.h"
#include "KrxException.h"
#include "KrxExprNodeCase.h"
#include "KrxExprNodeCast.h"
#include "KrxLocale.h"

namespace krx {

using S = TKrxStorageType;

// A NULL argument gives a NULL of the target storage type and is never converted.
const TKrxVariant& TKrxExprNodeCast::Evaluate() {
  const TKrxVariant& arg = children_[0]->Evaluate();
  const S type = KrxStorageTypeOf(type_);
  if (arg.IsNull()) {
    value_.SetNull(type);
    return value_;
  }
  value_ = arg;
  value_.ConvertTo(type);
  // When size_ is set, narrow text is cut at whole characters using KrxGbCharLength, so a
  // multibyte character is never split. For a size of 3 and characters of 1, 2 and 2 bytes, 3
  // bytes are kept. Wide text is cut at size_ code units.
  if (size_ > 0 && !value_.IsNull()) {
    if (KrxIsNarrowStringType(type) && value_.StringValue().size() > static_cast<size_t>(size_)) {
      const std::string& text = value_.StringValue();
      size_t keep = 0;
      while (keep < text.size() && keep + KrxGbCharLength(text, keep) <= static_cast<size_t>(size_)) {
        keep += KrxGbCharLength(text, keep);
      }
      const std::string cut = text.substr(0, keep);
      value_.SetString(cut, type);
    } else if (KrxIsWideStringType(type) && value_.WideValue().size() > static_cast<size_t>(size_)) {
      const std::u16string cut = value_.WideValue().substr(0, static_cast<size_t>(size_));
      value_.SetWideString(cut, type);
    }
  }
  return value_;
}

// Without a size, CAST takes the size of its argument.
int32_t TKrxExprNodeCast::ResultSize() const { return size_ > 0 ? size_ : children_[0]->ResultSize(); }

// Calls f with the index of each child that can be the result: every child for COALESCE, and for
// CASE each THEN child followed by the ELSE. For CASE x WHEN a THEN b ELSE c the children are x,
// a, b and c, so f sees 2 and then 3.
template <typename F>
void TKrxExprNodeCase::ForEachResult(F&& f) const {
  const size_t count = children_.size();
  if (form_ == TKrxCaseForm::Coalesce) {
    for (size_t i = 0; i < count; ++i) f(i);
    return;
  }
  const size_t first = form_ == TKrxCaseForm::Simple ? 1 : 0;
  const size_t pairsEnd = hasElse_ ? count - 1 : count;
  for (size_t i = first + 1; i < pairsEnd; i += 2) f(i);
  if (hasElse_) f(count - 1);
}

// Promotes the types of all possible results, in order; an Unknown outcome raises
// CannotDetermineExprType.
TKrxAdvancedType TKrxExprNodeCase::ResultType() const {
  TKrxAdvancedType type = TKrxAdvancedType::Unknown;
  bool first = true;
  ForEachResult([&](size_t i) {
    const TKrxAdvancedType t = children_[i]->ResultType();
    type = first ? t : KrxPromoteAdvancedTypes(type, t);
    first = false;
  });
  if (type == TKrxAdvancedType::Unknown) throw EKrxException(KrxError::CannotDetermineExprType);
  return type;
}

int32_t TKrxExprNodeCase::ResultSize() const {
  int32_t size = 0;
  ForEachResult([&](size_t i) { size = std::max(size, children_[i]->ResultSize()); });
  return size;
}

// Whichever branch supplies the value, it is converted to the storage of the promoted type, so
// every row gets the same type.
const TKrxVariant& TKrxExprNodeCase::Result(const TKrxVariant& value) {
  const S type = KrxExprStorageOf(ResultType());
  value_ = value;
  value_.ConvertTo(type);
  return value_;
}

const TKrxVariant& TKrxExprNodeCase::Evaluate() {
  const size_t count = children_.size();
  if (form_ == TKrxCaseForm::Coalesce) {
    for (size_t i = 0; i < count; ++i) {
      const TKrxVariant& v = children_[i]->Evaluate();
      if (!v.IsNull()) return Result(v);
    }
    value_.SetNull(KrxExprStorageOf(ResultType()));
    return value_;
  }
  const size_t pairsEnd = hasElse_ ? count - 1 : count;
  if (form_ == TKrxCaseForm::Simple) {
    const TKrxVariant& input = children_[0]->Evaluate();
    // Each WHEN value is compared with the input by null-strict equality, and the first one that
    // holds selects its THEN.
    for (size_t i = 1; i + 1 < pairsEnd; i += 2) {
      TKrxNullSide nulls;
      const int order = KrxExprCompare(input, children_[i]->Evaluate(), caseInsensitive_, false, nulls, valueFormat_);
      if (KrxComparisonHolds(eoEqual, order, nulls, true)) return Result(children_[i + 1]->Evaluate());
    }
  } else {
    for (size_t i = 0; i + 1 < pairsEnd; i += 2) {
      bool unknown;
      // Only a known true condition selects its branch; false and unknown both move on to the next
      // WHEN.
      if (KrxTruthOf(children_[i]->Evaluate(), unknown) && !unknown) return Result(children_[i + 1]->Evaluate());
    }
  }
  if (hasElse_) return Result(children_[count - 1]->Evaluate());
  // When no branch matched and there is no ELSE, the result is a NULL of the promoted type.
  value_.SetNull(KrxExprStorageOf(ResultType()));
  return value_;
}

}  // namespace krx
