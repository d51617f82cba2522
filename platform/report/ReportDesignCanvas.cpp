/*
 * Draws a report template's bands to scale inside one widget and turns mouse and keyboard input
 * into edits of a shared TReportDesignModel. Every geometry query starts from BandBody, which
 * stacks each band's name strip and body down the page, so painting, hit testing and the JSON
 * rectangle list agree on where things are. A press runs HitTest, selects what it found and
 * records the starting item, handle, column or band length. Each later move and the release
 * recompute the result from that recorded start and the snapped mouse offset, not from the
 * previous move. The model's changed signal resizes and repaints the widget, while
 * selectionChanged only repaints it.
 */
#include "ReportDesignCanvas.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ReportLayout.h"
#include "ReportPainter.h"

namespace velmor::report {

namespace {

// Layout in widget pixels: the paper starts kMargin from the widget's edge, each band body lies
// kStripHeight below its strip's top, and kBandGap separates one body from the next strip.
constexpr int kMargin = 12;        // pixels around the paper
constexpr int kStripHeight = 18;   // the strip naming a band
constexpr int kBandGap = 4;
constexpr int kSampleRows = 2;     // the table shows its caption and two rows
constexpr double kGrip = 4;        // pixels within which an edge is taken
// Side length in pixels of each square resize handle.
constexpr double kHandle = 6;
constexpr double kSnap = 0.5;      // millimetres
// Smallest width or height, in millimetres, that dragging or the arrow keys leave a non-line item
// or a table column.
constexpr double kSmallestItem = 1;

const QColor kDesk(160, 160, 160);
const QColor kStrip(220, 220, 228);
const QColor kSelection(0, 90, 200);
const QColor kSelectedBand(225, 236, 255);
const QColor kMarginGuide(150, 170, 210);
const QColor kSampleText(110, 110, 110);

// Key written as the band field of ItemRectsJson's entries.
const char* BandKey(BandKind kind) {
  switch (kind) {
    case BandKind::ReportHeader: return "reportHeader";
    case BandKind::PageHeader: return "pageHeader";
    case BandKind::Detail: return "detail";
    case BandKind::ReportFooter: return "reportFooter";
    case BandKind::PageFooter: return "pageFooter";
  }
  return "";
}

}  // namespace

// Rounds to the nearest multiple of kSnap: 1.3 mm gives round(2.6) = 3 steps, so 1.5 mm; 0.2 mm
// gives round(0.4) = 0 steps.
double SnapToGrid(double mm) { return std::round(mm / kSnap) * kSnap; }

TReportDesignCanvas::TReportDesignCanvas(TReportDesignModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("DesignCanvas"));
  // Strong focus lets the arrow and Delete keys reach keyPressEvent; mouse tracking delivers moves
  // without a pressed button, so mouseMoveEvent can set the hover cursor.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAutoFillBackground(true);
  // The window colour fills everything outside the bands, including the margins and the gaps
  // between bands.
  QPalette desk = palette();
  desk.setColor(QPalette::Window, kDesk);
  setPalette(desk);
  // Edits can change band heights and the paper's width, and so the widget's size, which is why
  // they go through Relayout; a new selection only needs a repaint.
  connect(&model_, &TReportDesignModel::changed, this, &TReportDesignCanvas::Relayout);
  connect(&model_, &TReportDesignModel::selectionChanged, this, qOverload<>(&QWidget::update));
  Relayout();
}

void TReportDesignCanvas::SetPixelsPerMm(double scale) {
  // Bounds the zoom to 0.5–20 pixels per millimetre, then resizes the widget to the new drawing.
  scale_ = std::clamp(scale, 0.5, 20.0);
  Relayout();
}

double TReportDesignCanvas::PaperWidthMm() const { return model_.Template().paper.PageSize().width(); }

void TReportDesignCanvas::Relayout() {
  // The designer's scroll area does not resize this widget, so its size follows sizeHint after
  // every change.
  resize(sizeHint());
  update();
}

QSize TReportDesignCanvas::sizeHint() const {
  // The page footer body's bottom plus one margin gives the height; the width is the paper at
  // scale plus a margin on each side, e.g. a 210 mm paper at scale 3 gives ceil(24 + 630) = 654
  // pixels.
  const QRectF last = BandBody(BandKind::PageFooter);
  return QSize(static_cast<int>(std::ceil(2 * kMargin + PaperWidthMm() * scale_)),
               static_cast<int>(std::ceil(last.bottom() + kMargin)));
}

QRectF TReportDesignCanvas::BandBody(BandKind kind) const {
  const ReportTemplate& report = model_.Template();
  // Walks the bands in kBandOrder, adding each strip before its body and a gap after it, until it
  // reaches the one asked for. The detail band's height is its caption plus kSampleRows rows, not
  // a stored height. With kMargin 12 the first body starts at y = 30. A kind not in kBandOrder
  // gives an empty rectangle.
  double y = kMargin;
  for (BandKind band : kBandOrder) {
    y += kStripHeight;
    const double height = band == BandKind::Detail
                              ? (report.detail.captionHeight + kSampleRows * report.detail.rowHeight) * scale_
                              : report.Band(band).height * scale_;
    if (band == kind) return QRectF(kMargin, y, PaperWidthMm() * scale_, height);
    y += height + kBandGap;
  }
  return QRectF();
}

QPointF TReportDesignCanvas::BandOrigin(BandKind kind) const {
  // Items are placed from the paper's left margin, not from the paper's edge, and from the top of
  // the band's body.
  return QPointF(kMargin + model_.Template().paper.left * scale_, BandBody(kind).top());
}

QRectF TReportDesignCanvas::ItemRect(BandKind kind, int index) const {
  const std::vector<ReportItem>& items = model_.Template().Band(kind).items;
  // An index outside the band's items gives an empty rectangle.
  if (index < 0 || index >= static_cast<int>(items.size())) return QRectF();
  const ReportItem& item = items[static_cast<size_t>(index)];
  const QPointF origin = BandOrigin(kind);
  // Normalised because a line's w and h are its end's offset from its start and may be negative: a
  // line from x 10 to x 4 has w = -6 and becomes a rectangle starting at x 4.
  return QRectF(origin.x() + item.x * scale_, origin.y() + item.y * scale_, item.w * scale_, item.h * scale_)
      .normalized();
}

QString TReportDesignCanvas::ItemRectsJson() const {
  // Lists the items band by band in kBandOrder, each with its index within its band and its
  // rectangle in widget pixels.
  QJsonArray out;
  for (BandKind band : kBandOrder) {
    const std::vector<ReportItem>& items = model_.Template().Band(band).items;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      const QRectF rect = ItemRect(band, i);
      out.append(QJsonObject{{"band", QLatin1String(BandKey(band))},
                             {"index", i},
                             {"name", items[static_cast<size_t>(i)].name},
                             {"x", rect.x()},
                             {"y", rect.y()},
                             {"w", rect.width()},
                             {"h", rect.height()}});
    }
  }
  return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

std::vector<QRectF> TReportDesignCanvas::Handles(const QRectF& rect, ItemType type) const {
  // Builds a kHandle-sized square centred on a point.
  auto at = [](QPointF centre) { return QRectF(centre - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)); };
  if (type == ItemType::Line) {
    // A line is held by its two ends: handle 0 its start, 4 its end.
    const ReportItem* item = model_.SelectedItem();
    const QPointF origin = BandOrigin(model_.Selection().band);
    const QPointF start = origin + QPointF(item->x, item->y) * scale_;
    const QPointF end = start + QPointF(item->w, item->h) * scale_;
    // The other six entries stay null rectangles, which painting and hit testing skip, so the
    // indices keep their box meanings: 0 is the top-left slot and 4 the bottom-right.
    std::vector<QRectF> handles(8);
    handles[0] = at(start);
    handles[4] = at(end);
    return handles;
  }
  // Boxes get eight handles clockwise from the top-left corner, corners at even indices and edge
  // midpoints at odd ones; the cursor table in mouseMoveEvent and the edge tests in ApplyDrag rely
  // on this order.
  const QPointF c = rect.center();
  return {at(rect.topLeft()),     at({c.x(), rect.top()}),    at(rect.topRight()), at({rect.right(), c.y()}),
          at(rect.bottomRight()), at({c.x(), rect.bottom()}), at(rect.bottomLeft()), at({rect.left(), c.y()})};
}

// ---- painting --------------------------------------------------------------------------------

void TReportDesignCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Bands are painted first so the selection outline and handles drawn next lie on top of the band
  // fills.
  for (BandKind band : kBandOrder) PaintBand(painter, band);

  const DesignSelection& selection = model_.Selection();
  if (const ReportItem* item = model_.SelectedItem()) {
    const QRectF rect = ItemRect(selection.band, selection.item);
    QPen dashed(kSelection, 1, Qt::DashLine);
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    // A line gets no outline, only its two end handles.
    if (item->type != ItemType::Line) painter.drawRect(rect);
    painter.setPen(kSelection);
    painter.setBrush(Qt::white);
    for (const QRectF& handle : Handles(rect, item->type))
      if (!handle.isNull()) painter.drawRect(handle);
  }
}

void TReportDesignCanvas::PaintBand(QPainter& painter, BandKind kind) {
  const ReportTemplate& report = model_.Template();
  const QRectF body = BandBody(kind);
  // The strip sits directly above the body, inside the gap BandBody leaves for it.
  const QRectF strip(body.left(), body.top() - kStripHeight, body.width(), kStripHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kStrip);
  painter.drawRect(strip);
  painter.setPen(Qt::black);
  painter.setFont(font());
  // The detail strip shows the row height; the other strips show the band's height.
  const double height = kind == BandKind::Detail ? report.detail.rowHeight : report.Band(kind).height;
  const QString caption = kind == BandKind::Detail ? QStringLiteral("%1（行高 %2 mm）") : QStringLiteral("%1（高 %2 mm）");
  painter.drawText(strip.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   caption.arg(BandCaption(kind)).arg(height));

  const DesignSelection& selection = model_.Selection();
  // A band or the table is highlighted only when it is selected itself; a selected item inside it
  // leaves it white.
  const bool selected = selection.kind != DesignSelection::Kind::Item &&
                        selection.kind != DesignSelection::Kind::None && selection.band == kind;
  painter.setBrush(selected ? kSelectedBand : QColor(Qt::white));
  painter.setPen(Qt::NoPen);
  painter.drawRect(body);
  // The margins, where nothing prints well.
  painter.setPen(QPen(kMarginGuide, 1, Qt::DotLine));
  // Guides at the paper's left and right margins, measured in from the body's edges.
  const double left = body.left() + report.paper.left * scale_;
  const double right = body.right() - report.paper.right * scale_;
  painter.drawLine(QPointF(left, body.top()), QPointF(left, body.bottom()));
  painter.drawLine(QPointF(right, body.top()), QPointF(right, body.bottom()));

  painter.save();
  // Clipping keeps items and table lines that overrun the band out of the next strip; save and
  // restore undo the clip and the translation.
  painter.setClipRect(body);
  if (kind == BandKind::Detail) {
    PaintTable(painter);
  } else {
    static const ReportData kNoData;  // the designer shows the placeholders as written
    const QPointF origin = BandOrigin(kind);
    // Translating to the band origin lets each primitive be laid out from (0, 0).
    painter.translate(origin);
    for (const ReportItem& item : report.Band(kind).items)
      PaintPrimitive(painter, ItemPrimitive(report, item, QPointF(), kNoData, nullptr), scale_);
  }
  painter.restore();
}

void TReportDesignCanvas::PaintTable(QPainter& painter) {
  const ReportTemplate& report = model_.Template();
  const DetailTable& table = report.detail;
  // The table's x is measured from the left margin; its top is the band's top.
  const QPointF origin = BandOrigin(BandKind::Detail) + QPointF(table.x * scale_, 0);
  const double width = table.Width() * scale_;
  // The rule width is scaled to pixels but never drawn thinner than one pixel, so thin rules stay
  // visible when zoomed out.
  painter.setPen(QPen(Qt::black, std::max(1.0, table.lineWidth * scale_)));
  double x = origin.x();
  const double bottom = origin.y() + (table.captionHeight + kSampleRows * table.rowHeight) * scale_;
  painter.drawLine(QPointF(x, origin.y()), QPointF(x, bottom));
  // Draws kSampleRows + 2 horizontal rules: the top, the foot of the caption and the foot of each
  // sample row. With captionHeight 8, rowHeight 6 and scale 3 they fall 0, 24, 42 and 60 pixels
  // below the top.
  for (int row = 0; row <= kSampleRows + 1; ++row) {
    const double y = origin.y() + (row == 0 ? 0 : (table.captionHeight + (row - 1) * table.rowHeight) * scale_);
    painter.drawLine(QPointF(origin.x(), y), QPointF(origin.x() + width, y));
  }
  const QFont caption = ReportFont(report.Resolve(table.captionFont), scale_, logicalDpiY());
  const QFont cell = ReportFont(report.Resolve(table.font), scale_, logicalDpiY());
  // Columns are laid left to right by width; each draws its caption, one sample cell and its
  // right-hand rule, so x ends at the table's right edge.
  for (const TableColumn& column : table.columns) {
    const double w = column.width * scale_;
    const QRectF head(x, origin.y(), w, table.captionHeight * scale_);
    painter.setFont(caption);
    painter.setPen(Qt::black);
    painter.drawText(head, Qt::AlignCenter, column.caption);
    painter.setFont(cell);
    painter.setPen(kSampleText);
    // The sample cell is inset by one millimetre (scale_ pixels) on each side.
    const QRectF first(x + scale_, head.bottom(), w - 2 * scale_, table.rowHeight * scale_);
    Qt::Alignment align = Qt::AlignVCenter;
    align |= column.align == HAlign::Right ? Qt::AlignRight : column.align == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    // The sample shows the bound field's name in brackets, aligned as the column is set.
    painter.drawText(first, align, QStringLiteral("[%1]").arg(column.field));
    x += w;
    painter.setPen(QPen(Qt::black, std::max(1.0, table.lineWidth * scale_)));
    painter.drawLine(QPointF(x, origin.y()), QPointF(x, bottom));
  }
}

// ---- the mouse -------------------------------------------------------------------------------

TReportDesignCanvas::Hit TReportDesignCanvas::HitTest(QPointF at) const {
  // Tests in priority order: the selected item's handles, then each band's lower edge, then the
  // band's contents. The first match wins, so a handle beats the item under it and a band edge
  // beats an item touching it.
  Hit hit;
  const ReportTemplate& report = model_.Template();
  const DesignSelection& selection = model_.Selection();
  if (const ReportItem* item = model_.SelectedItem()) {
    const std::vector<QRectF> handles = Handles(ItemRect(selection.band, selection.item), item->type);
    for (int i = 0; i < static_cast<int>(handles.size()); ++i) {
      // Each handle is grown by one pixel on every side to make it easier to grab.
      if (!handles[static_cast<size_t>(i)].isNull() && handles[static_cast<size_t>(i)].adjusted(-1, -1, 1, 1).contains(at))
        return {Drag::Resize, selection, i, -1};
    }
  }
  for (BandKind band : kBandOrder) {
    const QRectF body = BandBody(band);
    // The detail band's height follows its rows, so only the other bands can be resized by their
    // lower edge, within kGrip pixels above or below it.
    if (band != BandKind::Detail && std::abs(at.y() - body.bottom()) <= kGrip && at.x() >= body.left() &&
        at.x() <= body.right())
      return {Drag::BandHeight, DesignSelection::OfBand(band), -1, -1};
    // The body is taken one pixel taller so a click on its bottom line counts as inside.
    if (!body.adjusted(0, 0, 0, 1).contains(at)) continue;
    if (band == BandKind::Detail) {
      // Column edges are found by summing widths from the table's left: widths of 20 and 30 mm at
      // scale 3 put the edges 60 and 150 pixels to its right, each grabbable within kGrip.
      double x = BandOrigin(band).x() + report.detail.x * scale_;
      for (int c = 0; c < static_cast<int>(report.detail.columns.size()); ++c) {
        x += report.detail.columns[static_cast<size_t>(c)].width * scale_;
        if (std::abs(at.x() - x) <= kGrip) return {Drag::ColumnWidth, DesignSelection::OfBand(band), -1, c};
      }
      return {Drag::None, DesignSelection::OfBand(band), -1, -1};
    }
    // The item drawn last lies on top.
    const std::vector<ReportItem>& items = report.Band(band).items;
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
      // Each item is grown by kGrip pixels, so a zero-height line can still be hit.
      if (ItemRect(band, i).adjusted(-kGrip, -kGrip, kGrip, kGrip).contains(at))
        return {Drag::Move, DesignSelection::OfItem(band, i), -1, -1};
    }
    return {Drag::None, DesignSelection::OfBand(band), -1, -1};
  }
  // Outside every band the default Hit has no drag and no selection, and a press on it clears the
  // selection.
  return hit;
}

void TReportDesignCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Taking focus lets the arrow and Delete keys act on what the click selects.
  setFocus(Qt::MouseFocusReason);
  const Hit hit = HitTest(event->position());
  drag_ = hit.drag;
  pressAt_ = event->position();
  if (hit.selection.kind == DesignSelection::Kind::None) {
    model_.Select(DesignSelection());
    return;
  }
  model_.Select(hit.selection);
  // A copy of the item as it was at the press; ApplyDrag measures every move from it, not from the
  // item's current state.
  if (const ReportItem* item = model_.SelectedItem()) pressedItem_ = *item;
  pressedHandle_ = hit.handle;
  pressedColumn_ = hit.column;
  pressedBand_ = hit.selection.band;
  // The starting length is the column's width for a column drag and the band's height otherwise;
  // only band-height and column-width drags read it.
  pressedLength_ = hit.drag == Drag::ColumnWidth ? model_.Template().detail.columns[static_cast<size_t>(hit.column)].width
                                                 : model_.Template().BandHeight(hit.selection.band);
}

void TReportDesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  // While a drag is under way and the left button is held, moves edit; otherwise they only set the
  // hover cursor from a fresh hit test.
  if (drag_ != Drag::None && (event->buttons() & Qt::LeftButton)) {
    ApplyDrag(event->position());
    return;
  }
  const Hit hit = HitTest(event->position());
  switch (hit.drag) {
    case Drag::Move: setCursor(Qt::SizeAllCursor); break;
    case Drag::BandHeight: setCursor(Qt::SizeVerCursor); break;
    case Drag::ColumnWidth: setCursor(Qt::SizeHorCursor); break;
    case Drag::Resize: {
      // Indexed by handle number in the clockwise order of Handles, so opposite corners share a
      // diagonal cursor.
      static const Qt::CursorShape kShapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                Qt::SizeBDiagCursor, Qt::SizeHorCursor};
      setCursor(kShapes[hit.handle]);
      break;
    }
    case Drag::None: unsetCursor(); break;
  }
}

void TReportDesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
  // The release applies the final position once more, then ends the drag.
  if (event->button() == Qt::LeftButton && drag_ != Drag::None) ApplyDrag(event->position());
  drag_ = Drag::None;
}

void TReportDesignCanvas::ApplyDrag(QPointF at) {
  // Offsets are turned into millimetres and snapped: at scale 3 a 10-pixel move is 3.33 mm, which
  // becomes round(6.67) × 0.5 = 3.5 mm.
  const double dx = SnapToGrid((at.x() - pressAt_.x()) / scale_);
  const double dy = SnapToGrid((at.y() - pressAt_.y()) / scale_);
  const ReportItem& from = pressedItem_;
  switch (drag_) {
    case Drag::None: return;
    case Drag::Move:
      model_.EditSelectedItem([&](ReportItem& item) {
        // An unchanged position leaves the item's fields as they are.
        if (item.x == from.x + dx && item.y == from.y + dy) return;
        item.x = from.x + dx;
        item.y = from.y + dy;
      });
      return;
    case Drag::Resize:
      model_.EditSelectedItem([&](ReportItem& item) {
        // Handle 0 moves a line's start while w and h shrink by the same amount, which keeps its
        // end fixed; handle 4 moves only the end. Lines are not clamped, so an end may cross over
        // its start.
        if (item.type == ItemType::Line) {
          if (pressedHandle_ == 0) {
            item.x = from.x + dx;
            item.y = from.y + dy;
            item.w = from.w - dx;
            item.h = from.h - dy;
          } else {
            item.w = from.w + dx;
            item.h = from.h + dy;
          }
          return;
        }
        const int h = pressedHandle_;
        // The left and top edges move the origin and shrink the size by the same amount, limited
        // so the size stays at least kSmallestItem: from x 10, w 5, a drag of dx 6 moves only 4,
        // giving x 14 and w 1.
        if (h == 0 || h == 6 || h == 7) {  // left edge
          const double moved = std::min(dx, from.w - kSmallestItem);
          item.x = from.x + moved;
          item.w = from.w - moved;
        }
        // The right and bottom edges change only the size, clamped to kSmallestItem.
        if (h == 2 || h == 3 || h == 4) item.w = std::max(kSmallestItem, from.w + dx);
        if (h == 0 || h == 1 || h == 2) {  // top edge
          const double moved = std::min(dy, from.h - kSmallestItem);
          item.y = from.y + moved;
          item.h = from.h - moved;
        }
        if (h == 4 || h == 5 || h == 6) item.h = std::max(kSmallestItem, from.h + dy);
      });
      return;
    case Drag::BandHeight: {
      // A band may shrink to zero height; the check below skips the edit when nothing changes, so
      // idle moves neither raise the revision nor trigger a relayout.
      const double height = std::max(0.0, pressedLength_ + dy);
      if (model_.Template().Band(pressedBand_).height == height) return;
      model_.Edit([&](ReportTemplate& report) { report.Band(pressedBand_).height = height; });
      return;
    }
    case Drag::ColumnWidth: {
      // A column keeps at least kSmallestItem millimetres; as with bands, an unchanged width is
      // not edited.
      const double width = std::max(kSmallestItem, pressedLength_ + dx);
      if (model_.Template().detail.columns[static_cast<size_t>(pressedColumn_)].width == width) return;
      model_.Edit([&](ReportTemplate& report) { report.detail.columns[static_cast<size_t>(pressedColumn_)].width = width; });
      return;
    }
  }
}

// ---- the keyboard ----------------------------------------------------------------------------

void TReportDesignCanvas::keyPressEvent(QKeyEvent* event) {
  // Without a selected item every key goes to the base class, which passes it on.
  if (!model_.SelectedItem()) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (event->key() == Qt::Key_Delete) {
    model_.DeleteSelectedItem();
    return;
  }
  // Ctrl gives 0.1 mm steps instead of the 0.5 mm snap step; Shift, read below, resizes instead of
  // moving.
  const double step = (event->modifiers() & Qt::ControlModifier) ? 0.1 : kSnap;
  double dx = 0;
  double dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    // Any other key goes to the base class unhandled.
    default: QWidget::keyPressEvent(event); return;
  }
  const bool resize = event->modifiers() & Qt::ShiftModifier;
  model_.EditSelectedItem([&](ReportItem& item) {
    // Tenths are kept as tenths: repeated steps add no binary noise.
    auto tenths = [](double mm) { return std::round(mm * 10) / 10; };
    // Lines keep signed w and h, so shrinking can reverse their direction; other items keep at
    // least kSmallestItem.
    if (resize) {
      const bool line = item.type == ItemType::Line;
      item.w = tenths(line ? item.w + dx : std::max(kSmallestItem, item.w + dx));
      item.h = tenths(line ? item.h + dy : std::max(kSmallestItem, item.h + dy));
    } else {
      item.x = tenths(item.x + dx);
      item.y = tenths(item.y + dy);
    }
  });
}

}  // namespace velmor::report
