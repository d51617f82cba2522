/*
 * Reads one sheet of a .XLS, .xlsx or .csv file as rows of text. The extension picks the kind of
 * file, the first bytes can overrule it between the two spreadsheet formats, and each request goes
 * to the matching reader. A CSV file counts as one sheet named after the file and is cut to its
 * used range. GeneralNumberText turns a number into short text.
 */
#include "SpreadsheetReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "CsvReader.h"
#include "XlsReader.h"
#include "XlsxReader.h"

namespace velmor {

namespace {

SpreadsheetFormat FormatOfBytes(const QString& path, SpreadsheetFormat byName) {
  QFile file(path);
  // An unreadable file keeps the extension's format, and that reader reports the error.
  if (!file.open(QIODevice::ReadOnly)) return byName;
  const QByteArray head = file.read(4);
  // The first four bytes decide between the two spreadsheet readers, so a file with the other
  // spreadsheet extension still opens; unknown bytes leave the extension's choice.
  if (head == QByteArrayLiteral("PK\x03\x04")) return SpreadsheetFormat::Xlsx;
  if (head == QByteArrayLiteral("\xD0\xCF\x11\xE0")) return SpreadsheetFormat::Xls;
  return byName;
}

// Cuts the rows down to the smallest rectangle holding every non-empty
// text and gives every row the same length.
QList<QStringList> UsedRange(const QList<QStringList>& rows) {
  qsizetype top = -1, bottom = -1, left = -1, right = -1;
  for (qsizetype r = 0; r < rows.size(); ++r) {
    for (qsizetype c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].isEmpty()) continue;
      if (top < 0) top = r;
      bottom = r;
      left = left < 0 ? c : std::min(left, c);
      right = std::max(right, c);
    }
  }
  QList<QStringList> used;
  // A sheet without any non-empty text gives no rows at all.
  if (top < 0) return used;
  used.reserve(bottom - top + 1);
  for (qsizetype r = top; r <= bottom; ++r) {
    QStringList row = rows[r].mid(left, right - left + 1);
    while (row.size() < right - left + 1) row << QString();
    used << std::move(row);
  }
  return used;
}

}  // namespace

SpreadsheetFormat SpreadsheetFormatOf(const QString& path) {
  // The extension is compared in upper case, so .Xlsx and .xlsx choose the same reader.
  const QString extension = QFileInfo(path.trimmed()).suffix().toUpper();
  if (extension == QLatin1String("CSV")) return SpreadsheetFormat::Csv;
  if (extension == QLatin1String("XLS")) return FormatOfBytes(path, SpreadsheetFormat::Xls);
  if (extension == QLatin1String("XLSX")) return FormatOfBytes(path, SpreadsheetFormat::Xlsx);
  return SpreadsheetFormat::None;
}

QStringList SpreadsheetSheetNames(const QString& path, QString* error) {
  switch (SpreadsheetFormatOf(path)) {
    case SpreadsheetFormat::Xls: return XlsSheetNames(path, error);
    case SpreadsheetFormat::Xlsx: return XlsxSheetNames(path, error);
    case SpreadsheetFormat::Csv:
      if (!QFileInfo(path).isFile()) {
        if (error) *error = QStringLiteral("无法读取文件 %1：文件不存在或无法打开。").arg(QFileInfo(path).fileName());
        return {};
      }
      // The sheet name is the file name without its last extension: list.v2.csv gives list.v2.
      return {QFileInfo(path).completeBaseName()};
    case SpreadsheetFormat::None: break;
  }
  if (error) *error = QStringLiteral("无法读取文件 %1：不是 .XLS、.xlsx 或 .csv 文件。").arg(QFileInfo(path).fileName());
  return {};
}

bool LoadSpreadsheetSheet(const QString& path, const QString& sheet, QList<QStringList>* rows, QString* error) {
  rows->clear();
  switch (SpreadsheetFormatOf(path)) {
    case SpreadsheetFormat::Xls: return XlsLoadSheet(path, sheet, rows, error);
    case SpreadsheetFormat::Xlsx: {
      // Only the text of each cell is kept.
      QList<QList<SheetCell>> cells;
      if (!XlsxReadSheet(path, sheet, &cells, error)) return false;
      rows->reserve(cells.size());
      for (const QList<SheetCell>& row : cells) {
        QStringList texts;
        texts.reserve(row.size());
        for (const SheetCell& cell : row) texts << cell.text;
        *rows << std::move(texts);
      }
      return true;
    }
    case SpreadsheetFormat::Csv: {
      QList<QStringList> all;
      if (!CsvLoad(path, &all, error)) return false;
      *rows = UsedRange(all);
      return true;
    }
    case SpreadsheetFormat::None: break;
  }
  if (error) *error = QStringLiteral("无法读取文件 %1：不是 .XLS、.xlsx 或 .csv 文件。").arg(QFileInfo(path).fileName());
  return false;
}

QString GeneralNumberText(double value) {
  // NaN and infinities give an empty text.
  if (!std::isfinite(value)) return QString();
  // Whole numbers below 10^15 are written as integers, so 3.0 gives "3"; other values get up to 15
  // significant digits, so 0.1 gives "0.1".
  if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(static_cast<qint64>(value));
  return QString::number(value, 'g', 15);
}

}  // namespace velmor
