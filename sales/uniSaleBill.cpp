/*
 * Builds and runs a sales bill window: a header of customer and bill fields, a line grid with
 * header rows, totals, a bottom bar of staff and payment fields, and a floating price-history
 * panel that sits over the grid. The constructor builds every bar first, then creates the report
 * engine, then wires change tracking to the finished widgets. FormShow runs on each
 * non-spontaneous showing and fills the window either as a new bill or by loading an existing one.
 * Cell edits pass through advgridCellValidate, which recomputes quantity and amount and refreshes
 * the totals. The modified_ flag, kept quiet by the settingUp_ depth while code fills controls,
 * decides whether closing or starting a new bill first asks to save.
 */
#include "uniSaleBill.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QDateEdit>
#include <QEventLoop>
#include <QFrame>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "GridEnterMove.h"
#include "LocaleSettings.h"
#include "MessageBox.h"
#include "ReportEngine.h"
#include "SaleBillNumbers.h"
#include "SaleBillSql.h"
#include "StringGrid.h"
#include "uniFunction.h"
#include "uniProduct.h"
#include "uniType.h"

using velmor::EditorType;
using velmor::StringGrid;

namespace {

// Background of the title bar and of the price panel's caption strip.
const QColor kTitleColour(255, 202, 149);
const QColor kTitleTextColour(0, 0, 128);  // navy
const QColor kFunctionBarColour(187, 187, 255);
const QColor kLightYellow(255, 255, 225);
const QColor kQtyColour(0, 100, 0);      // dark green
const QColor kAmountColour(128, 0, 0);   // maroon
const QColor kCapitalsColour(0, 0, 128); // navy
// Background of the price panel's frame and of its grid's viewport.
const QColor kPriceGridColour(225, 225, 225);

constexpr int kLineColumns = 24;  // the row-number column and the 23 stored ones
constexpr int kHiddenWidth = 5;   // narrower columns count as hidden
// Size of the price panel when it is not minimised; the minimise button and FormResize rely on
// these values.
constexpr int kPricePanelWidth = 240;
constexpr int kPricePanelHeight = 123;
constexpr int kPriceRows = 5;
// FormResize widens the window to this width whenever it becomes narrower.
constexpr int kMinWindowWidth = 785;

// Preset payment terms offered in the payment-note combo; the user may still type any other text.
const char* const kPaymentPhrases[] = {
    "预付  ，余款   月   日前付清。", "三日内回款", "五日内回款", "一周内回款", "15天内回款",
    "月底前结款",                     "   日前回款", "货到付款",   "全款到发货",
};

// Sets both the Window and Base roles, so plain panels and editable fields alike take the colour;
// autoFill is what makes a plain QWidget paint its Window role at all.
void Paint(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

// Changes only the Base role, so an edit field's text area is tinted while its frame keeps the
// style's colours.
void PaintBase(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

void SetTextStyle(QLabel* label, const QColor& colour, bool bold) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
}

// Auto-raise gives the flat toolbar look, with a frame drawn only while hovered.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(true);  // flat
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Editable, but NoInsert stops Enter from adding the typed text to the item list.
QComboBox* MakeCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// A label followed by its control, as one unit of a bar.
QWidget* Labelled(QWidget* parent, const QString& caption, QWidget* control) {
  auto* unit = new QWidget(parent);
  auto* layout = new QHBoxLayout(unit);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* label = new QLabel(caption, unit);
  label->setBuddy(control);
  layout->addWidget(label);
  control->setParent(unit);
  layout->addWidget(control, 1);
  return unit;
}

QString MoneyPattern() {
  // An empty money format falls back to two decimal places.
  return SysParas.MoneyFormat.isEmpty() ? QStringLiteral("0.00") : SysParas.MoneyFormat;
}

// Runs a step that reads the database; its failure is shown with the
// engine's message and the window goes on.
template <typename Step>
void Guarded(QWidget* window, Step step) {
  // Only std::exception is caught here; any other thrown type still leaves the window's handler.
  try {
    step();
  } catch (const std::exception& e) {
    velmor::ShowError(window, QString::fromStdString(e.what()));
  }
}

bool IsColourColumn(int col) {
  // Inclusive at both ends, so ColFirstColour and ColLastColour themselves both count as colour
  // columns.
  return col >= TfrmSaleBill::ColFirstColour && col <= TfrmSaleBill::ColLastColour;
}

}  // namespace

void PostAddProduct(QObject* billWindow, int modelId) {
  // The event is queued rather than sent, so the product is added on a later pass of the event
  // loop, after the caller returns. Qt owns the posted event and deletes it once delivered.
  QCoreApplication::postEvent(billWindow, new TAddProductEvent(modelId));
}

TfrmSaleBill::TfrmSaleBill(QWidget* parent, krx::TKrxQuery* q1, krx::TKrxQuery* q2, krx::TKrxQuery* print)
    : QWidget(parent), KrxQ1(q1), KrxQ2(q2), KrxPRINT(print) {
  // The order of the Build calls does not matter to the layout, which is filled afterwards. The
  // price panel is built last and is never added to the layout, because it floats over the grid
  // and FormResize positions it.
  setObjectName(QStringLiteral("frmSaleBill"));
  setWindowTitle(QStringLiteral("销售单"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTitleBar();
  BuildHeaderPanel();
  BuildFunctionBar();
  BuildLineGrid();
  BuildTotalsBar();
  BuildBottomBar();
  BuildPricePanel();
  layout->addWidget(pResult);
  layout->addWidget(pHeader);
  layout->addWidget(Panel6);
  // The grid is the only part with a stretch factor, so it takes all height the fixed bars leave.
  layout->addWidget(advgrid, 1);
  layout->addWidget(pbuttom);
  layout->addWidget(pfunction);
  SetTitle(false);
  // Change tracking must be wired after every Build call, because WatchForChanges connects to the
  // widgets those calls create.
  ReportEngine = new velmor::report::TReportEngine(this);
  WatchForChanges();
}

TfrmSaleBill::~TfrmSaleBill() {
  // The application-wide filter exists only while the window is shown on its own; see showEvent
  // and hideEvent.
  if (keysWatched_) qApp->removeEventFilter(this);
  // Ends a running ShowModal loop so its exec call returns.
  if (modalLoop_) modalLoop_->quit();
}

// ---- building the window -------------------------------------------------------------

void TfrmSaleBill::BuildTitleBar() {
  pResult = new QWidget(this);
  pResult->setObjectName(QStringLiteral("pResult"));
  pResult->setFixedHeight(37);
  Paint(pResult, kTitleColour);
  auto* layout = new QHBoxLayout(pResult);
  layout->setContentsMargins(4, 0, 8, 0);
  lTitle = new QLabel(pResult);
  lTitle->setObjectName(QStringLiteral("lTitle"));
  SetTextStyle(lTitle, kTitleTextColour, true);
  layout->addWidget(lTitle);
  layout->addStretch(1);
  spnewbill = MakeButton(pResult, "spnewbill", QStringLiteral("新增(F2)"), QStringLiteral("新增销售单"));
  spsavebill = MakeButton(pResult, "spsavebill", QStringLiteral("保存(F3)"), QStringLiteral("保存销售单"));
  sppreviewbill = MakeButton(pResult, "sppreviewbill", QStringLiteral("预览(F7)"), QStringLiteral("预览销售单"));
  sbprintbill = MakeButton(pResult, "sbprintbill", QStringLiteral("打印(F8)"), QStringLiteral("打印销售单"));
  // Each button's F-key shortcut is handled in FormKeyDown, which clicks the button, so keys and
  // mouse take the same path.
  for (QToolButton* button : {spnewbill, spsavebill, sppreviewbill, sbprintbill}) layout->addWidget(button);
  connect(spnewbill, &QToolButton::clicked, this, &TfrmSaleBill::spnewbillClick);
  connect(spsavebill, &QToolButton::clicked, this, &TfrmSaleBill::spsavebillClick);
  connect(sppreviewbill, &QToolButton::clicked, this, &TfrmSaleBill::sppreviewbillClick);
  connect(sbprintbill, &QToolButton::clicked, this, &TfrmSaleBill::sbprintbillClick);

  pm = new QMenu(pResult);
  pm->setObjectName(QStringLiteral("pm"));
  N1 = pm->addAction(QStringLiteral("编辑打印模板"));
  N1->setObjectName(QStringLiteral("N1"));
  connect(N1, &QAction::triggered, this, &TfrmSaleBill::EditBillTemplate);
  // A right-click on the title bar opens the menu at the clicked point, mapped to screen
  // coordinates.
  pResult->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pResult, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pm->popup(pResult->mapToGlobal(at)); });
}

void TfrmSaleBill::BuildHeaderPanel() {
  auto* header = new QWidget(this);
  pHeader = header;
  header->setObjectName(QStringLiteral("pHeader"));
  header->setFixedHeight(53);
  auto* rows = new QHBoxLayout(header);
  rows->setContentsMargins(4, 2, 4, 2);
  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  auto* line1 = new QHBoxLayout;
  auto* line2 = new QHBoxLayout;

  edcs = MakeCombo(header, "edcs");
  PaintBase(edcs, kLightYellow);
  // Matching anywhere in the name lets a customer be found by any part of it.
  edcs->completer()->setCompletionMode(QCompleter::PopupCompletion);  // drops down while typing
  edcs->completer()->setFilterMode(Qt::MatchContains);
  // The window's eventFilter calls edcsExit when this combo loses focus.
  edcs->installEventFilter(this);
  edaddress = MakeCombo(header, "edaddress");
  edaddress->completer()->setCompletionMode(QCompleter::PopupCompletion);
  edchepai = MakeEdit(header, "edchepai");
  edcontractno = MakeEdit(header, "edcontractno");
  edmemo = MakeEdit(header, "edmemo");
  edBillNo = MakeEdit(header, "edBillNo");
  PaintBase(edBillNo, kLightYellow);
  eddate = new QDateEdit(header);
  eddate->setObjectName(QStringLiteral("eddate"));
  eddate->setCalendarPopup(true);
  eddate->setDisplayFormat(velmor::GetShortDateFormat());
  eddate->setDate(QDate::currentDate());

  // Stretch factors 3:3:1 on the first line and 2:5 on the second share the header's width among
  // the fields.
  line1->addWidget(Labelled(header, QStringLiteral("客户名称:"), edcs), 3);
  line1->addWidget(Labelled(header, QStringLiteral("送货地址(司机):"), edaddress), 3);
  line1->addWidget(Labelled(header, QStringLiteral("车牌号:"), edchepai), 1);
  line2->addWidget(Labelled(header, QStringLiteral("合同号:"), edcontractno), 2);
  line2->addWidget(Labelled(header, QStringLiteral("备注:"), edmemo), 5);
  left->addLayout(line1);
  left->addLayout(line2);
  rows->addLayout(left, 1);

  // Bill number and date in a block of their own at the right.
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(Labelled(header, QStringLiteral("单号:"), edBillNo));
  right->addWidget(Labelled(header, QStringLiteral("日期:"), eddate));
  auto* block = new QWidget(header);
  block->setObjectName(QStringLiteral("pBillNoBlock"));
  // Fixed width keeps the bill number and date block the same size however wide the window grows.
  block->setFixedWidth(200);
  block->setLayout(right);
  right->setContentsMargins(0, 0, 0, 0);
  rows->addWidget(block, 0, Qt::AlignRight);
}

void TfrmSaleBill::BuildFunctionBar() {
  Panel6 = new QWidget(this);
  Panel6->setObjectName(QStringLiteral("Panel6"));
  Paint(Panel6, kFunctionBarColour);
  auto* layout = new QHBoxLayout(Panel6);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(new QLabel(QStringLiteral("功能栏:"), Panel6));
  spselectproduct = MakeButton(Panel6, "spselectproduct", QStringLiteral("选产品"), QStringLiteral("选择电缆产品"));
  layout->addWidget(spselectproduct);
  lsearch = new QLabel(Panel6);
  lsearch->setObjectName(QStringLiteral("lsearch"));
  layout->addWidget(lsearch);
  edsearch = MakeEdit(Panel6, "edsearch");
  edsearch->setFixedWidth(204);
  PaintBase(edsearch, kLightYellow);
  layout->addWidget(edsearch);
  sbsearch = MakeButton(Panel6, "sbsearch", QStringLiteral("搜索"), QStringLiteral("搜索"));
  layout->addWidget(sbsearch);
  layout->addSpacing(16);
  sbddrow = MakeButton(Panel6, "sbddrow", QStringLiteral("增加行"), QStringLiteral("添加行(在当前行下增加)"));
  sbdelrow = MakeButton(Panel6, "sbdelrow", QStringLiteral("删除行"), QStringLiteral("删除行"));
  sbmoveup = MakeButton(Panel6, "sbmoveup", QStringLiteral("上移"), QStringLiteral("上移一行"));
  sbmovedown = MakeButton(Panel6, "sbmovedown", QStringLiteral("下移"), QStringLiteral("下移一行"));
  sbexcel = MakeButton(Panel6, "sbexcel", QStringLiteral("导出"), QStringLiteral("导出EXCEL"));
  for (QToolButton* button : {sbddrow, sbdelrow, sbmoveup, sbmovedown, sbexcel}) layout->addWidget(button);
  layout->addStretch(1);
  connect(spselectproduct, &QToolButton::clicked, this, &TfrmSaleBill::spselectproductClick);
  connect(sbsearch, &QToolButton::clicked, this, &TfrmSaleBill::sbsearchClick);
  connect(edsearch, &QLineEdit::textChanged, this, &TfrmSaleBill::edsearchChange);
  // Enter in the search box and the search button run the same search.
  connect(edsearch, &QLineEdit::returnPressed, this, &TfrmSaleBill::sbsearchClick);
  connect(sbddrow, &QToolButton::clicked, this, &TfrmSaleBill::sbddrowClick);
  connect(sbdelrow, &QToolButton::clicked, this, &TfrmSaleBill::sbdelrowClick);
  connect(sbmoveup, &QToolButton::clicked, this, &TfrmSaleBill::sbmoveupClick);
  connect(sbmovedown, &QToolButton::clicked, this, &TfrmSaleBill::sbmovedownClick);
  connect(sbexcel, &QToolButton::clicked, this, &TfrmSaleBill::sbexcelClick);
}

void TfrmSaleBill::BuildLineGrid() {
  advgrid = new StringGrid(this);
  advgrid->setObjectName(QStringLiteral("advgrid"));
  // The grid starts with one data row under two fixed header rows; PrepareLineGridHeader merges
  // those header rows.
  advgrid->setColCount(kLineColumns);
  advgrid->setRowCount(3);
  advgrid->setFixedRows(2);
  advgrid->setFixedCols(1);
  advgrid->setColWidth(ColLineNo, 30);
  advgrid->setEditable(true);
  advgrid->setColumnSizing(true);
  advgrid->setRowSelect(false);
  advgrid->setActiveCellBold(true);
  advgrid->setComboAutoDropDown(true);
  advgrid->setComboAutoComplete(true);
  advgrid->GetEditorType = [this](int col, int row) { return advgridGetEditorType(col, row); };
  advgrid->GetAlignment = [this](int col, int row) { return advgridGetAlignment(col, row); };
  advgrid->CellValidate = [this](int col, int row, QString& value) { return advgridCellValidate(col, row, value); };
  // The grid reports (col, row); the window's handler takes them as (row, col).
  advgrid->DblClickCell = [this](int col, int row) { advgridDblClickCell(row, col); };
  advgrid->ClickCell = [this](int, int row) {
    // A click on a header row leaves the history panel as it is.
    if (row >= advgrid->fixedRows()) ShowPriceHistoryOfRow(row);
  };
  // Returning true always allows the move; the panel only follows the row being entered.
  advgrid->CellChanging = [this](int, int, int, int newRow) {
    ShowPriceHistoryOfRow(newRow);
    return true;
  };
  advgrid->installEventFilter(this);
}

void TfrmSaleBill::BuildTotalsBar() {
  pbuttom = new QWidget(this);
  pbuttom->setObjectName(QStringLiteral("pbuttom"));
  pbuttom->setFixedHeight(41);
  auto* layout = new QHBoxLayout(pbuttom);
  layout->setContentsMargins(8, 0, 8, 0);
  layout->addWidget(new QLabel(QStringLiteral("合计:"), pbuttom));
  layout->addSpacing(12);
  layout->addWidget(new QLabel(QStringLiteral("数量:"), pbuttom));
  pqty = new QLabel(pbuttom);
  pqty->setObjectName(QStringLiteral("pqty"));
  pqty->setMinimumWidth(90);
  SetTextStyle(pqty, kQtyColour, true);
  layout->addWidget(pqty);
  layout->addWidget(new QLabel(QStringLiteral("金额:"), pbuttom));
  pamount = new QLabel(pbuttom);
  pamount->setObjectName(QStringLiteral("pamount"));
  pamount->setMinimumWidth(110);
  SetTextStyle(pamount, kAmountColour, true);
  layout->addWidget(pamount);
  pdaxieparent = new QWidget(pbuttom);
  pdaxieparent->setObjectName(QStringLiteral("pdaxieparent"));
  auto* capitals = new QHBoxLayout(pdaxieparent);
  capitals->setContentsMargins(0, 0, 0, 0);
  capitals->addWidget(new QLabel(QStringLiteral("大写:"), pdaxieparent));
  pdaxie = new QLabel(pdaxieparent);
  pdaxie->setObjectName(QStringLiteral("pdaxie"));
  SetTextStyle(pdaxie, kCapitalsColour, false);
  capitals->addWidget(pdaxie, 1);
  layout->addWidget(pdaxieparent, 1);
  layout->addStretch(0);
}

void TfrmSaleBill::BuildBottomBar() {
  pfunction = new QWidget(this);
  pfunction->setObjectName(QStringLiteral("pfunction"));
  auto* layout = new QHBoxLayout(pfunction);
  layout->setContentsMargins(4, 2, 4, 2);
  edzhidan = MakeCombo(pfunction, "edzhidan");
  edjingshou = MakeCombo(pfunction, "edjingshou");
  edjingshou->setToolTip(QStringLiteral("经手人"));
  edyewuyuan = MakeCombo(pfunction, "edyewuyuan");
  edfukuan = MakeCombo(pfunction, "edfukuan");
  edfukuan->setCompleter(nullptr);  // no auto-completion
  for (const char* phrase : kPaymentPhrases) edfukuan->addItem(QString::fromUtf8(phrase));
  edfukuan->setCurrentIndex(-1);
  edfukuan->setMinimumWidth(220);
  layout->addWidget(Labelled(pfunction, QStringLiteral("制单人:"), edzhidan));
  layout->addWidget(Labelled(pfunction, QStringLiteral("仓管员:"), edjingshou));
  layout->addWidget(Labelled(pfunction, QStringLiteral("业务员:"), edyewuyuan));
  layout->addStretch(1);
  layout->addWidget(Labelled(pfunction, QStringLiteral("付款说明:"), edfukuan));
}

void TfrmSaleBill::BuildPricePanel() {
  auto* panel = new QFrame(this);
  pjinqijiage = panel;
  panel->setObjectName(QStringLiteral("pjinqijiage"));
  panel->setFrameShape(QFrame::Box);
  panel->resize(kPricePanelWidth, kPricePanelHeight);
  Paint(panel, kPriceGridColour);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  auto* caption = new QWidget(panel);
  caption->setObjectName(QStringLiteral("pjinqijiageCaption"));
  caption->setFixedHeight(20);
  Paint(caption, kTitleColour);
  auto* captionLayout = new QHBoxLayout(caption);
  captionLayout->setContentsMargins(4, 0, 0, 0);
  captionLayout->setSpacing(0);
  auto* title = new QLabel(QStringLiteral("产品近5次销售价格"), caption);
  SetTextStyle(title, kTitleTextColour, true);
  captionLayout->addWidget(title, 1);
  auto* minimise = MakeButton(caption, "sbpriceminimize", QStringLiteral("_"), QStringLiteral("最小化/还原"));
  auto* close = MakeButton(caption, "sbpriceclose", QStringLiteral("×"), QStringLiteral("关闭"));
  captionLayout->addWidget(minimise);
  captionLayout->addWidget(close);
  layout->addWidget(caption);

  gridprice = new StringGrid(panel);
  gridprice->setObjectName(QStringLiteral("gridprice"));
  gridprice->setColCount(4);
  // One caption row over five history rows.
  gridprice->setRowCount(1 + kPriceRows);
  gridprice->setFixedRows(1);
  gridprice->setFixedCols(1);
  gridprice->setRowSelect(true);
  gridprice->setRowHeight(17);
  // Reads one width per column, so kPriceColumnWidths needs at least four entries.
  for (int col = 0; col < gridprice->colCount(); ++col) gridprice->setColWidth(col, salebill::kPriceColumnWidths[col]);
  gridprice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  gridprice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Paint(gridprice->viewport(), kPriceGridColour);
  const QStringList headers = {QString(), QStringLiteral("日期"), QStringLiteral("价格"), QStringLiteral("客户")};
  for (int c = 0; c < headers.size(); ++c) gridprice->setCell(c, 0, headers[c]);
  gridprice->GetAlignment = [](int col, int row) -> Qt::Alignment {
    if (row == 0) return Qt::AlignCenter;
    if (col == 2) return Qt::AlignRight | Qt::AlignVCenter;
    return {};
  };
  // Double-clicking a history row copies its price into the current line, but only when that row
  // holds a price and the grid cursor is on a data row.
  gridprice->DblClickCell = [this](int, int row) {
    if (row < gridprice->fixedRows()) return;
    const QString price = gridprice->cell(2, row).trimmed();
    if (price.isEmpty()) return;
    const int line = advgrid->row();
    if (line < advgrid->fixedRows()) return;
    // Taken over exactly as if the price had been typed into the line.
    QString value = price;
    // The raw text is stored first. If validation rejects it, the error has been shown and the
    // cell keeps the raw text; if it passes, the amount is recomputed and the reformatted value
    // replaces it.
    advgrid->setCell(ColPrice, line, value);
    if (advgridCellValidate(ColPrice, line, value)) advgrid->setCell(ColPrice, line, value);
    MarkModified();
  };
  layout->addWidget(gridprice, 1);

  // Closing only hides the panel; FormShow shows it again the next time the window is shown.
  connect(close, &QToolButton::clicked, panel, &QWidget::hide);
  // Toggles the grid. When hiding it, the panel shrinks to the caption plus the 1-pixel top and
  // bottom margins; when showing it, the panel returns to full height. FormResize then re-anchors
  // the panel, since its height changed.
  connect(minimise, &QToolButton::clicked, this, [this, caption] {
    const bool minimised = gridprice->isHidden();
    gridprice->setVisible(minimised);
    pjinqijiage->resize(kPricePanelWidth, minimised ? kPricePanelHeight : caption->height() + 2);
    FormResize();
  });
  // The panel is moved by dragging its caption bar.
  caption->installEventFilter(this);
  // Raised because the panel is a sibling of the grid and must be painted above it.
  panel->raise();
}

// ---- unsaved changes --------------------------------------------------------------------------

namespace {

// Counts the window as filling its own controls while it lives.
struct SettingUp {
  explicit SettingUp(int& depth) : depth_(depth) { ++depth_; }
  ~SettingUp() { --depth_; }
  int& depth_;
};

}  // namespace

void TfrmSaleBill::WatchForChanges() {
  // Only what the user does counts: edits by typing or picking, and the
  // grid's stored edits and row operations.
  auto mark = [this] { MarkModified(); };
  // textEdited and activated fire only for user actions, not for setText or setCurrentIndex from
  // code. dateChanged fires for code changes too, which is why code sets the date only while
  // SettingUp is active.
  for (QLineEdit* edit : {edchepai, edcontractno, edmemo, edBillNo}) connect(edit, &QLineEdit::textEdited, this, mark);
  for (QComboBox* combo : {edcs, edaddress, edzhidan, edjingshou, edyewuyuan, edfukuan}) {
    connect(combo->lineEdit(), &QLineEdit::textEdited, this, mark);
    connect(combo, &QComboBox::activated, this, mark);
  }
  connect(eddate, &QDateEdit::dateChanged, this, mark);
  connect(advgrid, &StringGrid::cellEdited, this, mark);
}

void TfrmSaleBill::MarkModified() {
  // Changes made while settingUp_ is above zero are code filling the window, not user edits.
  if (!settingUp_) modified_ = true;
}

bool TfrmSaleBill::ConfirmDiscardChanges() {
  // A cell being typed in counts as changed once it is stored.
  if (advgrid->isEditing() && !advgrid->commitEdit()) return false;
  if (!modified_) return true;
  switch (velmor::ShowMessage(this, QStringLiteral("是否保存当前单据？"), velmor::MsgIcon::Question,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    // Yes proceeds only if saving succeeded; Cancel or closing the dialog keeps the current bill.
    case QMessageBox::Yes: return SaveBill();
    case QMessageBox::No: return true;
    default: return false;
  }
}

// ---- lifecycle -----------------------------------------------------------------------------

void TfrmSaleBill::SetTitle(bool editing) {
  lTitle->setText(QStringLiteral(" 销售(送货)单") + (editing ? QStringLiteral(" - 编辑") : QStringLiteral(" - 新增")));
}

void TfrmSaleBill::ApplySearchMode() {
  // A scanner ends each code with Enter; the next scan goes into the same box.
  SetKeepsFocusOnEnter(edsearch, SysParas.BarcodeEnabled == QLatin1String("1"));
  if (SysParas.BarcodeEnabled != QLatin1String("1")) {
    lsearch->setText(QStringLiteral("产品搜索:"));
    edsearch->setToolTip(QStringLiteral("可输入: 型号或规格. 如果有多个条件, 请使用空格分隔."));
  } else {
    lsearch->setText(QStringLiteral("条码(F9):"));
    edsearch->setToolTip(QStringLiteral("请录入或扫入条码"));
  }
}

void TfrmSaleBill::PrepareLineGridHeader() {
  // Only grows the grid, so a saved layout with extra columns or rows is kept.
  if (advgrid->colCount() < kLineColumns) advgrid->setColCount(kLineColumns);
  if (advgrid->rowCount() < 3) advgrid->setRowCount(3);
  advgrid->setFixedRows(2);
  advgrid->setFixedCols(1);
  advgrid->clearMerges();
  for (int col = 0; col < kLineColumns; ++col) {
    if (IsColourColumn(col)) continue;
    // Every non-colour column spans both header rows vertically: width 1, height 2, starting at
    // row 0.
    advgrid->mergeCells(col, 0, 1, 2);
  }
  // Each colour column keeps its own caption in row 1; row 0 spans them.
  for (int col = ColFirstColour; col <= ColLastColour; ++col) {
    // The copy must come before row 0 is merged and overwritten with the group caption below;
    // otherwise each colour column's own caption would be lost. For example, if the colours were
    // columns 5 to 8, the merge would be 4 wide and each column's name would move down to row 1.
    if (!advgrid->cell(col, 0).isEmpty()) advgrid->setCell(col, 1, advgrid->cell(col, 0));
    advgrid->setCellAlignment(col, 1, Qt::AlignCenter);
  }
  advgrid->mergeCells(ColFirstColour, 0, ColLastColour - ColFirstColour + 1, 1);
  advgrid->setCell(ColFirstColour, 0, QStringLiteral("颜色"));
  advgrid->setComboAutoDropDown(true);
  advgrid->setComboAutoComplete(true);
  // Renumbers the first column so data rows read 1, 2, 3 regardless of inserts and deletes.
  advgrid->autoNumberCol(ColLineNo);
}

void TfrmSaleBill::FormShow() {
  // Everything below fills controls from code, so none of it counts as a user change.
  const SettingUp filling(settingUp_);
  Guarded(this, [this] { LoadLineGridLayout(); });
  PrepareLineGridHeader();
  ApplySearchMode();
  eddate->setDisplayFormat(velmor::GetShortDateFormat());
  eddate->setDate(QDate::currentDate());
  FillHeaderLists();
  // A BillInterID of "0" means a new bill; any other value selects a stored bill to load.
  if (BillInterID != QLatin1String("0")) {
    SetTitle(true);
    Guarded(this, [this] { LoadBill(); });
  } else {
    Guarded(this, [this] { edBillNo->setText(NextBillNumber()); });
    edcs->setEditText(SysParas.DefaultCustomer);
    SetTitle(false);
  }
  UpdateBillTotals();
  pbuttom->show();
  pjinqijiage->show();
  pdaxieparent->setVisible(SysParas.ShowCapitals == QLatin1String("1"));
  // The cursor starts on the name cell of the first data row.
  advgrid->setCurrentCell(ColName, advgrid->fixedRows());
  FormResize();
  // Clears any flag left over from a previous bill.
  modified_ = false;
}

void TfrmSaleBill::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring a minimised window is no new showing of the bill.
  if (event->spontaneous()) return;
  // On its own the window takes the keys; in the content pane the main
  // window routes them.
  if (isWindow() && !keysWatched_) {
    // Installed only when the window is top-level, as after ShowModal. Embedded in another window,
    // the main window routes keys instead.
    qApp->installEventFilter(this);
    keysWatched_ = true;
  }
  FormShow();
}

bool TfrmSaleBill::event(QEvent* event) {
  // Brought to the front again over another working window (开单 once more):
  // customers may have been added there meanwhile, so the lists are read
  // again as on showing.
  if (event->type() == QEvent::ZOrderChange && isVisible() && !isWindow()) FillHeaderLists();
  return QWidget::event(event);
}

void TfrmSaleBill::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TfrmSaleBill::FormResize() {
  // Guards against resize events that arrive before the grid and panel are built.
  if (!advgrid || !pjinqijiage) return;
  const QRect grid = advgrid->geometry();
  // Anchors the panel's bottom-right corner 5 px inside the grid's right edge and 20 px above its
  // bottom. For example, a grid at x 0 with width 1000 and height 600 puts a 240×123 panel at
  // (755, 457).
  pjinqijiage->move(grid.right() + 1 - 5 - pjinqijiage->width(), grid.bottom() + 1 - 20 - pjinqijiage->height());
  pjinqijiage->raise();
  // The resize triggers another resizeEvent, but that one sees width 785 and stops.
  if (width() <= kMinWindowWidth - 1) resize(kMinWindowWidth, height());
}

void TfrmSaleBill::ShowModal() {
  // setParent with Qt::Window makes the widget top-level and hides it, so it must be shown again
  // below.
  setParent(parentWidget(), Qt::Window);
  setWindowModality(Qt::ApplicationModal);
  // At least 1000×640, then centred on the primary screen's available area.
  resize(qMax(width(), 1000), qMax(height(), 640));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  show();
  QEventLoop loop;
  modalLoop_ = &loop;
  // Blocks until closeEvent or the destructor quits this loop; modalLoop_ lets them reach it.
  loop.exec();
  modalLoop_ = nullptr;
}

void TfrmSaleBill::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Minimising is spontaneous and keeps the filter, so the keys work again after a restore.
  if (!event->spontaneous() && keysWatched_) {
    qApp->removeEventFilter(this);
    keysWatched_ = false;
  }
}

void TfrmSaleBill::closeEvent(QCloseEvent* event) {
  if (!ConfirmDiscardChanges()) {
    // Ignoring the close keeps the window open and the modal loop running.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  if (modalLoop_) modalLoop_->quit();
}

// ---- totals ----------------------------------------------------------------------------------

void TfrmSaleBill::UpdateBillTotals() {
  pqty->setText(SumGridColumn(advgrid, ColQty));
  pamount->setText(SumGridColumn(advgrid, ColAmount));
  // The capitals text is derived from the amount label's text, so it shows the same rounding the
  // label shows.
  pdaxie->setText(MoneyToChinese(pamount->text().toDouble()));
}

// ---- the line grid -----------------------------------------------------------------------

EditorType TfrmSaleBill::advgridGetEditorType(int ACol, int ARow) {
  // The drop-down lists are read afresh each time an editor opens.
  FillColumnList(ACol, ARow);
  switch (ACol) {
    case ColName:
    case ColXinghao:
    case ColColor:
    case ColPack:
    case ColUnit: return EditorType::ComboEdit;
    case ColGuige:
      // Specification is free text until a model is filled in; after that it offers a list.
      return advgrid->cell(ColXinghao, ARow).trimmed().isEmpty() ? EditorType::Edit : EditorType::ComboEdit;
    case ColQty:
    case ColPrice:
    case ColAmount: return EditorType::Numeric;
    // Colour columns hold per-colour quantities, so they take numbers like the quantity column.
    default: return IsColourColumn(ACol) ? EditorType::Numeric : EditorType::Edit;
  }
}

Qt::Alignment TfrmSaleBill::advgridGetAlignment(int ACol, int ARow) const {
  if (ARow < advgrid->fixedRows()) return Qt::AlignCenter;
  // Header rows are centred; numeric columns are right-aligned, unit is centred and all else is
  // left-aligned.
  if (ACol == ColQty || ACol == ColPrice || ACol == ColAmount || IsColourColumn(ACol))
    return Qt::AlignRight | Qt::AlignVCenter;
  if (ACol == ColUnit) return Qt::AlignCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// Returning false rejects the edit after an error has been shown and leaves the rest of the line
// untouched. Value is passed by reference and may be reformatted before the cell stores it.
bool TfrmSaleBill::advgridCellValidate(int ACol, int ARow, QString& Value) {
  const QString qtyPattern = SysParas.QtyDecimals;
  const QString pricePattern = SysParas.PriceDecimals;
  // Reads a number or tells the user which text is none; nothing else of
  // the line changes then.
  auto read = [this](const QString& text, const QString& emptyAs, double* out) {
    const std::optional<double> number = salebill::ReadCellNumber(text, emptyAs);
    if (!number) {
      velmor::ShowError(this, salebill::InvalidNumberMessage(text));
      return false;
    }
    *out = *number;
    return true;
  };
  // Blank input stays blank rather than being turned into a formatted zero.
  const bool filled = !Value.trimmed().isEmpty();
  double qty = 0;
  double price = 0;
  if (ACol == ColXinghao || ACol == ColGuige) {
    // Filling a model or specification into a line without a unit supplies the default unit name.
    // The check uses untrimmed Value, so input of only spaces also fills the unit.
    if (!Value.isEmpty() && advgrid->cell(ColUnit, ARow).trimmed().isEmpty())
      advgrid->setCell(ColUnit, ARow, SysParas.DefaultUnitName);
  } else if (ACol == ColQty) {
    if (!read(Value, qtyPattern, &qty) || !read(advgrid->cell(ColPrice, ARow), pricePattern, &price)) return false;
    // Amount is the new quantity times the line's current price. For example, quantity 3 at price
    // 12.5 gives 37.5, formatted with the money pattern.
    advgrid->setCell(ColAmount, ARow, velmor::FormatNumberPattern(qty * price, MoneyPattern()));
    Value = filled ? velmor::FormatNumberPattern(qty, qtyPattern) : QString();
  } else if (ACol == ColPrice) {
    // Same as the quantity branch with the roles swapped: the new price times the stored quantity.
    if (!read(Value, pricePattern, &price) || !read(advgrid->cell(ColQty, ARow), qtyPattern, &qty)) return false;
    advgrid->setCell(ColAmount, ARow, velmor::FormatNumberPattern(qty * price, MoneyPattern()));
    Value = filled ? velmor::FormatNumberPattern(price, pricePattern) : QString();
  } else if (IsColourColumn(ACol)) {
    double sum = 0;
    for (int col = ColFirstColour; col <= ColLastColour; ++col) {
      double colour = 0;
      // The edited colour is taken from Value, because the cell still holds its old text. For
      // example, colours 2, 3 and a newly typed 1.5 give a quantity of 6.5.
      if (!read(col == ACol ? Value : advgrid->cell(col, ARow), qtyPattern, &colour)) return false;
      sum += colour;
    }
    if (!read(advgrid->cell(ColPrice, ARow), pricePattern, &price)) return false;
    const QString qtyText = velmor::FormatNumberPattern(sum, qtyPattern);
    advgrid->setCell(ColQty, ARow, qtyText);
    // The amount is computed from the formatted quantity text, so it matches the quantity the line
    // actually shows after rounding.
    advgrid->setCell(ColAmount, ARow, velmor::FormatNumberPattern(qtyText.toDouble() * price, MoneyPattern()));
  }
  // The totals count the edit at the value the cell will keep.
  advgrid->setCell(ACol, ARow, Value);
  UpdateBillTotals();
  ShowPriceHistoryOfRow(ARow);
  return true;
}

// ---- row operations ------------------------------------------------------------------------

void TfrmSaleBill::sbddrowClick() {
  // With the cursor in the header, row becomes the last header row, so the new line is inserted as
  // the first data row. For example, with two fixed rows and the cursor on row 0, row is 1 and the
  // insert goes at 2.
  const int row = qMax(advgrid->row(), advgrid->fixedRows() - 1);
  advgrid->insertRows(row + 1, 1);
  advgrid->autoNumberCol(ColLineNo);
  MarkModified();
}

void TfrmSaleBill::sbdelrowClick() {
  const int row = advgrid->row();
  if (row < advgrid->fixedRows()) return;
  // Closes any open editor first, so it cannot write back into a row that is then removed.
  advgrid->cancelEdit();
  advgrid->clearRow(row);
  // The last remaining data row is only cleared, never removed, so the grid always keeps one line
  // to type in.
  if (advgrid->lastDataRow() > advgrid->firstDataRow()) advgrid->removeRows(row, 1);
  advgrid->autoNumberCol(ColLineNo);
  UpdateBillTotals();
  MarkModified();
}

void TfrmSaleBill::sbmoveupClick() {
  const int top = advgrid->selTop();
  const int bottom = advgrid->selBottom();
  if (top <= advgrid->firstDataRow()) return;
  // Moves the row just above the selection to below it, which shifts the whole selected block up
  // by one; the selection then follows the block.
  advgrid->moveRow(top - 1, bottom);
  advgrid->selectRows(top - 1, bottom - 1);
  MarkModified();
}

void TfrmSaleBill::sbmovedownClick() {
  const int top = advgrid->selTop();
  const int bottom = advgrid->selBottom();
  // Stops at the last data row, and also when the selection reaches into the header rows.
  if (bottom >= advgrid->lastDataRow() || top < advgrid->firstDataRow()) return;
  advgrid->moveRow(bottom + 1, top);
  advgrid->selectRows(top + 1, bottom + 1);
  MarkModified();
}

void TfrmSaleBill::sbexcelClick() {
  sbexcel->setEnabled(false);
  advgrid->setEnabled(false);
  // The destructor re-enables the button and grid however the export ends, including by an
  // exception.
  struct Reenable {
    TfrmSaleBill* window;
    ~Reenable() {
      window->sbexcel->setEnabled(true);
      window->advgrid->setEnabled(true);
    }
  } reenable{this};
  TSAVEGRID request;
  request.FileName = QString();
  request.SheetName = QStringLiteral("销售单");
  SaveGridToExcel(advgrid, request, this);
}

// ---- new bill --------------------------------------------------------------------------------

void TfrmSaleBill::spnewbillClick() {
  // Nothing is reset if the user cancels or the save fails.
  if (!ConfirmDiscardChanges()) return;
  const SettingUp clearing(settingUp_);
  BillInterID = QStringLiteral("0");
  SetTitle(false);
  advgrid->cancelEdit();
  const int firstData = advgrid->fixedRows();
  // Trims the grid to a single data row and blanks it, keeping the two header rows.
  if (advgrid->rowCount() > firstData + 1) advgrid->removeRows(firstData + 1, advgrid->rowCount() - firstData - 1);
  if (advgrid->rowCount() <= firstData) advgrid->setRowCount(firstData + 1);
  advgrid->clearRow(firstData);
  advgrid->autoNumberCol(ColLineNo);
  advgrid->setCurrentCell(ColName, firstData);
  Guarded(this, [this] { edBillNo->setText(NextBillNumber()); });
  edcs->setEditText(SysParas.DefaultCustomer);
  eddate->setDate(QDate::currentDate());
  // The payment note combo is left out of this reset on purpose.
  for (QLineEdit* edit : {edcontractno, edchepai, edmemo}) edit->clear();
  for (QComboBox* combo : {edaddress, edzhidan, edjingshou, edyewuyuan}) combo->setEditText(QString());
  // The payment note usually stays the same from bill to bill.
  FillHeaderLists();
  UpdateBillTotals();
  modified_ = false;
}

void TfrmSaleBill::spselectproductClick() {
  // A cell being edited is validated before anything is added.
  edcs->setFocus();
  advgrid->setFocus();
  // The picker opens only when both queries were supplied to the constructor.
  if (KrxQ1 && KrxQ2) OpenProductPicker(this, *KrxQ1, *KrxQ2, QString());
}

// ---- keys and events ---------------------------------------------------------------------------

bool TfrmSaleBill::FormKeyDown(int key) {
  switch (key) {
    case Qt::Key_F2: spnewbill->click(); return true;
    case Qt::Key_F3: spsavebill->click(); return true;
    case Qt::Key_F7: sppreviewbill->click(); return true;
    case Qt::Key_F8: sbprintbill->click(); return true;
    // F9 jumps to the search box, which in barcode mode is where scans go.
    case Qt::Key_F9: edsearch->setFocus(); return true;
    default: return false;
  }
}

bool TfrmSaleBill::FormKeyPress(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  QWidget* focused = QApplication::focusWidget();
  // Inside the grid, Enter is consumed when the grid moves the cursor itself.
  if (MoveOnEnterInGrid(focused)) return true;
  // A widget that keeps focus on Enter, such as the search box in barcode mode, receives the key
  // untouched, so returnPressed runs the search.
  if (KeepsFocusOnEnter(focused)) return false;
  // Focus moves on, but false is returned, so the key is still delivered as usual.
  focusNextChild();
  return false;
}

bool TfrmSaleBill::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edcs && event->type() == QEvent::FocusOut) edcsExit();
  if (watched->objectName() == QLatin1String("pjinqijiageCaption")) {
    if (event->type() == QEvent::MouseButtonPress) {
      // Stores the offset from the panel's position to the cursor at the press. Each later move
      // then shifts the panel by exactly as far as the cursor has moved since.
      priceGrab_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - pjinqijiage->pos();
      return true;
    }
    if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
      pjinqijiage->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - priceGrab_);
      return true;
    }
  }
  // On its own (modal) the window takes the keys the main window would
  // otherwise route to it.
  if (event->type() == QEvent::KeyPress && isWindow()) {
    auto* receiver = qobject_cast<QWidget*>(watched);
    QWidget* focused = QApplication::focusWidget();
    // An application-wide filter sees the key once for each widget it propagates to. Acting only
    // for the focused widget of this window (or the window itself when nothing has focus) handles
    // each key once, and ignores keys meant for other windows.
    if (receiver && receiver->window() == this && receiver == (focused ? focused : this)) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (FormKeyDown(key->key())) return true;
      if (FormKeyPress(key->key())) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
