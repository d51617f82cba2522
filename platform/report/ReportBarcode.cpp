/*
 * Encodes text with libzint into a vector symbol and paints the symbol's shapes with a QPainter,
 * scaling symbol units to the given area. FindKind maps the accepted kind names to zint
 * symbologies and marks which codes are 2-D. That flag decides whether the text line is drawn and
 * whether scaling keeps the proportions. The return value is an error text, which is empty on
 * success.
 */
#include "ReportBarcode.h"

#include <QPainter>
#include <memory>

#include <zint.h>

namespace velmor::report {

namespace {

// Lets unique_ptr free the symbol with ZBarcode_Delete on every return path.
struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

struct Kind {
  const char* name;
  int symbology;
  bool square;  // a 2-D code keeps its proportions
};

constexpr Kind kKinds[] = {
    {"code128", BARCODE_CODE128, false}, {"qrcode", BARCODE_QRCODE, true},      {"ean13", BARCODE_EANX, false},
    {"code39", BARCODE_CODE39, false},   {"datamatrix", BARCODE_DATAMATRIX, true}, {"pdf417", BARCODE_PDF417, true},
};

// Names are compared exactly, case included; an unknown name gives null.
const Kind* FindKind(const QString& name) {
  for (const Kind& kind : kKinds)
    if (name == QLatin1String(kind.name)) return &kind;
  return nullptr;
}

}  // namespace

QString PaintBarcode(QPainter& painter, const QRectF& area, const QString& symbology, const QString& data,
                     bool showText, const QFont& font) {
  const Kind* kind = FindKind(symbology);
  if (!kind) return QStringLiteral("不认识的条码类型“%1”").arg(symbology);
  if (data.isEmpty()) return QString();  // nothing to encode, nothing to draw
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) return QStringLiteral("条码库无法工作");
  symbol->symbology = kind->symbology;
  symbol->input_mode = UNICODE_MODE;
  symbol->show_hrt = 0;  // the text is drawn here, in the report's font
  const QByteArray utf8 = data.toUtf8();
  const int result = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                       static_cast<int>(utf8.size()), 0);
  // Results below ZINT_ERROR (warnings) are still drawn. An error, or an empty vector, answers
  // zint's errtxt.
  if (result >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0)
    return QString::fromUtf8(symbol->errtxt);

  const zint_vector& vector = *symbol->vector;
  QRectF bars = area;
  QRectF textArea;
  if (showText && !kind->square) {
    // The text strip gets the font's line height, capped at 30% of the area. Example: an area 40
    // high with a 16-pixel line gives 12 for text and 28 for bars.
    const double textHeight = std::min(area.height() * 0.3, QFontMetricsF(font).height());
    textArea = QRectF(area.left(), area.bottom() - textHeight, area.width(), textHeight);
    bars.setBottom(textArea.top());
  }
  // For a linear code the two scales differ, so the bars fill the area.
  double sx = bars.width() / vector.width;
  double sy = bars.height() / vector.height;
  // A 2-D code uses the smaller scale on both axes and is centred in the whole area. Example: a
  // 21×21 symbol in 200×100 gets scale 100/21, which makes a 100×100 square.
  if (kind->square) {
    sx = sy = std::min(sx, sy);
    bars = QRectF(0, 0, vector.width * sx, vector.height * sy);
    bars.moveCenter(area.center());
  }
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
    if (r->colour == 8) continue;  // white
    painter.drawRect(QRectF(bars.left() + r->x * sx, bars.top() + r->y * sy, r->width * sx, r->height * sy));
  }
  for (const zint_vector_circle* c = vector.circles; c; c = c->next) {
    if (c->colour) continue;
    const double rx = c->diameter * sx / 2;
    const double ry = c->diameter * sy / 2;
    painter.drawEllipse(QPointF(bars.left() + c->x * sx, bars.top() + c->y * sy), rx, ry);
  }
  if (!textArea.isEmpty()) {
    painter.setPen(Qt::black);
    painter.setFont(font);
    painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignBottom, data);
  }
  painter.restore();
  return QString();
}

}  // namespace velmor::report
