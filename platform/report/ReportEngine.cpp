/*
 * Holds a report's template, its named parameters and a borrowed data set, and turns them into
 * laid-out pages. LoadFromFile or SetTemplate fills loaded_. Run copies that template, applies the
 * fill-empty-rows override, snapshots the parameters and every data set record into a ReportData,
 * and hands both to LayoutReport. Print, PrintPreview and ExportPdf all go through Run; the first
 * two go through Prepared, which shows any thrown error and then yields nothing.
 */
#include "ReportEngine.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <stdexcept>

#include "KrxDataSet.h"
#include "KrxField.h"
#include "MessageBox.h"
#include "ReportOutput.h"
#include "ReportPreview.h"
#include "ReportTemplateFile.h"

namespace velmor::report {

namespace {

// Decides which field kinds Snapshot passes on as numbers, so that a column's number format
// applies to them; every kind not listed is carried as text.
bool IsNumber(krx::TKrxClientFieldKind kind) {
  using K = krx::TKrxClientFieldKind;
  switch (kind) {
    case K::ftSmallint:
    case K::ftInteger:
    case K::ftWord:
    case K::ftFloat:
    case K::ftCurrency:
    case K::ftBCD:
    case K::ftAutoInc:
    case K::ftLargeint: return true;
    default: return false;
  }
}

}  // namespace

TReportEngine::TReportEngine(QObject* parent) : QObject(parent) {
  // Checked at construction because printing and previewing need widgets, so a console program
  // fails here instead of later.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw std::runtime_error("the report engine needs a graphical application");
  setObjectName(QStringLiteral("ReportEngine"));
}

TReportEngine::~TReportEngine() = default;

bool TReportEngine::LoadFromFile(const QString& path) {
  fileName_ = path;
  // Values are cleared but the parameter objects stay, so references from earlier ParameterByName
  // calls stay valid and keep their order.
  for (auto& parameter : parameters_) parameter->Clear();
  try {
    // A failed load leaves no template at all, not the previous one. fileName_ is already set, and
    // the message is kept for Run to report.
    loaded_ = LoadTemplateFile(path);
    loadError_.clear();
  } catch (const ETemplateError& error) {
    loaded_.reset();
    loadError_ = error.Message();
  }
  return loaded_.has_value();
}

const ReportTemplate& TReportEngine::Template() const {
  // With nothing loaded, callers get one shared empty template instead of having to check.
  static const ReportTemplate kEmpty;
  return loaded_ ? *loaded_ : kEmpty;
}

void TReportEngine::SetTemplate(const ReportTemplate& report) {
  loaded_ = report;
  loadError_.clear();
}

QStringList TReportEngine::FieldNames() const {
  QStringList names;
  // A null or closed data set gives no names, which Snapshot takes to mean no records.
  if (!dataSet_ || !dataSet_->Active()) return names;
  for (const std::string& name : dataSet_->FieldNames()) names << QString::fromStdString(name);
  return names;
}

TReportParameter& TReportEngine::ParameterByName(const QString& name) {
  // The match is exact, so names that differ in any character make separate parameters. An unknown
  // name appends a parameter whose value is null.
  for (auto& parameter : parameters_)
    if (parameter->Name() == name) return *parameter;
  parameters_.push_back(std::make_unique<TReportParameter>(name));
  return *parameters_.back();
}

QStringList TReportEngine::ParameterNames() const {
  QStringList names;
  for (const auto& parameter : parameters_) names << parameter->Name();
  return names;
}

ReportData TReportEngine::Snapshot() const {
  ReportData data;
  for (const auto& parameter : parameters_) data.parameters.emplace_back(parameter->Name(), parameter->Value());
  data.fields = FieldNames();
  // Records are read only when there are field names, which also means dataSet_ is non-null and
  // active below.
  if (data.fields.isEmpty()) return data;
  const int count = dataSet_->FieldCount();
  // Walks from the first record to Eof, so the data set is left positioned at its end.
  for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
    std::vector<ReportValue> record;
    record.reserve(static_cast<size_t>(count));
    // Values are stored by field position i, and FieldIndex finds that position through
    // data.fields.
    for (int i = 0; i < count; ++i) {
      krx::TKrxField& field = dataSet_->Fields(i);
      // NULL becomes a Null value, which formats as empty text. Numeric kinds are read through
      // AsFloat, so they reach the layout as doubles.
      if (field.IsNull()) record.emplace_back();
      else if (IsNumber(field.DataType())) record.push_back(ReportValue::FromNumber(field.AsFloat()));
      else record.push_back(ReportValue::FromText(QString::fromStdString(field.AsString())));
    }
    data.records.push_back(std::move(record));
  }
  return data;
}

ReportDocument TReportEngine::Run() const {
  // Without a template, the stored load message is thrown if there is one; otherwise a fixed
  // message is thrown.
  if (!loaded_) throw ETemplateError(loadError_.isEmpty() ? QStringLiteral("没有载入打印模板。") : loadError_);
  // Works on a copy, so the override never changes the loaded template.
  ReportTemplate report = *loaded_;
  if (fillEmptyRows_) report.detail.fillEmptyRows = *fillEmptyRows_;
  ReportDocument document = LayoutReport(report, Snapshot());
  // An empty title_ keeps the template's title, which the layout has already copied into the
  // document.
  if (!title_.isEmpty()) document.title = title_;
  return document;
}

std::optional<ReportDocument> TReportEngine::Prepared(QWidget* parent) const {
  try {
    return Run();
  } catch (const std::exception& error) {
    ShowError(parent, QString::fromStdString(error.what()));
    return std::nullopt;
  }
}

bool TReportEngine::Print(bool showDialog, QWidget* parent) {
  const std::optional<ReportDocument> document = Prepared(parent);
  // Short-circuits, so nothing reaches the printer when preparation failed.
  return document && PrintReportDocument(*document, showDialog, parent);
}

void TReportEngine::PrintPreview(bool modal, QWidget* parent) {
  std::optional<ReportDocument> document = Prepared(parent);
  if (!document) return;
  // The preview is given the folder of the template file.
  auto* preview = new TReportPreview(std::move(*document), QFileInfo(fileName_).absolutePath(), parent);
  if (modal) {
    // A modal preview runs its own event loop and is deleted here; a modeless one deletes itself
    // when closed.
    preview->exec();
    delete preview;
  } else {
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
  }
}

bool TReportEngine::ExportPdf(const QString& path, QString* error) {
  try {
    // Errors from Run come back through error instead of a message box.
    return WriteReportPdf(Run(), path, error);
  } catch (const std::exception& e) {
    if (error) *error = QString::fromStdString(e.what());
    return false;
  }
}

}  // namespace velmor::report
