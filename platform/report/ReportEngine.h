// The report engine: a template loaded from its file, filled with named
// parameters and with the records of an open data set, then printed,
// previewed or written as a PDF.
//
//   engine.SetDataSet(&query);                       // open; columns by name
//   engine.LoadFromFile(dir + "销售单.grf");
//   engine.ParameterByName("客户").SetAsString("O'Neil电缆厂");
//   engine.ParameterByName("总金额").SetAsFloat(1980);
//   engine.PrintPreview(true);
//
// A template that could not be loaded is reported to the user, naming the
// file and the fault, by whatever runs it; nothing blank is printed.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "ReportLayout.h"
#include "ReportTemplate.h"

class QWidget;

namespace krx {
class TKrxDataSet;
}

namespace velmor::report {

class TReportParameter {
 public:
  explicit TReportParameter(QString name) : name_(std::move(name)) {}
  const QString& Name() const { return name_; }
  void SetAsString(const QString& text) { value_ = ReportValue::FromText(text); }
  void SetAsFloat(double number) { value_ = ReportValue::FromNumber(number); }
  void Clear() { value_ = ReportValue(); }
  const ReportValue& Value() const { return value_; }
  QString AsString() const { return value_.Format(QString()); }

 private:
  QString name_;
  ReportValue value_;
};

class TReportEngine : public QObject {
  Q_OBJECT

 public:
  // Throws std::runtime_error when the program has no graphical
  // application to print with.
  explicit TReportEngine(QObject* parent = nullptr);
  ~TReportEngine() override;

  // ---- the template ----
  // Reads the template and forgets the parameters' values. False when the
  // file is missing, unreadable or damaged; LoadError() then says so and
  // every later run shows it instead of printing.
  bool LoadFromFile(const QString& path);
  const QString& FileName() const { return fileName_; }
  bool IsLoaded() const { return loaded_.has_value(); }
  const QString& LoadError() const { return loadError_; }
  // The template as loaded or as committed by the designer.
  const ReportTemplate& Template() const;
  void SetTemplate(const ReportTemplate& report);

  // ---- the detail records ----
  // The data set whose records are the detail rows, read by column name
  // when the report runs; NULL values stay empty. Borrowed, may be null.
  void SetDataSet(krx::TKrxDataSet* dataSet) { dataSet_ = dataSet; }
  krx::TKrxDataSet* DataSet() const { return dataSet_; }
  // The data set's column names, or none without an open data set.
  QStringList FieldNames() const;

  // ---- parameters ----
  // The parameter of that name, made when first asked for.
  TReportParameter& ParameterByName(const QString& name);
  // The parameters set so far, in the order they were first asked for.
  QStringList ParameterNames() const;

  // The document's name in the printer's queue and in the PDF; the
  // template's title when empty.
  void SetTitle(const QString& title) { title_ = title; }
  // Overrides the template's choice of filling the last page with empty
  // table rows; nothing keeps the template's.
  void SetFillEmptyRows(std::optional<bool> fill) { fillEmptyRows_ = fill; }

  // ---- running ----
  // The pages as they print now. The template must be loaded.
  ReportDocument Run() const;
  // Prints straight on the default printer, or through the print dialog.
  // False when nothing was printed (the user was told why).
  bool Print(bool showDialog, QWidget* parent = nullptr);
  // Shows the preview, in which the user can zoom, turn pages, print and
  // export a PDF; modal waits until it is closed.
  void PrintPreview(bool modal, QWidget* parent = nullptr);
  // Writes the report as a PDF; false with the reason in `error`.
  bool ExportPdf(const QString& path, QString* error = nullptr);

 private:
  // The pages, or nothing after telling the user why not.
  std::optional<ReportDocument> Prepared(QWidget* parent) const;
  ReportData Snapshot() const;

  QString fileName_;
  std::optional<ReportTemplate> loaded_;
  QString loadError_;
  krx::TKrxDataSet* dataSet_ = nullptr;
  std::vector<std::unique_ptr<TReportParameter>> parameters_;
  QString title_;
  std::optional<bool> fillEmptyRows_;
};

}  // namespace velmor::report
