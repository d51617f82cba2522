/*
 * Turns a ReportTemplate into an indented JSON document and back, and loads and saves that
 * document as a file. Reading starts in TemplateFromJson, which parses, checks the format tag and
 * the version, and then hands each part to a Read function. Each Read function pulls members
 * through a Reader that supplies defaults for missing or null members. A member of the wrong kind
 * or value throws ETemplateError, naming its dotted path. Writing mirrors the reading. It rounds
 * lengths to hundredths and leaves out members that still hold their defaults, where a later read
 * restores them. LoadTemplateFile and SaveTemplateFile add file errors to the same exception type.
 */
#include "ReportTemplateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>

namespace velmor::report {

namespace {

// The root's "format" member must equal this tag. Otherwise a well-formed JSON file that is not a
// template is refused as having the wrong content.
const char* const kFormatTag = "velmor-report";

// ---- reading --------------------------------------------------------------------------------

// Reads the members of one JSON object; a member of the wrong kind is a
// damaged file, named by its path in the template ("pageHeader.items[2].x").
class Reader {
 public:
  // The path is empty for the root object. The source is the file name that every error message
  // quotes.
  Reader(const QJsonObject& object, QString path, const QString& source)
      : object_(object), path_(std::move(path)), source_(source) {}

  // A missing or null member gives the fallback, and a string or flag in its place throws. No
  // range is checked here, so each caller clamps or refuses values itself.
  double Number(const char* key, double fallback) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return fallback;
    if (!value.isDouble() || !std::isfinite(value.toDouble())) Fail(key, QStringLiteral("应为数字"));
    return value.toDouble();
  }
  QString Text(const char* key, const QString& fallback = QString()) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return fallback;
    if (!value.isString()) Fail(key, QStringLiteral("应为文字"));
    return value.toString();
  }
  bool Flag(const char* key, bool fallback) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return fallback;
    if (!value.isBool()) Fail(key, QStringLiteral("应为 true 或 false"));
    return value.toBool();
  }
  // A missing or null member gives a Reader over an empty object, so every read through it falls
  // back to its default. The path grows by one step, for example "paper" then "paper.margins".
  Reader Object(const char* key) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    if (!value.isUndefined() && !value.isNull() && !value.isObject()) Fail(key, QStringLiteral("应为对象"));
    return Reader(value.toObject(), Path(key), source_);
  }
  // Each element must be an object. The error path carries the index, as in "pageHeader.items[2]",
  // which is why this throws Damaged directly instead of calling Fail with a bare key.
  std::vector<Reader> Array(const char* key) const {
    const QJsonValue value = object_.value(QLatin1String(key));
    std::vector<Reader> items;
    if (value.isUndefined() || value.isNull()) return items;
    if (!value.isArray()) Fail(key, QStringLiteral("应为数组"));
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
      const QString path = Path(key) + QStringLiteral("[%1]").arg(i);
      if (!array.at(i).isObject()) throw Damaged(source_, path + QStringLiteral(" 应为对象"));
      items.emplace_back(array.at(i).toObject(), path, source_);
    }
    return items;
  }
  // A missing or empty string gives the fallback, while an unknown name throws. Because Fail never
  // returns, no return statement is needed after the loop.
  template <typename Enum, size_t N>
  Enum Choice(const char* key, const std::array<std::pair<const char*, Enum>, N>& choices, Enum fallback) const {
    const QString text = Text(key);
    if (text.isEmpty()) return fallback;
    for (const auto& [name, value] : choices)
      if (text == QLatin1String(name)) return value;
    Fail(key, QStringLiteral("不认识“%1”").arg(text));
  }
  [[noreturn]] void Fail(const char* key, const QString& why) const {
    throw Damaged(source_, Path(key) + QLatin1Char(' ') + why);
  }
  // Static, so TemplateFromJson can build an error before any Reader exists.
  static ETemplateError Damaged(const QString& source, const QString& why) {
    return ETemplateError(QStringLiteral("打印模板文件“%1”已损坏，无法使用：%2").arg(source, why));
  }

 private:
  // At the root this is the key alone; below it, the key is joined to the path with a dot.
  QString Path(const char* key) const {
    return path_.isEmpty() ? QString::fromLatin1(key) : path_ + QLatin1Char('.') + QLatin1String(key);
  }
  QJsonObject object_;
  QString path_;
  QString source_;
};

// Reading and writing share these name tables, so any value written is read back as the same
// value.
constexpr std::array<std::pair<const char*, HAlign>, 3> kHAligns = {
    {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}}};
constexpr std::array<std::pair<const char*, VAlign>, 3> kVAligns = {
    {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}}};
constexpr std::array<std::pair<const char*, ItemType>, 5> kItemTypes = {{{"text", ItemType::Text},
                                                                         {"line", ItemType::Line},
                                                                         {"rect", ItemType::Rect},
                                                                         {"picture", ItemType::Picture},
                                                                         {"barcode", ItemType::Barcode}}};

// A value missing from the table is written as the table's first name.
template <typename Enum, size_t N>
const char* NameOf(const std::array<std::pair<const char*, Enum>, N>& choices, Enum value) {
  for (const auto& [name, v] : choices)
    if (v == value) return name;
  return choices.front().first;
}

// Missing members leave the family empty and the size 0, so the style falls back to the report's
// font when resolved.
FontStyle ReadFont(const Reader& in) {
  FontStyle font;
  font.family = in.Text("family");
  font.size = in.Number("size", 0);
  font.bold = in.Flag("bold", false);
  font.italic = in.Flag("italic", false);
  font.underline = in.Flag("underline", false);
  return font;
}

// The type is read first because the defaults for w, h and border depend on it. A line defaults to
// a zero-length segment with a 0.2 mm stroke, and a rectangle to a 0.2 mm frame.
ReportItem ReadItem(const Reader& in) {
  ReportItem item;
  item.type = in.Choice("type", kItemTypes, ItemType::Text);
  item.name = in.Text("name");
  item.x = in.Number("x", 0);
  item.y = in.Number("y", 0);
  item.w = in.Number("w", item.type == ItemType::Line ? 0 : 30);
  item.h = in.Number("h", item.type == ItemType::Line ? 0 : 6);
  item.text = in.Text("text");
  item.font = ReadFont(in.Object("font"));
  item.align = in.Choice("align", kHAligns, HAlign::Left);
  item.valign = in.Choice("valign", kVAligns, VAlign::Center);
  item.wrap = in.Flag("wrap", false);
  item.border = in.Number("border", item.type == ItemType::Line || item.type == ItemType::Rect ? 0.2 : 0);
  item.format = in.Text("format");
  // The symbology is read and checked only for barcodes, so every other type keeps an empty one.
  if (item.type == ItemType::Barcode) {
    item.symbology = in.Text("symbology", QStringLiteral("code128"));
    if (!BarcodeSymbologies().contains(item.symbology))
      in.Fail("symbology", QStringLiteral("不认识“%1”").arg(item.symbology));
  }
  item.showText = in.Flag("showText", true);
  // Read for every item type, though the writer only ever writes it for pictures. Any character
  // outside base64 fails the whole file instead of being skipped.
  const QString image = in.Text("image");
  if (!image.isEmpty()) {
    const auto decoded = QByteArray::fromBase64Encoding(image.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) in.Fail("image", QStringLiteral("不是 base64 编码"));
    item.image = *decoded;
  }
  return item;
}

ReportBand ReadBand(const Reader& in) {
  ReportBand band;
  // A negative height is clamped to 0 instead of being refused.
  band.height = std::max(0.0, in.Number("height", 0));
  for (const Reader& item : in.Array("items")) band.items.push_back(ReadItem(item));
  return band;
}

DetailTable ReadDetail(const Reader& in) {
  DetailTable table;
  table.x = in.Number("x", 0);
  table.captionHeight = std::max(0.0, in.Number("captionHeight", table.captionHeight));
  table.rowHeight = in.Number("rowHeight", table.rowHeight);
  // Unlike the caption height and line width, which are clamped to 0, a row height of zero or less
  // is refused.
  if (table.rowHeight <= 0) in.Fail("rowHeight", QStringLiteral("应大于 0"));
  table.captionFont = ReadFont(in.Object("captionFont"));
  table.font = ReadFont(in.Object("font"));
  table.lineWidth = std::max(0.0, in.Number("lineWidth", table.lineWidth));
  table.fillEmptyRows = in.Flag("fillEmptyRows", false);
  for (const Reader& c : in.Array("columns")) {
    TableColumn column;
    column.field = c.Text("field");
    // A column without a caption is headed by its field name.
    column.caption = c.Text("caption", column.field);
    column.width = std::max(0.0, c.Number("width", column.width));
    column.align = c.Choice("align", kHAligns, HAlign::Left);
    column.format = c.Text("format");
    table.columns.push_back(column);
  }
  return table;
}

Paper ReadPaper(const Reader& in) {
  Paper paper;
  paper.name = in.Text("name");
  paper.width = in.Number("width", paper.width);
  paper.height = in.Number("height", paper.height);
  // The paper sides must be positive, but negative margins are only clamped to 0.
  if (paper.width <= 0) in.Fail("width", QStringLiteral("应大于 0"));
  if (paper.height <= 0) in.Fail("height", QStringLiteral("应大于 0"));
  paper.landscape = in.Flag("landscape", false);
  const Reader margins = in.Object("margins");
  paper.left = std::max(0.0, margins.Number("left", paper.left));
  paper.top = std::max(0.0, margins.Number("top", paper.top));
  paper.right = std::max(0.0, margins.Number("right", paper.right));
  paper.bottom = std::max(0.0, margins.Number("bottom", paper.bottom));
  return paper;
}

// ---- writing --------------------------------------------------------------------------------

// Lengths to a hundredth of a millimetre, so that a file holds no binary noise.
double Rounded(double value) { return std::round(value * 100) / 100; }

// Leaves out every member at its default, so a style that fully defers to the report's font
// becomes an empty object, which callers then drop. ReadFont restores the same defaults.
QJsonObject WriteFont(const FontStyle& font) {
  QJsonObject out;
  if (!font.family.isEmpty()) out["family"] = font.family;
  if (font.size > 0) out["size"] = Rounded(font.size);
  if (font.bold) out["bold"] = true;
  if (font.italic) out["italic"] = true;
  if (font.underline) out["underline"] = true;
  return out;
}

QJsonObject WriteItem(const ReportItem& item) {
  QJsonObject out;
  out["type"] = QLatin1String(NameOf(kItemTypes, item.type));
  if (!item.name.isEmpty()) out["name"] = item.name;
  out["x"] = Rounded(item.x);
  out["y"] = Rounded(item.y);
  out["w"] = Rounded(item.w);
  out["h"] = Rounded(item.h);
  // Only texts and barcodes carry text. The font, alignment, wrap and format are written only for
  // text items, so those members of other types are not saved.
  const bool hasText = item.type == ItemType::Text || item.type == ItemType::Barcode;
  if (hasText) out["text"] = item.text;
  if (item.type == ItemType::Text) {
    const QJsonObject font = WriteFont(item.font);
    if (!font.isEmpty()) out["font"] = font;
    if (item.align != HAlign::Left) out["align"] = QLatin1String(NameOf(kHAligns, item.align));
    if (item.valign != VAlign::Center) out["valign"] = QLatin1String(NameOf(kVAligns, item.valign));
    if (item.wrap) out["wrap"] = true;
    if (!item.format.isEmpty()) out["format"] = item.format;
  }
  // Pictures never write a border and texts write one only when it is set. Lines, rectangles and
  // barcodes always write theirs, so a line with border 0 reads back as 0 instead of the reader's
  // 0.2 default.
  if (item.type != ItemType::Picture && (item.border > 0 || item.type != ItemType::Text))
    out["border"] = Rounded(item.border);
  if (item.type == ItemType::Barcode) {
    out["symbology"] = item.symbology;
    out["showText"] = item.showText;
  }
  if (item.type == ItemType::Picture) out["image"] = QString::fromLatin1(item.image.toBase64());
  return out;
}

QJsonObject WriteBand(const ReportBand& band) {
  QJsonArray items;
  for (const ReportItem& item : band.items) items.append(WriteItem(item));
  // Height and items are always written, even for an empty band.
  return {{"height", Rounded(band.height)}, {"items", items}};
}

QJsonObject WriteDetail(const DetailTable& table) {
  QJsonArray columns;
  for (const TableColumn& column : table.columns) {
    // Every column member is written except an empty format, so the caption is kept even when it
    // equals the field.
    QJsonObject c{{"field", column.field}, {"caption", column.caption}, {"width", Rounded(column.width)},
                  {"align", QLatin1String(NameOf(kHAligns, column.align))}};
    if (!column.format.isEmpty()) c["format"] = column.format;
    columns.append(c);
  }
  QJsonObject out{{"x", Rounded(table.x)},
                  {"captionHeight", Rounded(table.captionHeight)},
                  {"rowHeight", Rounded(table.rowHeight)},
                  {"lineWidth", Rounded(table.lineWidth)},
                  {"fillEmptyRows", table.fillEmptyRows},
                  {"columns", columns}};
  if (const QJsonObject font = WriteFont(table.captionFont); !font.isEmpty()) out["captionFont"] = font;
  if (const QJsonObject font = WriteFont(table.font); !font.isEmpty()) out["font"] = font;
  return out;
}

}  // namespace

// The checks run in order: JSON syntax, then a root object, then the format tag, then the version,
// and only then the parts. The parse offset is zero-based, so 1 is added to report a byte position
// counted from 1.
ReportTemplate TemplateFromJson(const QByteArray& json, const QString& source) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError)
    throw Reader::Damaged(source, QStringLiteral("第 %1 个字节处%2").arg(error.offset + 1).arg(error.errorString()));
  if (!document.isObject()) throw Reader::Damaged(source, QStringLiteral("内容不是模板"));
  const Reader root(document.object(), QString(), source);
  if (root.Text("format") != QLatin1String(kFormatTag)) throw Reader::Damaged(source, QStringLiteral("内容不是模板"));
  ReportTemplate report;
  // The number is truncated, so 1.7 reads as version 1. A missing version reads as 0 and is
  // refused.
  report.version = static_cast<int>(root.Number("version", 0));
  if (report.version < 1) root.Fail("version", QStringLiteral("应为正整数"));
  // A newer version gets its own message instead of the damaged-file one, because the file may be
  // sound.
  if (report.version > kTemplateVersion)
    throw ETemplateError(QStringLiteral("打印模板文件“%1”的版本为 %2，本程序只能使用 %3 及以前的版本。")
                             .arg(source)
                             .arg(report.version)
                             .arg(kTemplateVersion));
  report.title = root.Text("title");
  report.paper = ReadPaper(root.Object("paper"));
  // The file's family and size override the default report font only when set, so a file without
  // them keeps that default. The bold, italic and underline flags are taken as read.
  const FontStyle font = ReadFont(root.Object("font"));
  if (!font.family.isEmpty()) report.font.family = font.family;
  if (font.size > 0) report.font.size = font.size;
  report.font.bold = font.bold;
  report.font.italic = font.italic;
  report.font.underline = font.underline;
  report.reportHeader = ReadBand(root.Object("reportHeader"));
  report.pageHeader = ReadBand(root.Object("pageHeader"));
  report.detail = ReadDetail(root.Object("detail"));
  report.reportFooter = ReadBand(root.Object("reportFooter"));
  report.pageFooter = ReadBand(root.Object("pageFooter"));
  return report;
}

// Always stamps kTemplateVersion, whatever the report's own version field holds.
QByteArray TemplateToJson(const ReportTemplate& report) {
  const Paper& paper = report.paper;
  QJsonObject paperJson{{"width", Rounded(paper.width)},
                        {"height", Rounded(paper.height)},
                        {"landscape", paper.landscape},
                        {"margins", QJsonObject{{"left", Rounded(paper.left)},
                                                {"top", Rounded(paper.top)},
                                                {"right", Rounded(paper.right)},
                                                {"bottom", Rounded(paper.bottom)}}}};
  if (!paper.name.isEmpty()) paperJson["name"] = paper.name;
  QJsonObject root{{"format", QLatin1String(kFormatTag)},
                   {"version", kTemplateVersion},
                   {"title", report.title},
                   {"paper", paperJson},
                   {"font", WriteFont(report.font)},
                   {"reportHeader", WriteBand(report.reportHeader)},
                   {"pageHeader", WriteBand(report.pageHeader)},
                   {"detail", WriteDetail(report.detail)},
                   {"reportFooter", WriteBand(report.reportFooter)},
                   {"pageFooter", WriteBand(report.pageFooter)}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Existence is checked apart from opening so that a missing file gets its own message. readAll is
// followed by an error check because a failed read still returns data.
ReportTemplate LoadTemplateFile(const QString& path) {
  QFile file(path);
  if (!QFileInfo::exists(path)) throw ETemplateError(QStringLiteral("找不到打印模板文件“%1”。").arg(path));
  if (!file.open(QIODevice::ReadOnly))
    throw ETemplateError(QStringLiteral("无法读取打印模板文件“%1”：%2").arg(path, file.errorString()));
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw ETemplateError(QStringLiteral("无法读取打印模板文件“%1”：%2").arg(path, file.errorString()));
  return TemplateFromJson(content, path);
}

// QSaveFile writes to a temporary file and only replaces the target on commit. A failure at open,
// write or commit therefore throws without touching the existing file.
void SaveTemplateFile(const ReportTemplate& report, const QString& path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(TemplateToJson(report)) < 0 || !file.commit())
    throw ETemplateError(QStringLiteral("无法保存打印模板文件“%1”：%2").arg(path, file.errorString()));
}

}  // namespace velmor::report
