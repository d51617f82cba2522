/*
 * Evaluates the clock functions, TOSTRING, TODATE and EXTRACT. The clock functions read KrxNow on
 * every call and so are never constant. The other functions evaluate their single child and give a
 * NULL of ResultType for a NULL argument. Otherwise formater_, built from the format text, formats
 * or parses the value. TOSTRING remembers the last stamp it formatted, and an unchanged stamp
 * returns value_ without formatting again.
 */
#include "KrxExprNodeDateFunction.h"

#include "KrxDateFormatNames.h"
#include "KrxException.h"

namespace krx {

namespace {

using S = TKrxStorageType;

// Splits the day number and the time number of a timestamp into calendar and clock fields.
TKrxDateTimeParts PartsOf(const TKrxTimeStamp& ts) {
  TKrxDateTimeParts parts;
  KrxDecodeDate(ts.date, &parts.year, &parts.month, &parts.day);
  KrxDecodeTime(ts.time, &parts.hour, &parts.minute, &parts.second, &parts.millisecond);
  return parts;
}

// The date-time of a value; a date alone has midnight, a time alone the
// zero date (1899-12-30).
TKrxTimeStamp TimeStampOf(const TKrxVariant& value) {
  // A Time value is paired with kKrxDateDelta as its date; Date and DateTime values convert
  // through AsTimeStamp.
  if (value.Type() == S::Time) return {kKrxDateDelta, value.AsTime()};
  return value.AsTimeStamp();
}

}  // namespace

TKrxAdvancedType TKrxExprNodeDateFunction::ResultType() const {
  using A = TKrxAdvancedType;
  switch (op_) {
    case eoSysDate: return A::DateTime;
    case eoCurrentDate: return A::Date;
    case eoCurrentTime: return A::Time;
    case eoToString: return A::String;
    case eoExtract: return A::Integer;
    case eoToDate:
      // TODATE's type follows the format: date elements alone give Date, time elements alone give
      // Time, and both or neither give DateTime.
      if (formater_->HasDateElements() && !formater_->HasTimeElements()) return A::Date;
      if (!formater_->HasDateElements() && formater_->HasTimeElements()) return A::Time;
      return A::DateTime;
    default: return A::DateTime;
  }
}

int32_t TKrxExprNodeDateFunction::ResultSize() const {
  if (op_ != eoToString) return 0;
  // Long month and day names take up to 9 characters; numbers up to 4.
  int32_t size = 0;
  for (const TDateFormatToken& token : formater_->Tokens()) {
    // A literal token counts its bytes; every other element counts 12, which covers a
    // nine-character name.
    size += token.element == TKrxDateElement::Literal ? static_cast<int32_t>(token.literal.size()) : 12;
  }
  return size;
}

bool TKrxExprNodeDateFunction::IsConstant() const {
  if (op_ == eoSysDate || op_ == eoCurrentDate || op_ == eoCurrentTime) return false;
  return TKrxExprNode::IsConstant();
}

const TKrxVariant& TKrxExprNodeDateFunction::EvaluateToDate(const TKrxVariant& arg) {
  // text_ keeps the argument as text, both for parsing and for the error message.
  text_ = arg.AsString();
  int32_t today;
  {
    const TKrxTimeStamp now = KrxNow();
    today = now.date;
  }
  int year, month, day;
  // The current year, taken from today's date, is passed to Parse together with the text.
  KrxDecodeDate(today, &year, &month, &day);
  TKrxParsedDate parsed;
  // The locale's month and day names are tried first and English names second; the text is
  // rejected, naming both the text and the format, only when both attempts fail.
  if (!formater_->Parse(text_, KrxLocaleDateNames(), year, parsed) &&
      !formater_->Parse(text_, KrxEnglishDateNames(), year, parsed)) {
    throw EKrxException(KrxError::DateNotInFormat, text_, formatText_);
  }
  const TKrxDateTimeParts& p = parsed.parts;
  const int32_t date = KrxEncodeDate(p.year, p.month, p.day);
  const int32_t time = KrxEncodeTime(p.hour, p.minute, p.second, p.millisecond);
  // Both the date and the time are always encoded, and ResultType then decides which of them the
  // value keeps.
  switch (ResultType()) {
    case TKrxAdvancedType::Date: value_.SetDate(date); break;
    case TKrxAdvancedType::Time: value_.SetTime(time); break;
    default: value_.SetTimeStamp({date, time}); break;
  }
  return value_;
}

const TKrxVariant& TKrxExprNodeDateFunction::Evaluate() {
  switch (op_) {
    case eoSysDate: value_.SetTimeStamp(KrxNow()); return value_;
    case eoCurrentDate: value_.SetDate(KrxNow().date); return value_;
    case eoCurrentTime: value_.SetTime(KrxNow().time); return value_;
    default: break;
  }
  const TKrxVariant& arg = children_[0]->Evaluate();
  if (arg.IsNull()) {
    // value_ is about to hold NULL rather than formatted text, so the TOSTRING cache is dropped.
    formatted_ = false;
    value_.SetNull(KrxExprStorageOf(ResultType()));
    return value_;
  }
  switch (op_) {
    case eoToString: {
      // The lines of one bill share their date: it is formatted once.
      const TKrxTimeStamp stamp = TimeStampOf(arg);
      // When the stamp is the same as last time, value_ still holds its formatted text from that
      // call.
      if (formatted_ && stamp == formattedStamp_) return value_;
      text_.clear();
      formater_->FormatTo(text_, PartsOf(stamp), KrxLocaleDateNames());
      value_.SetString(text_);
      formatted_ = true;
      formattedStamp_ = stamp;
      return value_;
    }
    case eoToDate: return EvaluateToDate(arg);
    case eoExtract: {
      const TKrxDateTimeParts p = PartsOf(TimeStampOf(arg));
      int result = 0;
      switch (part_) {
        case TKrxDatePart::Year: result = p.year; break;
        case TKrxDatePart::Month: result = p.month; break;
        case TKrxDatePart::Day: result = p.day; break;
        case TKrxDatePart::Hour: result = p.hour; break;
        case TKrxDatePart::Minute: result = p.minute; break;
        case TKrxDatePart::Second: result = p.second; break;
      }
      value_.SetInt32(result);
      return value_;
    }
    default: return value_;
  }
}

}  // namespace krx
