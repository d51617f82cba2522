/*
 * Builds the bill window's SQL as text: drop-down lists as a statement plus the field to read, and
 * bill lookup, deletion, printing, number uniqueness and the number counter. Text values go in
 * through Quoted. Internal IDs go in through WholeNumber. So each value lands as a quoted literal
 * or a plain integer, and ProductSql formats its int directly.
 */
#include "SaleBillSql.h"

#include "SaleBillNumbers.h"
#include "uniFunction.h"

namespace salebill {

namespace {

// Puts SqlText's result between single quotes. Every text value of this file reaches SQL through
// here.
QString Quoted(const QString& value) { return QStringLiteral("'") + SqlText(value) + QStringLiteral("'"); }

// A bill's number held as text goes into SQL only as a whole number; any
// other text names no bill (numbers start at 1).
QString WholeNumber(const QString& text) {
  bool ok = false;
  // Trims, then parses as a 64-bit integer: " 0042 " gives 42, while "12a" or empty gives 0.
  const qlonglong value = text.trimmed().toLongLong(&ok);
  return ok ? QString::number(value) : QStringLiteral("0");
}

}  // namespace

ListQuery ColumnListQuery(int col, const QString& source, const QString& model) {
  // Any source other than "1", such as "2" or empty, reads past bills from cqsalebill.
  const QString table = source == QLatin1String("1") ? QStringLiteral("cqproduct") : QStringLiteral("cqsalebill");
  switch (col) {
    case 4:
      return {QStringLiteral("select distinct(fname) as fname from ") + table + QStringLiteral(" order by fname"),
              QStringLiteral("fname")};
    case 5:
      return {QStringLiteral("select distinct(fxinghao) as fxinghao from ") + table +
                  QStringLiteral(" order by fxinghao"),
              QStringLiteral("fxinghao")};
    case 6: {
      const QString trimmed = model.trimmed();
      // A blank model returns an empty ListQuery, so the size list offers nothing until a model is
      // entered.
      if (trimmed.isEmpty()) return {};
      // The catalogue orders sizes by FModelID, and past bills order them by the size text.
      const QString order = source == QLatin1String("1") ? QStringLiteral(" order by FModelID")
                                                         : QStringLiteral(" order by fguige");
      // The column is upper-cased in SQL and the model through UpperAZ, so the match is on both
      // sides' upper-cased forms.
      return {QStringLiteral("select distinct(fguige) as fguige from ") + table +
                  QStringLiteral(" where upper(fxinghao)=") + Quoted(UpperAZ(trimmed)) + order,
              QStringLiteral("fguige")};
    }
    // Colour, packing and unit lists come from their own tables in FItemID order, whatever the
    // source.
    case 7: return {QStringLiteral("select * from cqColor order by FItemID"), QStringLiteral("FName")};
    case 8: return {QStringLiteral("select * from cqPack order by FItemID"), QStringLiteral("FName")};
    case 10: return {QStringLiteral("select * from cqUnit order by FItemID"), QStringLiteral("FName")};
    default: return {};
  }
}

ListQuery CustomerListQuery() {
  return {QStringLiteral("select distinct(fname) as fname from picuslink where FParentID<>0 and FHide=0 order by FItemID"),
          QStringLiteral("fname")};
}

ListQuery ClerkListQuery() {
  return {QStringLiteral("select distinct(fzhidan) as fzhidan from cqsalebill order by FInterID"),
          QStringLiteral("fzhidan")};
}

ListQuery KeeperListQuery() {
  return {QStringLiteral("select distinct(fjingshou) as fjingshou from cqsalebill order by FInterID"),
          QStringLiteral("fjingshou")};
}

ListQuery SalesmanListQuery() {
  return {QStringLiteral("select distinct(fyewuyuan) as fyewuyuan from cqsalebill order by FInterID"),
          QStringLiteral("fyewuyuan")};
}

ListQuery AddressListQuery(const QString& customer) {
  return {QStringLiteral("select distinct(faddress) as faddress from cqsalebill where fcs=") +
              Quoted(customer.trimmed()) + QStringLiteral(" and faddress<>''"),
          QStringLiteral("faddress")};
}

QString PriceHistorySql(const QString& model, const QString& spec) {
  return QStringLiteral("select distinct(fdate),fprice,fcs from cqsalebill where upper(fxinghao)=") +
         Quoted(UpperAZ(model)) + QStringLiteral(" and upper(fguige)=") + Quoted(UpperAZ(spec)) +
         QStringLiteral(" order by fdate desc");
}

QString BillNoCondition(const QString& billNo, const QString& billInterID) {
  QString condition = QStringLiteral(" where Upper(FBillNo)=") + Quoted(UpperAZ(billNo.trimmed()));
  // A new bill passes "0" (trimmed, so " 0 " also counts). A stored bill excludes its own
  // FInterID, so saving it again does not find itself as a duplicate.
  if (billInterID.trimmed() != QLatin1String("0"))
    condition += QStringLiteral(" and FInterID<>") + WholeNumber(billInterID);
  return condition;
}

QString DeleteBillSql(const QString& billInterID) {
  return QStringLiteral("delete from cqsalebill where FInterID=") + WholeNumber(billInterID);
}

QString LoadBillSql(const QString& billInterID) {
  return QStringLiteral("select * from cqsalebill where FInterID=") + WholeNumber(billInterID) +
         QStringLiteral(" order by fentryid asc ");
}

QString CounterUpdateSql(const QString& counter) {
  // The counter is kept as quoted text in the pisysparameter row whose FName is 单据编号.
  return QStringLiteral("update pisysparameter set fparameter=") + Quoted(counter) +
         QStringLiteral(" where FName='单据编号'");
}

QString ProductSql(int modelId) {
  return QStringLiteral("select * from cqproduct where FModelID=") + QString::number(modelId);
}

QString PrintBillSql(const QString& billInterID) {
  // Renames the stored columns to the Chinese field names a print template reads. It also composes
  // model-with-size and name-with-model-and-size texts joined by spaces with SQL +.
  return QStringLiteral(
             " select FInterID as 内码,FEntryID as 行号,FBianma as 编码,FName as 产品名称,FXinghao as 型号,  "
             "FXinghao+' '+FGuige as 型号规格, FName+' '+FXinghao+' '+FGuige as 产品型号, FGuige as 规格,FQty as "
             "数量,FPrice as 价格,FUnit as 单位, FC01 as 颜色1,FC02 as 颜色2,FC03 as 颜色3,FC04 as 颜色4,FC05 as "
             "颜色5, FC06 as 颜色6,FC07 as 颜色7,FC08 as 颜色8,FC09 as 颜色9,FC10 as 颜色10, FAmount as 金额,FColor "
             "as 颜色,FPack as 包装,FDescription as 备注  from cqsalebill where FInterID=") +
         WholeNumber(billInterID) + QStringLiteral(" order by FInterID,FEntryID asc");
}

QString CustomerContactSql(const QString& customer) {
  return QStringLiteral("select fphone,ffax,faddress from picuslink where fname=") + Quoted(customer.trimmed());
}

QString BillSumsSql(const QString& billInterID) {
  // Sums every line of the bill into one row, with no grouping.
  return QStringLiteral("select sum(FQty) as FQty,sum(FAmount) as FAmount from cqsalebill where FInterID=") +
         WholeNumber(billInterID);
}

QString BarcodeSql(const QString& barcode) {
  // The barcode is matched exactly, not trimmed or upper-cased.
  return QStringLiteral("select FModelID from cqproduct where ftiaoma=") + Quoted(barcode);
}

}  // namespace salebill
