// The sale bill window's printing: preview and print of the stored bill
// through the report "销售单.grf", and the template designer.
#include <QDate>
#include <QDateEdit>
#include <QComboBox>
#include <QLineEdit>
#include <exception>
#include <memory>

#include "FormReportDesign.h"
#include "KrxField.h"
#include "KrxQuery.h"
#include "LocaleSettings.h"
#include "MessageBox.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "SaleBillSql.h"
#include "StringGrid.h"
#include "uniFunction.h"
#include "uniSaleBill.h"
#include "uniType.h"

namespace {

// The file name is UTF-8 and is joined to the application directory when it is loaded.
const char* const kTemplateFile = "销售单.grf";

// A sum read as a number; a bill without stored lines sums to nothing.
double SumOf(krx::TKrxQuery& query, const char* field) {
  krx::TKrxField& value = query.FieldByName(field);
  // A SUM over no rows is null, and it is read here as 0.
  return value.IsNull() ? 0.0 : value.AsFloat();
}

QString TextOf(krx::TKrxQuery& query, const char* field) {
  return QString::fromStdString(query.FieldByName(field).AsString());
}

}  // namespace

void TfrmSaleBill::sppreviewbillClick() { PrintOrPreview(true); }

void TfrmSaleBill::sbprintbillClick() { PrintOrPreview(false); }

void TfrmSaleBill::PrintOrPreview(bool preview) {
  // The cell being typed is part of the bill; a value it refuses stops here.
  if (advgrid->isEditing() && !advgrid->commitEdit()) return;
  // A setting of 0 prints the stored bill as it is, with a notice when the bill was never saved; 1
  // saves first and prints only if the save succeeds; any other value prints nothing.
  if (SysParas.AutoSaveOnPrint == QLatin1String("0")) {
    if (BillInterID == QLatin1String("0"))
      velmor::ShowInfo(this, QStringLiteral("保存后才能打印单据内容，现在展示空白内容！"));
    PrintBill(preview);
  } else if (SysParas.AutoSaveOnPrint == QLatin1String("1")) {
    if (!SaveBill()) return;
    PrintBill(preview);
  }
}

void TfrmSaleBill::PrintBill(bool preview) {
  if (!PrepareBillReport()) return;
  if (preview) ReportEngine->PrintPreview(true, this);
  else ReportEngine->Print(false, this);
}

// KrxPRINT runs the print query and becomes the report's dataset, the template is loaded, and the
// header values, the customer's contacts and the stored sums (read through KrxQ1) go into named
// parameters. Any exception is shown and yields false.
bool TfrmSaleBill::PrepareBillReport() {
  if (!KrxQ1 || !KrxPRINT) return false;
  const QDate date = eddate->date();
  velmor::report::TReportEngine& report = *ReportEngine;
  try {
    KrxPRINT->Close();
    KrxPRINT->SetSQLText(salebill::PrintBillSql(BillInterID).toStdString());
    KrxPRINT->Open();
    report.SetDataSet(KrxPRINT);
    // A template that cannot be read is reported when the report runs.
    report.LoadFromFile(SysParas.AppDir + QString::fromUtf8(kTemplateFile));
    report.SetTitle(QStringLiteral("销售单 ") + edBillNo->text().trimmed());
    // The settings' 是否空表格补齐 decides over the template.
    if (SysParas.FillEmptyRows == QLatin1String("1") || SysParas.FillEmptyRows == QLatin1String("0"))
      report.SetFillEmptyRows(SysParas.FillEmptyRows == QLatin1String("1"));
    else
      report.SetFillEmptyRows(std::nullopt);

    const std::pair<const char*, QString> texts[] = {
        {"年", QString::number(date.year())},
        {"月", QString::number(date.month())},
        {"日", QString::number(date.day())},
        {"客户", edcs->currentText().trimmed()},
        {"合同号", edcontractno->text().trimmed()},
        {"单号", edBillNo->text().trimmed()},
        {"送货地址", edaddress->currentText().trimmed()},
        {"车牌号", edchepai->text().trimmed()},
        {"制单人", edzhidan->currentText().trimmed()},
        {"经手人", edjingshou->currentText().trimmed()},
        {"业务员", edyewuyuan->currentText().trimmed()},
        {"付款说明", edfukuan->currentText().trimmed()},
        {"备注", edmemo->text().trimmed()},
        {"日期", velmor::FormatShortDate(date)},
    };
    for (const auto& [name, value] : texts) report.ParameterByName(QString::fromUtf8(name)).SetAsString(value);

    KrxQ1->Close();
    KrxQ1->SetSQLText(salebill::CustomerContactSql(edcs->currentText()).toStdString());
    KrxQ1->Open();
    KrxQ1->First();
    // An unknown customer gives empty contact parameters.
    const bool known = !KrxQ1->Eof();
    report.ParameterByName(QStringLiteral("客户电话")).SetAsString(known ? TextOf(*KrxQ1, "fphone") : QString());
    report.ParameterByName(QStringLiteral("客户传真")).SetAsString(known ? TextOf(*KrxQ1, "ffax") : QString());
    report.ParameterByName(QStringLiteral("客户地址")).SetAsString(known ? TextOf(*KrxQ1, "faddress") : QString());
    KrxQ1->Close();

    KrxQ1->SetSQLText(salebill::BillSumsSql(BillInterID).toStdString());
    KrxQ1->Open();
    KrxQ1->First();
    // The sums are those of the stored lines, not of the grid.
    const double quantity = KrxQ1->Eof() ? 0.0 : SumOf(*KrxQ1, "FQty");
    const double amount = KrxQ1->Eof() ? 0.0 : SumOf(*KrxQ1, "FAmount");
    KrxQ1->Close();
    report.ParameterByName(QStringLiteral("总数量")).SetAsFloat(quantity);
    report.ParameterByName(QStringLiteral("总金额")).SetAsFloat(amount);
    report.ParameterByName(QStringLiteral("大写"))
        .SetAsString(MoneyToChinese(velmor::FormatNumberPattern(amount, QStringLiteral("0.00")).toDouble()));
  } catch (const std::exception& e) {
    KrxQ1->Close();
    velmor::ShowError(this, QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

void TfrmSaleBill::EditBillTemplate() {
  if (advgrid->isEditing() && !advgrid->commitEdit()) return;
  // The result is ignored; the report is prepared from whatever is stored.
  SaveBill();  // a bill that fails its checks is designed as last stored
  if (!PrepareBillReport()) return;
  std::unique_ptr<TReportDesignForm> own;
  // The form made at start is used when it exists; otherwise a form owned here is made, and it is
  // destroyed when this method returns after the modal window closes.
  TReportDesignForm* form = ReportDesignForm;
  if (!form) {
    own = std::make_unique<TReportDesignForm>(this);
    form = own.get();
  }
  form->RptDesigner->AttachReport(ReportEngine);
  form->ShowModal();
}
