// Reads .xlsx workbooks (Office Open XML spreadsheets): the names of the
// sheets and the cells of one sheet's used range. The package is a zip
// archive read through minizip; its XML parts are read with Qt's stream
// reader:
//     _rels/.rels                  where the workbook part is
//     xl/workbook.xml              sheet names in order, each with a relationship id
//     xl/_rels/workbook.xml.rels   relationship id -> sheet part, shared strings, styles
//     xl/sharedStrings.xml         the texts that cells of type "s" point to by index
//     xl/styles.xml                number formats of the cell styles (dates, decimals)
//     xl/worksheets/sheetN.xml     <row r="1"><c r="A1" t="s" s="2"><v>0</v></c>...
// Numbers come as text the way a person reads them: with the decimals of a
// fixed format ("0.00" shows 12.50), otherwise whole numbers without
// decimals and other numbers with up to 15 significant digits; dates as
// "yyyy-MM-dd" (with " HH:mm:ss" when the format shows a time).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmor {

struct SheetCell {
  enum class Kind { Empty, Text, Number, Date, Boolean, Error };
  Kind kind = Kind::Empty;
  QString text;      // as a person reads it
  double value = 0;  // numbers, dates (day serial) and booleans (0, 1)
};

// The sheet names in workbook order. On failure an empty list and *error set.
QStringList XlsxSheetNames(const QString& path, QString* error);

// The used range of the named sheet (found by exact name, then ignoring
// case): the smallest rectangle holding every non-empty cell, rows[0][0]
// being its top-left cell; every row has the same number of cells. A sheet
// without any value gives no rows.
bool XlsxReadSheet(const QString& path, const QString& sheet, QList<QList<SheetCell>>* rows, QString* error);

}  // namespace velmor
