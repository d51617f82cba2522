/*
 * Decides how two values compare for the expression rules. NULLs are settled first, then a number
 * against numeric text, then partial prefix matching, then text read as a date against a date or
 * time. Anything else falls to the variant's own comparison. KrxComparisonHolds turns the
 * resulting order into an operator's truth, and KrxTruthOf reads a value as a condition.
 */
#include "KrxCompare.h"

#include "KrxExecValue.h"
#include "KrxLocale.h"

namespace krx {

namespace {

// Bytes of `text` that fit in `room` without cutting a national character.
size_t FitCharacters(std::string_view text, size_t room) {
  // Advances one whole character at a time: with three 2-byte characters and room 3, it returns 2.
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t next = pos + KrxGbCharLength(text, pos);
    if (next > room) break;
    pos = next;
  }
  return pos;
}

int ComparePartial(const TKrxVariant& left, const TKrxVariant& right, bool caseInsensitive) {
  const TKrxStorageType common = KrxPromoteStorageTypes(left.Type(), right.Type());
  // Both sides are already narrow text, so views are used without copying.
  if (KrxIsNarrowStringType(common) && KrxIsNarrowStringType(left.Type()) && KrxIsNarrowStringType(right.Type())) {
    // The usual case, a text column against a text prefix: no copies.
    const std::string_view l = left.StringValue();
    const std::string_view r = right.StringValue();
    // The left text is cut to the right one's byte length at a character boundary: "abcd" against
    // "ab" compares "ab" with "ab" and gives 0.
    return KrxCompareStrings(l.substr(0, FitCharacters(l, r.size())), r, caseInsensitive);
  }
  // Here the common type is narrow text but one side is not text, so both are converted to strings
  // first.
  if (KrxIsNarrowStringType(common)) {
    const std::string l = left.AsString();
    const std::string r = right.AsString();
    const std::string_view prefix(l.data(), FitCharacters(l, r.size()));
    return KrxCompareStrings(prefix, r, caseInsensitive);
  }
  if (KrxIsWideStringType(common)) {
    const std::u16string l = left.AsWideString();
    const std::u16string r = right.AsWideString();
    // Wide text is cut by code units, with no character-boundary check.
    const std::u16string_view prefix(l.data(), std::min(l.size(), r.size()));
    return KrxCompareWideStrings(prefix, r, caseInsensitive);
  }
  // Non-string types compare whole even in partial mode.
  return TKrxVariant::Compare(left, right, caseInsensitive);
}

// A number against a text that holds a number compares as numbers: the
// program quotes every value it writes into SQL, and '10' must stay above 9
// and '12.50' equal 12.5. Returns false when the pair is not of that kind.
bool CompareAsNumbers(const TKrxVariant& left, const TKrxVariant& right, int& order) {
  const bool leftNumber = KrxIsNumericType(left.Type());
  const bool rightNumber = KrxIsNumericType(right.Type());
  // This path needs exactly one numeric side.
  if (leftNumber == rightNumber) return false;
  const TKrxVariant& text = leftNumber ? right : left;
  if (!KrxIsStringType(text.Type())) return false;
  long double number;
  bool isInteger;
  int64_t integer;
  const bool parsed = KrxIsNarrowStringType(text.Type())
                          ? KrxTryParseNumber(text.StringValue(), &number, &isInteger, &integer)
                          : KrxTryParseNumber(text.AsString(), &number, &isInteger, &integer);
  if (!parsed) return false;
  // The parsed text takes its own side, so '12.50' against 12.5 gives 0 as long double values.
  const long double l = leftNumber ? left.AsExtended() : number;
  const long double r = leftNumber ? number : right.AsExtended();
  order = l < r ? -1 : (r < l ? 1 : 0);
  return true;
}

}  // namespace

int KrxExprCompare(const TKrxVariant& left, const TKrxVariant& right, bool caseInsensitive, bool partial,
                   TKrxNullSide& nulls, const TKrxValueFormat* format) {
  // NULL is greatest: NULL against 5 returns 1, and 5 against NULL returns -1.
  if (left.IsNull() || right.IsNull()) {
    if (left.IsNull() && right.IsNull()) {
      nulls = TKrxNullSide::Both;
      return 0;
    }
    nulls = left.IsNull() ? TKrxNullSide::Left : TKrxNullSide::Right;
    return left.IsNull() ? 1 : -1;
  }
  nulls = TKrxNullSide::None;
  int order;
  // Partial matching skips the numeric reading, so a number against text goes to ComparePartial
  // instead.
  if (!partial && CompareAsNumbers(left, right, order)) return order;
  if (partial) return ComparePartial(left, right, caseInsensitive);
  if (format && !partial) {
    // The program writes dates into SQL in the system's short date format.
    TKrxVariant date;
    // If the text is not in the short date form, it falls through to the variant's comparison
    // below.
    if (KrxIsDateTimeType(left.Type()) && KrxIsStringType(right.Type()) && KrxReadLocalDate(right, *format, date))
      return TKrxVariant::Compare(left, date, caseInsensitive);
    if (KrxIsDateTimeType(right.Type()) && KrxIsStringType(left.Type()) && KrxReadLocalDate(left, *format, date))
      return TKrxVariant::Compare(date, right, caseInsensitive);
  }
  return TKrxVariant::Compare(left, right, caseInsensitive);
}

bool KrxComparisonHolds(TKrxExprOp op, int order, TKrxNullSide nulls, bool nullStrict) {
  // Without null-strictness the NULL-greatest order is used, so NULL > 5 holds.
  if (nullStrict && nulls != TKrxNullSide::None) return false;
  switch (op) {
    case eoEqual: return order == 0;
    case eoNotEqual: return order != 0;
    case eoGreater: return order > 0;
    case eoLess: return order < 0;
    case eoGreaterEqual: return order >= 0;
    case eoLessEqual: return order <= 0;
    // Operators outside the six comparisons never hold.
    default: return false;
  }
}

bool KrxTruthOf(const TKrxVariant& value, bool& unknown) {
  unknown = value.IsNull();
  if (unknown) return false;
  // Non-NULL values are read through the variant's own boolean conversion.
  return value.AsBoolean();
}

}  // namespace krx
