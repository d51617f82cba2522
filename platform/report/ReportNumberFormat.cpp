/*
 * Formats a number through a pattern of 0, #, comma and point found inside a format string,
 * keeping the text before and after it. Fixed-decimal text comes from FormatNumberPattern, called
 * with a pattern of only zeros. TrimDecimals then drops optional decimals, and Grouped inserts the
 * thousands commas.
 */
#include "ReportNumberFormat.h"

#include "StringGrid.h"

namespace velmor::report {

namespace {

bool IsPatternChar(QChar c) {
  return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

// Drops zeros after the point, down to `keep` decimals.
QString TrimDecimals(QString text, int keep) {
  const int point = text.indexOf(QLatin1Char('.'));
  if (point < 0) return text;
  int end = static_cast<int>(text.size());
  while (end > point + 1 + keep && text.at(end - 1) == QLatin1Char('0')) --end;
  if (end == point + 1) --end;  // no decimals left: no point either
  text.truncate(end);
  return text;
}

QString Grouped(const QString& number) {
  const int sign = number.startsWith(QLatin1Char('-')) ? 1 : 0;
  int point = number.indexOf(QLatin1Char('.'));
  if (point < 0) point = static_cast<int>(number.size());
  QString out = number;
  // Inserts a comma every three digits left of the point, never before the sign. For example,
  // "-1234567.5" becomes "-1,234,567.5".
  for (int at = point - 3; at > sign; at -= 3) out.insert(at, QLatin1Char(','));
  return out;
}

QString Rounded(double value, int decimals) {
  return FormatNumberPattern(value, decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
}

}  // namespace

QString FormatNumber(double value, const QString& format) {
  constexpr int kMostDecimals = 10;
  int start = 0;
  while (start < format.size() && format.at(start) != QLatin1Char('0') && format.at(start) != QLatin1Char('#')) ++start;
  if (start == format.size()) {
    // No pattern: the plain number, then whatever text the format holds.
    return format + TrimDecimals(Rounded(value, kMostDecimals), 0);
  }
  int end = start;
  while (end < format.size() && IsPatternChar(format.at(end))) ++end;
  const QString pattern = format.mid(start, end - start);
  const int point = pattern.indexOf(QLatin1Char('.'));
  const QString whole = point < 0 ? pattern : pattern.left(point);
  const QString fraction = point < 0 ? QString() : pattern.mid(point + 1);
  const int shown = static_cast<int>(fraction.count(QLatin1Char('0')));
  const int optional = static_cast<int>(fraction.count(QLatin1Char('#')));
  // Rounds to every decimal the pattern allows, then trims only down to the 0 places. For example,
  // "#,##0.0#" gives 1 shown and 1 optional decimal.
  QString number = TrimDecimals(Rounded(value, shown + optional), shown);
  // Any comma in the integer part turns on grouping in threes, wherever the comma sits.
  if (whole.contains(QLatin1Char(','))) number = Grouped(number);
  return format.left(start) + number + format.mid(end);
}

}  // namespace velmor::report
