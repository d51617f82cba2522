/*
 * Turns a CSV file into rows of text fields. CsvLoad checks the file and reads its bytes,
 * DecodeCsvBytes chooses the character set, and ParseCsv splits the text character by character,
 * tracking whether it is inside quotes. No state is kept between calls.
 */
#include "CsvReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace velmor {

namespace {

// A text file larger than this is not a list of specifications.
constexpr qint64 kMaxCsvBytes = 256LL * 1024 * 1024;

}  // namespace

QString DecodeCsvBytes(const QByteArray& bytes) {
  QByteArrayView view(bytes);
  // A leading UTF-8 byte order mark settles the encoding and is dropped, so it does not end up in
  // the first field.
  if (view.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(view.sliced(3));
  // Stateless decoding of the whole buffer makes hasError report any invalid sequence anywhere, so
  // a file is never decoded with two character sets.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8.decode(view);
  if (!utf8.hasError()) return text;
  QStringDecoder gb18030("GB18030");
  return gb18030.decode(view);
}

QList<QStringList> ParseCsv(const QString& text) {
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  bool fieldStarted = false;  // the row has a field, even an empty one
  auto endField = [&] {
    row << field;
    field.clear();
    fieldStarted = false;
  };
  auto endRow = [&] {
    endField();
    rows << row;
    row.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (quoted) {
      if (c == u'"') {
        // Inside quotes a doubled quote stands for one quote. A single quote ends the quoting but
        // not the field, so in "ab"c the c is added to the same field.
        if (i + 1 < text.size() && text.at(i + 1) == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    // A quote opens quoting only while the field is still empty; a quote in the middle of unquoted
    // text is kept as an ordinary character.
    if (c == u'"' && field.isEmpty()) {
      quoted = true;
      fieldStarted = true;
    } else if (c == u',') {
      endField();
      // After a comma the next field counts even if it stays empty, so the text a, ends as the row
      // [a, ""] through the final check below.
      fieldStarted = true;
    } else if (c == u'\r' || c == u'\n') {
      // CR LF counts as one line break, so Windows line ends do not add empty rows.
      if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
      endRow();
    } else {
      field += c;
      fieldStarted = true;
    }
  }
  // Text without a final line break still ends its last row; after a final break all three are
  // false, so "a,b\n" gives one row.
  if (fieldStarted || !field.isEmpty() || !row.isEmpty()) endRow();
  return rows;
}

bool CsvLoad(const QString& path, QList<QStringList>* rows, QString* error) {
  rows->clear();
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("无法读取文件 %1：%2。").arg(QFileInfo(path).fileName(), why);
    return false;
  };
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("文件不存在或无法打开"));
  // The size is checked before readAll, so an oversized file is never read into memory.
  if (file.size() > kMaxCsvBytes) return fail(QStringLiteral("文件过大"));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return fail(file.errorString());
  *rows = ParseCsv(DecodeCsvBytes(bytes));
  return true;
}

}  // namespace velmor
