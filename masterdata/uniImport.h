// The import of specifications from a spreadsheet into one product class:
// the user picks a file (.XLS, .xlsx or .csv) and one of its sheets, loads
// the sheet into the grid, tidies it by deleting rows and columns, and
// writes the rows into cqproduct under the class the window was opened for.
//
// Nothing is written while a row lacks a name or names a model and
// specification already stored (the check pass paints those rows blue).
// The rows of one import are written in one transaction: a failure on any
// row leaves the catalogue as it was, and the failed row is painted red.
// Long passes keep the window painting, with the progress bar in the status
// bar; clicks and keys wait until the pass is over.
#pragma once

#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace krx {
class TKrxQuery;
}
namespace velmor {
class StringGrid;
}

// Opens the import modal for one class on the data module's queries, as
// the product catalogue does when a class of its tree is double-clicked.
void RunImportForClass(QWidget* parent, const QString& classId, const QString& className);

class TfrmImport : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString ClassID MEMBER ClassID)
  Q_PROPERTY(QString ClassName MEMBER ClassName)

 public:
  // Statements run on KrxQ1; the number and value helpers use KrxQ2.
  TfrmImport(QWidget* parent, krx::TKrxQuery* KrxQ1, krx::TKrxQuery* KrxQ2);
  ~TfrmImport() override;

  // The target class: its FClassID as decimal text and its name.
  QString ClassID;
  QString ClassName;

  // Row-number colours of the passes: a row the check refused, a row that
  // passed, the row whose insert failed.
  static const QColor kProblemColor;
  static const QColor kCheckedColor;
  static const QColor kFailedColor;

  // Asks for the spreadsheet file; an empty answer cancels. Tests replace it.
  std::function<QString(QWidget* owner)> AskForExcelFile;

  // Shows the window modal for the class and returns when it was closed.
  int ShowForClass(const QString& classId, const QString& className);

  void sbselectexcelClick();
  // The part of the file choice after the dialog: the name into the edit
  // and the sheet names into the list.
  void SelectExcelFile(const QString& fileName);
  void btnImportToAdvGridClick();
  void btnImportToDataBaseClick();
  void sbdeleterowClick();
  void sbdeletecolClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class BusyPass;

  void BuildControls();
  // The controls that rest while a pass runs.
  QList<QWidget*> Controls() const;
  // False, with the rows painted, when a row may not be imported.
  bool CheckRows();
  // Writes every data row in one transaction; the number written, or -1.
  int InsertRows();
  void StartProgress(int minimum, int maximum, int position);
  void StepProgress();
  void StopProgress();

  krx::TKrxQuery* KrxQ1;
  krx::TKrxQuery* KrxQ2;
  bool busy_ = false;
  QElapsedTimer repaintClock_;

  QLabel* pMODEL;
  QToolButton* sbselectexcel;
  QLineEdit* edexcelname;
  QComboBox* cbsheetname;
  QPushButton* btnImportToAdvGrid;
  QPushButton* btnImportToDataBase;
  QToolButton* sbdeleterow;
  QToolButton* sbdeletecol;
  velmor::StringGrid* advgrid;
  QStatusBar* StatusBar1;
  QProgressBar* PB;
};
