// The grid of the specification import: a sheet's used range laid out for
// tidying, the deletion of selected rows and columns, and what the import
// reads from a grid row.
//
// Layout: column 0 holds the row numbers (35 pixels wide), row 0 the
// captions 产品名称 | 型号 | 规格 | 计量单位 over columns 1 to 4 and the
// column numbers over the further columns; data start at row 1, column 1.
// The grid always keeps at least one data row and one data column.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmor {
class StringGrid;
}

namespace specimport {

constexpr int kNumberColWidth = 35;
constexpr int kNameCol = 1;
constexpr int kModelCol = 2;
constexpr int kSpecCol = 3;
constexpr int kUnitCol = 4;

// Fills the grid with the sheet's rows and columns that hold more than
// blanks, in their order, numbered from 1. Rows and columns of blanks only
// (between data, too) are left out; a sheet without data gives one empty
// data row and column.
void LoadSheetIntoGrid(velmor::StringGrid* grid, const QList<QStringList>& sheet);

// Writes the four captions into row 0.
void WriteCaptions(velmor::StringGrid* grid);

// Removes the rows (columns) the selection covers. When it covers every
// data row (column), or there is only one, the data rows (columns) are
// emptied and one is kept. Row and column numbers are not renewed.
void DeleteSelectedRows(velmor::StringGrid* grid);
void DeleteSelectedCols(velmor::StringGrid* grid);

// One product as the import reads it from a data row: columns 1 to 4,
// trimmed; a column the grid lacks reads as empty.
struct ProductRow {
  QString name;
  QString model;
  QString spec;
  QString unit;
};
ProductRow ReadProductRow(const velmor::StringGrid* grid, int row);

// The widths of the text columns of cqproduct the import writes, in bytes
// of the national code page (GB18030, two bytes a Chinese character); 0
// for no limit. A longer text would be stored cut.
struct ColumnWidths {
  int name = 0;
  int model = 0;
  int spec = 0;
  int unit = 0;
};
// Whether every text of the row fits its column.
bool FitsColumns(const ProductRow& product, const ColumnWidths& widths);

// What identifies a stored product for the import's check: model and
// specification joined, letters a–z upper-cased.
QString ProductKey(const QString& model, const QString& spec);

// The INSERT of one imported product, every value quoted with its quotes
// doubled.
QString InsertProductSql(qint64 modelId, const QString& classId, const ProductRow& product, qint64 index);

}  // namespace specimport
