// The five sales reports as grids: their columns, the filling of a grid
// from the report's statement, and, in the grouped reports, the empty row
// after each group that becomes its grey subtotal row.
//
// A grouped report keeps the group's key in the hidden column 1; the
// group's descriptive values show on its first line only. Every report
// ends with the footer row: the caption in the caption column and the sums
// of the quantity and amount columns over the lines.
#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <vector>

#include "SaleQuerySql.h"

namespace krx {
class TKrxQuery;
}
namespace velmor {
class StringGrid;
}

namespace salereport {

inline const QColor SubtotalRowColour(220, 217, 211);

// How a result field is written into its cell.
enum class CellKind {
  Text,
  Date,    // in the short date format
  Qty,     // with SysParas.QtyDecimals, right-aligned
  Price,   // with SysParas.PriceDecimals, right-aligned
  Amount,  // with SysParas.MoneyFormat, right-aligned
  Key,     // the group key (hidden column 1 of a grouped report)
};

struct ReportColumn {
  const char* caption;
  const char* field;  // null for the key column
  CellKind kind;
};

struct ReportLayout {
  std::vector<ReportColumn> columns;   // grid columns 1, 2, … (0 holds row numbers)
  std::vector<const char*> keyFields;  // a grouped report's key; empty for a flat summary
  int qtyCol;
  int amountCol;
  int captionCol;                      // the footer's and the subtotal rows' caption
  const char* footerCaption;
  const char* subtotalCaption;         // grouped reports only
  std::vector<int> blankedCols;        // shown on a group's first line only
  bool grouped() const { return !keyFields.empty(); }
  bool numeric(int col) const;         // quantity, price or amount
};

const ReportLayout& LayoutOf(SaleReportKind kind);

// Clears the grid and gives it the report's columns and captions, one empty
// data row and the footer row.
void InitReportGrid(velmor::StringGrid* grid, SaleReportKind kind);

// Opens the report's statement on `query` for the period and customer and
// fills the grid that InitReportGrid prepared; the query is closed again.
// An engine error propagates, the grid keeping the rows filled before it.
void RunReport(velmor::StringGrid* grid, SaleReportKind kind, krx::TKrxQuery& query, const QDate& from,
               const QDate& to, const QString& customer);

// The alignment of a cell of a report grid: captions and the footer caption
// centred, numbers right-aligned; nothing of its own elsewhere.
Qt::Alignment ReportAlignment(const ReportLayout& layout, const velmor::StringGrid* grid, int col, int row);

// The number pattern of the footer sums: as many decimals as the more
// precise of quantities and prices, at least two.
QString FooterPattern();

// "0." followed by max(decimals of `pattern`, 2) zeros.
QString AtLeastTwoDecimals(const QString& pattern);

}  // namespace salereport
