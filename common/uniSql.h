// The statement helpers every window shares: a typed value made safe for
// the inside of an SQL literal, search words upper-cased the way the
// statements compare them, one changing statement, one value read.
#pragma once

#include <QString>

#include "KrxQuery.h"
#include "uniFunction.h"

// The value between single quotes, a quote inside it doubled, so that what a
// user typed can never end the literal early.
inline QString SqlQuoted(const QString& value) { return QLatin1Char('\'') + SqlText(value) + QLatin1Char('\''); }

// Runs one changing statement on the query and leaves it closed.
inline void ExecStatement(krx::TKrxQuery& query, const QString& sql) {
  query.Close();
  query.SetSQLText(sql.toUtf8().toStdString());
  query.ExecSQL();
  query.Close();
}

// The named field of the first row, or empty text when there is no row.
inline QString ReadFirstValue(krx::TKrxQuery& query, const QString& sql, const char* field) {
  query.Close();
  query.SetSQLText(sql.toUtf8().toStdString());
  query.Open();
  QString value;
  query.First();
  if (!query.Eof()) value = QString::fromStdString(query.FieldByName(field).AsString());
  query.Close();
  return value;
}

// Writes one row of pisysparameter.
inline void WriteParameter(krx::TKrxQuery& query, const QString& name, const QString& value) {
  ExecStatement(query, QStringLiteral("update pisysparameter set fparameter=") + SqlQuoted(value) +
                           QStringLiteral(" where fname=") + SqlQuoted(name));
}
