// The template designer window "模板设计": the designer of the bill's
// report, with "预览" above it. It is made once at start and shown modal by
// the bill window's "编辑打印模板", attached to that window's report.
#pragma once

#include <QDialog>

class QPushButton;
namespace velmor::report {
class TReportDesigner;
}

class TReportDesignForm : public QDialog {
  Q_OBJECT

 public:
  explicit TReportDesignForm(QWidget* parent = nullptr);
  ~TReportDesignForm() override;

  // Shows the window modal, centred on the screen, until it is closed.
  void ShowModal();

  // "预览": the report as designed so far, with the bill's data.
  void Button1Click();
  // Closing: unsaved edits are offered for saving (false keeps the window
  // open); edits not yet in the report are committed into it.
  bool FormClose();

  QWidget* Panel1;
  QPushButton* Button1;
  velmor::report::TReportDesigner* RptDesigner;

 protected:
  void done(int result) override;
};

// The instance made at start, while it lives.
extern TReportDesignForm* ReportDesignForm;
