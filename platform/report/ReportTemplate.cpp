/*
 * Holds the template's plain helpers: derived sizes, band lookup, font fallback, the offered paper
 * and barcode names, and the placeholder scanner. ReportTemplate::Band has a changing overload
 * that refuses the detail band and otherwise goes through the reading overload. That reading
 * overload hands back one shared empty band for the detail kind, so callers that read every band
 * in kBandOrder need no special case.
 */
#include "ReportTemplate.h"

#include <stdexcept>

namespace velmor::report {

// The sum of the column widths, so a table with no columns is 0 wide.
double DetailTable::Width() const {
  double width = 0;
  for (const TableColumn& column : columns) width += column.width;
  return width;
}

// Turning swaps the sides: A4 with landscape set gives 297 × 210.
QSizeF Paper::PageSize() const { return landscape ? QSizeF(height, width) : QSizeF(width, height); }

// Built once, on the first call, and shared by every later caller.
const std::vector<PaperSize>& PaperNames() {
  static const std::vector<PaperSize> names = {
      {"241×140", 241, 140},  // the half-height continuous form
      {"A4", 210, 297},
      {"A5", 148, 210},
  };
  return names;
}

QStringList BarcodeSymbologies() {
  return {QStringLiteral("code128"), QStringLiteral("qrcode"), QStringLiteral("ean13"), QStringLiteral("code39"),
          QStringLiteral("datamatrix"), QStringLiteral("pdf417")};
}

// The detail check comes first, so the const_cast below only ever strips const from a reference to
// one of this object's own band members, which is not const here.
ReportBand& ReportTemplate::Band(BandKind kind) {
  if (kind == BandKind::Detail) throw std::logic_error("the detail band holds table columns, not items");
  return const_cast<ReportBand&>(static_cast<const ReportTemplate*>(this)->Band(kind));
}

const ReportBand& ReportTemplate::Band(BandKind kind) const {
  // What a read of the detail band returns: a band of height 0 with no items.
  static const ReportBand kNoItems;
  switch (kind) {
    case BandKind::ReportHeader: return reportHeader;
    case BandKind::PageHeader: return pageHeader;
    case BandKind::ReportFooter: return reportFooter;
    case BandKind::PageFooter: return pageFooter;
    case BandKind::Detail: break;
  }
  return kNoItems;
}

double ReportTemplate::BandHeight(BandKind kind) const {
  return kind == BandKind::Detail ? detail.captionHeight : Band(kind).height;
}

FontStyle ReportTemplate::Resolve(const FontStyle& style) const {
  FontStyle resolved = style;
  if (resolved.family.isEmpty()) resolved.family = font.family;
  // The report's font size can itself be 0 or less. In that case 10 points is used, so a style of
  // size 0 under a report font of size 0 resolves to 10.
  if (resolved.size <= 0) resolved.size = font.size > 0 ? font.size : 10;
  return resolved;
}

// Scans left to right and steps past each match, so matches never overlap. For "Total {sum:0.00}",
// the scan yields a parameter named "sum" with format "0.00", start 6 and length 10.
std::vector<Placeholder> FindPlaceholders(const QString& text) {
  std::vector<Placeholder> found;
  for (int i = 0; i < text.size(); ++i) {
    const QChar open = text.at(i);
    if (open != QLatin1Char('{') && open != QLatin1Char('[')) continue;
    const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(']');
    int end = i + 1;
    // A newline or a second opening bracket ends the search. In "{a{b}" the first brace finds no
    // close and is dropped, and the scan goes on to find "{b}".
    while (end < text.size() && text.at(end) != close && text.at(end) != open && text.at(end) != QLatin1Char('\n'))
      ++end;
    // An empty pair such as "{}" is skipped, and so is an opening bracket with no close on the
    // same line.
    if (end >= text.size() || text.at(end) != close || end == i + 1) continue;
    const QString inside = text.mid(i + 1, end - i - 1);
    Placeholder placeholder;
    placeholder.field = open == QLatin1Char('[');
    const int colon = inside.indexOf(QLatin1Char(':'));
    placeholder.name = (colon < 0 ? inside : inside.left(colon)).trimmed();
    placeholder.format = colon < 0 ? QString() : inside.mid(colon + 1).trimmed();
    placeholder.start = i;
    placeholder.length = end - i + 1;
    // A name that is blank after trimming, as in "{ :0.00}", is not a placeholder. The scan then
    // goes on from the next character, not from the closing bracket.
    if (placeholder.name.isEmpty()) continue;
    found.push_back(placeholder);
    i = end;
  }
  return found;
}

QString BandCaption(BandKind kind) {
  switch (kind) {
    case BandKind::ReportHeader: return QStringLiteral("报表头");
    case BandKind::PageHeader: return QStringLiteral("页眉");
    case BandKind::Detail: return QStringLiteral("明细表格");
    case BandKind::ReportFooter: return QStringLiteral("报表尾");
    case BandKind::PageFooter: return QStringLiteral("页脚");
  }
  // Reached only for a value outside the five kinds.
  return QString();
}

}  // namespace velmor::report
