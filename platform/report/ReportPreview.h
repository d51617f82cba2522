// The print preview: the laid-out pages at any zoom, turned page by page,
// printed through the print dialog or exported as a PDF. Every command has
// its key: Ctrl+P print, Ctrl+E "导出PDF", PgUp/PgDn/Home/End pages,
// Ctrl++ and Ctrl+- zoom, Esc closes.
#pragma once

#include <QDialog>
#include <memory>

#include "ReportLayout.h"

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;

namespace velmor::report {

class TReportPreview : public QDialog {
  Q_OBJECT

 public:
  // `exportDir` is where the first PDF is proposed.
  TReportPreview(ReportDocument document, const QString& exportDir, QWidget* parent = nullptr);
  ~TReportPreview() override;

  const ReportDocument& Document() const { return document_; }
  int CurrentPage() const;

  // Asks for a file (a dialog of the program's own, so the name can be
  // typed) and writes the PDF there.
  void ExportPdfClick();
  // Writes the PDF; on failure the user is told why.
  bool ExportPdf(const QString& path);
  void PrintClick();

 private:
  void ShowPage(int page);
  void UpdatePageLabel();
  QAction* AddCommand(const QString& caption, const char* name, const QKeySequence& key, const QString& hint);

  ReportDocument document_;
  QString exportDir_;
  std::unique_ptr<QPrinter> printer_;
  QPrintPreviewWidget* view_ = nullptr;
  QLabel* lPage = nullptr;
  QLabel* lStatus = nullptr;
  QToolBar* toolBar_ = nullptr;
};

}  // namespace velmor::report
