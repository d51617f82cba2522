// Values crossing into and out of SQL text: a text made safe to stand
// between single quotes, and the day a stored date value stands for.
#pragma once

#include <QDate>
#include <QString>

// A value ready to go between single quotes in SQL text: quotes doubled, so
// O'Neil is stored, found and shown as typed.
QString SqlText(const QString& value);

// A date as the windows write a period bound into SQL text: yyyy-MM-dd, the
// form TOSTRING(fdate,'yyyy-mm-dd') gives back for comparing.
QString SqlPeriodDate(const QDate& date);

// The day of a stored date or date-time value (days since 1899-12-30, the
// time of day as the fraction).
QDate StoredDate(double days);
