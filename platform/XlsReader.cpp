/*
 * Reads legacy .XLS workbooks through freexl and turns cells into display text. Workbook owns one
 * freexl handle and closes it on every return path; open must succeed before handle() or
 * sheetNames() is used. XlsSheetNames lists the sheets. XlsLoadSheet picks a sheet by name, scans
 * its whole declared range, and returns only the rectangle that spans its non-empty cells.
 * Failures are reported as text through an optional error pointer.
 */
#include "XlsReader.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "SpreadsheetReader.h"

namespace velmor {

namespace {

// Maps a freexl return code to a reason phrase. The three header codes share one message and the
// two charset codes share another; any unlisted code gets the generic damaged-or-unsupported
// message.
QString DescribeFailure(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("文件不存在或无法打开");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("内存不足");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return QStringLiteral("不是 .XLS 格式的文件");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("文件中没有工作簿");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER: return QStringLiteral("文件的字符编码无法识别");
    default: return QStringLiteral("文件已损坏或格式不受支持");
  }
}

// One open workbook, closed when it goes out of scope.
class Workbook {
 public:
  Workbook() = default;
  ~Workbook() {
    if (handle_) freexl_close(handle_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // On failure, sets *error to the file name plus a reason. After a failed freexl_open the handle
  // is closed and nulled, so the destructor cannot close it twice; after a refused password check
  // the handle stays set and the destructor closes it.
  bool open(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
      if (error) *error = QStringLiteral("无法读取文件 %1：%2。").arg(QFileInfo(path).fileName(), why);
      return false;
    };
    // Missing paths and directories get the not-found message before freexl is called.
    if (!QFileInfo(path).isFile()) return fail(DescribeFailure(FREEXL_FILE_NOT_FOUND));
    int rc = freexl_open(QFile::encodeName(path).constData(), &handle_);
    // freexl may give up on a workbook (for one, on a text spread over more
    // than two records) yet answer OK without a handle.
    if (rc == FREEXL_OK && !handle_) rc = FREEXL_CRAFTED_FILE;
    if (rc != FREEXL_OK) {
      if (handle_) freexl_close(handle_);
      handle_ = nullptr;
      return fail(DescribeFailure(rc));
    }
    unsigned int protectedBook = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &protectedBook) == FREEXL_OK &&
        protectedBook == FREEXL_BIFF_OBFUSCATED)
      return fail(QStringLiteral("文件设置了密码"));
    return true;
  }

  const void* handle() const { return handle_; }

  // Returns an empty list if the count query fails. It stops at the first name freexl cannot give,
  // so the list may be shorter than the count; a null name becomes an empty string.
  QStringList sheetNames() const {
    QStringList names;
    unsigned int count = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return names;
    for (unsigned int i = 0; i < count; ++i) {
      const char* name = nullptr;
      if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK) break;
      names << QString::fromUtf8(name ? name : "");
    }
    return names;
  }

 private:
  const void* handle_ = nullptr;
};

// Unknown cell types, including empty cells, give an empty string, which the loader counts as no
// content.
QString CellText(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT: return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: return GeneralNumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME: return QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
    case FREEXL_CELL_DATETIME: {
      // "yyyy-MM-dd HH:mm:ss"; a date typed without a time keeps just the date.
      QString text = QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
      // chop(9) removes exactly the nine characters of " 00:00:00", leaving the ten-character
      // date.
      if (text.endsWith(QLatin1String(" 00:00:00"))) text.chop(9);
      return text;
    }
    default: return QString();
  }
}

}  // namespace

QStringList XlsSheetNames(const QString& path, QString* error) {
  Workbook book;
  if (!book.open(path, error)) return {};
  return book.sheetNames();
}

// rows is cleared first and assigned only at the end, so any failure leaves it empty.
bool XlsLoadSheet(const QString& path, const QString& sheet, QList<QStringList>* rows, QString* error) {
  rows->clear();
  Workbook book;
  if (!book.open(path, error)) return false;

  const QStringList names = book.sheetNames();
  // An exact match wins; otherwise the first case-insensitive match is used, so "data" finds
  // "Data" unless a sheet named "data" exists.
  qsizetype index = names.indexOf(sheet);
  if (index < 0) {
    for (qsizetype i = 0; i < names.size() && index < 0; ++i)
      if (names[i].compare(sheet, Qt::CaseInsensitive) == 0) index = i;
  }
  if (index < 0) {
    if (error) *error = QStringLiteral("文件 %1 中没有工作表“%2”。").arg(QFileInfo(path).fileName(), sheet);
    return false;
  }

  unsigned int rowCount = 0;
  unsigned short columnCount = 0;
  if (freexl_select_active_worksheet(book.handle(), static_cast<unsigned short>(index)) != FREEXL_OK ||
      freexl_worksheet_dimensions(book.handle(), &rowCount, &columnCount) != FREEXL_OK) {
    if (error) *error = QStringLiteral("无法读取工作表“%1”。").arg(sheet);
    return false;
  }

  // First find the bounds of the non-empty cells, then read just those: a
  // sheet's declared range may be far larger than what it holds.
  auto readCell = [&](unsigned int r, unsigned short c, QString* text) {
    // Any unreadable cell aborts the whole load, reporting 1-based row and column numbers.
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(book.handle(), r, c, &cell) != FREEXL_OK) {
      if (error) *error = QStringLiteral("无法读取工作表“%1”第 %2 行第 %3 列。").arg(sheet).arg(r + 1).arg(c + 1);
      return false;
    }
    *text = CellText(cell);
    return true;
  };
  // left starts at columnCount so the first real column lowers it; top stays -1 until a non-empty
  // cell is seen.
  int top = -1, bottom = -1, left = columnCount, right = -1;
  QString text;
  for (unsigned int r = 0; r < rowCount; ++r) {
    for (unsigned short c = 0; c < columnCount; ++c) {
      if (!readCell(r, c, &text)) return false;
      if (text.isEmpty()) continue;
      if (top < 0) top = static_cast<int>(r);
      bottom = static_cast<int>(r);
      left = std::min(left, static_cast<int>(c));
      right = std::max(right, static_cast<int>(c));
    }
  }
  // A sheet with no non-empty cell succeeds with rows empty.
  if (top < 0) return true;

  QList<QStringList> result;
  result.reserve(bottom - top + 1);
  // The second pass keeps empty cells inside the rectangle as empty strings, so every row has
  // right-left+1 entries. Example: content at (2,1) and (4,3) yields 3 rows of 3 columns.
  for (int r = top; r <= bottom; ++r) {
    QStringList row;
    row.reserve(right - left + 1);
    for (int c = left; c <= right; ++c) {
      if (!readCell(static_cast<unsigned int>(r), static_cast<unsigned short>(c), &text)) return false;
      row << text;
    }
    result << std::move(row);
  }
  *rows = std::move(result);
  return true;
}

}  // namespace velmor
