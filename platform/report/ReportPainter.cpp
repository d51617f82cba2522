/*
 * Turns laid-out report primitives, placed in millimetres, into QPainter calls on any paint
 * device. Every coordinate is multiplied by the device's pixels per millimetre, and fonts are
 * sized so a point stays 25.4/72 mm on paper at any zoom. PaintDocument opens one painter for a
 * run of pages, clamps the page range and starts a new device page between pages. PaintPage and
 * PaintPrimitive also serve callers that bring their own painter. ReportPageLayout builds the
 * margin-free layout that printers and PDF writers need so painting begins at the paper's corner.
 */
#include "ReportPainter.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

#include "ReportBarcode.h"

namespace velmor::report {

namespace {

constexpr double kMmPerPoint = 25.4 / 72;

Qt::Alignment AlignmentOf(HAlign align, VAlign valign) {
  Qt::Alignment flags;
  switch (align) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
  }
  switch (valign) {
    case VAlign::Top: flags |= Qt::AlignTop; break;
    case VAlign::Center: flags |= Qt::AlignVCenter; break;
    case VAlign::Bottom: flags |= Qt::AlignBottom; break;
  }
  return flags;
}

QRectF Scaled(const QRectF& rect, double s) {
  return QRectF(rect.left() * s, rect.top() * s, rect.width() * s, rect.height() * s);
}

QPen LinePen(double widthMm, double pxPerMm) {
  QPen pen(Qt::black);
  // Widths of zero or near zero still draw at least half a device pixel.
  pen.setWidthF(std::max(widthMm * pxPerMm, 0.5));
  pen.setCapStyle(Qt::SquareCap);
  return pen;
}

}  // namespace

QFont ReportFont(const FontStyle& style, double pxPerMm, int deviceDpi) {
  QFont font(style.family);
  // The size in points that shows `style.size` points of paper at this zoom.
  const double pixels = style.size * kMmPerPoint * pxPerMm;
  // Example: 10 pt on a 600 dpi device at 600/25.4 px per mm gives 10 × 0.3528 × 23.62 ≈ 83.3 px,
  // and 83.3 × 72 / 600 = 10 pt again. The max on the DPI guards against division by zero.
  font.setPointSizeF(std::max(pixels * 72.0 / std::max(deviceDpi, 1), 0.5));
  font.setBold(style.bold);
  font.setItalic(style.italic);
  font.setUnderline(style.underline);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

void PaintPrimitive(QPainter& painter, const Primitive& p, double s) {
  const QRectF rect = Scaled(p.rect, s);
  switch (p.kind) {
    case Primitive::Kind::Text: {
      painter.save();
      // The frame is drawn before the clip is set, so the clip never cuts it; restore() later
      // drops the clip, pen and font together.
      if (p.lineWidth > 0) {
        painter.setPen(LinePen(p.lineWidth, s));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
      }
      if (p.clip) painter.setClipRect(rect, Qt::IntersectClip);
      painter.setPen(Qt::black);
      painter.setFont(ReportFont(p.font, s, painter.device()->logicalDpiY()));
      int flags = static_cast<int>(AlignmentOf(p.align, p.valign));
      if (p.wrap) flags |= Qt::TextWordWrap;
      painter.drawText(rect, flags, p.text);
      painter.restore();
      break;
    }
    case Primitive::Kind::Line:
      painter.save();
      painter.setPen(LinePen(p.lineWidth, s));
      painter.drawLine(QLineF(p.line.p1() * s, p.line.p2() * s));
      painter.restore();
      break;
    case Primitive::Kind::Rect:
      painter.save();
      painter.setPen(LinePen(p.lineWidth, s));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect);
      painter.restore();
      break;
    case Primitive::Kind::Picture: {
      // The bytes are decoded on every paint; bytes that do not decode draw nothing.
      const QImage image = QImage::fromData(p.image);
      if (image.isNull()) break;
      QSizeF size = image.size();
      // Example: a 200×100 image in a 50×50 mm box becomes 50×25 mm, centred in the box.
      size.scale(rect.size(), Qt::KeepAspectRatio);
      QRectF target(QPointF(), size);
      target.moveCenter(rect.center());
      painter.drawImage(target, image);
      break;
    }
    case Primitive::Kind::Barcode:
      PaintBarcode(painter, rect, p.symbology, p.text, p.showText,
                   ReportFont(p.font, s, painter.device()->logicalDpiY()));
      break;
  }
}

void PaintPage(QPainter& painter, const ReportPage& page, double pxPerMm) {
  for (const Primitive& primitive : page.primitives) PaintPrimitive(painter, primitive, pxPerMm);
}

QPageLayout ReportPageLayout(const Paper& paper) {
  const QSizeF page = paper.PageSize();
  // QPageSize takes the upright size and the orientation carries landscape: 297×210 mm becomes a
  // 210×297 page marked Landscape.
  const QSizeF upright(std::min(page.width(), page.height()), std::max(page.width(), page.height()));
  const QPageSize size(upright, QPageSize::Millimeter, paper.name);
  return QPageLayout(size, page.width() > page.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PaintDocument(QPagedPaintDevice& device, const ReportDocument& document, int from, int to) {
  const int count = static_cast<int>(document.pages.size());
  // A `to` of zero or beyond the last page means the last page; a `from` below 1 becomes 1. When
  // `from` ends up past `to`, no page is painted, but the painter still begins and ends.
  if (to <= 0 || to > count) to = count;
  from = std::max(from, 1);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The horizontal DPI scales both axes.
  const double pxPerMm = device.logicalDpiX() / 25.4;
  for (int page = from; page <= to; ++page) {
    // begin() already opens the first page, so newPage() is called only between pages.
    if (page > from) device.newPage();
    PaintPage(painter, document.pages[static_cast<size_t>(page - 1)], pxPerMm);
  }
  return painter.end();
}

}  // namespace velmor::report
