// A report template: the paper, the fonts, and five bands laid out in
// millimetres. The report header opens the first page, the page header and
// the page footer stand on every page, the detail table runs from page to
// page with its caption row on each, and the report footer closes the last
// one.
//
// Texts may hold placeholders that are filled when the report runs:
//     {name}         the report parameter of that name
//     [name]         the field of that name of the current detail record
//     {name:0.00}    the same with a number format
//     {#页码} {#总页数}  the page number and the number of pages
// A placeholder naming nothing known is printed as written.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace velmor::report {

// The version this program writes; files of a higher version are refused.
inline constexpr int kTemplateVersion = 1;

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// A font; an empty family or a size of 0 takes the report's font.
struct FontStyle {
  QString family;
  double size = 0;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;

  bool operator==(const FontStyle&) const = default;
};

enum class ItemType { Text, Line, Rect, Picture, Barcode };

// One thing drawn in a band, placed in millimetres from the band's top left
// corner (the left page margin). A line runs from (x, y) to (x + w, y + h).
struct ReportItem {
  ItemType type = ItemType::Text;
  QString name;  // what the designer calls it; may be empty
  double x = 0;
  double y = 0;
  double w = 30;
  double h = 6;
  QString text;  // a text item's text, a barcode's data; both with placeholders
  FontStyle font;
  HAlign align = HAlign::Left;
  VAlign valign = VAlign::Center;
  bool wrap = false;       // a text item breaks its lines at its width
  double border = 0;       // the frame of a text item, the line of a line or a rectangle (mm; 0 none)
  QString format;          // number format of the numbers a text shows
  QString symbology;       // a barcode's kind, one of BarcodeSymbologies()
  bool showText = true;    // a barcode shows its data under the bars
  QByteArray image;        // a picture's PNG or JPEG bytes

  bool operator==(const ReportItem&) const = default;
};

enum class BandKind { ReportHeader, PageHeader, Detail, ReportFooter, PageFooter };
inline constexpr std::array<BandKind, 5> kBandOrder = {BandKind::ReportHeader, BandKind::PageHeader, BandKind::Detail,
                                                       BandKind::ReportFooter, BandKind::PageFooter};

struct ReportBand {
  double height = 0;
  std::vector<ReportItem> items;

  bool operator==(const ReportBand&) const = default;
};

// A column of the detail table, bound to a field of the detail records.
struct TableColumn {
  QString field;
  QString caption;
  double width = 20;
  HAlign align = HAlign::Left;
  QString format;

  bool operator==(const TableColumn&) const = default;
};

struct DetailTable {
  double x = 0;  // from the left margin
  double captionHeight = 7;
  double rowHeight = 6;
  FontStyle captionFont;
  FontStyle font;
  double lineWidth = 0.2;    // the table's rules; 0 draws none
  bool fillEmptyRows = false;  // empty rows fill the rest of the last page
  std::vector<TableColumn> columns;

  double Width() const;
  bool operator==(const DetailTable&) const = default;
};

struct Paper {
  QString name;  // one of PaperNames(), or empty for a size of the user's own
  double width = 241;
  double height = 140;
  bool landscape = false;  // turns width and height
  double left = 8;
  double top = 6;
  double right = 8;
  double bottom = 6;

  // The page as printed, after turning.
  QSizeF PageSize() const;
  bool operator==(const Paper&) const = default;
};

// The papers offered by name, with their sizes in millimetres.
struct PaperSize {
  const char* name;
  double width;
  double height;
};
const std::vector<PaperSize>& PaperNames();

// The barcode kinds offered, by the names templates use.
QStringList BarcodeSymbologies();

struct ReportTemplate {
  int version = kTemplateVersion;
  QString title;
  Paper paper;
  FontStyle font{QStringLiteral("WenQuanYi Micro Hei"), 10};
  ReportBand reportHeader;
  ReportBand pageHeader;
  DetailTable detail;
  ReportBand reportFooter;
  ReportBand pageFooter;

  // The band of a kind. The detail band has no items: read, it is empty;
  // asked for to change, it throws std::logic_error.
  ReportBand& Band(BandKind kind);
  const ReportBand& Band(BandKind kind) const;
  // The height the band takes on paper (the detail band: its caption row).
  double BandHeight(BandKind kind) const;
  // The font a style stands for, the report's font filling in its gaps.
  FontStyle Resolve(const FontStyle& style) const;

  bool operator==(const ReportTemplate&) const = default;
};

// The names a text refers to: parameters ({name}) and fields ([name]).
struct Placeholder {
  bool field = false;  // [name]; otherwise {name}
  QString name;
  QString format;
  int start = 0;   // where the placeholder starts in the text
  int length = 0;  // its length, brackets included
};
std::vector<Placeholder> FindPlaceholders(const QString& text);

// The band names shown to the user.
QString BandCaption(BandKind kind);

}  // namespace velmor::report
