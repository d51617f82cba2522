/*
 * Builds .xlsx workbooks in memory and writes them with libxlsxwriter. Setters put content and
 * styles into each Sheet's map of cells keyed by (row, column); a setter given a position past the
 * format's limits returns false and records the first refusal in Impl. save() fails at once on
 * such a refusal; otherwise it writes every sheet, with one shared lxw_format per distinct
 * CellStyle, into a temporary file beside the target and renames it over the target only when the
 * whole workbook was written.
 */
#include "XlsxWriter.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <map>
#include <vector>

#include "SheetName.h"

namespace velmor {

namespace {

// Empty is kept as a kind of its own so a cell with a style but no value can still be written as a
// styled blank.
enum class CellKind : uint8_t { Empty, Text, Number };

struct CellStyle {
  bool bold = false;
  bool border = false;
  XlsxWriter::Align align = XlsxWriter::Align::General;
  int decimals = -1;  // -1: the general format

  // A plain style needs no format; cells with it are written with a null format.
  bool plain() const { return !bold && !border && align == XlsxWriter::Align::General && decimals < 0; }
  // Equal styles give equal keys, so cells that look the same share one format in the workbook.
  auto key() const { return std::make_tuple(bold, border, static_cast<int>(align), decimals); }
};

struct Cell {
  CellKind kind = CellKind::Empty;
  QString text;
  double number = 0;
  CellStyle style;
};

struct Sheet {
  QString name;
  // std::map order is row by row, then column, which is the order save writes cells in.
  std::map<std::pair<int, int>, Cell> cells;  // (row, col): row-major order
  // Column to width in pixels; 0 hides the column.
  std::map<int, int> columnPixels;
};

lxw_format* FormatOf(lxw_workbook* book, const CellStyle& style,
                     std::map<std::tuple<bool, bool, int, int>, lxw_format*>& made) {
  // Formats are created once per distinct style and kept in `made` for the rest of one save; a
  // style with 3 decimals gets the number format "0.000", 0 decimals gives "0".
  if (style.plain()) return nullptr;
  auto found = made.find(style.key());
  if (found != made.end()) return found->second;
  lxw_format* format = workbook_add_format(book);
  if (style.bold) format_set_bold(format);
  if (style.border) format_set_border(format, LXW_BORDER_THIN);
  switch (style.align) {
    case XlsxWriter::Align::Left: format_set_align(format, LXW_ALIGN_LEFT); break;
    case XlsxWriter::Align::Center: format_set_align(format, LXW_ALIGN_CENTER); break;
    case XlsxWriter::Align::Right: format_set_align(format, LXW_ALIGN_RIGHT); break;
    case XlsxWriter::Align::General: break;
  }
  if (style.decimals >= 0) {
    const QByteArray pattern =
        style.decimals == 0 ? QByteArray("0") : QByteArray("0.") + QByteArray(style.decimals, '0');
    format_set_num_format(format, pattern.constData());
  }
  made.emplace(style.key(), format);
  return format;
}

QString ErrorText(lxw_error error) { return QString::fromUtf8(lxw_strerror(error)); }

}  // namespace

struct XlsxWriter::Impl {
  std::vector<Sheet> sheets;
  // Only the first refusal is kept, so later ones cannot hide the cause.
  QString refusal;  // the first refused request, reported by save()

  bool refuse(const QString& why) {
    if (refusal.isEmpty()) refusal = why;
    return false;
  }

  bool checkColumn(int sheet, int col) {
    if (sheet < 0 || sheet >= static_cast<int>(sheets.size()))
      return refuse(QStringLiteral("没有第 %1 个工作表。").arg(sheet + 1));
    if (col < 0 || col >= kMaxColumns)
      return refuse(QStringLiteral("工作表“%1”超过了 .xlsx 文件的列数上限（%2 列）。").arg(sheets[sheet].name).arg(kMaxColumns));
    return true;
  }

  Cell* cellAt(int sheet, int row, int col) {
    if (!checkColumn(sheet, col)) return nullptr;
    if (row < 0 || row >= kMaxRows) {
      refuse(QStringLiteral("工作表“%1”超过了 .xlsx 文件的行数上限（%2 行）。").arg(sheets[sheet].name).arg(kMaxRows));
      return nullptr;
    }
    // operator[] creates a default cell, so a style setter alone makes the cell exist and it is
    // written as a blank with that style.
    return &sheets[sheet].cells[{row, col}];
  }
};

XlsxWriter::XlsxWriter() : impl_(std::make_unique<Impl>()) {}
XlsxWriter::~XlsxWriter() = default;

int XlsxWriter::addSheet(const QString& name) {
  const int position = static_cast<int>(impl_->sheets.size());
  QStringList taken;
  for (const Sheet& s : impl_->sheets) taken << s.name;
  Sheet sheet;
  // The names already used and the new sheet's position are handed over so the chosen name differs
  // from each earlier one.
  sheet.name = UniqueSheetName(name, position, taken);
  impl_->sheets.push_back(std::move(sheet));
  return position;
}

int XlsxWriter::sheetCount() const { return static_cast<int>(impl_->sheets.size()); }

QString XlsxWriter::sheetName(int sheet) const {
  if (sheet < 0 || sheet >= sheetCount()) return QString();
  return impl_->sheets[sheet].name;
}

bool XlsxWriter::setCell(int sheet, int row, int col, const QString& text) {
  // Checked before the position, so an overlong text is refused even where the cell would be
  // valid; the message counts rows and columns from 1.
  if (text.size() > kMaxCellTextLength)
    return impl_->refuse(QStringLiteral("单元格文本超过了 .xlsx 文件的上限（%1 个字符）：第 %2 行，第 %3 列。")
                             .arg(kMaxCellTextLength)
                             .arg(row + 1)
                             .arg(col + 1));
  Cell* cell = impl_->cellAt(sheet, row, col);
  if (!cell) return false;
  // An empty text makes the cell Empty while its style stays.
  cell->kind = text.isEmpty() ? CellKind::Empty : CellKind::Text;
  cell->text = text;
  return true;
}

bool XlsxWriter::setNumber(int sheet, int row, int col, double value) {
  Cell* cell = impl_->cellAt(sheet, row, col);
  if (!cell) return false;
  cell->kind = CellKind::Number;
  cell->number = value;
  // Drops any earlier text so only the number remains.
  cell->text.clear();
  return true;
}

bool XlsxWriter::setDecimals(int sheet, int row, int col, int decimals) {
  // -1 returns to the general format; 0 to kMaxDecimals give that many fixed decimals.
  if (decimals < -1 || decimals > kMaxDecimals)
    return impl_->refuse(QStringLiteral("小数位数无效：%1。").arg(decimals));
  Cell* cell = impl_->cellAt(sheet, row, col);
  if (!cell) return false;
  cell->style.decimals = decimals;
  return true;
}

bool XlsxWriter::setColumnWidth(int sheet, int col, int pixels) {
  if (!impl_->checkColumn(sheet, col)) return false;
  // A negative width is stored as 0 and so hides the column.
  impl_->sheets[sheet].columnPixels[col] = std::max(0, pixels);
  return true;
}

bool XlsxWriter::setBold(int sheet, int row, int col, bool bold) {
  Cell* cell = impl_->cellAt(sheet, row, col);
  if (cell) cell->style.bold = bold;
  return cell != nullptr;
}

bool XlsxWriter::setBorder(int sheet, int row, int col, bool border) {
  Cell* cell = impl_->cellAt(sheet, row, col);
  if (cell) cell->style.border = border;
  return cell != nullptr;
}

bool XlsxWriter::setAlignment(int sheet, int row, int col, Align align) {
  Cell* cell = impl_->cellAt(sheet, row, col);
  if (cell) cell->style.align = align;
  return cell != nullptr;
}

bool XlsxWriter::save(const QString& path, QString* error) const {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // An earlier refusal fails the save before any file is created, leaving the target untouched.
  if (!impl_->refusal.isEmpty()) return fail(impl_->refusal);

  // The workbook is written beside the target and put in its place only
  // when complete, so a failure leaves the old file (or none).
  const QFileInfo target(path);
  // The temporary file is placed in the target's directory so the final rename stays on one file
  // system.
  QTemporaryFile part(QDir(target.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
  if (!part.open())
    return fail(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), part.errorString()));
  // Closed so libxlsxwriter can write by name; the QTemporaryFile still removes the file on return
  // unless auto-removal is turned off.
  part.close();
  const QByteArray partName = QFile::encodeName(part.fileName());

  lxw_workbook_options options{};
  lxw_workbook* book = workbook_new_opt(partName.constData(), &options);
  if (!book) return fail(QStringLiteral("无法写入文件 %1。").arg(QDir::toNativeSeparators(path)));
  std::map<std::tuple<bool, bool, int, int>, lxw_format*> formats;
  lxw_error written = LXW_NO_ERROR;
  // Keeps the first error; later calls still run, but their results are not reported.
  auto keep = [&written](lxw_error e) {
    if (written == LXW_NO_ERROR) written = e;
  };
  std::vector<Sheet> onlySheet;
  const std::vector<Sheet>* sheets = &impl_->sheets;
  if (sheets->empty()) {
    // A workbook holds at least one sheet.
    onlySheet.push_back(Sheet{QStringLiteral("Sheet1"), {}, {}});
    sheets = &onlySheet;
  }
  for (const Sheet& sheet : *sheets) {
    // A null worksheet stops the loop and is reported as a name already used.
    lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
    if (!ws) {
      keep(LXW_ERROR_SHEETNAME_ALREADY_USED);
      break;
    }
    for (const auto& [col, pixels] : sheet.columnPixels) {
      lxw_row_col_options hidden{};
      hidden.hidden = pixels == 0 ? LXW_TRUE : LXW_FALSE;
      keep(worksheet_set_column_pixels_opt(ws, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                           static_cast<uint32_t>(pixels), nullptr, &hidden));
    }
    for (const auto& [at, cell] : sheet.cells) {
      const auto row = static_cast<lxw_row_t>(at.first);
      const auto col = static_cast<lxw_col_t>(at.second);
      lxw_format* format = FormatOf(book, cell.style, formats);
      switch (cell.kind) {
        case CellKind::Text: keep(worksheet_write_string(ws, row, col, cell.text.toUtf8().constData(), format)); break;
        case CellKind::Number: keep(worksheet_write_number(ws, row, col, cell.number, format)); break;
        case CellKind::Empty:
          // Empty cells are written only when styled; a plain empty cell is left out.
          if (format) keep(worksheet_write_blank(ws, row, col, format));
          break;
      }
    }
  }
  // Closing is always done, even after an error, so the workbook is finished with before the
  // result is checked.
  const lxw_error closed = workbook_close(book);
  if (written != LXW_NO_ERROR || closed != LXW_NO_ERROR)
    return fail(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path),
                                                         ErrorText(written != LXW_NO_ERROR ? written : closed)));
  // A temporary file is private to its owner; an exported list is not.
  QFile::setPermissions(part.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  // Only here does the finished file take the target's name, replacing any existing file.
  if (std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0)
    return fail(QStringLiteral("无法写入文件 %1。").arg(QDir::toNativeSeparators(path)));
  // The temporary name no longer exists after the rename; auto-removal stays on for every failure
  // path above so a partial file is deleted.
  part.setAutoRemove(false);
  return true;
}

}  // namespace velmor
