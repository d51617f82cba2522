/*
 * Shared helpers for the list windows: splitting texts, SQL value lists, grid totals,
 * capital-numeral money, bill numbers and grid export. SaveGridToExcel asks AskSaveFileName for a
 * file when none is given, writes the grid through WriteGridSheet with the .xls or .xlsx writer,
 * then hands the file to the opener. The dialog and the opener each sit in a function-local
 * std::function that tests replace; while empty, the real dialog and program are used.
 */
#include "uniFunction.h"

#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <limits>

#include "MessageBox.h"
#include "ShellOpen.h"
#include "StringGrid.h"
#include "XlsWriter.h"
#include "XlsxWriter.h"

namespace {

// Trims the characters up to the blank, as the search fields are trimmed
// (ideographic spaces stay part of a word).
QString TrimBlanks(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text.at(from).unicode() <= 0x20) ++from;
  while (to > from && text.at(to - 1).unicode() <= 0x20) --to;
  return text.mid(from, to - from);
}

bool ReadDecimal(const QString& text, double& value) {
  bool ok = false;
  // The default locale is tried first, then the C locale, so either decimal mark is read;
  // infinities and NaN are refused.
  value = QLocale().toDouble(text, &ok);
  if (!ok) value = QLocale::c().toDouble(text, &ok);
  return ok && std::isfinite(value);
}

// A cell goes into the sheet as a number only when the number, shown with
// the cell's decimals, gives back the same text, so codes such as "0012" or
// "3*4" stay texts and 12.50 stays 12.50.
bool CellAsNumber(const QString& text, double& value, int& decimals) {
  // At most 15 integer digits with no leading zero and an optional fraction; "1e5", "+3" and
  // "1,234" fail here and stay texts.
  static const QRegularExpression plainNumber(QStringLiteral("^-?(0|[1-9]\\d{0,14})(\\.(\\d{1,15}))?$"));
  const QRegularExpressionMatch match = plainNumber.match(text);
  if (!match.hasMatch()) return false;
  bool ok = false;
  value = QLocale::c().toDouble(text, &ok);
  // The fraction's digit count becomes the cell's decimals: "12.50" gives value 12.5 with 2
  // decimals, so the sheet shows 12.50 again.
  decimals = static_cast<int>(match.capturedLength(3));
  return ok && std::isfinite(value);
}

const QString kXlsFilter = QStringLiteral("Excel文件（*.XLS） (*.XLS *.xls)");
const QString kXlsxFilter = QStringLiteral("Excel工作簿（*.xlsx） (*.xlsx *.XLSX)");

bool EndsWithExtension(const QString& fileName, const char* extension) {
  return fileName.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

// The whole grid, fixed row and column included, as one sheet; columns
// narrower than 5 pixels (hidden, as the keys see them) stay out.
template <class Writer>
void WriteGridSheet(Writer& book, const velmor::StringGrid* grid, const QString& sheetName) {
  const int sheet = book.addSheet(sheetName);
  // The sheet column advances only for kept columns, so a skipped narrow column leaves no gap.
  int sheetCol = 0;
  for (int col = 0; col < grid->colCount(); ++col) {
    if (grid->colWidth(col) < 5) continue;
    book.setColumnWidth(sheet, sheetCol, grid->colWidth(col));
    for (int row = 0; row < grid->rowCount(); ++row) {
      const QPoint base = grid->mergeBase(col, row);
      const bool isFixed = row < grid->fixedRows() || col < grid->fixedCols();
      // Only a merge's base cell receives the text; the other cells of a merge still get a border
      // and take bold and alignment from the base.
      if (base == QPoint(col, row)) {
        const QString text = grid->cell(col, row);
        double number = 0;
        int decimals = 0;
        if (CellAsNumber(text.trimmed(), number, decimals)) {
          book.setNumber(sheet, row, sheetCol, number);
          book.setDecimals(sheet, row, sheetCol, decimals);
        } else {
          book.setCell(sheet, row, sheetCol, text);
        }
      }
      book.setBorder(sheet, row, sheetCol, true);
      if (isFixed || grid->cellBold(base.x(), base.y())) book.setBold(sheet, row, sheetCol, true);
      const Qt::Alignment align = grid->effectiveAlignment(base.x(), base.y()) & Qt::AlignHorizontal_Mask;
      if (align & Qt::AlignHCenter)
        book.setAlignment(sheet, row, sheetCol, Writer::Align::Center);
      else if (align & Qt::AlignRight)
        book.setAlignment(sheet, row, sheetCol, Writer::Align::Right);
    }
    ++sheetCol;
  }
}

// Function-local statics are built on first use and stay empty until a setter fills them.
SaveFileChooser& FileChooser() {
  static SaveFileChooser chooser;
  return chooser;
}

std::function<void(const QString&)>& SpreadsheetOpener() {
  static std::function<void(const QString&)> opener;
  return opener;
}

}  // namespace

QString AskSaveFileName(const SaveFileRequest& request) {
  // A chooser set by a test answers alone: no dialog opens and no extension is added to its
  // answer.
  if (FileChooser()) return FileChooser()(request);
  QString chosenFilter;
  QString fileName = QFileDialog::getSaveFileName(request.owner, request.title, request.directory, request.filter,
                                                  &chosenFilter, QFileDialog::DontUseNativeDialog);
  // A name typed without an extension takes the kind chosen in the dialog.
  if (!fileName.isEmpty() && chosenFilter == kXlsxFilter && !EndsWithExtension(fileName, ".xls") &&
      !EndsWithExtension(fileName, ".xlsx"))
    fileName += QStringLiteral(".xlsx");
  return fileName;
}

QStringList SplitByCommas(const QString& text) {
  QStringList items;
  qsizetype from = 0;
  while (from < text.size()) {
    const qsizetype comma = text.indexOf(QLatin1Char(','), from);
    if (comma < 0) {
      items << text.mid(from);
      break;
    }
    items << text.mid(from, comma - from);
    from = comma + 1;
  }
  return items;
}

QString SqlValueList(const QStringList& values) {
  QStringList quoted;
  for (const QString& value : values) quoted << QLatin1Char('\'') + SqlText(value) + QLatin1Char('\'');
  return quoted.join(QStringLiteral(",\r"));
}

QString UpperAZ(const QString& text) {
  QString upper = text;
  for (QChar& c : upper) {
    // Other letters, such as accented or full-width ones, stay as they are, unlike
    // QString::toUpper.
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  }
  return upper;
}

QStringList SplitBySpaces(const QString& text) {
  QStringList words;
  QString rest = text;
  // Only ' ' splits, so a tab stays inside a word; "a  b" gives a, then the trimmed rest b.
  for (qsizetype blank = rest.indexOf(QLatin1Char(' ')); blank >= 0; blank = rest.indexOf(QLatin1Char(' '))) {
    words << TrimBlanks(rest.left(blank + 1));
    rest = TrimBlanks(rest.mid(blank + 1));
  }
  words << rest;
  return words;
}

QString SumGridColumn(const velmor::StringGrid* grid, int col) {
  double sum = 0;
  for (int row = grid->fixedRows(); row <= grid->lastDataRow(); ++row) {
    const QString text = grid->cell(col, row).trimmed();
    if (text.isEmpty()) continue;
    double value = 0;
    // One unreadable cell abandons the sum at once and returns "0.00" rather than a partial total.
    if (!ReadDecimal(text, value)) return QStringLiteral("0.00");
    sum += value;
  }
  return velmor::FormatNumberPattern(sum, QStringLiteral("0.00"));
}

QString GetSystemDir() {
  // The directory of the C library stands for the system directory here.
  static QString previous;
  Dl_info info;
  std::memset(&info, 0, sizeof info);
  // dladdr names the shared object that holds strlen; its canonical folder, links resolved, is
  // taken.
  if (dladdr(reinterpret_cast<void*>(&std::strlen), &info) != 0 && info.dli_fname && *info.dli_fname) {
    const QString dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
    // An empty or too long path keeps the answer of the last successful call, which starts empty.
    if (!dir.isEmpty() && dir.size() <= 255) previous = dir;
  }
  return previous;
}

QString MoneyToChinese(double amount) {
  static const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
  static const QString kUnits = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");
  const QChar kZero(u'零');
  const QChar kYuan(u'元');
  const QChar kWan(u'万');
  const QChar kYi(u'亿');

  // The bound is 15 fen digits, one per entry of kUnits, so kUnits.at(n - 1 - i) stays in range.
  if (std::isnan(amount) || amount > 9999999999999.99) return QString();
  if (amount < 0) {
    const QString magnitude = MoneyToChinese(-amount);
    return magnitude.isEmpty() ? QString() : QStringLiteral("负") + magnitude;
  }
  if (amount == 0) return QStringLiteral("零元");

  // Whole fen, rounded: amounts come with at most two decimals, and the
  // product with 100 is not always exact in binary.
  const QString fen = QString::number(static_cast<long long>(std::llround(amount * 100)));
  if (fen == QLatin1String("0")) return QStringLiteral("零元");
  const int n = static_cast<int>(fen.size());
  QString result;
  for (int i = 0; i < n; ++i) {
    const int digit = fen.at(i).digitValue();
    // The unit follows the digit's place counted from the right: the last digit is 分, the third
    // from last 元.
    const QChar unit = kUnits.at(n - 1 - i);
    if (digit != 0) {
      result += kDigits.at(digit);
      result += unit;
    } else if (unit == kYi || unit == kWan || unit == kYuan) {
      if (result.endsWith(kZero)) result.chop(1);
      if (result.endsWith(kYi) && (unit == kWan || unit == kYi)) {
        result += kZero;
      } else {
        result += unit;
        result += kZero;
      }
    } else if (n - 1 - i == 0) {
      if (result.endsWith(kZero)) result.chop(1);
      result += QChar(u'整');
    } else if (!result.endsWith(kZero)) {
      result += kZero;
    }
  }
  return result;
}

QString FormatBillNumber(const QString& prefix, const QString& lastCounter, int width) {
  bool ok = false;
  const qlonglong last = lastCounter.trimmed().toLongLong(&ok);
  // The maximum is refused because adding 1 to it would overflow.
  if (!ok || last == std::numeric_limits<qlonglong>::max())
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(lastCounter).toStdString());
  const QString number = QString::number(last + 1);
  if (number.size() >= width) return prefix + number;
  // Example: prefix XS, counter "41", width 6 gives XS000042; a number longer than width is kept
  // whole.
  return prefix + QString(width - number.size(), QLatin1Char('0')) + number;
}

QString CleanFileName(const QString& name) {
  QString cleaned = name.trimmed();
  for (QChar& c : cleaned)
    if (QStringLiteral("*/\\<>?\":|").contains(c)) c = QLatin1Char('_');
  return cleaned;
}

bool SaveGridToExcel(const velmor::StringGrid* grid, const TSAVEGRID& request, QWidget* owner) {
  if (!grid) return false;
  bool chosen = false;
  QString fileName = request.FileName.trimmed();
  if (fileName.isEmpty()) {
    SaveFileRequest ask;
    ask.owner = owner ? owner : QApplication::activeWindow();
    ask.title = QStringLiteral("保存");
    ask.directory = QDir(SysParas.AppDir).filePath(CleanFileName(request.SheetName));
    ask.filter = kXlsFilter + QStringLiteral(";;") + kXlsxFilter;
    fileName = AskSaveFileName(ask).trimmed();
    if (fileName.isEmpty()) return false;
    chosen = true;
  }
  const bool xlsx = EndsWithExtension(fileName, ".xlsx");
  // Example: report.xlsx is written as a workbook, report.xls and report.XLS as given, report.txt
  // as report.txt.XLS.
  if (!xlsx && !EndsWithExtension(fileName, ".xls")) fileName += QStringLiteral(".XLS");

  // Declining to overwrite returns without writing; the answer still reports whether the dialog
  // chose the name.
  if (QFileInfo::exists(fileName) &&
      !velmor::AskYesNo(owner, QStringLiteral("File %1 文件已经存在，是否覆盖文件 ?").arg(fileName),
                        velmor::MsgIcon::Warning))
    return chosen;

  QString error;
  bool saved = false;
  if (xlsx) {
    velmor::XlsxWriter book;
    WriteGridSheet(book, grid, request.SheetName);
    saved = book.save(fileName, &error);
  } else {
    velmor::XlsWriter book;
    WriteGridSheet(book, grid, request.SheetName);
    saved = book.save(fileName, &error);
  }
  if (!saved) throw std::runtime_error(error.toStdString());
  if (SpreadsheetOpener())
    SpreadsheetOpener()(fileName);
  else
    velmor::OpenWithProgram(fileName);
  return chosen;
}

void SetSaveFileChooser(SaveFileChooser chooser) { FileChooser() = std::move(chooser); }

void SetSpreadsheetOpener(std::function<void(const QString& path)> opener) { SpreadsheetOpener() = std::move(opener); }
