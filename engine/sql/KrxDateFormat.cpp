/*
 * Turns a date-format pattern into a list of tokens once, then uses that list both to write a
 * TKrxDateTimeParts value as text and to read text back into one. The constructor scans the
 * pattern left to right. Quoted runs and multibyte characters become literal text; otherwise it
 * takes the longest element spelling that matches, ignoring case, and merges adjacent literal text
 * into one token. FormatTo walks the tokens appending numbers, names or literals. Parse walks the
 * same tokens consuming text, then fills missing fields with defaults and validates the whole
 * date. Month and weekday names come from a TKrxDateNames table passed to each call, and an
 * English one is provided.
 */
#include "KrxDateFormat.h"

#include <algorithm>

#include "KrxVariant.h"

namespace krx {

namespace {

// Pairs an upper-case pattern spelling with the element it stands for; several spellings may share
// one element.
struct ElementName {
  const char* name;
  TKrxDateElement element;
};

// Every element name; scanning takes the longest that matches.
constexpr ElementName kElementNames[] = {
    {"YYYY", TKrxDateElement::Year4},        {"YEAR", TKrxDateElement::Year4},
    {"YY", TKrxDateElement::Year2},          {"Q", TKrxDateElement::Quarter},
    {"MONTH", TKrxDateElement::MonthLongName}, {"MON", TKrxDateElement::MonthShortName},
    {"MM", TKrxDateElement::Month2},         {"M", TKrxDateElement::Month},
    {"RM", TKrxDateElement::MonthRoman},     {"DDD", TKrxDateElement::DayShortName},
    {"DD", TKrxDateElement::Day2},           {"DAY", TKrxDateElement::DayLongName},
    {"DY", TKrxDateElement::DayOfYear},      {"DW", TKrxDateElement::DayOfWeek},
    {"D", TKrxDateElement::Day},             {"HH12", TKrxDateElement::Hour12Padded},
    {"HH", TKrxDateElement::Hour12Padded},   {"HH24", TKrxDateElement::Hour24Padded},
    {"H12", TKrxDateElement::Hour12},        {"H", TKrxDateElement::Hour12},
    {"H24", TKrxDateElement::Hour24},        {"NN", TKrxDateElement::Minute2},
    {"N", TKrxDateElement::Minute},          {"SS", TKrxDateElement::Second2},
    {"S", TKrxDateElement::Second},          {"AMPM", TKrxDateElement::AmPm},
};
// The length of the longest spelling in kElementNames; the constructor tries substrings from this
// length down, so a longer spelling added to the table must raise it.
constexpr size_t kLongestElementName = 5;

// Indexed by month minus one, both for output and in ReadRomanMonth; "V" is a prefix of "VI",
// "VII" and "VIII", which is why reading takes the longest match.
constexpr const char* kRomanMonths[12] = {"I",   "II", "III", "IV", "V",  "VI",
                                          "VII", "VIII", "IX", "X", "XI", "XII"};

// Only ASCII letters are folded; other bytes, including those of multibyte characters, pass
// through unchanged.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only space and tab count as blanks, both in pattern literals and in parsed text.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Bytes of the GB18030 character at text[pos].
size_t CharLength(std::string_view text, size_t pos) {
  // Only a lead byte in 0x81..0xFE with at least one byte after it starts a multibyte character;
  // anything else, including such a lead byte at the very end of the text, counts as one byte.
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x81 || lead > 0xFE || pos + 1 >= text.size()) return 1;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  // A second byte that is an ASCII digit marks the four-byte form; if fewer than four bytes
  // remain, the rest of the text is taken, e.g. a lead byte at pos 5 of a 7-byte text gives 2.
  if (second >= 0x30 && second <= 0x39) return pos + 3 < text.size() ? 4 : text.size() - pos;
  return 2;
}

// Compares exactly against text the caller has already upper-cased; the caller also does the
// longest-first length scan.
bool FindElement(std::string_view upper, TKrxDateElement& element) {
  for (const ElementName& entry : kElementNames) {
    if (upper == entry.name) {
      element = entry.element;
      return true;
    }
  }
  return false;
}

// Sorts elements into date and time for hasDate_/hasTime_ and the parse result; Literal and every
// hour, minute, second and AMPM element fall to false.
bool IsDateElement(TKrxDateElement e) {
  switch (e) {
    case TKrxDateElement::Year4:
    case TKrxDateElement::Year2:
    case TKrxDateElement::Quarter:
    case TKrxDateElement::MonthLongName:
    case TKrxDateElement::MonthShortName:
    case TKrxDateElement::Month2:
    case TKrxDateElement::Month:
    case TKrxDateElement::MonthRoman:
    case TKrxDateElement::DayShortName:
    case TKrxDateElement::Day2:
    case TKrxDateElement::DayLongName:
    case TKrxDateElement::DayOfYear:
    case TKrxDateElement::DayOfWeek:
    case TKrxDateElement::Day:
      return true;
    default:
      return false;
  }
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March so the leap day is the last day of a year; January and February belong
  // to the previous year.
  y -= m <= 2;
  // Eras are 400-year blocks of 146097 days; subtracting 399 first makes the division round toward
  // minus infinity for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: (153 * m + 2) / 5 gives the days before month m counted from
  // March, so March gives 0 and January (m + 9 = 10) gives 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01. Traced for 1970-01-01: y = 1969, era 4,
  // yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1..12; the table is indexed without a check.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Monday 1 … Sunday 7; 1970-01-01 was a Thursday.
int DayOfWeek(const TKrxDateTimeParts& p) {
  // Day 0 is a Thursday: +3 maps it to 3 and the result to 4. Dates before 1970 give a negative
  // remainder, which the next step corrects.
  int64_t w = (DaysFromCivil(p.year, p.month, p.day) + 3) % 7;
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

int DayOfYear(const TKrxDateTimeParts& p) {
  // The difference from January 1 of the same year, plus one: 1 March 2024 is 60 days after
  // January 1, giving 61.
  return static_cast<int>(DaysFromCivil(p.year, p.month, p.day) - DaysFromCivil(p.year, 1, 1)) + 1;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Reads 1..maxDigits digits at text[pos].
bool ReadNumber(std::string_view text, size_t& pos, int maxDigits, int& value) {
  // Greedy but bounded: reading "2024" with two digits yields 20 and leaves pos at "24", which
  // lets patterns without separators such as "YYYYMMDD" parse. There is no sign handling, and when
  // no digit is at pos it fails with pos unchanged.
  int digits = 0;
  value = 0;
  while (pos < text.size() && digits < maxDigits && IsDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits > 0;
}

// The index of the longest of `names` that text[pos..] starts with; -1 when
// none does.
template <size_t N>
int ReadName(std::string_view text, size_t& pos, const std::array<std::string, N>& names) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < N; ++i) {
    const std::string& name = names[i];
    // Skips empty names and any name no longer than the best so far, so among matches the longest
    // wins and a tie keeps the earlier index.
    if (name.empty() || name.size() <= bestLength || pos + name.size() > text.size()) continue;
    if (EqualsIgnoringAsciiCase(text.substr(pos, name.size()), name)) {
      best = static_cast<int>(i);
      bestLength = name.size();
    }
  }
  // With no match bestLength is 0, so pos stays put.
  pos += bestLength;
  return best;
}

// Applies the longest-match rule of ReadName to kRomanMonths, so "VIII" is read as month 8 rather
// than as "V" followed by "III".
int ReadRomanMonth(std::string_view text, size_t& pos) {
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < 12; ++i) {
    const std::string_view roman = kRomanMonths[i];
    if (roman.size() <= bestLength || pos + roman.size() > text.size()) continue;
    if (EqualsIgnoringAsciiCase(text.substr(pos, roman.size()), roman)) {
      best = i;
      bestLength = roman.size();
    }
  }
  pos += bestLength;
  return best;
}

}  // namespace

// Built once on first use; the month lists run January to December and the day lists Monday to
// Sunday, matching the 1..7 numbering of DayOfWeek.
const TKrxDateNames& KrxEnglishDateNames() {
  static const TKrxDateNames names = {
      {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
       "November", "December"},
      {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
      {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
      {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
  };
  return names;
}

TDateFormater::TDateFormater(std::string_view format) {
  // Extends the last token when it is already a Literal, so a run such as "- " between two
  // elements stays one token, and Parse matches it in one loop.
  auto appendLiteral = [this](std::string_view text) {
    if (text.empty()) return;
    if (tokens_.empty() || tokens_.back().element != TKrxDateElement::Literal) {
      tokens_.push_back({TKrxDateElement::Literal, {}});
    }
    tokens_.back().literal.append(text);
  };

  std::string upper;
  size_t pos = 0;
  while (pos < format.size()) {
    const char c = format[pos];
    // A quote of either kind starts a literal run up to the next quote of the same kind; an
    // unclosed quote takes the rest of the pattern. The quotes themselves are dropped, and an
    // empty pair adds nothing.
    if (c == '\'' || c == '"') {
      const size_t close = format.find(c, pos + 1);
      const size_t end = close == std::string_view::npos ? format.size() : close;
      appendLiteral(format.substr(pos + 1, end - pos - 1));
      pos = close == std::string_view::npos ? format.size() : close + 1;
      continue;
    }
    const size_t charLength = CharLength(format, pos);
    // A multibyte character can never start an element spelling, so it is copied whole rather than
    // split into single-byte literals.
    if (charLength > 1) {
      appendLiteral(format.substr(pos, charLength));
      pos += charLength;
      continue;
    }
    bool found = false;
    // Tries the longest spelling first: at "MONTH" the five-letter try finds MonthLongName before
    // "MON" or "M" can match, and "HH24" is found at length 4 before "HH". Any unquoted letters
    // that begin a spelling become elements, so words meant literally must be quoted.
    for (size_t length = std::min(kLongestElementName, format.size() - pos); length > 0; --length) {
      upper.assign(format.substr(pos, length));
      std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
      TKrxDateElement element;
      if (FindElement(upper, element)) {
        tokens_.push_back({element, {}});
        if (IsDateElement(element)) {
          hasDate_ = true;
        } else {
          hasTime_ = true;
        }
        pos += length;
        found = true;
        break;
      }
    }
    // Any other single byte, such as a separator, a digit or a letter that starts no spelling,
    // becomes literal text.
    if (!found) {
      appendLiteral(format.substr(pos, 1));
      ++pos;
    }
  }
}

// Appends to out rather than replacing it. Name and Roman elements index arrays with v.month - 1
// and DayOfWeek(v) - 1, so v must hold a month in 1..12 and a real date.
void TDateFormater::FormatTo(std::string& out, const TKrxDateTimeParts& v, const TKrxDateNames& names) const {
  for (const TDateFormatToken& token : tokens_) {
    switch (token.element) {
      case TKrxDateElement::Literal: out.append(token.literal); break;
      case TKrxDateElement::Year4: KrxAppendPaddedNumber(out, v.year, 4); break;
      // Only the last two digits are written: 2024 gives 24.
      case TKrxDateElement::Year2: KrxAppendPaddedNumber(out, v.year % 100, 2); break;
      // The quarter comes from the month: months 1-3 give 1, and months 10-12 give 4.
      case TKrxDateElement::Quarter: KrxAppendPaddedNumber(out, (v.month - 1) / 3 + 1, 1); break;
      case TKrxDateElement::MonthLongName: out.append(names.longMonths[v.month - 1]); break;
      case TKrxDateElement::MonthShortName: out.append(names.shortMonths[v.month - 1]); break;
      case TKrxDateElement::Month2: KrxAppendPaddedNumber(out, v.month, 2); break;
      case TKrxDateElement::Month: KrxAppendPaddedNumber(out, v.month, 1); break;
      case TKrxDateElement::MonthRoman: out.append(kRomanMonths[v.month - 1]); break;
      case TKrxDateElement::DayShortName: out.append(names.shortDays[DayOfWeek(v) - 1]); break;
      case TKrxDateElement::Day2: KrxAppendPaddedNumber(out, v.day, 2); break;
      case TKrxDateElement::DayLongName: out.append(names.longDays[DayOfWeek(v) - 1]); break;
      case TKrxDateElement::DayOfYear: KrxAppendPaddedNumber(out, DayOfYear(v), 1); break;
      case TKrxDateElement::DayOfWeek: KrxAppendPaddedNumber(out, DayOfWeek(v), 1); break;
      case TKrxDateElement::Day: KrxAppendPaddedNumber(out, v.day, 1); break;
      // The twelve-hour forms use hour % 12, so 15 gives 3.
      case TKrxDateElement::Hour12Padded: KrxAppendPaddedNumber(out, v.hour % 12, 2); break;
      case TKrxDateElement::Hour24Padded: KrxAppendPaddedNumber(out, v.hour, 2); break;
      case TKrxDateElement::Hour12: KrxAppendPaddedNumber(out, v.hour % 12, 1); break;
      case TKrxDateElement::Hour24: KrxAppendPaddedNumber(out, v.hour, 1); break;
      case TKrxDateElement::Minute2: KrxAppendPaddedNumber(out, v.minute, 2); break;
      case TKrxDateElement::Minute: KrxAppendPaddedNumber(out, v.minute, 1); break;
      case TKrxDateElement::Second2: KrxAppendPaddedNumber(out, v.second, 2); break;
      case TKrxDateElement::Second: KrxAppendPaddedNumber(out, v.second, 1); break;
      case TKrxDateElement::AmPm: out.append(v.hour >= 12 ? "PM" : "AM"); break;
    }
  }
}

std::string TDateFormater::Format(const TKrxDateTimeParts& value, const TKrxDateNames& names) const {
  std::string out;
  FormatTo(out, value, names);
  return out;
}

bool TDateFormater::Parse(std::string_view text, const TKrxDateNames& names, int defaultYear,
                          TKrxParsedDate& result) const {
  // Reads the text against the tokens in order with one cursor; any mismatch returns false at once
  // and leaves result untouched. Unset date fields start at -1 so the defaults after the loop can
  // tell them from values read, while time fields start at 0.
  int year = -1, month = -1, day = -1, quarter = -1, dayOfYear = -1;
  int hour = 0, minute = 0, second = 0;
  int meridiem = -1;  // 0 AM, 1 PM
  bool anyDate = false, anyTime = false;
  size_t pos = 0;

  for (const TDateFormatToken& token : tokens_) {
    int value = 0;
    switch (token.element) {
      case TKrxDateElement::Literal:
        // A blank in the pattern matches zero or more blanks in the text; every other pattern
        // character must match exactly one text byte, ignoring ASCII case.
        for (char expected : token.literal) {
          if (IsBlank(expected)) {
            while (pos < text.size() && IsBlank(text[pos])) ++pos;
          } else if (pos < text.size() && AsciiUpper(text[pos]) == AsciiUpper(expected)) {
            ++pos;
          } else {
            return false;
          }
        }
        break;
      case TKrxDateElement::Year4:
        if (!ReadNumber(text, pos, 4, year)) return false;
        break;
      case TKrxDateElement::Year2:
        if (!ReadNumber(text, pos, 2, value)) return false;
        // Two-digit years fall in 1950..2049.
        year = value < 50 ? 2000 + value : 1900 + value;
        break;
      case TKrxDateElement::Quarter:
        // Only one digit is read, and a value outside 1..4 fails.
        if (!ReadNumber(text, pos, 1, quarter) || quarter < 1 || quarter > 4) return false;
        break;
      case TKrxDateElement::MonthLongName:
      case TKrxDateElement::MonthShortName: {
        const auto& list = token.element == TKrxDateElement::MonthLongName ? names.longMonths : names.shortMonths;
        const int index = ReadName(text, pos, list);
        if (index < 0) return false;
        month = index + 1;
        break;
      }
      case TKrxDateElement::Month2:
      case TKrxDateElement::Month:
        // Both month forms accept one or two digits; the range is checked after all tokens are
        // read.
        if (!ReadNumber(text, pos, 2, month)) return false;
        break;
      case TKrxDateElement::MonthRoman: {
        const int index = ReadRomanMonth(text, pos);
        if (index < 0) return false;
        month = index + 1;
        break;
      }
      case TKrxDateElement::DayShortName:
      case TKrxDateElement::DayLongName: {
        // The weekday follows from the date; it is read only to step over it.
        const auto& list = token.element == TKrxDateElement::DayLongName ? names.longDays : names.shortDays;
        if (ReadName(text, pos, list) < 0) return false;
        break;
      }
      case TKrxDateElement::Day2:
      case TKrxDateElement::Day:
        if (!ReadNumber(text, pos, 2, day)) return false;
        break;
      case TKrxDateElement::DayOfYear:
        if (!ReadNumber(text, pos, 3, dayOfYear)) return false;
        break;
      case TKrxDateElement::DayOfWeek:
        // The digit must be 1..7; like the weekday names, it does not enter the result.
        if (!ReadNumber(text, pos, 1, value) || value < 1 || value > 7) return false;
        break;
      case TKrxDateElement::Hour12Padded:
      case TKrxDateElement::Hour24Padded:
      case TKrxDateElement::Hour12:
      case TKrxDateElement::Hour24:
        // All four hour forms are read the same way; an AMPM token, wherever it stands in the
        // pattern, is applied after the loop.
        if (!ReadNumber(text, pos, 2, hour)) return false;
        break;
      case TKrxDateElement::Minute2:
      case TKrxDateElement::Minute:
        if (!ReadNumber(text, pos, 2, minute)) return false;
        break;
      case TKrxDateElement::Second2:
      case TKrxDateElement::Second:
        if (!ReadNumber(text, pos, 2, second)) return false;
        break;
      case TKrxDateElement::AmPm:
        // Expects exactly two letters, AM or PM, in any case.
        if (pos + 2 > text.size()) return false;
        if (EqualsIgnoringAsciiCase(text.substr(pos, 2), "AM")) {
          meridiem = 0;
        } else if (EqualsIgnoringAsciiCase(text.substr(pos, 2), "PM")) {
          meridiem = 1;
        } else {
          return false;
        }
        pos += 2;
        break;
    }
    // Records which kinds of element the pattern read, regardless of which fields are defaulted
    // later.
    if (token.element != TKrxDateElement::Literal) {
      if (IsDateElement(token.element)) {
        anyDate = true;
      } else {
        anyTime = true;
      }
    }
  }
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  // Trailing blanks are allowed; anything else left over fails the parse.
  if (pos != text.size()) return false;

  // defaultYear is checked like a year that was read, so a default outside 1..9999 makes every
  // pattern without a year fail.
  if (year < 0) year = defaultYear;
  if (year < 1 || year > 9999) return false;
  // Day of year is used only when neither month nor day was read. For 60 in 2024, taking away
  // January's 31 leaves 29, which fits leap February, giving 29 February; in 2023 the same walk
  // gives 1 March.
  if (month < 0 && day < 0 && dayOfYear > 0) {
    if (dayOfYear > (IsLeap(year) ? 366 : 365)) return false;
    month = 1;
    day = dayOfYear;
    while (day > DaysInMonth(year, month)) {
      day -= DaysInMonth(year, month);
      ++month;
    }
  }
  // Without a month, a quarter gives its first month (Q3 gives 7), and otherwise January is used;
  // a missing day becomes 1.
  if (month < 0) month = quarter > 0 ? (quarter - 1) * 3 + 1 : 1;
  if (day < 0) day = 1;
  // This check also rejects values that were read but are out of range, such as month 13 or 31
  // April.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;

  // 12 AM becomes 0 and 12 PM stays 12, while 1 PM becomes 13; with a meridiem, any hour above 12
  // fails.
  if (meridiem >= 0) {
    if (hour > 12) return false;
    hour %= 12;
    if (meridiem == 1) hour += 12;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;

  // The seventh part is always 0 here.
  result.parts = {year, month, day, hour, minute, second, 0};
  result.hasDate = anyDate;
  result.hasTime = anyTime;
  return true;
}

}  // namespace krx
