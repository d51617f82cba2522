// The designer's drawing: the paper's bands one under another, drawn to
// scale, each under a strip that names it, with the items in them.
//
// The mouse selects an item (or a band, or the table), drags it, drags the
// handles of the selected item to resize it, a band's lower edge to change
// its height and a column's edge in the table to change the column's width;
// everything snaps to half millimetres. The arrow keys move the selected
// item by half a millimetre (with Ctrl a tenth), with Shift they resize it;
// Delete removes it.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <optional>

#include "ReportDesignModel.h"

namespace velmor::report {

class TReportDesignCanvas : public QWidget {
  Q_OBJECT
  // Read by tests that point at items on the screen.
  Q_PROPERTY(double pixelsPerMm READ PixelsPerMm)
  Q_PROPERTY(QString itemRects READ ItemRectsJson)

 public:
  explicit TReportDesignCanvas(TReportDesignModel& model, QWidget* parent = nullptr);

  double PixelsPerMm() const { return scale_; }
  void SetPixelsPerMm(double scale);
  // The paper's width in pixels at a scale of 1.
  double PaperWidthMm() const;

  // Where things are, in this widget's pixels.
  QRectF BandBody(BandKind kind) const;
  QPointF BandOrigin(BandKind kind) const;  // the items' (0, 0): the left margin at the band's top
  QRectF ItemRect(BandKind kind, int index) const;
  // Every item's rectangle as JSON: [{"band": "pageHeader", "index": 1, "name": "标题", "x":…, "y":…, "w":…, "h":…}]
  QString ItemRectsJson() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Drag { None, Move, Resize, BandHeight, ColumnWidth };
  struct Hit {
    Drag drag = Drag::None;
    DesignSelection selection;
    int handle = -1;  // of the selected item
    int column = -1;  // whose right edge is under the mouse
  };

  Hit HitTest(QPointF at) const;
  std::vector<QRectF> Handles(const QRectF& rect, ItemType type) const;
  void ApplyDrag(QPointF at);
  void Relayout();
  void PaintBand(QPainter& painter, BandKind kind);
  void PaintTable(QPainter& painter);

  TReportDesignModel& model_;
  double scale_ = 3;
  Drag drag_ = Drag::None;
  QPointF pressAt_;
  ReportItem pressedItem_;
  int pressedHandle_ = -1;
  int pressedColumn_ = -1;
  double pressedLength_ = 0;  // a band's height or a column's width when the drag began
  BandKind pressedBand_ = BandKind::PageHeader;
};

// Half-millimetre steps, as dragging places things.
double SnapToGrid(double mm);

}  // namespace velmor::report
