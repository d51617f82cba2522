// The designer's property panel: what can be set of the selected item, band
// or table, applied as soon as it is changed. Field and parameter names are
// picked from lists, never typed.
#pragma once

#include <QWidget>

#include "ReportDesignModel.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmor::report {

class TReportPropertyPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TReportPropertyPanel(TReportDesignModel& model, QWidget* parent = nullptr);

  // Fills the name lists from the model.
  void RefreshNameLists();

 signals:
  // The table's "编辑列…" button.
  void editColumnsRequested();

 private:
  void Refresh();
  void ShowRows(const std::vector<QWidget*>& shown);
  QDoubleSpinBox* MakeLength(const char* name, double minimum = -1000);
  void Insert(const QString& placeholder);
  void ChooseImage();

  TReportDesignModel& model_;
  QFormLayout* form_ = nullptr;
  bool refreshing_ = false;

 public:
  // The controls, by their object names.
  QLabel* lKind;
  QLineEdit* edName;
  QLineEdit* edText;
  QComboBox* cbParameter;
  QComboBox* cbField;
  QFontComboBox* edFontFamily;
  QDoubleSpinBox* edFontSize;
  QCheckBox* cbBold;
  QCheckBox* cbItalic;
  QComboBox* cbAlign;
  QComboBox* cbVAlign;
  QCheckBox* cbWrap;
  QDoubleSpinBox* edLeft;
  QDoubleSpinBox* edTop;
  QDoubleSpinBox* edWidth;
  QDoubleSpinBox* edHeight;
  QDoubleSpinBox* edBorder;
  QComboBox* cbFormat;
  QComboBox* cbSymbology;
  QCheckBox* cbShowText;
  QPushButton* btnImage;
  QDoubleSpinBox* edBandHeight;
  QDoubleSpinBox* edTableLeft;
  QDoubleSpinBox* edCaptionHeight;
  QDoubleSpinBox* edRowHeight;
  QDoubleSpinBox* edTableFontSize;
  QDoubleSpinBox* edLineWidth;
  QCheckBox* cbFillEmptyRows;
  QPushButton* btnColumns;
};

}  // namespace velmor::report
