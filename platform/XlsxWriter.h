// Writes .xlsx workbooks through libxlsxwriter, with the same calls as the
// .XLS writer: named sheets, Unicode texts, numbers shown with a number of
// decimals, column widths and simple cell styles (bold, thin border,
// alignment).
//
//   velmor::XlsxWriter xlsx;
//   int sheet = xlsx.addSheet("产品列表");
//   xlsx.setCell(sheet, 0, 0, "单价");  xlsx.setBold(sheet, 0, 0, true);
//   xlsx.setNumber(sheet, 1, 0, 12.5);  xlsx.setDecimals(sheet, 1, 0, 2);  // shows 12.50
//   QString error;
//   if (!xlsx.save(path, &error)) ShowError(nullptr, error);
//
// Rows and columns count from 0. A cell outside the format's limits
// (1 048 576 rows, 16 384 columns) is refused: the setter returns false and
// save() fails with a message naming the limit.
#pragma once

#include <QString>
#include <memory>

namespace velmor {

class XlsxWriter {
 public:
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;
  static constexpr int kMaxCellTextLength = 32767;
  static constexpr int kMaxDecimals = 15;

  enum class Align { General, Left, Center, Right };

  XlsxWriter();
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Adds a sheet and returns its index; the name is cleaned as
  // UniqueSheetName does.
  int addSheet(const QString& name);
  int sheetCount() const;
  QString sheetName(int sheet) const;

  // Content of one cell; a later call for the same cell replaces it. An
  // empty text clears the value (the cell's style stays).
  bool setCell(int sheet, int row, int col, const QString& text);
  bool setNumber(int sheet, int row, int col, double value);
  // A number cell shown with this many decimals (0 to 15); -1 for the
  // general format.
  bool setDecimals(int sheet, int row, int col, int decimals);

  // Width of a column in screen pixels; 0 hides the column.
  bool setColumnWidth(int sheet, int col, int pixels);

  bool setBold(int sheet, int row, int col, bool bold);
  bool setBorder(int sheet, int row, int col, bool border);
  bool setAlignment(int sheet, int row, int col, Align align);

  // Writes the workbook, replacing the file. On failure returns false, sets
  // *error (when given) and leaves no half-written file behind.
  bool save(const QString& path, QString* error) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmor
