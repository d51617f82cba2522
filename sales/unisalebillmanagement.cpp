/*
 * Shows the list of sale bills for a period. The title bar holds the quick-date menu, the from/to
 * pickers and 搜索. The list bar holds new, delete and export. Below them is a grid with a caption
 * row and a footer that sums quantity and amount. A search reads the bills through KrxQ1 and reads
 * all their remarks at once through KrxQ2, then fills one row per bill. Opening, creating or
 * deleting a bill runs the search again so the list shows the result. Showing the window sets the
 * current month and searches at once.
 */
#include "unisalebillmanagement.h"

#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "KrxField.h"
#include "KrxQuery.h"
#include "LocaleSettings.h"
#include "MessageBox.h"
#include "OpenSaleBill.h"
#include "SaleBillSql.h"
#include "SaleQuerySql.h"
#include "SaleReportGrids.h"
#include "SqlValues.h"
#include "StringGrid.h"
#include "Today.h"
#include "WindowParts.h"
#include "uniFunction.h"
#include "uniType.h"

using velmor::StringGrid;

namespace {

const QColor kTitleBarColour(212, 208, 200);  // grey
const QColor kListBarColour(187, 187, 255);   // light blue
const QColor kCaptionColour(0, 0, 128);       // navy

struct ListColumn {
  const char* caption;
  int width;
};

// One entry per column, in the order of the Column enum, giving each column's caption and its
// least width. The ID column gets width 0.
const ListColumn kColumns[Tfrmsalebillmanagement::ColumnCount] = {
    {"", 30},       {"ID", 0},      {"单号", 64},   {"日期", 70},   {"客户名称", 150}, {"数量", 85},
    {"金额", 90},   {"合同号", 60}, {"制单人", 55}, {"经手人", 55}, {"业务员", 55},    {"备注", 150},
};

// Gives the field's text as read through AsString.
QString Text(const krx::TKrxField& field) { return QString::fromStdString(field.AsString()); }

}  // namespace

Tfrmsalebillmanagement::Tfrmsalebillmanagement(QWidget* parent, krx::TKrxQuery* q1, krx::TKrxQuery* q2)
    : QWidget(parent), KrxQ1(q1), KrxQ2(q2) {
  setObjectName(QStringLiteral("frmsalebillmanagement"));
  setWindowTitle(QStringLiteral("查找销售单"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTitleBar();
  BuildListBar();
  BuildGrid();
  layout->addWidget(pResult);
  layout->addWidget(Panel3);
  layout->addWidget(advgrid, 1);
}

void Tfrmsalebillmanagement::BuildTitleBar() {
  pResult = new QWidget(this);
  pResult->setObjectName(QStringLiteral("pResult"));
  pResult->setFixedHeight(37);
  PaintBackground(pResult, kTitleBarColour);
  auto* layout = new QHBoxLayout(pResult);
  layout->setContentsMargins(4, 0, 8, 0);
  layout->addWidget(MakeBarCaption(pResult, "lTitle", QStringLiteral(" 销售(送货)单 - 查找"), kCaptionColour));
  layout->addStretch(1);
  spkuaijie = MakeToolButton(pResult, "spkuaijie", QStringLiteral("快捷日期"), QStringLiteral("快捷日期"));
  dtpfrom = MakeDatePicker(pResult, "dtpfrom");
  dtpto = MakeDatePicker(pResult, "dtpto");
  sbsearch = MakeToolButton(pResult, "sbsearch", QStringLiteral("搜索"), QStringLiteral("搜索"));
  layout->addWidget(spkuaijie);
  layout->addWidget(new QLabel(QStringLiteral("从"), pResult));
  layout->addWidget(dtpfrom);
  layout->addWidget(new QLabel(QStringLiteral("到"), pResult));
  layout->addWidget(dtpto);
  layout->addWidget(sbsearch);
  pm = MakeQuickDateMenu(this, [this](QuickDate item) { QuickDateClick(item); });
  connect(spkuaijie, &QToolButton::clicked, this, &Tfrmsalebillmanagement::spkuaijieClick);
  connect(sbsearch, &QToolButton::clicked, this, &Tfrmsalebillmanagement::sbsearchClick);
  // Enter in the "to" picker searches: the picker reports it as its line
  // edit's returnPressed, once per key.
  if (auto* edit = dtpto->findChild<QLineEdit*>())
    connect(edit, &QLineEdit::returnPressed, this, &Tfrmsalebillmanagement::sbsearchClick);
}

void Tfrmsalebillmanagement::BuildListBar() {
  Panel3 = new QWidget(this);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  PaintBackground(Panel3, kListBarColour);
  auto* layout = new QHBoxLayout(Panel3);
  layout->setContentsMargins(4, 2, 8, 2);
  layout->addWidget(MakeBarCaption(Panel3, "lList", QStringLiteral("   送货单列表 (双击打开)"), kCaptionColour));
  layout->addStretch(1);
  sbnewbill = MakeToolButton(Panel3, "sbnewbill", QStringLiteral("开新单"), QStringLiteral("增加新单"));
  sbdelete = MakeToolButton(Panel3, "sbdelete", QStringLiteral("删除"), QStringLiteral("删除选中的送货单"));
  sbexcel = MakeToolButton(Panel3, "sbexcel", QStringLiteral("导出"), QStringLiteral("导出EXCEL"));
  for (QToolButton* button : {sbnewbill, sbdelete, sbexcel}) layout->addWidget(button);
  connect(sbnewbill, &QToolButton::clicked, this, &Tfrmsalebillmanagement::sbnewbillClick);
  connect(sbdelete, &QToolButton::clicked, this, &Tfrmsalebillmanagement::sbdeleteClick);
  connect(sbexcel, &QToolButton::clicked, this, &Tfrmsalebillmanagement::sbexcelClick);
}

void Tfrmsalebillmanagement::BuildGrid() {
  advgrid = new StringGrid(this);
  advgrid->setObjectName(QStringLiteral("advgrid"));
  advgrid->setColCount(ColumnCount);
  advgrid->setFixedRows(1);
  advgrid->setFixedCols(1);
  advgrid->setFooterVisible(true);
  // The three rows are the captions, one empty data line and the footer. FillList starts again
  // from this shape on each search.
  advgrid->setRowCount(3);
  advgrid->setRowSelect(true);
  advgrid->setColumnSizing(true);
  advgrid->GetAlignment = [this](int col, int row) { return advgridGetAlignment(col, row); };
  advgrid->DblClickCell = [this](int, int row) { advgridDblClick(row); };
}

// ---- showing ---------------------------------------------------------------------------------

void Tfrmsalebillmanagement::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring the window from the window system does not reset the period or search again.
  if (!event->spontaneous()) FormShow();
}

void Tfrmsalebillmanagement::FormShow() {
  const QString dateFormat = velmor::GetShortDateFormat();
  dtpfrom->setDisplayFormat(dateFormat);
  dtpto->setDisplayFormat(dateFormat);
  // QuickDateClick at the end replaces these dates with the current month and searches, so a newly
  // shown window lists the month's bills.
  dtpfrom->setDate(Today());
  dtpto->setDate(Today());
  dtpfrom->setFocus();
  // The captions and widths are written again on each show. The search that follows may widen the
  // columns.
  for (int col = 0; col < ColumnCount; ++col) {
    advgrid->setCell(col, 0, QString::fromUtf8(kColumns[col].caption));
    advgrid->setColWidth(col, kColumns[col].width);
  }
  QuickDateClick(QuickDate::Month);
}

Qt::Alignment Tfrmsalebillmanagement::advgridGetAlignment(int ACol, int ARow) const {
  // Captions are centred, and quantity and amount are right-aligned. All other cells use the
  // grid's default alignment.
  if (ARow < advgrid->fixedRows()) return Qt::AlignCenter;
  if (ACol == ColQty || ACol == ColAmount) return Qt::AlignRight | Qt::AlignVCenter;
  return {};
}

// ---- the period ------------------------------------------------------------------------------

void Tfrmsalebillmanagement::spkuaijieClick() { pm->popup(QCursor::pos()); }

void Tfrmsalebillmanagement::QuickDateClick(QuickDate item) {
  const DateRange period = QuickDateRange(item, Today());
  dtpfrom->setDate(period.from);
  dtpto->setDate(period.to);
  // Choosing a period searches immediately.
  sbsearchClick();
}

// ---- the list --------------------------------------------------------------------------------

void Tfrmsalebillmanagement::sbsearchClick() {
  // The button stays disabled while the list is read. A failure is shown to the user rather than
  // passed on, and the button comes back either way.
  sbsearch->setEnabled(false);
  try {
    FillList();
  } catch (const std::exception& e) {
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  sbsearch->setEnabled(true);
}

void Tfrmsalebillmanagement::FillList() {
  // Both queries are needed, because KrxQ2 reads the remarks while KrxQ1 still holds the bill
  // rows.
  if (!KrxQ1 || !KrxQ2) return;
  KrxQ1->Close();
  KrxQ1->SetSQLText(BillSearchSql(dtpfrom->date(), dtpto->date()).toStdString());
  KrxQ1->Open();
  struct Closer {
    krx::TKrxQuery* query;
    StringGrid* grid;
    // Runs on every way out of FillList, including an exception from the remarks query or a field
    // lookup. This closes KrxQ1 and ends the grid update that beginUpdate opened.
    ~Closer() {
      query->Close();
      grid->endUpdate();
    }
  } closer{KrxQ1, advgrid};
  advgrid->beginUpdate();
  advgrid->setRowCount(3);  // captions, one empty line, the footer
  // Clears what the last search left in the data line and the footer.
  advgrid->clearRows(advgrid->firstDataRow(), advgrid->footerRow());
  // The footer sums show at least two decimals, or more when SysParas.QtyDecimals is larger. The
  // same pattern is used for both quantity and amount.
  const QString footerPattern = salereport::AtLeastTwoDecimals(SysParas.QtyDecimals);
  advgrid->setFooterSum(ColQty, footerPattern);
  advgrid->setFooterSum(ColAmount, footerPattern);

  const krx::TKrxField& interId = KrxQ1->FieldByName("FInterID");
  const krx::TKrxField& billNo = KrxQ1->FieldByName("fbillno");
  const krx::TKrxField& date = KrxQ1->FieldByName("FDate");
  const krx::TKrxField& customer = KrxQ1->FieldByName("fcs");
  const krx::TKrxField& qty = KrxQ1->FieldByName("fqty");
  const krx::TKrxField& amount = KrxQ1->FieldByName("famount");
  const krx::TKrxField& contractNo = KrxQ1->FieldByName("fcontractno");
  const krx::TKrxField& zhidan = KrxQ1->FieldByName("fzhidan");
  const krx::TKrxField& jingshou = KrxQ1->FieldByName("fjingshou");
  const krx::TKrxField& yewuyuan = KrxQ1->FieldByName("fyewuyuan");
  const QString dateFormat = velmor::GetShortDateFormat();
  // With no money format set, amounts show as "0.00", for example 1234.5 as 1234.50.
  const QString moneyPattern = SysParas.MoneyFormat.isEmpty() ? QStringLiteral("0.00") : SysParas.MoneyFormat;

  // Read before the loop so each row can take its remark from the map instead of a query.
  const QHash<QString, QString> remarks = ReadRemarks();
  int row = advgrid->firstDataRow();
  // n counts bills from 1. The first bill goes into the existing empty line, and each later bill
  // adds a row before it is filled. When no bill is found, the one empty line stays between the
  // captions and the footer.
  for (int n = 1; !KrxQ1->Eof(); KrxQ1->Next(), ++n, ++row) {
    if (n > 1) advgrid->addRow();
    const QString id = Text(interId);
    advgrid->setCell(ColLineNo, row, QString::number(n));
    advgrid->setCell(ColInterID, row, id);
    advgrid->setCell(ColBillNo, row, Text(billNo));
    // A bill without a date gets an empty cell.
    advgrid->setCell(ColDate, row, date.IsNull() ? QString() : StoredDate(date.AsDateTime()).toString(dateFormat));
    advgrid->setCell(ColCustomer, row, Text(customer));
    advgrid->setCell(ColQty, row, velmor::FormatNumberPattern(qty.AsFloat(), SysParas.QtyDecimals));
    advgrid->setCell(ColAmount, row, velmor::FormatNumberPattern(amount.AsFloat(), moneyPattern));
    advgrid->setCell(ColContractNo, row, Text(contractNo));
    advgrid->setCell(ColZhidan, row, Text(zhidan));
    advgrid->setCell(ColJingshou, row, Text(jingshou));
    advgrid->setCell(ColYewuyuan, row, Text(yewuyuan));
    // A bill whose lines do not start at 1 (written by other means) is asked
    // for its remark on its own.
    const auto remark = remarks.constFind(id);
    // An ID missing from the map falls back to a single lookup of cqsalebill.fmemo on KrxQ2 for
    // that FInterID.
    advgrid->setCell(ColMemo, row,
                     remark != remarks.constEnd()
                         ? remark.value()
                         : GetFieldValue(*KrxQ2, QStringLiteral("cqsalebill"), QStringLiteral("fmemo"),
                                         QStringLiteral(" where FInterID=") + id));
  }
  // The widths above are the least; a longer date or name is not cut off.
  advgrid->autoSizeColumns(true);
}

QHash<QString, QString> Tfrmsalebillmanagement::ReadRemarks() {
  // One statement for all bills: a lookup per bill costs more than the
  // whole list once the period holds a few hundred bills.
  QHash<QString, QString> remarks;
  KrxQ2->Close();
  KrxQ2->SetSQLText(BillRemarksSql(dtpfrom->date(), dtpto->date()).toStdString());
  KrxQ2->Open();
  struct Closer {
    krx::TKrxQuery* query;
    ~Closer() { query->Close(); }
  } closer{KrxQ2};
  const krx::TKrxField& interId = KrxQ2->FieldByName("FInterID");
  const krx::TKrxField& memo = KrxQ2->FieldByName("fmemo");
  // Keys are FInterID texts. When an ID appears twice, QHash::insert keeps the later memo.
  for (; !KrxQ2->Eof(); KrxQ2->Next()) remarks.insert(Text(interId), Text(memo));
  return remarks;
}

// ---- bills -----------------------------------------------------------------------------------

void Tfrmsalebillmanagement::OpenBill(const QString& billInterID) {
  // OpenSaleBillModal returns when the bill window closes, so the refresh below runs after the
  // user is done with the bill.
  OpenSaleBillModal(this, billInterID, KrxQ1, KrxQ2);
  // What was changed, stored or deleted in the bill shows at once.
  sbsearchClick();
}

void Tfrmsalebillmanagement::advgridDblClick(int row) {
  // A double-click on the caption row or the footer opens nothing.
  if (row < advgrid->firstDataRow() || row > advgrid->lastDataRow()) return;
  const QString id = advgrid->cell(ColInterID, row).trimmed();
  if (!id.isEmpty()) OpenBill(id);
}

// "0" is the BillInterID of a new, unsaved bill.
void Tfrmsalebillmanagement::sbnewbillClick() { OpenBill(QStringLiteral("0")); }

void Tfrmsalebillmanagement::sbdeleteClick() {
  const int row = advgrid->row();
  // A row whose ID cell is blank is left alone, such as the empty line of an empty list. Without
  // KrxQ1 nothing happens either.
  const QString id = advgrid->cell(ColInterID, row).trimmed();
  if (id.isEmpty() || !KrxQ1) return;
  const QString question = QStringLiteral("确实要删除销售(送货)单【") + advgrid->cell(ColBillNo, row).trimmed() +
                           QStringLiteral("-") + advgrid->cell(ColCustomer, row).trimmed() + QStringLiteral("】吗？");
  // The question names the bill by its number and customer, as 【number-customer】.
  if (!velmor::AskYesNo(this, question, velmor::MsgIcon::None)) return;
  try {
    KrxQ1->Close();
    KrxQ1->SetSQLText(salebill::DeleteBillSql(id).toStdString());
    KrxQ1->ExecSQL();
    KrxQ1->Close();
  } catch (const std::exception& e) {
    // The query is closed on failure too. The list is then refreshed whether or not the delete
    // succeeded.
    KrxQ1->Close();
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  sbsearchClick();
}

void Tfrmsalebillmanagement::sbexcelClick() {
  sbexcel->setEnabled(false);
  // The grid is disabled during the export as well, so it cannot be changed or double-clicked
  // while its contents are written.
  advgrid->setEnabled(false);
  try {
    SaveGridToExcel(advgrid, TSAVEGRID{QString(), QStringLiteral("送货单列表")}, this);
  } catch (const std::exception& e) {
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  sbexcel->setEnabled(true);
  advgrid->setEnabled(true);
}
