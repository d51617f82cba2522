/*
 * A print-preview dialog that shows a ReportDocument through QPrintPreviewWidget. The widget asks
 * for pages through paintRequested and gets them from PaintDocument on the dialog's own full-page
 * printer. A toolbar built by AddCommand carries print, PDF export, page turning, zoom and close,
 * each with a window-wide key and a button reachable by Tab. Page turning goes through ShowPage,
 * which clamps the page number and refreshes the page label. PDF export proposes the folder of the
 * last successful export in the process before the constructor's exportDir.
 */
#include "ReportPreview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "MessageBox.h"
#include "ReportOutput.h"
#include "ReportPainter.h"

namespace velmor::report {

namespace {

// A title as a file name: the characters no file name holds become "_".
QString FileNameOf(const QString& title) {
  // Example: " a/b:c " becomes "a_b_c"; a title that is empty after trimming becomes "报表".
  QString name = title.trimmed();
  for (QChar& c : name)
    if (QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
  return name.isEmpty() ? QStringLiteral("报表") : name;
}

QString& LastExportDir() {
  // Shared by every preview in the process; it stays empty until an export succeeds.
  static QString dir;
  return dir;
}

}  // namespace

TReportPreview::TReportPreview(ReportDocument document, const QString& exportDir, QWidget* parent)
    : QDialog(parent), document_(std::move(document)), exportDir_(exportDir) {
  setObjectName(QStringLiteral("frmReportPreview"));
  setWindowTitle(QStringLiteral("打印预览 - ") + document_.title);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  // The printer the preview paints on; full page and the report's page layout match what
  // PaintDocument expects, as in a real print.
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setFullPage(true);
  printer_->setPageLayout(ReportPageLayout(document_.paper));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("PreviewToolBar"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(toolBar_);

  view_ = new QPrintPreviewWidget(printer_.get(), this);
  view_->setObjectName(QStringLiteral("PreviewView"));
  connect(view_, &QPrintPreviewWidget::paintRequested, this,
          [this](QPrinter* printer) { PaintDocument(*printer, document_); });
  // Keeps the label in step when the widget itself changes the current page, not only through
  // ShowPage.
  connect(view_, &QPrintPreviewWidget::previewChanged, this, &TReportPreview::UpdatePageLabel);
  layout->addWidget(view_, 1);

  auto* print = AddCommand(QStringLiteral("打印"), "actPrint", QKeySequence(Qt::CTRL | Qt::Key_P),
                           QStringLiteral("选择打印机打印 (Ctrl+P)"));
  connect(print, &QAction::triggered, this, &TReportPreview::PrintClick);
  auto* pdf = AddCommand(QStringLiteral("导出PDF"), "actExportPdf", QKeySequence(Qt::CTRL | Qt::Key_E),
                         QStringLiteral("导出为PDF文件 (Ctrl+E)"));
  connect(pdf, &QAction::triggered, this, &TReportPreview::ExportPdfClick);
  toolBar_->addSeparator();
  connect(AddCommand(QStringLiteral("首页"), "actFirstPage", QKeySequence(Qt::Key_Home), QStringLiteral("第一页 (Home)")),
          &QAction::triggered, this, [this] { ShowPage(1); });
  connect(AddCommand(QStringLiteral("上一页"), "actPriorPage", QKeySequence(Qt::Key_PageUp),
                     QStringLiteral("上一页 (PgUp)")),
          &QAction::triggered, this, [this] { ShowPage(CurrentPage() - 1); });
  connect(AddCommand(QStringLiteral("下一页"), "actNextPage", QKeySequence(Qt::Key_PageDown),
                     QStringLiteral("下一页 (PgDn)")),
          &QAction::triggered, this, [this] { ShowPage(CurrentPage() + 1); });
  connect(AddCommand(QStringLiteral("末页"), "actLastPage", QKeySequence(Qt::Key_End), QStringLiteral("最后一页 (End)")),
          &QAction::triggered, this, [this] { ShowPage(view_->pageCount()); });
  lPage = new QLabel(this);
  lPage->setObjectName(QStringLiteral("lPage"));
  lPage->setContentsMargins(8, 0, 8, 0);
  toolBar_->addWidget(lPage);
  toolBar_->addSeparator();
  connect(AddCommand(QStringLiteral("放大"), "actZoomIn", QKeySequence(Qt::CTRL | Qt::Key_Plus), QStringLiteral("放大 (Ctrl++)")),
          &QAction::triggered, view_, [this] { view_->zoomIn(); });
  connect(AddCommand(QStringLiteral("缩小"), "actZoomOut", QKeySequence(Qt::CTRL | Qt::Key_Minus), QStringLiteral("缩小 (Ctrl+-)")),
          &QAction::triggered, view_, [this] { view_->zoomOut(); });
  connect(AddCommand(QStringLiteral("适合宽度"), "actFitWidth", QKeySequence(Qt::CTRL | Qt::Key_W),
                     QStringLiteral("页宽 (Ctrl+W)")),
          &QAction::triggered, view_, &QPrintPreviewWidget::fitToWidth);
  connect(AddCommand(QStringLiteral("整页"), "actFitPage", QKeySequence(Qt::CTRL | Qt::Key_0), QStringLiteral("整页 (Ctrl+0)")),
          &QAction::triggered, view_, &QPrintPreviewWidget::fitInView);
  toolBar_->addSeparator();
  // No key is given here; Esc reaches reject through QDialog's own handling of the Escape key.
  connect(AddCommand(QStringLiteral("关闭"), "actClose", QKeySequence(), QStringLiteral("关闭预览 (Esc)")),
          &QAction::triggered, this, &QDialog::reject);
  lStatus = new QLabel(this);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  lStatus->setContentsMargins(8, 0, 8, 0);
  toolBar_->addWidget(lStatus);

  view_->fitInView();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    // The dialog opens at four fifths of the primary screen's free area, or at 1000×700 when there
    // is no screen.
    resize(available.width() * 4 / 5, available.height() * 4 / 5);
  } else {
    resize(1000, 700);
  }
  UpdatePageLabel();
}

TReportPreview::~TReportPreview() = default;

QAction* TReportPreview::AddCommand(const QString& caption, const char* name, const QKeySequence& key,
                                    const QString& hint) {
  QAction* action = toolBar_->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(key);
  // WindowShortcut makes each key work from anywhere in the preview window.
  action->setShortcutContext(Qt::WindowShortcut);
  action->setToolTip(hint);
  if (QWidget* button = toolBar_->widgetForAction(action)) {
    // Tab reaches every command, as well as its key.
    button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(name).mid(3));
    button->setFocusPolicy(Qt::TabFocus);
  }
  return action;
}

int TReportPreview::CurrentPage() const { return view_->currentPage(); }

void TReportPreview::ShowPage(int page) {
  // Example with 5 pages: 0 becomes 1 and 9 becomes 5. With no pages yet the upper bound is still
  // 1.
  page = std::clamp(page, 1, std::max(1, view_->pageCount()));
  view_->setCurrentPage(page);
  UpdatePageLabel();
}

void TReportPreview::UpdatePageLabel() {
  // The total comes from the document, not from the widget, and the current page shows as at least
  // 1.
  lPage->setText(QStringLiteral("第 %1 页 共 %2 页").arg(std::max(1, view_->currentPage())).arg(document_.pages.size()));
}

// The result is not needed: PrintReportDocument already tells the user about failures.
void TReportPreview::PrintClick() { PrintReportDocument(document_, true, this); }

void TReportPreview::ExportPdfClick() {
  // The folder is the last export's, else the constructor's, else the home folder when that one is
  // empty or gone.
  QString dir = LastExportDir().isEmpty() ? exportDir_ : LastExportDir();
  if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::homePath();
  QFileDialog dialog(this, QStringLiteral("导出PDF"), dir, QStringLiteral("PDF文件 (*.pdf)"));
  dialog.setObjectName(QStringLiteral("dlgExportPdf"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.selectFile(FileNameOf(document_.title) + QStringLiteral(".pdf"));
  // Cancelling, or accepting with no file, leaves everything unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ExportPdf(dialog.selectedFiles().first());
}

bool TReportPreview::ExportPdf(const QString& path) {
  QString error;
  if (!WriteReportPdf(document_, path, &error)) {
    ShowError(this, error);
    return false;
  }
  // The folder is remembered only after the file was written.
  LastExportDir() = QFileInfo(path).absolutePath();
  lStatus->setText(QStringLiteral("已导出：") + QDir::toNativeSeparators(path));
  return true;
}

}  // namespace velmor::report
