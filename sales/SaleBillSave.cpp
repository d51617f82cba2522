/*
 * Decides whether a bill line counts as a product line, checks that a line's quantity equals the
 * sum of its colour cells, and builds the insert that stores one line in cqsalebill. The insert
 * needs its values in the order of its 34 listed columns.
 */
#include "SaleBillSave.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "SaleBillNumbers.h"
#include "uniFunction.h"

namespace salebill {

// Mode "1" needs a model or a size, "2" needs both, "3" needs any of name, model or size. Blank
// means empty after trimming, and any other mode, empty included, makes no line a product line.
bool IsProductLine(const QString& mode, const QString& name, const QString& model, const QString& spec) {
  const bool hasName = !name.trimmed().isEmpty();
  const bool hasModel = !model.trimmed().isEmpty();
  const bool hasSpec = !spec.trimmed().isEmpty();
  if (mode == QLatin1String("1")) return hasModel || hasSpec;
  if (mode == QLatin1String("2")) return hasModel && hasSpec;
  if (mode == QLatin1String("3")) return hasName || hasModel || hasSpec;
  return false;
}

std::optional<bool> QuantityMatchesColours(const QString& qty, const QStringList& colours, const QString& qtyPattern) {
  const std::optional<double> total = ReadCellNumber(qty, qtyPattern);
  // An unreadable quantity or colour cell gives nullopt rather than false, so "cannot check"
  // differs from "does not match". No colours sum to 0.
  if (!total) return std::nullopt;
  double sum = 0;
  for (const QString& colour : colours) {
    const std::optional<double> value = ReadCellNumber(colour, qtyPattern);
    if (!value) return std::nullopt;
    sum += *value;
  }
  // Decimal fractions such as 0.1 + 0.2 are not exact in binary; a
  // difference far below any quantity's last decimal is no difference.
  const double scale = std::max({1.0, std::fabs(*total), std::fabs(sum)});
  return std::fabs(*total - sum) <= 1e-9 * scale;
}

QString InsertLineSql(const QStringList& values) {
  if (values.size() != kInsertValueCount) throw std::logic_error("a bill line is stored with 34 values");
  QString sql = QStringLiteral(
      " insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,\r"
      " fcontractno,faddress,fchepai,fzhidan,fjingshou,fyewuyuan,fmemo,\r"
      " fbianma,Fname,fxinghao,fguige,fqty,funit,fprice,famount,fcolor,fpack,"
      "FC01,FC02,FC03,FC04,FC05,FC06,FC07,FC08,FC09,FC10,ffukuan,fdescription)Values(\r");
  return sql + SqlValueList(values) + QStringLiteral("\r)");
}

}  // namespace salebill
