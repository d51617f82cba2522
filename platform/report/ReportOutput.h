// Where laid-out pages go: a printer, chosen in the print dialog or the
// system's default one, or a PDF file.
#pragma once

#include <QString>
#include <functional>

#include "ReportLayout.h"

class QPrinter;
class QWidget;

namespace velmor::report {

// Prints the document: in the print dialog's printer and page range, or
// straight on the system's default printer. Failures are shown to the user;
// false when nothing was printed.
bool PrintReportDocument(const ReportDocument& document, bool showDialog, QWidget* parent);

// Writes the document as a PDF with its fonts embedded; false with the
// reason in `error` when the file cannot be written.
bool WriteReportPdf(const ReportDocument& document, const QString& path, QString* error);

// Prepares the printer of a direct print in place of the system's default
// printer, for example to write it into a PDF file (nullptr restores the
// default printer).
using PrinterSetup = std::function<void(QPrinter& printer)>;
void SetPrinterSetup(PrinterSetup setup);

}  // namespace velmor::report
