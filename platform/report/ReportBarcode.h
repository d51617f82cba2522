// Barcodes and 2-D codes drawn as vector shapes, encoded by libzint.
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace velmor::report {

// Draws the code of `data` into `area` (device pixels): a linear code
// stretched to the area, a 2-D code square in its middle. With `showText`
// the data stands under the bars of a linear code. Answers the encoder's
// message when the data cannot be encoded in that kind (nothing is drawn),
// or an empty text.
QString PaintBarcode(QPainter& painter, const QRectF& area, const QString& symbology, const QString& data,
                     bool showText, const QFont& font);

}  // namespace velmor::report
