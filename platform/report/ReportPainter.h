// Painting laid-out report pages on any device: a printer, a PDF file, the
// preview, the designer. Everything is placed in millimetres and scaled by
// the device's pixels per millimetre.
#pragma once

#include <QFont>
#include <QPageLayout>

#include "ReportLayout.h"

class QPagedPaintDevice;
class QPainter;

namespace velmor::report {

// The font of a resolved style, sized for a device of `deviceDpi` drawn at
// `pxPerMm` (a point is 25.4/72 mm on paper whatever the zoom).
QFont ReportFont(const FontStyle& style, double pxPerMm, int deviceDpi);

void PaintPrimitive(QPainter& painter, const Primitive& primitive, double pxPerMm);
void PaintPage(QPainter& painter, const ReportPage& page, double pxPerMm);

// The paper as a page layout without margins: the template keeps its own.
QPageLayout ReportPageLayout(const Paper& paper);

// Paints pages `from` to `to` (1-based, both included; 0 for the last) on
// a printer or PDF writer whose page layout is ReportPageLayout and whose
// painting starts at the paper's corner. False when painting cannot start.
bool PaintDocument(QPagedPaintDevice& device, const ReportDocument& document, int from = 1, int to = 0);

}  // namespace velmor::report
