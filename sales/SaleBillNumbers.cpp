/*
 * Reads a grid cell's text as a number, trying the current locale's format first and then the C
 * locale's, and builds the error message for text that cannot be read.
 */
#include "SaleBillNumbers.h"

#include <QLocale>
#include <cmath>

namespace salebill {

std::optional<double> ReadCellNumber(const QString& text, const QString& emptyAs) {
  QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) trimmed = emptyAs.trimmed();
  if (trimmed.isEmpty()) return 0.0;
  bool ok = false;
  // The locale's decimal rules first; the program itself writes a point.
  double value = QLocale().toDouble(trimmed, &ok);
  if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
  // Texts that parse to infinity or NaN count as not a number.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString InvalidNumberMessage(const QString& text) {
  return QStringLiteral("'") + text.trimmed() + QStringLiteral("' is not a valid floating point value");
}

}  // namespace salebill
