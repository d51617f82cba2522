/*
 * Formats values for SQL text and reads stored day counts.
 */
#include "SqlValues.h"

#include <cmath>

QString SqlText(const QString& value) {
  QString escaped = value;
  escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
  return escaped;
}

QString SqlPeriodDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// Floor keeps the day right for negative counts too: -0.5 gives 1899-12-29.
QDate StoredDate(double days) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days))); }
