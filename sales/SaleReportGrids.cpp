/*
 * Fills a grid with one of the five sales reports. A static ReportLayout per kind gives the
 * columns, the fields they read, where quantity, amount and captions go, and what groups the
 * lines. InitReportGrid must run first to set columns, captions and the three starting rows.
 * RunReport then opens the report statement and lets ReportFiller pour its rows in. It closes the
 * query and ends the grid's update block even when an exception escapes. ReportFiller carries
 * running group and total sums that its subtotal rows and the footer read. ReportAlignment tells
 * the grid how to align any report cell.
 */
#include "SaleReportGrids.h"

#include <array>
#include <exception>
#include <string>
#include <unordered_map>

#include "KrxField.h"
#include "KrxQuery.h"
#include "LocaleSettings.h"
#include "SqlValues.h"
#include "StringGrid.h"
#include "uniType.h"

using velmor::StringGrid;

namespace salereport {

namespace {

// Grouped layouts put their Key column first, so grid column 1 holds the key, and RunReport gives
// it zero width.
constexpr int kKeyCol = 1;
// Parts of a product key are kept apart, so that model "YJV" with size
// "3*4" and model "YJV3" with size "*4" stay two products.
const QChar kKeySeparator(0x1F);

// Each bill is a group keyed by FInterID. The caption goes in column 5, quantity in 11 and amount
// in 14. Bill header columns 2-5 and 16-21 show on a bill's first line only.
const ReportLayout kRecords = {
    {{"ID", nullptr, CellKind::Key},
     {"单号", "fbillno", CellKind::Text},
     {"日期", "FDate", CellKind::Date},
     {"合同号", "fcontractno", CellKind::Text},
     {"客户名称", "fcs", CellKind::Text},
     {"产品名称", "fname", CellKind::Text},
     {"型号", "fxinghao", CellKind::Text},
     {"规格", "fguige", CellKind::Text},
     {"颜色", "fcolor", CellKind::Text},
     {"包装", "fpack", CellKind::Text},
     {"数量", "fqty", CellKind::Qty},
     {"单价", "fprice", CellKind::Price},
     {"单位", "funit", CellKind::Text},
     {"金额", "famount", CellKind::Amount},
     {"备注", "fdescription", CellKind::Text},
     {"制单人", "fzhidan", CellKind::Text},
     {"经手人", "fjingshou", CellKind::Text},
     {"业务员", "fyewuyuan", CellKind::Text},
     {"送货地址", "faddress", CellKind::Text},
     {"车牌号", "fchepai", CellKind::Text},
     {"单据备注", "fmemo", CellKind::Text}},
    {"FInterID"},
    11,
    14,
    5,
    "所有合计",
    "本单小计",
    {2, 3, 4, 5, 16, 17, 18, 19, 20, 21},
};

// This flat summary has no key fields, so it has no subtotal rows, and the footer caption sits in
// column 1.
const ReportLayout kCustomers = {
    {{"客户名称", "fcs", CellKind::Text}, {"数量", "fqty", CellKind::Qty}, {"金额", "famount", CellKind::Amount}},
    {},
    2,
    3,
    1,
    "合计",
    "",
    {},
};

const ReportLayout kProducts = {
    {{"产品名称", "fname", CellKind::Text},
     {"型号", "fxinghao", CellKind::Text},
     {"规格", "fguige", CellKind::Text},
     {"数量", "fqty", CellKind::Qty},
     {"金额", "famount", CellKind::Amount}},
    {},
    4,
    5,
    1,
    "合计",
    "",
    {},
};

// Grouped by customer. The name shows once per group in column 2, and columns 6 and 8 hold
// quantity and amount.
const ReportLayout kCustomerProduct = {
    {{"客户名称", nullptr, CellKind::Key},
     {"客户名称", "fcs", CellKind::Text},
     {"产品名称", "fname", CellKind::Text},
     {"型号", "fxinghao", CellKind::Text},
     {"规格", "fguige", CellKind::Text},
     {"数量", "fqty", CellKind::Qty},
     {"单位", "funit", CellKind::Text},
     {"金额", "famount", CellKind::Amount}},
    {"fcs"},
    6,
    8,
    2,
    "所有合计",
    "客户小计",
    {2},
};

// The key is name, model and size joined by kKeySeparator, and those three columns show once per
// group.
const ReportLayout kProductCustomer = {
    {{"产品名称", nullptr, CellKind::Key},
     {"产品名称", "fname", CellKind::Text},
     {"型号", "fxinghao", CellKind::Text},
     {"规格", "fguige", CellKind::Text},
     {"客户名称", "fcs", CellKind::Text},
     {"数量", "fqty", CellKind::Qty},
     {"单位", "funit", CellKind::Text},
     {"金额", "famount", CellKind::Amount}},
    {"fname", "fxinghao", "fguige"},
    6,
    8,
    2,
    "所有合计",
    "产品小计",
    {2, 3, 4},
};

// An empty money format falls back to two decimals.
QString MoneyPattern() { return SysParas.MoneyFormat.isEmpty() ? QStringLiteral("0.00") : SysParas.MoneyFormat; }

// Pours the rows of an open report statement into the grid, one line per
// row. In a grouped report a new group first leaves one row for the
// subtotal of the group before it, and a group's descriptive values go on
// its first line only. The sums are those of the numbers as the cells show
// them (rounded to their decimals), so subtotals and footer add up what the
// user reads.
class ReportFiller {
 public:
  // Every field is looked up once, here, and rows read through the stored pointers. The key column
  // has no field and keeps a null pointer. blanked_ is indexed by grid column, so it has one more
  // slot than there are layout columns.
  ReportFiller(StringGrid* grid, const ReportLayout& layout, krx::TKrxQuery& query)
      : grid_(grid),
        layout_(layout),
        query_(query),
        qtyPattern_(SysParas.QtyDecimals),
        pricePattern_(SysParas.PriceDecimals),
        moneyPattern_(MoneyPattern()),
        dateFormat_(velmor::GetShortDateFormat()),
        columns_(layout.columns.size()),
        blanked_(layout.columns.size() + 1, false) {
    for (size_t i = 0; i < columns_.size(); ++i)
      if (layout.columns[i].field) columns_[i].field = &query.FieldByName(layout.columns[i].field);
    for (const char* name : layout.keyFields) keyFields_.push_back(&query.FieldByName(name));
    for (int col : layout.blankedCols) blanked_[static_cast<size_t>(col)] = true;
  }

  void Fill() {
    const int first = grid_->firstDataRow();
    int row = first;
    bool any = false;
    QString lastKey;
    // With firstDataRow 1 and keys A, A, B: the A lines fill rows 1 and 2, the subtotal goes to 3,
    // and B goes to 4 (numbered 4). The final subtotal lands on row 5.
    for (; !query_.Eof(); query_.Next()) {
      // Flat summaries use an empty key, so after the first row newGroup stays false.
      const QString key = layout_.grouped() ? Key() : QString();
      const bool newGroup = !any || key != lastKey;
      if (any) {
        if (layout_.grouped() && newGroup) WriteSubtotal(++row);
        ++row;
      }
      EnsureRow(row);
      grid_->setCell(0, row, QString::number(row - first + 1));  // numbers skip the subtotal rows
      WriteLine(row, key, newGroup);
      lastKey = key;
      any = true;
    }
    // The last group's subtotal is written after the loop. Flat reports get none, and WriteFooter
    // moves their sums into the totals.
    if (any && layout_.grouped()) WriteSubtotal(++row);
    // The rows grown ahead and not used go; one empty line stays for no rows.
    grid_->setRowCount(row + 2);
    WriteFooter();
  }

 private:
  struct Column {
    const krx::TKrxField* field = nullptr;
    // A column's texts repeat (bills, products, customers, units): each
    // distinct one is converted once and shared by its cells, up to a bound.
    std::unordered_map<std::string, QString> seen;
  };

  QString Key() const {
    QString key;
    for (size_t i = 0; i < keyFields_.size(); ++i) {
      if (i > 0) key += kKeySeparator;
      // For example, "YJV" and "3*4" become YJV, the 0x1F character, then 3*4.
      key += QString::fromStdString(keyFields_[i]->AsString());
    }
    return key;
  }

  // Rows are added in steps, so a long report does not grow row by row.
  void EnsureRow(int row) {
    if (row <= grid_->lastDataRow()) return;
    // Grows to two rows past the needed one or by half the current count, whichever is more. From
    // 20 rows, needing row 19, the grid grows to max(21, 30) = 30 rows.
    grid_->setRowCount(std::max(row + 2, grid_->rowCount() + grid_->rowCount() / 2));
  }

  void WriteLine(int row, const QString& key, bool firstOfGroup) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const int col = static_cast<int>(i) + 1;
      // On a group's later lines the columns in blankedCols are skipped and stay empty.
      if (!firstOfGroup && blanked_[static_cast<size_t>(col)]) continue;
      switch (layout_.columns[i].kind) {
        case CellKind::Key: grid_->setCell(col, row, key); break;
        case CellKind::Text: grid_->setCell(col, row, Text(columns_[i])); break;
        case CellKind::Date: grid_->setCell(col, row, DateText(*columns_[i].field)); break;
        case CellKind::Qty: WriteNumber(col, row, *columns_[i].field, qtyPattern_); break;
        case CellKind::Price: WriteNumber(col, row, *columns_[i].field, pricePattern_); break;
        case CellKind::Amount: WriteNumber(col, row, *columns_[i].field, moneyPattern_); break;
      }
    }
  }

  void WriteNumber(int col, int row, const krx::TKrxField& field, const velmor::NumberPattern& pattern) {
    // The rounded value is both shown and summed. Two quantities of 1.004 with two decimals show
    // 1.00 each and add to 2.00, not 2.01.
    const double shown = pattern.round(field.AsFloat());
    grid_->setCell(col, row, pattern.formatRounded(shown));
    if (col == layout_.qtyCol) groupQty_ += shown;
    if (col == layout_.amountCol) groupAmount_ += shown;
  }

  // The row left after a group: grey, captioned, with the group's quantity
  // and amount where they are not 0 (the amount with the price decimals).
  void WriteSubtotal(int row) {
    EnsureRow(row);
    // Colours every column from 1 on, leaving the row-number column as it is.
    for (int col = 1; col < grid_->colCount(); ++col) grid_->setCellColor(col, row, SubtotalRowColour);
    grid_->setCell(layout_.captionCol, row, QString::fromUtf8(layout_.subtotalCaption));
    grid_->setCellAlignment(layout_.captionCol, row, Qt::AlignCenter);
    if (groupQty_ != 0) grid_->setCell(layout_.qtyCol, row, qtyPattern_.format(groupQty_));
    if (groupAmount_ != 0) grid_->setCell(layout_.amountCol, row, pricePattern_.format(groupAmount_));
    CloseGroup();
  }

  // Moves the group's sums into the totals and zeroes them for the next group.
  void CloseGroup() {
    totalQty_ += groupQty_;
    totalAmount_ += groupAmount_;
    groupQty_ = 0;
    groupAmount_ = 0;
  }

  void WriteFooter() {
    CloseGroup();  // the flat summaries have no groups
    const int footer = grid_->footerRow();
    const QString pattern = FooterPattern();
    grid_->setCell(layout_.captionCol, footer, QString::fromUtf8(layout_.footerCaption));
    // The footer uses FooterPattern for both sums, not the columns' own patterns.
    grid_->setCell(layout_.qtyCol, footer, velmor::FormatNumberPattern(totalQty_, pattern));
    grid_->setCell(layout_.amountCol, footer, velmor::FormatNumberPattern(totalAmount_, pattern));
  }

  static const QString& Text(Column& column) {
    // Once a column holds 4096 distinct texts, its cache is dropped and refilled. This bounds
    // memory on columns with many distinct values. The returned reference points into the map and
    // is used by setCell before the next call can clear it.
    constexpr size_t kSeenBound = 4096;
    std::string raw = column.field->AsString();
    if (column.seen.size() >= kSeenBound) column.seen.clear();
    auto [it, added] = column.seen.try_emplace(std::move(raw));
    if (added) it->second = QString::fromStdString(it->first);
    return it->second;
  }

  // Lines of one bill share their date: the text is made once per day.
  QString DateText(const krx::TKrxField& field) {
    if (field.IsNull()) return QString();
    const double days = field.AsDateTime();
    // The isNull test catches the first call, when lastDay_'s initial 0 could equal a real day
    // value.
    if (days != lastDay_ || lastDateText_.isNull()) {
      lastDay_ = days;
      lastDateText_ = StoredDate(days).toString(dateFormat_);
    }
    return lastDateText_;
  }

  StringGrid* grid_;
  const ReportLayout& layout_;
  krx::TKrxQuery& query_;
  const velmor::NumberPattern qtyPattern_;
  const velmor::NumberPattern pricePattern_;
  const velmor::NumberPattern moneyPattern_;
  const QString dateFormat_;
  std::vector<Column> columns_;
  std::vector<const krx::TKrxField*> keyFields_;
  std::vector<bool> blanked_;  // by grid column
  double groupQty_ = 0;
  double groupAmount_ = 0;
  double totalQty_ = 0;
  double totalAmount_ = 0;
  double lastDay_ = 0;
  QString lastDateText_;
};

}  // namespace

bool ReportLayout::numeric(int col) const {
  // col is a grid column, so it maps to layout index col-1. Column 0 and columns past the layout
  // are not numeric.
  if (col < 1 || col > static_cast<int>(columns.size())) return false;
  const CellKind kind = columns[static_cast<size_t>(col - 1)].kind;
  return kind == CellKind::Qty || kind == CellKind::Price || kind == CellKind::Amount;
}

const ReportLayout& LayoutOf(SaleReportKind kind) {
  switch (kind) {
    case SaleReportKind::Records: return kRecords;
    case SaleReportKind::Customers: return kCustomers;
    case SaleReportKind::Products: return kProducts;
    case SaleReportKind::CustomerProduct: return kCustomerProduct;
    case SaleReportKind::ProductCustomer: return kProductCustomer;
  }
  // Reached only by a kind outside the switch, which gets the records layout.
  return kRecords;
}

QString AtLeastTwoDecimals(const QString& pattern) {
  // A pattern with three decimals gives "0.000", and one with no decimals gives "0.00".
  return QStringLiteral("0.") + QString(std::max(2, velmor::PatternDecimals(pattern)), QLatin1Char('0'));
}

QString FooterPattern() {
  const QString& qty = SysParas.QtyDecimals;
  const QString& price = SysParas.PriceDecimals;
  // Ties go to the quantity pattern. With 0 quantity decimals and 3 price decimals, the result is
  // "0.000".
  return AtLeastTwoDecimals(velmor::PatternDecimals(qty) >= velmor::PatternDecimals(price) ? qty : price);
}

void InitReportGrid(StringGrid* grid, SaleReportKind kind) {
  const ReportLayout& layout = LayoutOf(kind);
  // Ends editing and drops merges, sort state and each column's footer sum, so nothing of the
  // previous report carries over.
  grid->cancelEdit();
  grid->clearMerges();
  grid->resetSort();
  grid->setRowCount(0);
  grid->setFooterVisible(true);
  grid->setColCount(static_cast<int>(layout.columns.size()) + 1);
  for (int col = 0; col < grid->colCount(); ++col) grid->setFooterSum(col, QString());
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setRowCount(3);  // captions, one empty line, the footer
  grid->clear();
  grid->setCell(0, 0, QString());
  for (size_t i = 0; i < layout.columns.size(); ++i)
    grid->setCell(static_cast<int>(i) + 1, 0, QString::fromUtf8(layout.columns[i].caption));
  grid->setCurrentCell(1, grid->firstDataRow());
}

void RunReport(StringGrid* grid, SaleReportKind kind, krx::TKrxQuery& query, const QDate& from, const QDate& to,
               const QString& customer) {
  const ReportLayout& layout = LayoutOf(kind);
  // Closing first lets a query left open by an earlier run take the new statement.
  query.Close();
  query.SetSQLText(SaleReportSql(kind, from, to, customer).toStdString());
  query.Open();
  // Closer is built after Open and before beginUpdate. A failing Open therefore leaves the grid
  // untouched. From here on, return or exception closes the query and ends the update.
  struct Closer {
    krx::TKrxQuery& query;
    StringGrid* grid;
    ~Closer() {
      query.Close();
      grid->endUpdate();
    }
  } closer{query, grid};
  grid->beginUpdate();
  ReportFiller(grid, layout, query).Fill();
  grid->autoSizeColumns();
  // The zero width is set after autoSizeColumns, so the autosized width does not remain on the key
  // column.
  if (layout.grouped()) grid->setColWidth(kKeyCol, 0);
}

Qt::Alignment ReportAlignment(const ReportLayout& layout, const StringGrid* grid, int col, int row) {
  // Caption rows come first, then numeric columns, including their subtotal and footer cells, then
  // the footer caption. An empty alignment leaves the grid's own default.
  if (row < grid->fixedRows()) return Qt::AlignCenter;
  if (layout.numeric(col)) return Qt::AlignRight | Qt::AlignVCenter;
  if (row == grid->footerRow() && col == layout.captionCol) return Qt::AlignCenter;
  return {};
}

}  // namespace salereport
