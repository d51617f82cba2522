/*
 * Assembles the search and report statements from a fixed head, a period condition and a tail. The
 * period compares fdate rendered by TOSTRING as yyyy-mm-dd text against the two bounds.
 * kPeriodStart ends inside an open quote, and PeriodRest must follow it directly: it writes the
 * from date, closes that quote and adds the upper bound. The customer filter and any grouping come
 * after the period condition.
 */
#include "SaleQuerySql.h"

#include "SqlValues.h"

namespace {

// The head of every statement ends with the period's first bound opened.
const char* const kPeriodStart = "where TOSTRING(fdate,'yyyy-mm-dd')>='";

// What follows the head: the first bound closed and the second one.
QString PeriodRest(const QDate& from, const QDate& to) {
  // The result reads: the from date, a closing quote, then " and TOSTRING(fdate,'yyyy-mm-dd')<="
  // and the to date in quotes. Both bounds are inclusive.
  return SqlText(SqlPeriodDate(from)) + QStringLiteral("'") + QStringLiteral(" and TOSTRING(fdate,") +
         QStringLiteral("'") + QStringLiteral("yyyy-mm-dd") + QStringLiteral("'") + QStringLiteral(")<=") +
         QStringLiteral("'") + SqlText(SqlPeriodDate(to)) + QStringLiteral("'");
}

struct ReportText {
  const char* head;  // up to "from cqsalebill \r " included
  const char* tail;
};

// Each report kind pairs a select-from head with its group and order tail. A kind outside the
// switch gets an empty head and tail.
ReportText ReportTextOf(SaleReportKind kind) {
  switch (kind) {
    case SaleReportKind::Records:
      return {" select FInterID,fbillno,FDate,fcontractno,fcs,fname,fxinghao,fguige,fcolor,fpack,fqty,\r "
              "fprice,funit,famount,fdescription,fzhidan,fjingshou,fyewuyuan,faddress,fchepai,fmemo \r from "
              "cqsalebill \r ",
              " order by FInterID asc, FEntryID asc "};
    case SaleReportKind::Customers:
      return {" select fcs,sum(Fqty) as fqty,sum(FAmount) as famount \r from cqsalebill \r ",
              " group by fcs \r order by fcs asc "};
    case SaleReportKind::Products:
      return {" select fname,fxinghao,fguige,sum(Fqty) as fqty,sum(FAmount) as famount \r from cqsalebill \r ",
              " group by fname,fxinghao,fguige \r order by fname,fxinghao,fguige asc "};
    case SaleReportKind::CustomerProduct:
      return {" select fcs,fname,fxinghao,fguige,funit,sum(fqty) as fqty,sum(famount) as famount \r from "
              "cqsalebill \r ",
              " group by fcs,fname,fxinghao,fguige,funit order by fcs asc "};
    case SaleReportKind::ProductCustomer:
      return {" select fname,fxinghao,fguige,funit,fcs,sum(fqty) as fqty,sum(famount) as famount \r from "
              "cqsalebill \r ",
              " group by fname,fxinghao,fguige,funit,fcs order by fname,fxinghao,fguige,funit,fcs "};
  }
  return {"", ""};
}

}  // namespace

QString BillSearchSql(const QDate& from, const QDate& to) {
  return QStringLiteral(" select FInterID,fbillno,FDate,fcs,fcontractno,fzhidan,fjingshou,\r fyewuyuan,sum(Fqty) as "
                        "fqty,sum(FAmount) as famount \r from cqsalebill \r ") +
         QString::fromLatin1(kPeriodStart) + PeriodRest(from, to) + QStringLiteral("\r") +
         QStringLiteral(" group by        ") + QStringLiteral("\r") +
         QStringLiteral(" FInterID,fbillno,FDate,fcs,fcontractno,fzhidan,fjingshou,fyewuyuan ") +
         QStringLiteral("\r") + QStringLiteral(" order by fdate asc ");
}

QString BillRemarksSql(const QDate& from, const QDate& to) {
  // Only the line with FEntryID 1 is read, so each bill of the period yields one row.
  return QStringLiteral(" select FInterID,fmemo from cqsalebill ") + QString::fromLatin1(kPeriodStart) +
         PeriodRest(from, to) + QStringLiteral(" and FEntryID=1 ");
}

QString SaleReportSql(SaleReportKind kind, const QDate& from, const QDate& to, const QString& customer) {
  const ReportText text = ReportTextOf(kind);
  const QString name = customer.trimmed();
  // The filter is appended after the period and before the tail, so in grouped reports it lands
  // before "group by". The name is trimmed and matched with equality.
  const QString filter = name.isEmpty() ? QString() : QStringLiteral(" and fcs='") + SqlText(name) + QStringLiteral("'");
  return QString::fromUtf8(text.head) + QString::fromLatin1(kPeriodStart) + PeriodRest(from, to) +
         QStringLiteral("\r") + filter + QStringLiteral("\r") + QString::fromUtf8(text.tail);
}
