/*
 * Reads an .xlsx package in two steps: Workbook::open follows the package relationships to the
 * workbook part and lists each sheet with the part that holds its cells, then readSheet loads the
 * shared strings and cell styles and parses one sheet's XML. Each cell's value is turned into
 * display text by its type attribute and, for numbers, by the NumberStyle of its style index,
 * which ClassifyFormat derives from the format code. parseSheet collects the non-empty cells with
 * their positions, then packs them into a rectangle cut to their bounding box. The two public
 * functions each open a fresh Workbook.
 */
#include "XlsxReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "SpreadsheetReader.h"
#include "ZipReader.h"

namespace velmor {

namespace {

// A used range larger than this many cells is refused: a sheet holding two
// cells far apart would otherwise fill memory with empty ones.
constexpr qint64 kMaxUsedRangeCells = 20'000'000;
// The row and column limits of the .xlsx format; references beyond them are treated as invalid.
constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;

// A relationship type is a URI; only the part after its last "/relationships/" is kept for
// matching.
const QString kRelationshipTypeBase = QStringLiteral("/relationships/");

// How a cell style shows a number.
struct NumberStyle {
  // Date, Time and DateTime make the number a day serial shown as a date text; Fixed shows it with
  // a set number of decimals.
  enum class Kind { General, Fixed, Date, Time, DateTime };
  Kind kind = Kind::General;
  // Count of digit placeholders after the point, e.g. 2 for "0.00".
  int decimals = 0;
  // The number is multiplied by 100 and shown with a trailing "%".
  bool percent = false;
};

// The built-in number formats a style may name by number alone.
QString BuiltInFormat(int id) {
  // An id without a format here, including any unlisted id, reads as "General", so the number is
  // shown as it is.
  switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 14: return QStringLiteral("m/d/yyyy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yyyy h:mm");
    case 37:
    case 38: return QStringLiteral("#,##0 ;(#,##0)");
    case 39:
    case 40: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    // The dates and times of the Chinese built-in formats.
    case 27: case 28: case 29: case 30: case 31: case 34: case 35: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58: return QStringLiteral("yyyy-m-d");
    case 32: case 33: case 55: case 56: return QStringLiteral("h:mm:ss");
    default: return QStringLiteral("General");
  }
}

// Reads a format code the way the spreadsheet shows a number with it; only
// its first section (positive numbers) counts.
NumberStyle ClassifyFormat(const QString& code) {
  // Quoted texts, escaped characters and bracketed parts ([Red], [$-804])
  // hold no placeholders; [h], [m], [s] are elapsed times.
  QString plain;
  // Set between double quotes, where every character is literal text until the closing quote.
  bool quoted = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code.at(i);
    if (quoted) {
      if (c == u'"') quoted = false;
      continue;
    }
    if (c == u'"') {
      quoted = true;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      // Skipping the following character keeps, for example, the "d" of "\d" from counting as a
      // day placeholder.
      ++i;  // the next character is literal (or a fill/space width)
    } else if (c == u'[') {
      // A "[" without a closing "]" ends the scan, keeping what was gathered so far.
      const qsizetype close = code.indexOf(u']', i);
      if (close < 0) break;
      const QString inside = code.mid(i + 1, close - i - 1).toLower();
      // Elapsed-time brackets such as [h] in "[h]:mm:ss" count as a time, so an "h" stands in for
      // them; any other bracket, such as a colour, is dropped.
      if (inside == QLatin1String("h") || inside == QLatin1String("hh") || inside == QLatin1String("m") ||
          inside == QLatin1String("mm") || inside == QLatin1String("s") || inside == QLatin1String("ss"))
        plain += QLatin1Char('h');
      i = close;
    } else if (c == u';') {
      // Only the first section counts, so "0.00;(0.00)" is read as "0.00".
      break;
    } else {
      plain += c.toLower();
    }
  }
  NumberStyle style;
  // General, scientific and fraction formats show the number as it is.
  const bool fraction = plain.contains(u'/') && !plain.contains(u'y') && !plain.contains(u'd') && !plain.contains(u'm');
  if (plain.contains(QLatin1String("general")) || plain.contains(QLatin1String("e+")) ||
      plain.contains(QLatin1String("e-")) || fraction)
    return style;
  // An "m" means month only when no h or s is present: "mmm-yy" is a date, while "h:mm" is a time
  // whose "m" means minutes.
  const bool hasDate = plain.contains(u'y') || plain.contains(u'd') ||
                       (plain.contains(u'm') && !plain.contains(u'h') && !plain.contains(u's'));
  const bool hasTime = plain.contains(u'h') || plain.contains(u's');
  if (hasDate || hasTime) {
    style.kind = hasDate && hasTime ? NumberStyle::Kind::DateTime
                 : hasDate          ? NumberStyle::Kind::Date
                                    : NumberStyle::Kind::Time;
    return style;
  }
  // A format with no digit placeholder, such as plain literal text, stays General.
  if (!plain.contains(u'0') && !plain.contains(u'#') && !plain.contains(u'?')) return style;
  style.kind = NumberStyle::Kind::Fixed;
  style.percent = plain.contains(u'%');
  const qsizetype point = plain.indexOf(u'.');
  if (point >= 0)
    for (qsizetype i = point + 1; i < plain.size() && QStringLiteral("0#?").contains(plain.at(i)); ++i)
      ++style.decimals;
  return style;
}

QString DecimalText(double value, int decimals) {
  QString text = QString::number(value, 'f', decimals);
  static const QRegularExpression negativeZero(QStringLiteral("^-0(\\.0*)?$"));
  if (negativeZero.match(text).hasMatch()) text.remove(0, 1);
  return text;
}

// A day serial as a date and time; the 1900 system counts the day that
// never was, 1900-02-29, as serial 60.
QDateTime SerialDateTime(double serial, bool date1904) {
  // The whole part is the day and the fraction the time of day, rounded to the second: 0.5 gives
  // 12:00:00.
  double days = std::floor(serial);
  qint64 seconds = std::llround((serial - days) * 86400.0);
  // Rounding can reach a full day, e.g. 0.9999999 rounds to 86400 seconds; that moves to the next
  // day at 00:00:00 instead of an invalid time.
  if (seconds >= 86400) {
    days += 1;
    seconds -= 86400;
  }
  QDate date;
  if (date1904)
    date = QDate(1904, 1, 1).addDays(static_cast<qint64>(days));
  else if (days < 60)
    date = QDate(1899, 12, 31).addDays(static_cast<qint64>(days));
  else
    date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
  return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)));
}

QString DateTimeText(const QDateTime& moment, NumberStyle::Kind kind) {
  const QString time = moment.time().toString(QStringLiteral("HH:mm:ss"));
  const QString date = moment.date().toString(QStringLiteral("yyyy-MM-dd"));
  switch (kind) {
    case NumberStyle::Kind::Time: return time;
    // A DateTime at exactly midnight shows only the date, so a date-only cell of type "d" reads as
    // "yyyy-MM-dd".
    case NumberStyle::Kind::DateTime: return moment.time() == QTime(0, 0) ? date : date + QLatin1Char(' ') + time;
    default: return date;
  }
}

// Characters a cell text cannot hold in XML are written as _xHHHH_.
QString DecodeEscapes(QString text) {
  // Most texts hold no escape, so the regex is skipped for them.
  if (!text.contains(QLatin1String("_x"))) return text;
  static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  QString out;
  qsizetype from = 0;
  for (auto it = escape.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(from, m.capturedStart() - from);
    // Four hex digits give one UTF-16 code unit, e.g. "_x0041_" becomes "A"; text between and
    // after the matches is copied unchanged.
    out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
    from = m.capturedEnd();
  }
  out += text.mid(from);
  return out;
}

// The text of a string item (<si> or <is>): its own <t> or the <t> of its
// runs; phonetic guides (<rPh>) are not part of the text.
QString ReadStringItem(QXmlStreamReader& xml) {
  // The reader must stand on the item's start element; its name is kept so the loop stops at the
  // matching end element, whether the item is <si> or <is>.
  const QString end = xml.name().toString();
  QString text;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("rPh") || xml.name() == QLatin1String("phoneticPr"))
        xml.skipCurrentElement();
      else if (xml.name() == QLatin1String("t"))
        text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
    } else if (xml.isEndElement() && xml.name() == end) {
      break;
    }
  }
  return DecodeEscapes(text);
}

// "AB12" as a column (0-based) and row (0-based); nothing for a bad reference.
std::optional<std::pair<int, int>> ParseCellReference(QStringView ref) {
  qsizetype i = 0;
  qint64 col = 0;
  // Only ASCII letters make the column, read in base 26 with A as 1: "AB12" gives 1*26+2 = 28, so
  // column 27 and row 11.
  while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
    col = col * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
    // Stopping at the column limit inside the loop keeps a long run of letters from overflowing
    // the counter.
    if (col > kMaxColumns) return std::nullopt;
    ++i;
  }
  // A reference needs both letters and digits; "A" or "12" alone is refused.
  if (i == 0 || i == ref.size()) return std::nullopt;
  bool ok = false;
  const int row = ref.mid(i).toInt(&ok);
  if (!ok || row < 1 || row > kMaxRows) return std::nullopt;
  return std::make_pair(static_cast<int>(col - 1), row - 1);
}

struct Relationship {
  QString type;  // the last part of the type URI: "officeDocument", "worksheet", ...
  QString part;  // the target as a path inside the package
};

// The relationships of `part`, stored in <dir>/_rels/<name>.rels, by id;
// those of the package itself (an empty part) in _rels/.rels.
QHash<QString, Relationship> ReadRelationships(const ZipReader& zip, const QString& part) {
  QHash<QString, Relationship> relationships;
  const QFileInfo info(part);
  // For "xl/workbook.xml" the directory is "xl" and the relationships part
  // "xl/_rels/workbook.xml.rels"; for the package itself, "_rels/.rels".
  const QString dir = part.isEmpty() || info.path() == QLatin1String(".") ? QString() : info.path();
  const QString relsPart = (dir.isEmpty() ? QString() : dir + QLatin1Char('/')) + QStringLiteral("_rels/") +
                           (part.isEmpty() ? QString() : info.fileName()) + QStringLiteral(".rels");
  QByteArray bytes;
  if (!zip.read(relsPart, &bytes, nullptr)) return relationships;
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship")) continue;
    const QXmlStreamAttributes a = xml.attributes();
    // Links to outside the package name no part to read, so they are left out.
    if (a.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
    const QString type = a.value(QLatin1String("Type")).toString();
    const QString target = a.value(QLatin1String("Target")).toString();
    Relationship r;
    r.type = type.mid(type.lastIndexOf(kRelationshipTypeBase) + kRelationshipTypeBase.size());
    // A target starting with "/" is rooted at the package; any other is relative to the source
    // part's directory, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
    // cleanPath resolves "..".
    r.part = target.startsWith(u'/') ? QDir::cleanPath(target.mid(1))
                                     : QDir::cleanPath(dir.isEmpty() ? target : dir + QLatin1Char('/') + target);
    relationships.insert(a.value(QLatin1String("Id")).toString(), r);
  }
  return relationships;
}

// One open workbook package: where its parts are and what every sheet needs.
class Workbook {
 public:
  // part is empty when the sheet's relationship id is not found; such a sheet reads as empty.
  struct Sheet {
    QString name;
    QString part;
  };

  bool open(const QString& path, QString* error) {
    path_ = path;
    if (!QFileInfo(path).isFile()) return fail(error, QStringLiteral("文件不存在或无法打开"));
    zip_ = std::make_unique<ZipReader>(path);
    if (!zip_->isOpen()) return fail(error, QStringLiteral("不是 .xlsx 格式的文件"));

    // Used when the package relationships name no workbook part.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship& r : ReadRelationships(*zip_, QString()))
      if (r.type == QLatin1String("officeDocument")) workbookPart = r.part;
    QByteArray bytes;
    QString why;
    if (!zip_->read(workbookPart, &bytes, &why)) return fail(error, QStringLiteral("文件中没有工作簿（%1）").arg(why));

    const QHash<QString, Relationship> parts = ReadRelationships(*zip_, workbookPart);
    for (const Relationship& r : parts) {
      // Both parts are optional; an empty path means readSharedStrings or readStyles has nothing
      // to load.
      if (r.type == QLatin1String("sharedStrings")) sharedStringsPart_ = r.part;
      if (r.type == QLatin1String("styles")) stylesPart_ = r.part;
    }
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) continue;
      const QXmlStreamAttributes a = xml.attributes();
      if (xml.name() == QLatin1String("workbookPr")) {
        const auto value = a.value(QLatin1String("date1904"));
        // Selects the 1904 day-serial base for every date in the workbook.
        date1904_ = value == QLatin1String("1") || value == QLatin1String("true");
      } else if (xml.name() == QLatin1String("sheet")) {
        QString id;
        for (const QXmlStreamAttribute& attribute : a)
          if (attribute.name() == QLatin1String("id")) id = attribute.value().toString();  // r:id
        const auto found = parts.constFind(id);
        // Chart sheets and dialogue sheets hold no cells; they are listed
        // all the same, and read as empty.
        sheets_.push_back({a.value(QLatin1String("name")).toString(), found == parts.constEnd() ? QString() : found->part});
      }
    }
    if (xml.hasError()) return fail(error, QStringLiteral("工作簿已损坏（%1）").arg(xml.errorString()));
    return true;
  }

  const QList<Sheet>& sheets() const { return sheets_; }

  // Shared strings and styles are loaded only here, so listing sheet names never parses them.
  bool readSheet(const QString& name, QList<QList<SheetCell>>* rows, QString* error) {
    const Sheet* sheet = nullptr;
    // An exact match is tried first, and the last sheet with that name wins; only without one is
    // the first case-insensitive match used.
    for (const Sheet& s : sheets_)
      if (s.name == name) sheet = &s;
    for (const Sheet& s : sheets_)
      if (!sheet && s.name.compare(name, Qt::CaseInsensitive) == 0) sheet = &s;
    if (!sheet) {
      if (error) *error = QStringLiteral("文件 %1 中没有工作表“%2”。").arg(QFileInfo(path_).fileName(), name);
      return false;
    }
    QString why;
    if (!readSharedStrings(&why) || !readStyles(&why)) return fail(error, why);
    QByteArray bytes;
    // A sheet without a part, or whose part is absent from the archive, succeeds with rows left as
    // they are.
    if (sheet->part.isEmpty() || !zip_->contains(sheet->part)) return true;
    if (!zip_->read(sheet->part, &bytes, &why)) return fail(error, why);
    return parseSheet(bytes, sheet->name, rows, error);
  }

 private:
  // Wraps a reason into the user message naming the file; always returns false so callers can
  // return it directly.
  bool fail(QString* error, const QString& why) const {
    if (error) *error = QStringLiteral("无法读取文件 %1：%2。").arg(QFileInfo(path_).fileName(), why);
    return false;
  }

  bool readSharedStrings(QString* why) {
    if (sharedStringsPart_.isEmpty() || !zip_->contains(sharedStringsPart_)) return true;
    QByteArray bytes;
    if (!zip_->read(sharedStringsPart_, &bytes, why)) return false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
      xml.readNext();
      // The position in sharedStrings_ is the index that cells of type "s" hold.
      if (xml.isStartElement() && xml.name() == QLatin1String("si")) sharedStrings_.push_back(ReadStringItem(xml));
    }
    if (xml.hasError()) {
      *why = QStringLiteral("共享字符串已损坏（%1）").arg(xml.errorString());
      return false;
    }
    return true;
  }

  bool readStyles(QString* why) {
    if (stylesPart_.isEmpty() || !zip_->contains(stylesPart_)) return true;
    QByteArray bytes;
    if (!zip_->read(stylesPart_, &bytes, why)) return false;
    QHash<int, QString> customFormats;
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
      xml.readNext();
      // Checked before the start-element filter so the flag is cleared on </cellXfs>; the <xf>
      // elements of cellStyleXfs must not be counted.
      if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) inCellXfs = false;
      if (!xml.isStartElement()) continue;
      const QXmlStreamAttributes a = xml.attributes();
      if (xml.name() == QLatin1String("numFmt")) {
        // Custom formats appear before cellXfs, so each is known by the time an xf names its id.
        customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
      } else if (xml.name() == QLatin1String("cellXfs")) {
        inCellXfs = true;
      } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
        const int id = a.value(QLatin1String("numFmtId")).toInt();
        // The position in styles_ is the style index a cell's s attribute holds; a custom format
        // replaces a built-in one with the same id.
        styles_.push_back(ClassifyFormat(customFormats.value(id, BuiltInFormat(id))));
      }
    }
    if (xml.hasError()) {
      *why = QStringLiteral("样式已损坏（%1）").arg(xml.errorString());
      return false;
    }
    return true;
  }

  // The cell at the reader's <c> element; `type` and `style` are its t and s.
  SheetCell readCell(QXmlStreamReader& xml, const QString& type, int style) const {
    SheetCell cell;
    QString value;
    bool hasValue = false;
    while (!xml.atEnd()) {
      xml.readNext();
      // Reads the children of <c> up to its end, leaving the reader after the cell for parseSheet.
      if (xml.isEndElement() && xml.name() == QLatin1String("c")) break;
      if (!xml.isStartElement()) continue;
      if (xml.name() == QLatin1String("v")) {
        value = xml.readElementText();
        hasValue = true;
      } else if (xml.name() == QLatin1String("is")) {
        value = ReadStringItem(xml);
        hasValue = true;
      } else {
        xml.skipCurrentElement();  // the formula and extensions
      }
    }
    // A cell without <v> or <is>, e.g. one carrying only a style, stays Empty and is dropped by
    // parseSheet.
    if (!hasValue) return cell;
    if (type == QLatin1String("s")) {
      bool ok = false;
      const int index = value.trimmed().toInt(&ok);
      cell.kind = SheetCell::Kind::Text;
      // An index that is not a number or out of range gives an empty text, which parseSheet then
      // treats as an empty cell.
      cell.text = ok && index >= 0 && index < sharedStrings_.size() ? sharedStrings_[index] : QString();
    } else if (type == QLatin1String("inlineStr") || type == QLatin1String("str")) {
      cell.kind = SheetCell::Kind::Text;
      cell.text = DecodeEscapes(value);
    } else if (type == QLatin1String("b")) {
      cell.kind = SheetCell::Kind::Boolean;
      cell.value = value.trimmed() == QLatin1String("1") ? 1 : 0;
      cell.text = cell.value != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("e")) {
      cell.kind = SheetCell::Kind::Error;
      cell.text = value;
    } else if (type == QLatin1String("d")) {
      const QDateTime moment = QDateTime::fromString(value.trimmed(), Qt::ISODate);
      cell.kind = SheetCell::Kind::Date;
      cell.text = moment.isValid() ? DateTimeText(moment, NumberStyle::Kind::DateTime) : value;
    } else {
      bool ok = false;
      const double number = value.trimmed().toDouble(&ok);
      // A value that is not a finite number is kept as its text instead of being lost.
      if (!ok || !std::isfinite(number)) {
        cell.kind = SheetCell::Kind::Text;
        cell.text = value;
        return cell;
      }
      cell.value = number;
      // A cell without an s attribute gets style 0; an index past the loaded styles shows the
      // number in the general format.
      const NumberStyle format = style >= 0 && style < static_cast<int>(styles_.size()) ? styles_[style] : NumberStyle();
      switch (format.kind) {
        case NumberStyle::Kind::General:
          cell.kind = SheetCell::Kind::Number;
          cell.text = GeneralNumberText(number);
          break;
        case NumberStyle::Kind::Fixed:
          cell.kind = SheetCell::Kind::Number;
          cell.text = format.percent ? DecimalText(number * 100, format.decimals) + QLatin1Char('%')
                                     : DecimalText(number, format.decimals);
          break;
        default:
          cell.kind = SheetCell::Kind::Date;
          // Date, Time and DateTime styles turn the serial into text, while value keeps the serial
          // itself.
          cell.text = DateTimeText(SerialDateTime(number, date1904_), format.kind);
          break;
      }
    }
    return cell;
  }

  bool parseSheet(const QByteArray& bytes, const QString& name, QList<QList<SheetCell>>* rows, QString* error) {
    struct Placed {
      int row;
      int col;
      SheetCell cell;
    };
    std::vector<Placed> cells;
    // Bounds start inverted so the first kept cell sets all four.
    int top = kMaxRows, bottom = -1, left = kMaxColumns, right = -1;
    int row = -1;
    int col = -1;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) continue;
      const QXmlStreamAttributes a = xml.attributes();
      if (xml.name() == QLatin1String("row")) {
        bool ok = false;
        const int number = a.value(QLatin1String("r")).toInt(&ok);
        // A row without a valid r follows the previous one; col is reset so reference-less cells
        // of the new row start at column 0.
        row = ok && number >= 1 && number <= kMaxRows ? number - 1 : row + 1;
        col = -1;
      } else if (xml.name() == QLatin1String("c")) {
        // A cell without a reference follows the one before it.
        const auto ref = ParseCellReference(a.value(QLatin1String("r")));
        if (ref) {
          col = ref->first;
          row = ref->second;
        } else {
          ++col;
          // A reference-less cell before any <row> lands in row 0.
          row = std::max(row, 0);
        }
        // A reference-less cell can step past the last column; the sheet is refused instead of the
        // cell being dropped.
        if (col >= kMaxColumns || row >= kMaxRows) return fail(error, QStringLiteral("工作表“%1”的单元格位置无效").arg(name));
        SheetCell cell = readCell(xml, a.value(QLatin1String("t")).toString(), a.value(QLatin1String("s")).toInt());
        // Empty cells and empty texts are skipped so they do not widen the used range.
        if (cell.kind == SheetCell::Kind::Empty || (cell.kind == SheetCell::Kind::Text && cell.text.isEmpty()))
          continue;
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, col);
        right = std::max(right, col);
        cells.push_back({row, col, std::move(cell)});
      }
    }
    if (xml.hasError()) return fail(error, QStringLiteral("工作表“%1”已损坏（%2）").arg(name, xml.errorString()));
    rows->clear();
    if (cells.empty()) return true;
    // 64-bit sizes keep the product from overflowing: cells at A1 and XFD1048576 give 16384 *
    // 1048576 cells, far over the limit.
    const qint64 height = bottom - top + 1;
    const qint64 width = right - left + 1;
    if (height * width > kMaxUsedRangeCells) return fail(error, QStringLiteral("工作表“%1”过大").arg(name));
    QList<QList<SheetCell>> result(height, QList<SheetCell>(width));
    // Cells at B2 and D5 give top 1, left 1, a 4 by 3 grid and result[0][0] = B2; a later cell at
    // the same position replaces an earlier one.
    for (Placed& p : cells) result[p.row - top][p.col - left] = std::move(p.cell);
    *rows = std::move(result);
    return true;
  }

  QString path_;
  std::unique_ptr<ZipReader> zip_;
  QList<Sheet> sheets_;
  QString sharedStringsPart_;
  QString stylesPart_;
  bool date1904_ = false;
  QStringList sharedStrings_;
  std::vector<NumberStyle> styles_;
};

}  // namespace

QStringList XlsxSheetNames(const QString& path, QString* error) {
  Workbook book;
  if (!book.open(path, error)) return {};
  QStringList names;
  for (const Workbook::Sheet& sheet : book.sheets()) names << sheet.name;
  return names;
}

bool XlsxReadSheet(const QString& path, const QString& sheet, QList<QList<SheetCell>>* rows, QString* error) {
  // Cleared first so any failure leaves no rows behind.
  rows->clear();
  Workbook book;
  return book.open(path, error) && book.readSheet(sheet, rows, error);
}

}  // namespace velmor
