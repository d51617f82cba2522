/*
 * Turns a template and its data into pages of drawing primitives in millimetres. LayoutReport runs
 * a Layouter once. The first page gets the report header, and every page gets its page header and
 * footer. The detail table is split across pages under a repeated caption row, and the report
 * footer follows it. Page number and page count placeholders are filled only after every page
 * exists, since the count is known only then. Band items and table cells share FillPlaceholders,
 * and the final pass calls it again with page numbers.
 */
#include "ReportLayout.h"

#include <optional>

#include "ReportNumberFormat.h"

namespace velmor::report {

// FillPlaceholders replaces these only when given a page above zero, so the first fill leaves them
// for FillPageNumbers.
const QString kPageNumberName = QStringLiteral("#页码");
const QString kPageCountName = QStringLiteral("#总页数");

namespace {

constexpr double kEpsilon = 1e-6;  // millimetres; sums of row heights carry rounding noise
// Millimetres left blank on each side of a cell's text.
constexpr double kCellPadding = 1.0;

// Lays out page after page, keeping the running position on the current one.
class Layouter {
 public:
  Layouter(const ReportTemplate& report, const ReportData& data) : report_(report), data_(data) {
    const QSizeF page = report.paper.PageSize();
    left_ = report.paper.left;
    top_ = report.paper.top;
    // The page footer sits on the bottom margin, and everything else must end at or above
    // footerTop_. For example, a 297 mm page with a 10 mm bottom margin and a 15 mm footer gives
    // 272.
    footerTop_ = page.height() - report.paper.bottom - report.pageFooter.height;
  }

  ReportDocument Run() {
    const DetailTable& table = report_.detail;
    const size_t rows = data_.records.size();
    const double footer = report_.reportFooter.height;
    StartPage();
    // Without columns no table is drawn, not even a caption, and the records are not placed.
    if (!table.columns.empty()) {
      PlaceCaption();
      int rowsOnPage = 0;
      // next advances only when a row is placed, so the continue retries the same record on the
      // new page.
      for (size_t next = 0; next < rows;) {
        // A page too small for any row still takes one, so the report ends.
        if (y_ + table.rowHeight > footerTop_ + kEpsilon && rowsOnPage > 0) {
          CloseTable();
          StartPage();
          PlaceCaption();
          rowsOnPage = 0;
          continue;
        }
        PlaceRow(static_cast<int>(next++));
        ++rowsOnPage;
      }
      // The report footer stays on the last table page only if it fits between the last row and
      // footerTop_.
      const bool footerFits = y_ + footer <= footerTop_ + kEpsilon;
      if (table.fillEmptyRows) {
        // Empty rows stop above the report footer when it fits; otherwise they run down to
        // footerTop_ and the footer moves on. For example, with footerTop_ 272, a 20 mm footer, 8
        // mm rows and y_ 230, the footer fits and the limit is 252. Rows ending at 238 and 246 are
        // placed, and the next would end at 254, so filling stops.
        const double limit = footerFits ? footerTop_ - footer : footerTop_;
        while (y_ + table.rowHeight <= limit + kEpsilon) PlaceRow(-1);
      }
      CloseTable();
      // The new page begins after its headers, and the footer is placed there.
      if (!footerFits) StartPage();
    } else if (y_ + footer > footerTop_ + kEpsilon && y_ > top_ + kEpsilon) {
      StartPage();
    }
    // y_ is not advanced, since nothing follows the report footer.
    PlaceBand(report_.reportFooter, y_);
    // Must come after the last StartPage, so that the page count is final.
    FillPageNumbers();
    document_.paper = report_.paper;
    document_.title = report_.title;
    // The document is moved out, so each Layouter serves one Run, as in LayoutReport.
    return std::move(document_);
  }

 private:
  std::vector<Primitive>& Page() { return document_.pages.back().primitives; }
  // Band items see the first record, so a field placeholder in a header or footer shows that
  // record on every page. With no records it gets nullptr, and known fields fill as empty text.
  const std::vector<ReportValue>* FirstRecord() const {
    return data_.records.empty() ? nullptr : &data_.records.front();
  }

  void StartPage() {
    document_.pages.emplace_back();
    y_ = top_;
    // The report header appears only on the first page, above that page's header.
    if (document_.pages.size() == 1) {
      PlaceBand(report_.reportHeader, y_);
      y_ += report_.reportHeader.height;
    }
    PlaceBand(report_.pageHeader, y_);
    y_ += report_.pageHeader.height;
    // The page footer is placed as soon as the page starts, at its fixed position.
    PlaceBand(report_.pageFooter, footerTop_);
  }

  void PlaceBand(const ReportBand& band, double top) {
    for (const ReportItem& item : band.items)
      Page().push_back(ItemPrimitive(report_, item, QPointF(left_, top), data_, FirstRecord()));
  }

  void PlaceCell(const QRectF& cell, const QString& text, const FontStyle& font, HAlign align, const char* origin,
                 int record, int column) {
    Primitive p;
    p.kind = Primitive::Kind::Text;
    // Only the text rectangle shrinks; CloseTable draws its rules on the full column edges.
    p.rect = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
    p.text = text;
    p.font = report_.Resolve(font);
    p.align = align;
    p.clip = true;
    p.origin = QLatin1String(origin);
    p.record = record;
    p.column = column;
    Page().push_back(std::move(p));
  }

  void PlaceCaption() {
    const DetailTable& table = report_.detail;
    // Marks where this page's part of the table begins, for CloseTable.
    tableTop_ = y_;
    double x = left_ + table.x;
    for (size_t c = 0; c < table.columns.size(); ++c) {
      const TableColumn& column = table.columns[c];
      PlaceCell(QRectF(x, y_, column.width, table.captionHeight), column.caption, table.captionFont, HAlign::Center,
                "caption", -1, static_cast<int>(c));
      x += column.width;
    }
    y_ += table.captionHeight;
  }

  // A detail record's row, or an empty row for record -1.
  void PlaceRow(int record) {
    const DetailTable& table = report_.detail;
    double x = left_ + table.x;
    for (size_t c = 0; c < table.columns.size(); ++c) {
      const TableColumn& column = table.columns[c];
      QString text;
      if (record >= 0) {
        // A column whose field is not in data.fields stays empty, as does every column of a filled
        // empty row.
        const int field = data_.FieldIndex(column.field);
        if (field >= 0) text = data_.records[static_cast<size_t>(record)][static_cast<size_t>(field)].Format(column.format);
      }
      PlaceCell(QRectF(x, y_, column.width, table.rowHeight), text, table.font, column.align, "cell", record,
                static_cast<int>(c));
      x += column.width;
    }
    y_ += table.rowHeight;
  }

  // The rules of the table part on this page, from its caption to its last row.
  void CloseTable() {
    const DetailTable& table = report_.detail;
    // A zero or negative width draws no rules at all.
    if (table.lineWidth <= 0) return;
    const double x0 = left_ + table.x;
    const double x1 = x0 + table.Width();
    auto rule = [this, &table](QPointF from, QPointF to) {
      Primitive p;
      p.kind = Primitive::Kind::Line;
      p.line = QLineF(from, to);
      p.lineWidth = table.lineWidth;
      p.origin = QStringLiteral("rule");
      Page().push_back(std::move(p));
    };
    rule({x0, tableTop_}, {x1, tableTop_});
    // Draws a rule under the caption and under each row, up to the current bottom. For example,
    // with tableTop_ 40, caption 8, rows 6 and three rows, rules fall at 40, 48, 54, 60 and 66.
    for (double y = tableTop_ + table.captionHeight; y <= y_ + kEpsilon; y += table.rowHeight) rule({x0, y}, {x1, y});
    double x = x0;
    // The vertical rules run from the caption top to the last row: one at the left edge and one
    // after each column.
    rule({x, tableTop_}, {x, y_});
    for (const TableColumn& column : table.columns) {
      x += column.width;
      rule({x, tableTop_}, {x, y_});
    }
  }

  // Only the page numbers: the values filled in before are not read again.
  void FillPageNumbers() {
    static const ReportData kNoData;
    const int pages = static_cast<int>(document_.pages.size());
    for (int page = 0; page < pages; ++page) {
      for (Primitive& p : document_.pages[static_cast<size_t>(page)].primitives) {
        // Only text and barcode data can hold placeholders. page counts from zero here, hence page
        // + 1.
        if (p.kind == Primitive::Kind::Text || p.kind == Primitive::Kind::Barcode)
          p.text = FillPlaceholders(p.text, kNoData, nullptr, QString(), page + 1, pages);
      }
    }
  }

  const ReportTemplate& report_;
  const ReportData& data_;
  ReportDocument document_;
  double left_ = 0;
  double top_ = 0;
  double footerTop_ = 0;  // where the page footer starts; rows end above it
  double y_ = 0;
  double tableTop_ = 0;
};

}  // namespace

Primitive ItemPrimitive(const ReportTemplate& report, const ReportItem& item, QPointF origin, const ReportData& data,
                        const std::vector<ReportValue>* record) {
  Primitive p;
  p.origin = item.name;
  // Item coordinates are relative to the band, and origin moves them onto the paper.
  p.rect = QRectF(origin.x() + item.x, origin.y() + item.y, item.w, item.h);
  p.lineWidth = item.border;
  switch (item.type) {
    case ItemType::Text:
      p.kind = Primitive::Kind::Text;
      p.text = FillPlaceholders(item.text, data, record, item.format);
      p.font = report.Resolve(item.font);
      p.align = item.align;
      p.valign = item.valign;
      p.wrap = item.wrap;
      break;
    case ItemType::Line:
      p.kind = Primitive::Kind::Line;
      // The line runs from the top left by w and h, so zero h makes it horizontal and zero w
      // vertical.
      p.line = QLineF(p.rect.topLeft(), QPointF(p.rect.left() + item.w, p.rect.top() + item.h));
      break;
    case ItemType::Rect: p.kind = Primitive::Kind::Rect; break;
    case ItemType::Picture:
      p.kind = Primitive::Kind::Picture;
      p.image = item.image;
      break;
    case ItemType::Barcode:
      p.kind = Primitive::Kind::Barcode;
      p.text = FillPlaceholders(item.text, data, record, item.format);
      p.symbology = item.symbology;
      p.showText = item.showText;
      p.font = report.Resolve(item.font);
      break;
  }
  return p;
}

QString ReportValue::Format(const QString& format) const {
  switch (kind) {
    case Kind::Null: return QString();
    case Kind::Text: return text;
    case Kind::Number: return FormatNumber(number, format);
  }
  return QString();
}

const ReportValue* ReportData::Parameter(const QString& name) const {
  // The first match wins when a name occurs twice.
  for (const auto& [key, value] : parameters)
    if (key == name) return &value;
  return nullptr;
}

// Returns -1 for an unknown name; QStringList matching is exact and case-sensitive.
int ReportData::FieldIndex(const QString& name) const { return static_cast<int>(fields.indexOf(name)); }

ReportDocument LayoutReport(const ReportTemplate& report, const ReportData& data) {
  return Layouter(report, data).Run();
}

QString FillPlaceholders(const QString& text, const ReportData& data, const std::vector<ReportValue>* record,
                         const QString& format, int page, int pages) {
  const std::vector<Placeholder> placeholders = FindPlaceholders(text);
  if (placeholders.empty()) return text;
  QString out;
  int copied = 0;
  for (const Placeholder& p : placeholders) {
    std::optional<QString> value;
    // A placeholder's own format wins over the caller's, which is the item's or column's format.
    const QString& chosen = p.format.isEmpty() ? format : p.format;
    if (p.field) {
      const int index = data.FieldIndex(p.name);
      // A known field with no record fills as empty text. An unknown name gets no value and stays
      // as written.
      if (index >= 0) value = record ? (*record)[static_cast<size_t>(index)].Format(chosen) : QString();
    } else if (page > 0 && p.name == kPageNumberName) {
      value = QString::number(page);
    } else if (page > 0 && p.name == kPageCountName) {
      value = QString::number(pages);
    } else if (const ReportValue* parameter = data.Parameter(p.name)) {
      value = parameter->Format(chosen);
    }
    // copied does not advance, so a placeholder without a value is copied out as written with the
    // next span.
    if (!value) continue;
    out += text.mid(copied, p.start - copied) + *value;
    copied = p.start + p.length;
  }
  // Appends whatever follows the last replaced placeholder.
  return out + text.mid(copied);
}

}  // namespace velmor::report
