// The statements that find stored bills and sum them up for a period: the
// bill list of the search window and the five sales reports. Both ends of
// the period are included; every value is escaped.
#pragma once

#include <QDate>
#include <QString>

// One line per bill of the period with its summed quantity and amount, in
// date order.
QString BillSearchSql(const QDate& from, const QDate& to);

// The remark of every bill of the period, read from each bill's first line
// (all lines of a bill carry the same remark).
QString BillRemarksSql(const QDate& from, const QDate& to);

enum class SaleReportKind {
  Records,          // 销售记录表: every line, by bill and line number
  Customers,        // 按客户
  Products,         // 按产品
  CustomerProduct,  // 按客户-产品
  ProductCustomer,  // 按产品-客户
};

// The report's statement; an empty (trimmed) customer means every customer,
// any other is matched exactly.
QString SaleReportSql(SaleReportKind kind, const QDate& from, const QDate& to, const QString& customer);
