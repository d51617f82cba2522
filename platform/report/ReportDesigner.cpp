/*
 * Assembles the designer: a toolbar of commands, a scrollable canvas and a property panel that
 * share one TReportDesignModel, and a status line. AttachReport loads an engine's template into
 * the model and records its revision as both committed and saved. Post later pushes the model's
 * template to the engine and Save writes it to the engine's file, each moving its own mark.
 * Comparing the model's revision with those marks tells whether the engine or the file is behind
 * the edits.
 */
#include "ReportDesigner.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "MessageBox.h"
#include "ReportColumnsDialog.h"
#include "ReportDesignCanvas.h"
#include "ReportEngine.h"
#include "ReportPaperDialog.h"
#include "ReportPropertyPanel.h"
#include "ReportTemplateFile.h"

namespace velmor::report {

namespace {

constexpr int kPanelWidth = 290;
// The zoom list: fit the paper's width, or so many screen pixels per
// millimetre of paper at 100 %.
const char* const kZoomNames[] = {"适合宽度", "100%", "150%", "200%"};
// Zero marks the fit-width entry; the other factors multiply the screen's pixels per millimetre.
constexpr double kZoomFactors[] = {0, 1.0, 1.5, 2.0};

// Default item for each toolbar command, placed 5 mm right of and 1 mm below its band's origin; a
// line starts horizontal, with h = 0.
ReportItem NewItem(ItemType type) {
  ReportItem item;
  item.type = type;
  item.x = 5;
  item.y = 1;
  switch (type) {
    case ItemType::Text:
      item.text = QStringLiteral("文本");
      item.w = 40;
      item.h = 6;
      break;
    case ItemType::Line:
      item.w = 40;
      item.h = 0;
      item.border = 0.3;
      break;
    case ItemType::Rect:
      item.w = 40;
      item.h = 10;
      item.border = 0.3;
      break;
    case ItemType::Picture:
      item.w = 20;
      item.h = 15;
      break;
    case ItemType::Barcode:
      item.text = QStringLiteral("{单号}");
      item.symbology = QStringLiteral("code128");
      item.w = 40;
      item.h = 12;
      break;
  }
  return item;
}

}  // namespace

TReportDesigner::TReportDesigner(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("DesignToolBar"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(toolBar_);

  // Adds a toolbar action with an object name, an optional shortcut that is also shown in its
  // tooltip, and the slot it runs.
  auto command = [this](const QString& caption, const char* name, const QKeySequence& key, auto slot) {
    QAction* action = toolBar_->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
      action->setShortcut(key);
      action->setToolTip(caption + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  command(QStringLiteral("保存"), "actSave", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Save(); });
  toolBar_->addSeparator();
  command(QStringLiteral("文本"), "actAddText", QKeySequence(), [this] { AddItem(ItemType::Text); });
  command(QStringLiteral("直线"), "actAddLine", QKeySequence(), [this] { AddItem(ItemType::Line); });
  command(QStringLiteral("矩形"), "actAddRect", QKeySequence(), [this] { AddItem(ItemType::Rect); });
  command(QStringLiteral("图片"), "actAddPicture", QKeySequence(), [this] { AddItem(ItemType::Picture); });
  command(QStringLiteral("条码"), "actAddBarcode", QKeySequence(), [this] { AddItem(ItemType::Barcode); });
  command(QStringLiteral("删除"), "actDelete", QKeySequence(), [this] { model_.DeleteSelectedItem(); });
  toolBar_->addSeparator();
  command(QStringLiteral("表格列"), "actColumns", QKeySequence(), [this] { EditColumns(); });
  command(QStringLiteral("纸张"), "actPaper", QKeySequence(), [this] { EditPaper(); });
  toolBar_->addSeparator();
  cbZoom = new QComboBox(this);
  cbZoom->setObjectName(QStringLiteral("cbZoom"));
  for (const char* name : kZoomNames) cbZoom->addItem(QString::fromUtf8(name));
  toolBar_->addWidget(cbZoom);
  connect(cbZoom, &QComboBox::currentIndexChanged, this, &TReportDesigner::ApplyZoom);

  auto* splitter = new QSplitter(this);
  splitter->setObjectName(QStringLiteral("DesignSplitter"));
  scroll_ = new QScrollArea(splitter);
  scroll_->setObjectName(QStringLiteral("DesignScroll"));
  // The scroll area does not resize the canvas, so the canvas keeps the size it computes from the
  // zoom and scrolls when it is larger than the view.
  scroll_->setWidgetResizable(false);
  canvas_ = new TReportDesignCanvas(model_);
  scroll_->setWidget(canvas_);
  // The scroll area's resizes are watched so fit-width mode can refit the zoom.
  scroll_->installEventFilter(this);
  auto* panelScroll = new QScrollArea(splitter);
  panelScroll->setWidgetResizable(true);
  panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panel_ = new TReportPropertyPanel(model_);
  panelScroll->setWidget(panel_);
  panelScroll->setMinimumWidth(kPanelWidth);
  splitter->addWidget(scroll_);
  splitter->addWidget(panelScroll);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  layout->addWidget(splitter, 1);
  lDesignStatus = new QLabel(this);
  lDesignStatus->setObjectName(QStringLiteral("lDesignStatus"));
  lDesignStatus->setContentsMargins(6, 2, 6, 2);
  layout->addWidget(lDesignStatus);

  connect(panel_, &TReportPropertyPanel::editColumnsRequested, this, &TReportDesigner::EditColumns);
  connect(&model_, &TReportDesignModel::changed, this, &TReportDesigner::UpdateStatus);
  UpdateStatus();
}

TReportDesigner::~TReportDesigner() = default;

void TReportDesigner::AttachReport(TReportEngine* report) {
  report_ = report;
  if (report && !report->IsLoaded()) {
    // A template that failed to load is reported, but design goes on from the engine's template.
    ShowError(this, report->LoadError() + QStringLiteral("\n将从空白模板开始设计，保存时写入该文件。"));
  }
  model_.parameterNames = report ? report->ParameterNames() : QStringList();
  model_.fieldNames = report ? report->FieldNames() : QStringList();
  const ReportTemplate& design = report ? report->Template() : ReportTemplate();
  // Without an open data set the columns' fields are what can be offered.
  for (const TableColumn& column : design.detail.columns)
    if (!column.field.isEmpty() && !model_.fieldNames.contains(column.field)) model_.fieldNames << column.field;
  model_.Reset(design);
  // A freshly attached template counts as both committed and saved.
  committedRevision_ = savedRevision_ = model_.Revision();
  panel_->RefreshNameLists();
  // The zoom is reapplied because fit width depends on the new paper's width.
  ApplyZoom();
  UpdateStatus();
}

bool TReportDesigner::IsChanged() const { return model_.Revision() != committedRevision_; }

bool TReportDesigner::IsModified() const { return model_.Revision() != savedRevision_; }

void TReportDesigner::Post() {
  if (!report_) return;
  report_->SetTemplate(model_.Template());
  committedRevision_ = model_.Revision();
}

bool TReportDesigner::Save() {
  // Without an engine or a file name there is nowhere to write.
  if (!report_ || report_->FileName().isEmpty()) {
    ShowError(this, QStringLiteral("没有可保存的模板文件。"));
    return false;
  }
  try {
    SaveTemplateFile(model_.Template(), report_->FileName());
  } catch (const ETemplateError& error) {
    ShowError(this, error.Message());
    return false;
  }
  // Only a successful write moves the saved mark.
  savedRevision_ = model_.Revision();
  UpdateStatus();
  return true;
}

bool TReportDesigner::CanClose() {
  if (!IsModified()) return true;
  // Yes closes only if the save succeeds; No discards the edits; Cancel or dismissing the box
  // keeps the designer open.
  switch (ShowMessage(this, QStringLiteral("打印模板已修改，是否保存？"), MsgIcon::Question,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return Save();
    case QMessageBox::No: return true;
    default: return false;
  }
}

void TReportDesigner::AddItem(ItemType type) {
  ReportItem item = NewItem(type);
  // When parameters are known and none has the default placeholder's name, a new barcode shows the
  // first parameter instead.
  if (type == ItemType::Barcode && !model_.parameterNames.isEmpty() && !model_.parameterNames.contains(QStringLiteral("单号")))
    item.text = QLatin1Char('{') + model_.parameterNames.first() + QLatin1Char('}');
  model_.AddItem(std::move(item));
  // Focus returns to the canvas so the arrow keys move the new item at once.
  canvas_->setFocus();
}

void TReportDesigner::EditColumns() {
  TReportColumnsDialog dialog(model_.Template().detail.columns, model_.fieldNames, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::vector<TableColumn> columns = dialog.Columns();
  // Accepting the dialog with the same columns counts no edit.
  if (columns == model_.Template().detail.columns) return;
  model_.Edit([&](ReportTemplate& report) { report.detail.columns = columns; });
}

void TReportDesigner::EditPaper() {
  TReportPaperDialog dialog(model_.Template().paper, model_.Template().font, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const Paper paper = dialog.PaperChosen();
  const FontStyle font = dialog.FontChosen();
  if (paper == model_.Template().paper && font == model_.Template().font) return;
  model_.Edit([&](ReportTemplate& report) {
    report.paper = paper;
    report.font = font;
  });
  // A new paper width changes the fit-width scale.
  ApplyZoom();
}

void TReportDesigner::ApplyZoom() {
  // An index of -1, from an empty list, falls back to the first entry, fit width.
  const int index = std::max(0, cbZoom->currentIndex());
  // Screen pixels per millimetre: about 3.78 at 96 dpi, so 150 % gives about 5.67.
  const double screenPxPerMm = logicalDpiX() / 25.4;
  double scale = kZoomFactors[index] * screenPxPerMm;
  if (kZoomFactors[index] == 0) {
    // Measured on the scroll area itself, with room for a scroll bar, so
    // that a scroll bar coming or going does not change the zoom again.
    const int room = scroll_->width() - 2 * scroll_->frameWidth() - scroll_->verticalScrollBar()->sizeHint().width() - 26;
    // Pixels per millimetre that fit the paper across the room, at least 1: 800 pixels of room for
    // a 210 mm paper gives about 3.81.
    scale = std::max(1.0, room / std::max(1.0, canvas_->PaperWidthMm()));
  }
  canvas_->SetPixelsPerMm(scale);
}

void TReportDesigner::UpdateStatus() {
  const QString file = report_ ? QDir::toNativeSeparators(report_->FileName()) : QString();
  lDesignStatus->setText(file + (IsModified() ? QStringLiteral("  （已修改，未保存）") : QStringLiteral("  （已保存）")));
}

bool TReportDesigner::eventFilter(QObject* watched, QEvent* event) {
  // Only the fit-width entry follows the scroll area's size; the event then continues as usual.
  if (watched == scroll_ && event->type() == QEvent::Resize && cbZoom->currentIndex() == 0) ApplyZoom();
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmor::report
