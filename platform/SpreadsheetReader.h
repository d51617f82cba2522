// Opens the spreadsheet files a user may be sent, whatever their kind:
// .XLS workbooks (XlsReader), .xlsx workbooks (XlsxReader) and .csv text
// (CsvReader, one sheet named after the file). Callers see sheet names and
// the texts of a sheet's used range, numbers as a person reads them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmor {

enum class SpreadsheetFormat { None, Xls, Xlsx, Csv };

// The kind of file by its name's extension (.xls, .xlsx, .csv in any case);
// a workbook whose bytes are of the other workbook kind (an .xlsx file
// renamed to .XLS, say) is read as what it is.
SpreadsheetFormat SpreadsheetFormatOf(const QString& path);

// The sheet names in workbook order. On failure an empty list and *error set.
QStringList SpreadsheetSheetNames(const QString& path, QString* error);

// The used range of the named sheet as texts: the smallest rectangle
// holding every non-empty cell, every row of the same length; a sheet
// without any value gives no rows.
bool LoadSpreadsheetSheet(const QString& path, const QString& sheet, QList<QStringList>* rows, QString* error);

// A number as a spreadsheet shows it in the general format: whole numbers
// without decimals ("42"), others with up to 15 significant digits.
QString GeneralNumberText(double value);

}  // namespace velmor
