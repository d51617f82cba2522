// The report designer: a toolbar, the bands and items drawn to scale, and
// the property panel. It works on a copy of the attached report's template:
// committing puts the copy into the report (what its next preview shows),
// saving writes it to the report's template file (what every later load
// reads).
#pragma once

#include <QPointer>
#include <QWidget>

#include "ReportDesignModel.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolBar;

namespace velmor::report {

class TReportDesignCanvas;
class TReportEngine;
class TReportPropertyPanel;

class TReportDesigner : public QWidget {
  Q_OBJECT

 public:
  explicit TReportDesigner(QWidget* parent = nullptr);
  ~TReportDesigner() override;

  // Designs the report's template; the report's parameter names and its
  // data set's field names fill the designer's lists. A template that
  // could not be loaded is reported, and the design starts from an empty
  // one that saving writes to the report's file.
  void AttachReport(TReportEngine* report);
  TReportEngine* Report() const { return report_; }

  // True when the design holds edits not yet committed into the report.
  bool IsChanged() const;
  // Puts the design into the attached report.
  void Post();
  // Writes the design to the report's template file; false (after telling
  // the user) when it cannot.
  bool Save();
  // True when the design holds edits not yet saved to the file.
  bool IsModified() const;
  // Before closing: asks whether unsaved edits are saved. False keeps the
  // designer open.
  bool CanClose();

  // The parts, for the window that holds the designer and for tests.
  TReportDesignModel& Model() { return model_; }
  TReportDesignCanvas* Canvas() const { return canvas_; }
  TReportPropertyPanel* Panel() const { return panel_; }

  // The toolbar's commands.
  void AddItem(ItemType type);
  void EditColumns();
  void EditPaper();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyZoom();
  void UpdateStatus();

  TReportDesignModel model_;
  QPointer<TReportEngine> report_;
  int committedRevision_ = 0;
  int savedRevision_ = 0;
  QToolBar* toolBar_ = nullptr;
  QComboBox* cbZoom = nullptr;
  QScrollArea* scroll_ = nullptr;
  TReportDesignCanvas* canvas_ = nullptr;
  TReportPropertyPanel* panel_ = nullptr;
  QLabel* lDesignStatus = nullptr;
};

}  // namespace velmor::report
