// The sale bill window's work with the database: the lists of its boxes and
// in-cell editors, the bill number, saving and loading a bill, products
// added from the catalogue or a barcode, and the price history.
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "KrxDatabase.h"
#include "KrxField.h"
#include "KrxQuery.h"
#include "KrxSession.h"
#include "LocaleSettings.h"
#include "MessageBox.h"
#include "SaleBillNumbers.h"
#include "SaleBillSave.h"
#include "SaleBillSql.h"
#include "SqlValues.h"
#include "StringGrid.h"
#include "uniFunction.h"
#include "uniSaleBill.h"
#include "uniType.h"

namespace {

QString Field(krx::TKrxQuery& query, const char* name) {
  return QString::fromStdString(query.FieldByName(name).AsString());
}

// Closing first lets the shared query take new SQL even while an earlier result is open; open is
// true for a select and false for a statement without a result.
void Run(krx::TKrxQuery& query, const QString& sql, bool open) {
  query.Close();
  query.SetSQLText(sql.toStdString());
  if (open) query.Open();
  else query.ExecSQL();
}

}  // namespace

QStringList TfrmSaleBill::ReadList(const salebill::ListQuery& list) {
  QStringList items;
  // Without a query or SQL the list is empty and nothing is reported.
  if (!KrxQ1 || list.sql.isEmpty()) return items;
  try {
    Run(*KrxQ1, list.sql, true);
    for (KrxQ1->First(); !KrxQ1->Eof(); KrxQ1->Next()) items << Field(*KrxQ1, list.field.toLatin1().constData());
    KrxQ1->Close();
  } catch (const std::exception& e) {
    // Closed on failure too, so that KrxQ1 is free for the next caller.
    KrxQ1->Close();
    // The window stays usable with an empty list.
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  return items;
}

void TfrmSaleBill::FillList(QComboBox* box, const salebill::ListQuery& list) {
  // The text already typed is kept across the refill, since clear() would drop it.
  const QString text = box->currentText();
  box->clear();
  box->addItems(ReadList(list));
  box->setEditText(text);
}

void TfrmSaleBill::FillHeaderLists() {
  FillList(edzhidan, salebill::ClerkListQuery());
  FillList(edjingshou, salebill::KeeperListQuery());
  FillList(edyewuyuan, salebill::SalesmanListQuery());
  FillList(edcs, salebill::CustomerListQuery());
}

void TfrmSaleBill::FillColumnList(int col, int row) {
  // The list depends on the column, the settings' column source and this row's model cell.
  advgrid->setComboStrings(
      ReadList(salebill::ColumnListQuery(col, SysParas.SaleColumnSource, advgrid->cell(ColXinghao, row))));
}

bool TfrmSaleBill::LoadLineGridLayout() {
  if (!KrxQ1 || !KrxQ2) return false;
  const QString columns = LoadGridSettingColumn(*KrxQ2, QStringLiteral("cqsalebill"), QStringLiteral("picxGridsetting"),
                                                QStringLiteral("ffieldname"));
  // The condition 1=2 returns no rows, so only the field definitions of the configured columns
  // reach LoadGridFromQuery.
  Run(*KrxQ1, QStringLiteral("select ") + columns + QStringLiteral(" from cqsalebill where 1=2"), true);
  advgrid->beginUpdate();
  try {
    LoadGridFromQuery(advgrid, *KrxQ1, *KrxQ2, QStringLiteral("cqsalebill"), false);
  } catch (...) {
    advgrid->endUpdate();
    KrxQ1->Close();
    throw;
  }
  advgrid->endUpdate();
  KrxQ1->Close();
  return true;
}

// Empty text when there is no second query.
QString TfrmSaleBill::NextBillNumber() { return KrxQ2 ? MakeBillNumber(*KrxQ2, 4) : QString(); }

void TfrmSaleBill::edcsExit() {
  const QString name = edcs->currentText().trimmed();
  if (name.isEmpty()) return;
  const QString text = edaddress->currentText();
  edaddress->clear();
  // Leaving the customer box refills the address list for that customer and keeps the address
  // already typed.
  edaddress->addItems(ReadList(salebill::AddressListQuery(name)));
  edaddress->setEditText(text);
}

// ---- saving ------------------------------------------------------------------------------------

bool TfrmSaleBill::SaveBill() {
  // Shows the reason, moves focus to the box at fault when one is given, and yields false for
  // SaveBill to return.
  auto refuse = [this](const QString& text, QWidget* focus) {
    velmor::ShowInfo(this, text);
    if (focus) focus->setFocus();
    return false;
  };
  if (!KrxQ1 || !KrxQ2) return false;
  if (edcs->currentText().trimmed().isEmpty()) return refuse(QStringLiteral("必须输入【客户名称】！"), edcs);
  if (edBillNo->text().trimmed().isEmpty()) return refuse(QStringLiteral("必须输入【单号】！"), edBillNo);
  int used = 0;
  try {
    // A failing count stops the save before anything is written.
    used = CountRecords(*KrxQ2, QStringLiteral("cqsalebill"), QStringLiteral("FBillNo"),
                        salebill::BillNoCondition(edBillNo->text(), BillInterID));
  } catch (const std::exception& e) {
    velmor::ShowError(this, QString::fromStdString(e.what()));
    return false;
  }
  if (used > 0)
    return refuse(QStringLiteral("单号已被使用。单号不允许重复，请更改！"), edBillNo);

  const int first = advgrid->firstDataRow();
  const int last = advgrid->lastDataRow();
  // Only product lines are stored; the other rows are removed from the grid after a successful
  // save.
  auto isProduct = [this](int row) {
    return salebill::IsProductLine(SysParas.NameModelSpec, advgrid->cell(ColName, row),
                                   advgrid->cell(ColXinghao, row), advgrid->cell(ColGuige, row));
  };
  std::vector<int> productRows;
  for (int row = first; row <= last; ++row)
    if (isProduct(row)) productRows.push_back(row);
  if (productRows.empty()) return refuse(QStringLiteral("必须在表格中至少录入一个产品！"), nullptr);
  // With strict colour sums on, every data row, product or not, must have its quantity equal to
  // the sum of its colour cells; row numbers in the message count from 1 at the first data row.
  if (SysParas.StrictColourSum == QLatin1String("1")) {
    for (int row = first; row <= last; ++row) {
      QStringList colours;
      for (int col = ColFirstColour; col <= ColLastColour; ++col) colours << advgrid->cell(col, row);
      const std::optional<bool> same = salebill::QuantityMatchesColours(advgrid->cell(ColQty, row), colours,
                                                                        SysParas.QtyDecimals);
      // An unreadable number ends the save with an error rather than a refusal.
      if (!same) {
        velmor::ShowError(this, salebill::InvalidNumberMessage(advgrid->cell(ColQty, row)));
        return false;
      }
      if (!*same)
        return refuse(QStringLiteral("第【") + QString::number(row - first + 1) +
                          QStringLiteral("】行，总数量不等于各颜色数量之和，请检查！"),
                      nullptr);
    }
  }

  // The delete, the counter step and every insert are one transaction: a
  // failure leaves the stored bill and the counter as they were, and the
  // window changes only once everything is stored.
  const bool isNew = BillInterID == QLatin1String("0");
  QString interId = BillInterID;
  QString billNo = edBillNo->text().trimmed();
  QString takenNumber;  // the counter's number, when another bill holds it
  // The transaction runs on the database that KrxQ1 belongs to, looked up by the query's session
  // and database names.
  krx::TKrxDatabase* database =
      krx::KrxSessions().SessionByName(KrxQ1->SessionName()).FindDatabase(KrxQ1->DatabaseName());
  try {
    if (!database) throw std::runtime_error("the bill's database is not open");
    database->StartTransaction();
    if (!isNew) {
      // An existing bill is rewritten: all its stored lines are deleted, and the current ones are
      // inserted under the same FInterID with the typed number.
      Run(*KrxQ1, salebill::DeleteBillSql(interId), false);
    } else {
      // A new bill gets the next FInterID, and its number comes from the stored counter; the typed
      // number is replaced.
      interId = GetNextNumber(*KrxQ2, QStringLiteral("cqsalebill"), QStringLiteral("FInterID"), QString());
      const QString stored = GetFieldValue(*KrxQ2, QStringLiteral("pisysparameter"), QStringLiteral("fparameter"),
                                           QStringLiteral("where FName='单据编号'"));
      bool ok = false;
      qlonglong counter = stored.trimmed().toLongLong(&ok);
      // A counter that is not an integer aborts the transaction before anything is inserted.
      if (!ok) throw EConvertError(("'" + stored + "' is not a valid integer value").toStdString());
      // The counter's next number may be held already (the counter was
      // reset, or the number was typed for another bill): the bill takes the
      // first free number after it, and the counter moves on to that one.
      billNo = FormatBillNumber(SysParas.BillPrefix, QString::number(counter), 4);
      // Example: counter 17 gives a number that another bill already holds; that number is
      // remembered, 18 is tried next, and if it is free the bill takes it and the counter is
      // stored as 19.
      while (CountRecords(*KrxQ2, QStringLiteral("cqsalebill"), QStringLiteral("FBillNo"),
                          salebill::BillNoCondition(billNo, QStringLiteral("0"))) > 0) {
        if (takenNumber.isEmpty()) takenNumber = billNo;
        billNo = FormatBillNumber(SysParas.BillPrefix, QString::number(++counter), 4);
      }
      Run(*KrxQ1, salebill::CounterUpdateSql(QString::number(counter + 1)), false);
    }
    int entry = 0;
    // Entry numbers run 1, 2, … over product rows only, so the removed rows leave no gaps.
    for (int row : productRows) {
      ++entry;
      // The header values are repeated on every stored line.
      QStringList values = {interId,
                            QString::number(entry),
                            billNo,
                            velmor::FormatShortDate(eddate->date()),
                            edcs->currentText().trimmed(),
                            edcontractno->text().trimmed(),
                            edaddress->currentText().trimmed(),
                            edchepai->text().trimmed(),
                            edzhidan->currentText().trimmed(),
                            edjingshou->currentText().trimmed(),
                            edyewuyuan->currentText().trimmed(),
                            edmemo->text().trimmed()};
      // The order of this list, not the column order, decides each value's place in values.
      for (int col : {3, 4, 5, 6, 9, 10, 11, 12, 7, 8}) values << advgrid->cell(col, row);
      for (int col = ColFirstColour; col <= ColLastColour; ++col) values << advgrid->cell(col, row);
      values << edfukuan->currentText().trimmed() << advgrid->cell(ColDescription, row);
      Run(*KrxQ1, salebill::InsertLineSql(values), false);
    }
    database->Commit();
  } catch (const std::exception& e) {
    KrxQ1->Close();
    // Rollback happens only when a transaction was started; a missing database is just reported.
    if (database && database->InTransaction()) database->Rollback();
    velmor::ShowError(this, QString::fromStdString(e.what()));
    return false;
  }

  // Stored: the window shows what the database now holds.
  BillInterID = interId;
  edBillNo->setText(billNo);
  SetTitle(true);
  // Walking backwards keeps the rows still to be checked in place while rows are removed.
  for (int row = last; row >= first; --row) {
    if (!isProduct(row)) advgrid->removeRows(row, 1);
  }
  advgrid->autoNumberCol(ColLineNo);
  // lastDataRow is read on each pass because rows were removed above.
  for (int row = first, entry = 1; row <= advgrid->lastDataRow(); ++row, ++entry) {
    advgrid->setCell(ColInterID, row, interId);
    advgrid->setCell(ColEntryID, row, QString::number(entry));
  }
  // The totals of the lines kept, and prices that now include this bill's.
  UpdateBillTotals();
  // Clearing this makes the next row visit query the price history again.
  priceHistoryOf_.clear();
  modified_ = false;
  QString saved = QStringLiteral("销售(送货)单保存成功。");
  if (!takenNumber.isEmpty())
    saved += QStringLiteral("\n单号%1已被其他单据使用，本单的单号为%2。").arg(takenNumber, billNo);
  // A changed number is told even when saves are not confirmed.
  if (SysParas.PromptOnSave == QLatin1String("1") || !takenNumber.isEmpty()) velmor::ShowInfo(this, saved);
  return true;
}

void TfrmSaleBill::spsavebillClick() {
  // Committing first saves the cell being typed together with the bill.
  advgrid->commitEdit();
  SaveBill();
}

// ---- loading -----------------------------------------------------------------------------------

void TfrmSaleBill::LoadBill() {
  if (!KrxQ1) return;
  // Each row carries the header fields, so the header boxes are filled from the first row, and
  // then every row becomes a grid line.
  Run(*KrxQ1, salebill::LoadBillSql(BillInterID), true);
  KrxQ1->First();
  if (!KrxQ1->Eof()) {
    edcs->setEditText(Field(*KrxQ1, "fcs"));
    edcontractno->setText(Field(*KrxQ1, "fcontractno"));
    edBillNo->setText(Field(*KrxQ1, "fBillNo"));
    edaddress->setEditText(Field(*KrxQ1, "faddress"));
    edchepai->setText(Field(*KrxQ1, "fchepai"));
    edmemo->setText(Field(*KrxQ1, "fmemo"));
    eddate->setDate(StoredDate(KrxQ1->FieldByName("fdate").AsDateTime()));
    edzhidan->setEditText(Field(*KrxQ1, "fzhidan"));
    edjingshou->setEditText(Field(*KrxQ1, "fjingshou"));
    edyewuyuan->setEditText(Field(*KrxQ1, "fyewuyuan"));
    edfukuan->setEditText(Field(*KrxQ1, "ffukuan"));
  }
  const int first = advgrid->firstDataRow();
  int row = first;
  for (; !KrxQ1->Eof(); KrxQ1->Next(), ++row) {
    // Rows are added while the stored lines outnumber the grid's rows.
    if (row > advgrid->lastDataRow()) advgrid->addRow();
    advgrid->setCell(ColLineNo, row, QString::number(row - first + 1));
    const char* const texts[] = {"finterid", "fentryid", "fbianma", "fname", "fxinghao", "fguige", "fcolor", "fpack"};
    // The eight texts go to consecutive columns starting at ColInterID, in the order of texts.
    for (int i = 0; i < 8; ++i) advgrid->setCell(ColInterID + i, row, Field(*KrxQ1, texts[i]));
    advgrid->setCell(ColQty, row, velmor::FormatNumberPattern(KrxQ1->FieldByName("fqty").AsFloat(), SysParas.QtyDecimals));
    advgrid->setCell(ColUnit, row, Field(*KrxQ1, "funit"));
    advgrid->setCell(ColPrice, row,
                     velmor::FormatNumberPattern(KrxQ1->FieldByName("fprice").AsFloat(), SysParas.PriceDecimals));
    // An empty money format falls back to 0.00.
    advgrid->setCell(ColAmount, row, velmor::FormatNumberPattern(KrxQ1->FieldByName("famount").AsFloat(),
                                                                  SysParas.MoneyFormat.isEmpty() ? QStringLiteral("0.00")
                                                                                                 : SysParas.MoneyFormat));
    for (int c = 0; c < 10; ++c) {
      // Field names FC01 to FC10, padded to two digits.
      const std::string name = QStringLiteral("FC%1").arg(c + 1, 2, 10, QLatin1Char('0')).toStdString();
      krx::TKrxField& colour = KrxQ1->FieldByName(name);
      // A colour quantity of 0 shows as an empty cell.
      advgrid->setCell(ColFirstColour + c, row,
                       colour.IsNull() || colour.AsFloat() == 0 ? QString() : QString::fromStdString(colour.AsString()));
    }
    advgrid->setCell(ColDescription, row, Field(*KrxQ1, "fdescription"));
  }
  KrxQ1->Close();
  UpdateBillTotals();
}
