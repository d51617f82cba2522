// The paper settings of a template: a named paper or a size of the user's
// own, the orientation, the margins, and the report's font.
#pragma once

#include <QDialog>

#include "ReportTemplate.h"

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;

namespace velmor::report {

class TReportPaperDialog : public QDialog {
  Q_OBJECT

 public:
  TReportPaperDialog(const Paper& paper, const FontStyle& font, QWidget* parent = nullptr);

  Paper PaperChosen() const;
  FontStyle FontChosen() const;

  QComboBox* cbPaper;
  QDoubleSpinBox* edPaperWidth;
  QDoubleSpinBox* edPaperHeight;
  QComboBox* cbOrientation;
  QDoubleSpinBox* edMarginLeft;
  QDoubleSpinBox* edMarginTop;
  QDoubleSpinBox* edMarginRight;
  QDoubleSpinBox* edMarginBottom;
  QFontComboBox* edReportFont;
  QDoubleSpinBox* edReportFontSize;

 private:
  FontStyle font_;
};

}  // namespace velmor::report
