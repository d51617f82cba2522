// Laying a report out on pages: the template's bands filled with the
// parameters and the detail records, as a list of drawing primitives per
// page in millimetres. Printing, the preview and the PDF all paint the same
// pages.
#pragma once

#include <QByteArray>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "ReportTemplate.h"

namespace velmor::report {

// A parameter or field value: nothing (NULL), a text or a number.
struct ReportValue {
  enum class Kind { Null, Text, Number };
  Kind kind = Kind::Null;
  QString text;
  double number = 0;

  static ReportValue FromText(const QString& text) { return {Kind::Text, text, 0}; }
  static ReportValue FromNumber(double number) { return {Kind::Number, QString(), number}; }
  // A number in the format; a text as it is; nothing as an empty text.
  QString Format(const QString& format) const;
};

// What a report is filled with.
struct ReportData {
  std::vector<std::pair<QString, ReportValue>> parameters;  // in the order they were set
  QStringList fields;
  std::vector<std::vector<ReportValue>> records;  // one value per field

  const ReportValue* Parameter(const QString& name) const;
  int FieldIndex(const QString& name) const;
};

// One thing to draw, in millimetres from the paper's top left corner.
struct Primitive {
  enum class Kind { Text, Line, Rect, Picture, Barcode };
  Kind kind = Kind::Text;
  QRectF rect;
  QLineF line;             // a line's ends
  QString text;            // a text, or a barcode's data
  FontStyle font;           // resolved: family and size set
  HAlign align = HAlign::Left;
  VAlign valign = VAlign::Center;
  bool wrap = false;
  bool clip = false;       // a table cell keeps its text inside
  double lineWidth = 0;    // a line's width, a rectangle's or a text's frame (0 none)
  QByteArray image;
  QString symbology;
  bool showText = true;

  // Where it comes from: an item's name, "caption" or "cell" for the table.
  QString origin;
  int record = -1;  // a cell's detail record; -1 for a filled empty row
  int column = -1;  // a caption's or a cell's column
};

struct ReportPage {
  std::vector<Primitive> primitives;
};

struct ReportDocument {
  Paper paper;
  QString title;
  std::vector<ReportPage> pages;
};

// An item of a band whose top left corner is at `origin` (mm on paper),
// its texts filled from `data` and `record` as FillPlaceholders does.
Primitive ItemPrimitive(const ReportTemplate& report, const ReportItem& item, QPointF origin, const ReportData& data,
                        const std::vector<ReportValue>* record);

// Lays the template out. Every page has its page header and footer; the
// table takes as many rows as fit below its caption row, which stands on
// every page that holds rows; the report footer follows the last row, on a
// page of its own when no room is left. There is always at least one page.
ReportDocument LayoutReport(const ReportTemplate& report, const ReportData& data);

// The text with its placeholders filled: parameters from `data`, fields
// from `record` (or none), numbers in their placeholder's format or else in
// `format`; {#页码} and {#总页数} when `page` > 0. Unknown names stay as
// written.
QString FillPlaceholders(const QString& text, const ReportData& data, const std::vector<ReportValue>* record,
                         const QString& format, int page = 0, int pages = 0);

// The names of the page number placeholders.
extern const QString kPageNumberName;   // "#页码"
extern const QString kPageCountName;    // "#总页数"

}  // namespace velmor::report
