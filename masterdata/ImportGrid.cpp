/*
 * Lays a sheet's used cells into the import grid and deletes the selected rows or columns while
 * keeping at least one data row and one data column. It also reads a grid row as a product, checks
 * the product's texts against the column widths, builds the product's key, and builds the INSERT
 * that stores it. The grid functions share one layout: fixed row 0 for the captions and fixed
 * column 0 for the numbers.
 */
#include "ImportGrid.h"

#include <QStringEncoder>
#include <algorithm>
#include <vector>

#include "StringGrid.h"
#include "uniFunction.h"

namespace specimport {

namespace {

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

bool Fits(const QString& text, int width) {
  // GB18030 takes at most four bytes per UTF-16 unit, so a text whose size times 4 is within the
  // width fits without being encoded. With width 20, a 5-unit text passes at once, while an 8-unit
  // text is encoded and fits only if it takes 20 bytes or fewer.
  if (width <= 0 || text.size() * 4 <= width) return true;
  QStringEncoder national("GB18030");
  const QByteArray bytes = national.encode(text);
  return bytes.size() <= width;
}

// Empties every data row (column) but the first and keeps that one: the
// grid never loses its last row (column).
void KeepOneEmptyRow(velmor::StringGrid* grid) {
  // Two rows remain, the caption row and one data row, and that data row is then emptied.
  grid->setRowCount(2);
  grid->clearRows(1, 1);
}

}  // namespace

void LoadSheetIntoGrid(velmor::StringGrid* grid, const QList<QStringList>& sheet) {
  std::vector<qsizetype> rows;
  std::vector<qsizetype> cols;
  qsizetype width = 0;
  // Sheet rows may differ in length; the longest row sets the width, so colUsed covers every cell.
  for (const QStringList& row : sheet) width = std::max(width, row.size());
  std::vector<bool> colUsed(static_cast<size_t>(width), false);
  // A row is used when any of its cells holds more than whitespace, and a column is used when any
  // row has such a cell in it. For example, data only in A1 and C3 keeps sheet rows 1 and 3 and
  // columns A and C.
  for (qsizetype r = 0; r < sheet.size(); ++r) {
    bool used = false;
    for (qsizetype c = 0; c < sheet[r].size(); ++c) {
      if (IsBlank(sheet[r][c])) continue;
      used = true;
      colUsed[static_cast<size_t>(c)] = true;
    }
    if (used) rows.push_back(r);
  }
  for (qsizetype c = 0; c < width; ++c)
    if (colUsed[static_cast<size_t>(c)]) cols.push_back(c);

  grid->beginUpdate();
  grid->clear();
  grid->clearMerges();
  // Each count adds one for the fixed row or column and never falls below one data row or column.
  grid->setRowCount(static_cast<int>(std::max<size_t>(1, rows.size())) + 1);
  grid->setColCount(static_cast<int>(std::max<size_t>(1, cols.size())) + 1);
  grid->setColWidth(0, kNumberColWidth);
  // Entry 0 is unused because column 0 gets kNumberColWidth; columns after kUnitCol are 90 pixels
  // wide.
  static const int kWidths[] = {0, 220, 150, 120, 70};  // name, model, specification, unit
  for (int c = 1; c < grid->colCount(); ++c) {
    grid->setColWidth(c, c <= kUnitCol ? kWidths[c] : 90);
    // Row 0 gets the column numbers here; WriteCaptions may later overwrite the first four of
    // them.
    grid->setCell(c, 0, QString::number(c));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const int gridRow = static_cast<int>(i) + 1;
    grid->setCell(0, gridRow, QString::number(gridRow));
    const QStringList& source = sheet[rows[i]];
    // value() gives an empty string for a kept column that this sheet row is too short to reach.
    for (size_t j = 0; j < cols.size(); ++j)
      grid->setCell(static_cast<int>(j) + 1, gridRow, source.value(cols[j]));
  }
  for (int r = 0; r < grid->rowCount(); ++r) grid->setCellAlignment(0, r, Qt::AlignCenter);
  for (int c = 0; c < grid->colCount(); ++c) grid->setCellAlignment(c, 0, Qt::AlignCenter);
  grid->endUpdate();
}

void WriteCaptions(velmor::StringGrid* grid) {
  static const QStringList kCaptions = {QStringLiteral("产品名称"), QStringLiteral("型号"), QStringLiteral("规格"),
                                        QStringLiteral("计量单位")};
  for (int i = 0; i < kCaptions.size(); ++i) {
    grid->setCell(kNameCol + i, 0, kCaptions[i]);
    grid->setCellAlignment(kNameCol + i, 0, Qt::AlignCenter);
  }
}

void DeleteSelectedRows(velmor::StringGrid* grid) {
  const QRect selection = grid->selection();
  const int first = grid->firstDataRow();
  const int last = grid->lastDataRow();
  // With only one data row, or a selection reaching from the first to the last data row, the grid
  // is emptied down to one row instead of losing every row.
  if (last <= first || (selection.top() <= first && selection.bottom() >= last)) {
    KeepOneEmptyRow(grid);
    return;
  }
  // The selection is clipped to the data rows, so the caption row is never removed.
  const int top = std::max(first, selection.top());
  const int bottom = std::min(last, selection.bottom());
  if (bottom >= top) grid->removeRows(top, bottom - top + 1);
}

void DeleteSelectedCols(velmor::StringGrid* grid) {
  const QRect selection = grid->selection();
  const int first = grid->fixedCols();
  const int last = grid->colCount() - 1;
  if (last <= first || (selection.left() <= first && selection.right() >= last)) {
    // Two columns remain, the row numbers and one data column, and that data column's cells are
    // emptied.
    grid->setColCount(2);
    for (int r = grid->firstDataRow(); r < grid->rowCount(); ++r) grid->setCell(1, r, QString());
    return;
  }
  const int left = std::max(first, selection.left());
  const int right = std::min(last, selection.right());
  if (right >= left) grid->removeCols(left, right - left + 1);
}

ProductRow ReadProductRow(const velmor::StringGrid* grid, int row) {
  return {grid->cell(kNameCol, row).trimmed(), grid->cell(kModelCol, row).trimmed(),
          grid->cell(kSpecCol, row).trimmed(), grid->cell(kUnitCol, row).trimmed()};
}

bool FitsColumns(const ProductRow& product, const ColumnWidths& widths) {
  return Fits(product.name, widths.name) && Fits(product.model, widths.model) && Fits(product.spec, widths.spec) &&
         Fits(product.unit, widths.unit);
}

// For example, the model " ab-1 " and the spec "10mm" give "AB-110MM".
QString ProductKey(const QString& model, const QString& spec) { return UpperAZ(model.trimmed() + spec.trimmed()); }

QString InsertProductSql(qint64 modelId, const QString& classId, const ProductRow& product, qint64 index) {
  const QStringList values = {QString::number(modelId), classId, product.name, product.model, product.spec,
                              product.unit, QString::number(index)};
  // Every value, the numbers and the classId included, is put in quotes after passing through
  // SqlText.
  QString sql = QStringLiteral(" Insert into cqproduct(FModelID,FClassID,FName,FXinghao,FGuige,FUnit,FIndex)Values(");
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0) sql += QLatin1Char(',');
    sql += QLatin1Char('\'') + SqlText(values[i]) + QLatin1Char('\'');
  }
  return sql + QLatin1Char(')');
}

}  // namespace specimport
