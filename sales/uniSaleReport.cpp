/*
 * Shows the sales report window. It has a title bar with 导出, a selection bar with the quick-date
 * menu, a from/to period and a customer box, and a tab widget with two pages. One page holds the
 * records grid; the other holds the summary grid with four radio buttons and a chart button.
 * Showing the window resets it to the first page, loads the customer list and sets the period to
 * the current month without running anything. 生成报表 fills the grid of the active page through
 * Produce. For the summary page, Produce also remembers which summary was run and its period. The
 * chart button, the summary alignment and the chart title all read that remembered state.
 */
#include "uniSaleReport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "DropDownEdit.h"
#include "KrxQuery.h"
#include "LocaleSettings.h"
#include "MessageBox.h"
#include "OpenSaleBill.h"
#include "SaleBillSql.h"
#include "SaleReportGrids.h"
#include "SqlValues.h"
#include "StringGrid.h"
#include "Today.h"
#include "WindowParts.h"
#include "uniFunction.h"
#include "uniSaleChart.h"
#include "uniType.h"

using velmor::StringGrid;

namespace {

const QColor kTitleBarColour(255, 202, 149);  // light orange
const QColor kTitleTextColour(0, 0, 128);     // navy
const QColor kSelectionBarColour(212, 208, 200);  // grey
const QColor kLightYellow(255, 255, 225);
const QString kTitlePrefix = QStringLiteral("   统计报表 - ");
constexpr int kChartEntries = 10;

// Only the customer and product summaries have one level and no subtotal rows. These two alone get
// caption-click sorting, line numbers and the chart.
bool IsFlatSummary(SaleReportKind kind) {
  return kind == SaleReportKind::Customers || kind == SaleReportKind::Products;
}

}  // namespace

TfrmSaleReport::TfrmSaleReport(QWidget* parent, krx::TKrxQuery* q1, krx::TKrxQuery* q2)
    : QWidget(parent), KrxQ1(q1), KrxQ2(q2) {
  setObjectName(QStringLiteral("frmSaleReport"));
  setWindowTitle(QStringLiteral("统计报表"));
  setAutoFillBackground(true);
  // The same quick-date menu opens from the 快捷日期 button and from a right-click on the pages. Each
  // item only sets the two pickers.
  pm = MakeQuickDateMenu(this, [this](QuickDate item) { QuickDateClick(item); });
  BuildTitleBar();
  BuildSelectionBar();
  BuildPages();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ptitle);
  layout->addWidget(Panel5);
  layout->addWidget(pc, 1);
  // Empty grids with their captions until the first report.
  salereport::InitReportGrid(advgrid1, SaleReportKind::Records);
  salereport::InitReportGrid(advgrid2, SaleReportKind::Customers);
  // summaryShown_ is still empty here, so the chart button starts disabled until a flat summary
  // has been produced.
  UpdateChartButton();
}

void TfrmSaleReport::BuildTitleBar() {
  ptitle = new QWidget(this);
  ptitle->setObjectName(QStringLiteral("ptitle"));
  ptitle->setFixedHeight(37);
  PaintBackground(ptitle, kTitleBarColour);
  auto* layout = new QHBoxLayout(ptitle);
  layout->setContentsMargins(4, 0, 8, 0);
  lTitle = MakeBarCaption(ptitle, "lTitle", kTitlePrefix, kTitleTextColour);
  layout->addWidget(lTitle);
  layout->addStretch(1);
  sbexcel = MakeToolButton(ptitle, "sbexcel", QStringLiteral("导出"), QStringLiteral("导出EXCEL"));
  layout->addWidget(sbexcel);
  connect(sbexcel, &QToolButton::clicked, this, &TfrmSaleReport::sbexcelClick);
}

void TfrmSaleReport::BuildSelectionBar() {
  Panel5 = new QWidget(this);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  PaintBackground(Panel5, kSelectionBarColour);
  auto* layout = new QHBoxLayout(Panel5);
  layout->setContentsMargins(4, 3, 8, 3);
  spb = MakeToolButton(Panel5, "spb", QStringLiteral("快捷日期"), QStringLiteral("快捷日期"));
  dtpfrom = MakeDatePicker(Panel5, "dtpfrom");
  dtpend = MakeDatePicker(Panel5, "dtpend");
  edcs = new velmor::DropDownEdit(Panel5);
  edcs->setObjectName(QStringLiteral("edcs"));
  edcs->setFixedWidth(180);
  QPalette yellow = edcs->palette();
  yellow.setColor(QPalette::Base, kLightYellow);
  edcs->setPalette(yellow);
  s = MakeToolButton(Panel5, "s", QStringLiteral("生成报表"), QStringLiteral("搜索"));
  layout->addWidget(spb);
  layout->addWidget(new QLabel(QStringLiteral("从"), Panel5));
  layout->addWidget(dtpfrom);
  layout->addWidget(new QLabel(QStringLiteral("到"), Panel5));
  layout->addWidget(dtpend);
  layout->addSpacing(12);
  layout->addWidget(new QLabel(QStringLiteral("客户名称:"), Panel5));
  layout->addWidget(edcs);
  layout->addWidget(s);
  layout->addStretch(1);
  connect(spb, &QToolButton::clicked, this, &TfrmSaleReport::spbClick);
  connect(s, &QToolButton::clicked, this, &TfrmSaleReport::sClick);
}

StringGrid* TfrmSaleReport::MakeReportGrid(QWidget* parent, const char* name) {
  auto* grid = new StringGrid(parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setRowSelect(true);
  grid->setColumnSizing(true);
  return grid;
}

void TfrmSaleReport::BuildPages() {
  pc = new QTabWidget(this);
  pc->setObjectName(QStringLiteral("pc"));
  pc->setContextMenuPolicy(Qt::CustomContextMenu);
  // The click point is mapped to screen coordinates so the menu opens where the mouse was
  // right-clicked.
  connect(pc, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { pm->popup(pc->mapToGlobal(at)); });

  tsjilu = new QWidget(pc);
  tsjilu->setObjectName(QStringLiteral("tsjilu"));
  auto* records = new QVBoxLayout(tsjilu);
  records->setContentsMargins(0, 0, 0, 0);
  advgrid1 = MakeReportGrid(tsjilu, "advgrid1");
  // The grids call back into the window for their alignment and double-clicks. Only the records
  // grid opens bills.
  advgrid1->GetAlignment = [this](int col, int row) { return advgrid1GetAlignment(col, row); };
  advgrid1->DblClickCell = [this](int, int row) { advgrid1DblClick(row); };
  records->addWidget(advgrid1);
  pc->addTab(tsjilu, QStringLiteral("销售记录表"));

  tshuizong = new QWidget(pc);
  tshuizong->setObjectName(QStringLiteral("tshuizong"));
  auto* summary = new QVBoxLayout(tshuizong);
  summary->setContentsMargins(0, 0, 0, 0);
  summary->setSpacing(0);
  auto* choices = new QWidget(tshuizong);
  choices->setObjectName(QStringLiteral("Panel2"));
  PaintBackground(choices, kSelectionBarColour);
  auto* choiceLayout = new QHBoxLayout(choices);
  choiceLayout->setContentsMargins(8, 3, 8, 3);
  auto* group = new QButtonGroup(choices);
  auto radio = [&](const char* name, const char* caption) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), choices);
    button->setObjectName(QString::fromLatin1(name));
    group->addButton(button);
    choiceLayout->addWidget(button);
    return button;
  };
  rbcs = radio("rbcs", "按客户");
  rbcp = radio("rbcp", "按产品");
  rbcscp = radio("rbcscp", "按客户-产品");
  rbcpcs = radio("rbcpcs", "按产品-客户");
  // By customer is checked first, which matches the fallback of SelectedSummary.
  rbcs->setChecked(true);
  choiceLayout->addSpacing(24);
  sbchart = MakeToolButton(choices, "sbchart", QStringLiteral("图表"), QStringLiteral("销售额前十名的图表"));
  choiceLayout->addWidget(sbchart);
  choiceLayout->addStretch(1);
  connect(sbchart, &QToolButton::clicked, this, &TfrmSaleReport::sbchartClick);
  summary->addWidget(choices);
  advgrid2 = MakeReportGrid(tshuizong, "advgrid2");
  advgrid2->GetAlignment = [this](int col, int row) { return advgrid2GetAlignment(col, row); };
  summary->addWidget(advgrid2, 1);
  pc->addTab(tshuizong, QStringLiteral("销售汇总表"));
  connect(pc, &QTabWidget::currentChanged, this, &TfrmSaleReport::pcChange);
}

// ---- showing ---------------------------------------------------------------------------------

void TfrmSaleReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. Only a show the program asks for runs FormShow, so restoring the window keeps the
  // chosen period and reports.
  if (!event->spontaneous()) FormShow();
}

void TfrmSaleReport::FormShow() {
  pc->setCurrentIndex(0);
  // Called directly because setCurrentIndex(0) emits no currentChanged when page 0 is already
  // current, which would leave the title unset on a later show.
  pcChange();
  if (KrxQ1) {
    try {
      edcs->setItems(ReadFieldList(*KrxQ1, salebill::CustomerListQuery().sql, salebill::CustomerListQuery().field));
    } catch (const std::exception& e) {
      // If the customer list cannot be read, the box is left empty and the error is shown. The
      // reports still run, for all customers.
      edcs->setItems({});
      velmor::ShowError(this, QString::fromStdString(e.what()));
    }
  }
  const QString dateFormat = velmor::GetShortDateFormat();
  dtpfrom->setDisplayFormat(dateFormat);
  dtpend->setDisplayFormat(dateFormat);
  // Unlike the bill list window, choosing the period here does not run a report.
  QuickDateClick(QuickDate::Month);
}

void TfrmSaleReport::pcChange() { lTitle->setText(kTitlePrefix + pc->tabText(pc->currentIndex())); }

// ---- the period ------------------------------------------------------------------------------

void TfrmSaleReport::spbClick() { pm->popup(QCursor::pos()); }

void TfrmSaleReport::QuickDateClick(QuickDate item) {
  const DateRange period = QuickDateRange(item, Today());
  dtpfrom->setDate(period.from);
  dtpend->setDate(period.to);
}

// ---- reports ---------------------------------------------------------------------------------

SaleReportKind TfrmSaleReport::SelectedSummary() const {
  // The radio buttons share one exclusive group, so at most one check can be true. Any other state
  // falls back to by customer.
  if (rbcp->isChecked()) return SaleReportKind::Products;
  if (rbcscp->isChecked()) return SaleReportKind::CustomerProduct;
  if (rbcpcs->isChecked()) return SaleReportKind::ProductCustomer;
  return SaleReportKind::Customers;
}

void TfrmSaleReport::sClick() {
  // Any page other than the records page counts as the summary page.
  if (pc->currentWidget() == tsjilu) {
    Produce(advgrid1, SaleReportKind::Records);
  } else {
    Produce(advgrid2, SelectedSummary());
  }
}

void TfrmSaleReport::Produce(StringGrid* grid, SaleReportKind kind) {
  // The grid is reset to the empty captioned layout of this kind before the query. If the query
  // fails, the grid does not keep rows under the captions of another report.
  salereport::InitReportGrid(grid, kind);
  // Only the flat summaries sort by a caption click; their numbers follow.
  grid->setSortOnHeaderClick(IsFlatSummary(kind));
  grid->setAutoNumbering(IsFlatSummary(kind));
  // The kind and period are recorded even when no query object exists or the query fails. In that
  // case the chart finds no entries and says so.
  if (grid == advgrid2) {
    summaryShown_ = kind;
    // Records what the pickers held when the report ran, for example "<from> 至 <to>，客户：<name>". A
    // chart made later keeps this title even if the pickers have since changed.
    summaryPeriod_ = SqlPeriodDate(dtpfrom->date()) + QStringLiteral(" 至 ") + SqlPeriodDate(dtpend->date());
    const QString customer = edcs->text().trimmed();
    if (!customer.isEmpty()) summaryPeriod_ += QStringLiteral("，客户：") + customer;
  }
  if (KrxQ1) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      salereport::RunReport(grid, kind, *KrxQ1, dtpfrom->date(), dtpend->date(), edcs->text());
      // The wait cursor is restored on both paths, and before the error box appears, so the
      // message is not shown under a busy cursor.
      QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
      QApplication::restoreOverrideCursor();
      velmor::ShowError(this, QString::fromStdString(e.what()));
    }
  }
  UpdateChartButton();
}

Qt::Alignment TfrmSaleReport::advgrid1GetAlignment(int ACol, int ARow) const {
  return salereport::ReportAlignment(salereport::LayoutOf(SaleReportKind::Records), advgrid1, ACol, ARow);
}

Qt::Alignment TfrmSaleReport::advgrid2GetAlignment(int ACol, int ARow) const {
  // Before any summary has run, the customer layout is used, which is the layout the constructor
  // gave the empty grid.
  return salereport::ReportAlignment(salereport::LayoutOf(summaryShown_.value_or(SaleReportKind::Customers)),
                                     advgrid2, ACol, ARow);
}

void TfrmSaleReport::advgrid1DblClick(int row) {
  // Every line of a bill opens it, the blanked ones too; subtotal rows hold no key.
  if (row < advgrid1->firstDataRow() || row > advgrid1->lastDataRow()) return;
  // Column 1 of a records row is read as the bill's FInterID. The bill opens modally, and this
  // report is not rerun afterwards.
  const QString id = advgrid1->cell(1, row).trimmed();
  if (!id.isEmpty()) OpenSaleBillModal(this, id, KrxQ1, KrxQ2);
}

void TfrmSaleReport::sbexcelClick() {
  // Exports whichever grid is on the active page, using the page title as the caption. The button
  // stays disabled during the export so a second click cannot start another.
  StringGrid* grid = pc->currentWidget() == tsjilu ? advgrid1 : advgrid2;
  sbexcel->setEnabled(false);
  try {
    SaveGridToExcel(grid, TSAVEGRID{QString(), lTitle->text()}, this);
  } catch (const std::exception& e) {
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  sbexcel->setEnabled(true);
}

// ---- the chart -------------------------------------------------------------------------------

void TfrmSaleReport::UpdateChartButton() {
  // Enabled only after a flat summary has been produced. Producing a grouped summary disables it
  // again.
  sbchart->setEnabled(summaryShown_ && IsFlatSummary(*summaryShown_));
}

void TfrmSaleReport::sbchartClick() {
  // Guards against a click that arrives while the state no longer allows a chart.
  if (!summaryShown_ || !IsFlatSummary(*summaryShown_)) return;
  const bool customers = *summaryShown_ == SaleReportKind::Customers;
  const salereport::ReportLayout& layout = salereport::LayoutOf(*summaryShown_);
  // A customer entry is labelled by column 1 alone. A product entry joins columns 1 to 3, for
  // example name, model and specification cells, with blanks.
  const std::vector<int> labelCols = customers ? std::vector<int>{1} : std::vector<int>{1, 2, 3};
  const std::vector<ChartEntry> entries = LargestByAmount(advgrid2, labelCols, layout.amountCol, kChartEntries);
  if (entries.empty()) {
    velmor::ShowInfo(this, QStringLiteral("这段时间没有销售，无法生成图表。"));
    return;
  }
  const QString title = (customers ? QStringLiteral("销售额前十名客户") : QStringLiteral("销售额前十名产品")) +
                        QStringLiteral("（") + summaryPeriod_ + QStringLiteral("）");
  // The dialog lives on the stack and is destroyed when exec returns.
  TfrmSaleChart chart(title, entries, this);
  chart.exec();
}
