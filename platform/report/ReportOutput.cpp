/*
 * Sends a laid-out report document to a printer or to a PDF file. Both paths paint through
 * PaintDocument on a margin-free page layout from ReportPageLayout. A process-wide PrinterSetup
 * callback, stored by SetPrinterSetup, prepares the printer of direct prints only; prints through
 * the dialog ignore it. Printing errors are shown to the user here, while PDF errors go back to
 * the caller as text.
 */
#include "ReportOutput.h"

#include <QFile>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "MessageBox.h"
#include "ReportPainter.h"

namespace velmor::report {

namespace {

PrinterSetup& Setup() {
  static PrinterSetup setup;
  return setup;
}

constexpr int kPdfResolution = 600;

}  // namespace

void SetPrinterSetup(PrinterSetup setup) { Setup() = std::move(setup); }

bool PrintReportDocument(const ReportDocument& document, bool showDialog, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  // The callback runs before the full-page flag, page layout and document name are set, so those
  // three always override whatever it set on them.
  if (!showDialog && Setup()) Setup()(printer);
  printer.setFullPage(true);  // the template's margins are measured from the paper's edge
  printer.setPageLayout(ReportPageLayout(document.paper));
  printer.setDocName(document.title);
  // from = 1 and to = 0 together mean every page to PaintDocument; only a page range chosen in the
  // dialog replaces them.
  int from = 1;
  int to = 0;
  if (showDialog) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, static_cast<int>(document.pages.size()));
    if (dialog.exec() != QDialog::Accepted) return false;
    if (printer.printRange() == QPrinter::PageRange) {
      from = printer.fromPage();
      to = printer.toPage();
    }
  } else if (!Setup() && QPrinterInfo::availablePrinters().isEmpty()) {
    ShowError(parent, QStringLiteral("没有找到可用的打印机，单据没有打印。请先在系统中添加打印机。"));
    return false;
  }
  if (!PaintDocument(printer, document, from, to)) {
    ShowError(parent, QStringLiteral("无法在打印机“%1”上打印。").arg(printer.printerName()));
    return false;
  }
  return true;
}

bool WriteReportPdf(const ReportDocument& document, const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString());
    return false;
  }
  QPdfWriter writer(&file);
  writer.setResolution(kPdfResolution);
  writer.setPageLayout(ReportPageLayout(document.paper));
  writer.setTitle(document.title);
  writer.setCreator(QStringLiteral("Velmor"));
  const bool painted = PaintDocument(writer, document);
  // The file is closed before its error is checked, so a failure while closing is seen as well as
  // one while painting.
  file.close();
  if (!painted || file.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace velmor::report
