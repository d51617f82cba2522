#include "SaleReportGrids.h"

#include <array>
#include <exception>
#include <string>

#include "KrxField.h"
#include "KrxQuery.h"
#include "LocaleSettings.h"
#include "SqlValues.h"
#include "StringGrid.h"
#include "uniType.h"

using velmor::StringGrid;

namespace salereport {

namespace {

constexpr int kKeyCol = 1;
// Parts of a product key are kept apart, so that model "YJV" with size
// "3*4" and model "YJV3" with size "*4" stay two products.
const QChar kKeySeparator(0x1F);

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

int Decimals(const QString& pattern) {
  const qsizetype point = pattern.indexOf(QLatin1Char('.'));
  return point < 0 ? 0 : static_cast<int>(pattern.size() - point - 1);
}

QString MoneyPattern() { return SysParas.MoneyFormat.isEmpty() ? QStringLiteral("0.00") : SysParas.MoneyFormat; }

// A quantity or amount cell as the subtotals read it: trimmed, thousands
// separators dropped; empty or unreadable text counts nothing.
double CellValue(const QString& text) {
  QString plain = text.trimmed();
  plain.remove(QLatin1Char(','));
  return plain.toDouble();
}

// Writes the result rows of a statement into cells, one field per column,
// each by its kind.
class RowWriter {
 public:
  RowWriter(const ReportLayout& layout, krx::TKrxQuery& query)
      : layout_(layout),
        qtyPattern_(SysParas.QtyDecimals),
        pricePattern_(SysParas.PriceDecimals),
        moneyPattern_(MoneyPattern()),
        dateFormat_(velmor::GetShortDateFormat()) {
    for (const ReportColumn& column : layout.columns)
      fields_.push_back(column.field ? &query.FieldByName(column.field) : nullptr);
    for (const char* name : layout.keyFields) keyFields_.push_back(&query.FieldByName(name));
  }

  QString Key() const {
    QString key;
    for (size_t i = 0; i < keyFields_.size(); ++i) {
      if (i > 0) key += kKeySeparator;
      key += QString::fromStdString(keyFields_[i]->AsString());
    }
    return key;
  }

  void Write(StringGrid* grid, int row, const QString& key) {
    for (size_t i = 0; i < fields_.size(); ++i) {
      const int col = static_cast<int>(i) + 1;
      const krx::TKrxField* field = fields_[i];
      switch (layout_.columns[i].kind) {
        case CellKind::Key: grid->setCell(col, row, key); break;
        case CellKind::Text: grid->setCell(col, row, QString::fromStdString(field->AsString())); break;
        case CellKind::Date: grid->setCell(col, row, DateText(*field)); break;
        case CellKind::Qty: grid->setCell(col, row, velmor::FormatNumberPattern(field->AsFloat(), qtyPattern_)); break;
        case CellKind::Price:
          grid->setCell(col, row, velmor::FormatNumberPattern(field->AsFloat(), pricePattern_));
          break;
        case CellKind::Amount:
          grid->setCell(col, row, velmor::FormatNumberPattern(field->AsFloat(), moneyPattern_));
          break;
      }
    }
  }

 private:
  // Lines of one bill share their date: the text is made once per day.
  QString DateText(const krx::TKrxField& field) {
    if (field.IsNull()) return QString();
    const double days = field.AsDateTime();
    if (days != lastDay_ || lastDateText_.isNull()) {
      lastDay_ = days;
      lastDateText_ = StoredDate(days).toString(dateFormat_);
    }
    return lastDateText_;
  }

  const ReportLayout& layout_;
  std::vector<const krx::TKrxField*> fields_;
  std::vector<const krx::TKrxField*> keyFields_;
  QString qtyPattern_;
  QString pricePattern_;
  QString moneyPattern_;
  QString dateFormat_;
  double lastDay_ = 0;
  QString lastDateText_;
};

// Grows the grid so that `row` is a data row.
void EnsureDataRow(StringGrid* grid, int row) {
  if (grid->lastDataRow() < row) grid->setRowCount(grid->rowCount() + (row - grid->lastDataRow()));
}

// The footer: the caption and the sums of the quantity and amount columns
// over the lines (subtotal rows are not lines).
void WriteFooter(StringGrid* grid, const ReportLayout& layout) {
  double qty = 0;
  double amount = 0;
  for (int row = grid->firstDataRow(); row <= grid->lastDataRow(); ++row) {
    if (layout.grouped() && grid->cell(kKeyCol, row).isEmpty()) continue;
    qty += CellValue(grid->cell(layout.qtyCol, row));
    amount += CellValue(grid->cell(layout.amountCol, row));
  }
  const int footer = grid->footerRow();
  const QString pattern = FooterPattern();
  grid->setCell(layout.captionCol, footer, QString::fromUtf8(layout.footerCaption));
  grid->setCell(layout.qtyCol, footer, velmor::FormatNumberPattern(qty, pattern));
  grid->setCell(layout.amountCol, footer, velmor::FormatNumberPattern(amount, pattern));
}

// The empty row after each group becomes its subtotal: grey, captioned,
// with the group's quantity and amount where they are not 0.
void WriteSubtotals(StringGrid* grid, const ReportLayout& layout) {
  const QString caption = QString::fromUtf8(layout.subtotalCaption);
  double qty = 0;
  double amount = 0;
  for (int row = grid->firstDataRow(); row <= grid->lastDataRow(); ++row) {
    const bool subtotal = row > grid->firstDataRow() && grid->cell(kKeyCol, row).isEmpty() &&
                          !grid->cell(kKeyCol, row - 1).isEmpty();
    if (!subtotal) {
      qty += CellValue(grid->cell(layout.qtyCol, row));
      amount += CellValue(grid->cell(layout.amountCol, row));
      continue;
    }
    for (int col = 1; col < grid->colCount(); ++col) grid->setCellColor(col, row, SubtotalRowColour);
    grid->setCell(layout.captionCol, row, caption);
    grid->setCellAlignment(layout.captionCol, row, Qt::AlignCenter);
    if (qty != 0) grid->setCell(layout.qtyCol, row, velmor::FormatNumberPattern(qty, SysParas.QtyDecimals));
    // The group's amount is written with the price decimals.
    if (amount != 0) grid->setCell(layout.amountCol, row, velmor::FormatNumberPattern(amount, SysParas.PriceDecimals));
    qty = 0;
    amount = 0;
  }
}

// Each group's descriptive values stay on its first line only.
void BlankRepeatedValues(StringGrid* grid, const ReportLayout& layout) {
  QString above = grid->cell(kKeyCol, grid->firstDataRow());
  for (int row = grid->firstDataRow() + 1; row <= grid->lastDataRow(); ++row) {
    const QString key = grid->cell(kKeyCol, row);
    if (key == above)
      for (int col : layout.blankedCols) grid->setCell(col, row, QString());
    above = key;
  }
}

}  // namespace

bool ReportLayout::numeric(int col) const {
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
  return kRecords;
}

QString AtLeastTwoDecimals(const QString& pattern) {
  return QStringLiteral("0.") + QString(std::max(2, Decimals(pattern)), QLatin1Char('0'));
}

QString FooterPattern() {
  const QString& qty = SysParas.QtyDecimals;
  const QString& price = SysParas.PriceDecimals;
  return AtLeastTwoDecimals(Decimals(qty) >= Decimals(price) ? qty : price);
}

void InitReportGrid(StringGrid* grid, SaleReportKind kind) {
  const ReportLayout& layout = LayoutOf(kind);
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
  query.Close();
  query.SetSQLText(SaleReportSql(kind, from, to, customer).toStdString());
  query.Open();
  struct Closer {
    krx::TKrxQuery& query;
    StringGrid* grid;
    ~Closer() {
      query.Close();
      grid->endUpdate();
    }
  } closer{query, grid};
  grid->beginUpdate();

  RowWriter writer(layout, query);
  const int first = grid->firstDataRow();
  int row = first;
  bool any = false;
  for (; !query.Eof(); query.Next()) {
    const QString key = layout.grouped() ? writer.Key() : QString();
    if (any) {
      // A new group leaves the row between as the last group's subtotal.
      if (layout.grouped() && key != grid->cell(kKeyCol, row)) ++row;
      ++row;
    }
    EnsureDataRow(grid, row);
    grid->setCell(0, row, QString::number(row - first + 1));
    writer.Write(grid, row, key);
    any = true;
  }
  if (any && layout.grouped()) EnsureDataRow(grid, row + 1);

  WriteFooter(grid, layout);
  if (layout.grouped()) {
    WriteSubtotals(grid, layout);
    BlankRepeatedValues(grid, layout);
  }
  grid->autoSizeColumns();
  if (layout.grouped()) grid->setColWidth(kKeyCol, 0);
}

Qt::Alignment ReportAlignment(const ReportLayout& layout, const StringGrid* grid, int col, int row) {
  if (row < grid->fixedRows()) return Qt::AlignCenter;
  if (layout.numeric(col)) return Qt::AlignRight | Qt::AlignVCenter;
  if (row == grid->footerRow() && col == layout.captionCol) return Qt::AlignCenter;
  return {};
}

}  // namespace salereport
