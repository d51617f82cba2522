// Reads comma-separated text files as suppliers send them: UTF-8 (with or
// without a byte order mark) or GB18030, whichever the bytes are; fields
// between double quotes may hold commas, line breaks and doubled quotes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmor {

// The text of the bytes: UTF-8 when they are valid UTF-8, GB18030 otherwise.
QString DecodeCsvBytes(const QByteArray& bytes);

// The rows of fields of CSV text; a last line break ends the last row
// rather than starting an empty one. Rows keep their own lengths.
QList<QStringList> ParseCsv(const QString& text);

// Reads the file's rows. On failure false and *error set.
bool CsvLoad(const QString& path, QList<QStringList>* rows, QString* error);

}  // namespace velmor
