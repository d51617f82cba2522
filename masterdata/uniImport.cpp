/*
 * Imports product specifications from a spreadsheet sheet into one product class, within a modal
 * dialog. The user picks a file, which fills the sheet list. Loading a sheet fills the grid, and
 * the tidy buttons delete rows and columns. The database button then runs two passes under
 * BusyPass. CheckRows paints every row and refuses the import while any row has a problem.
 * InsertRows writes all rows in one transaction and rolls back on any failure. busy_ is shared
 * state: it blocks closing, Esc and double-click file picking while a pass runs.
 */
#include "uniImport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ImportGrid.h"
#include "KrxQuery.h"
#include "MessageBox.h"
#include "SpreadsheetReader.h"
#include "StringGrid.h"
#include "uniData.h"
#include "uniFunction.h"
#include "uniType.h"

using specimport::ProductRow;

// The number cell of each row shows which pass judged it and how.
const QColor TfrmImport::kProblemColor(100, 160, 255);  // blue
const QColor TfrmImport::kCheckedColor(Qt::white);
const QColor TfrmImport::kFailedColor(255, 110, 110);   // red

namespace {

const QColor kNoteColour(128, 0, 0);  // dark red
const QColor kTitleColour(255, 202, 149);
const QString kFileFilter =
    QStringLiteral("EXCEL文件 (*.XLS *.xls *.xlsx *.XLSX *.csv *.CSV);;所有文件 (*)");

// The window paints and its progress bar moves this often during a pass.
constexpr int kRepaintMilliseconds = 40;

// Closing before and after means the statement starts on a closed query and leaves none open for
// the next one.
void Run(krx::TKrxQuery& query, const QString& sql) {
  query.Close();
  query.SetSQLText(sql.toStdString());
  query.ExecSQL();
  query.Close();
}

// Opens a statement on the query and closes the query again when it goes
// out of scope, whatever happens in between.
class OpenQuery {
 public:
  OpenQuery(krx::TKrxQuery& query, const char* sql) : query_(query) {
    query_.Close();
    query_.SetSQLText(sql);
    query_.Open();
  }
  ~OpenQuery() { query_.Close(); }
  OpenQuery(const OpenQuery&) = delete;
  OpenQuery& operator=(const OpenQuery&) = delete;

 private:
  krx::TKrxQuery& query_;
};

// The stored products as the import's check compares them: the keys of the
// rows that have a model.
QSet<QString> StoredProductKeys(krx::TKrxQuery& query) {
  QSet<QString> keys;
  // The key is the model and specification joined and uppercased. Rows whose model is empty are
  // left out of the set.
  const OpenQuery open(query, "select FXinghao,Upper(FXinghao+FGuige) as fkey from cqproduct");
  for (; !query.Eof(); query.Next()) {
    if (query.FieldByName("FXinghao").AsString().empty()) continue;
    keys.insert(QString::fromStdString(query.FieldByName("fkey").AsString()));
  }
  return keys;
}

specimport::ColumnWidths StoredColumnWidths(krx::TKrxQuery& query) {
  // The condition 1=2 returns no rows. Only the field sizes are used, which give the stored widths
  // of name, model, specification and unit, in that order.
  const OpenQuery open(query, "select FName,FXinghao,FGuige,FUnit from cqproduct where 1=2");
  return {query.Fields(0).Size(), query.Fields(1).Size(), query.Fields(2).Size(), query.Fields(3).Size()};
}

// Surrounding spaces are allowed. For example, " 12 " gives 12, while "12a" or an empty text
// throws EConvertError.
qint64 WholeNumber(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
  return value;
}

// Column 0 is the row-number cell; every other column takes dataCells.
void PaintRow(velmor::StringGrid* grid, int row, const QColor& numberCell, const QColor& dataCells) {
  grid->setCellColor(0, row, numberCell);
  for (int col = 1; col < grid->colCount(); ++col) grid->setCellColor(col, row, dataCells);
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setToolTip(hint);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(false);
  return button;
}

QPushButton* MakePushButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  // With auto-default off, pressing Enter in the dialog does not press these buttons.
  button->setAutoDefault(false);
  return button;
}

// The cursor is restored when the scope ends, even if an exception leaves it.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// A pass over the rows: the window's controls rest, closing waits, and the
// progress bar hides again whatever way the pass ends.
class TfrmImport::BusyPass {
 public:
  // busy_ is set first, so closeEvent, reject and the double-click filter already refuse while the
  // controls are disabled.
  explicit BusyPass(TfrmImport* window) : window_(window) {
    window_->busy_ = true;
    for (QWidget* control : window_->Controls()) control->setEnabled(false);
  }
  ~BusyPass() {
    window_->StopProgress();
    for (QWidget* control : window_->Controls()) control->setEnabled(true);
    window_->busy_ = false;
  }

 private:
  TfrmImport* window_;
};

// Without the data module nothing opens. The window lives on the stack until exec returns.
void RunImportForClass(QWidget* parent, const QString& classId, const QString& className) {
  if (!frmData) return;
  TfrmImport window(parent, &frmData->KrxQ1, &frmData->KrxQ2);
  window.ShowForClass(classId, className);
}

TfrmImport::TfrmImport(QWidget* parent, krx::TKrxQuery* q1, krx::TKrxQuery* q2)
    : QDialog(parent), KrxQ1(q1), KrxQ2(q2) {
  setObjectName(QStringLiteral("frmImport"));
  setWindowTitle(QStringLiteral("导入电缆规格"));
  resize(820, 580);
  // The default chooser starts in the home folder and uses Qt's own dialog rather than the
  // platform one.
  AskForExcelFile = [](QWidget* owner) {
    return QFileDialog::getOpenFileName(owner, QStringLiteral("打开"), QDir::homePath(), kFileFilter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
  };
  BuildControls();
}

TfrmImport::~TfrmImport() = default;

void TfrmImport::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);

  auto* titleBar = new QWidget(this);
  titleBar->setObjectName(QStringLiteral("ptitle"));
  titleBar->setFixedHeight(34);
  titleBar->setAutoFillBackground(true);
  QPalette titlePalette = titleBar->palette();
  titlePalette.setColor(QPalette::Window, kTitleColour);
  titleBar->setPalette(titlePalette);
  auto* titleRow = new QHBoxLayout(titleBar);
  titleRow->setContentsMargins(4, 0, 8, 0);
  auto* current = new QLabel(QStringLiteral("  当前分类:"), titleBar);
  pMODEL = new QLabel(titleBar);
  pMODEL->setObjectName(QStringLiteral("pMODEL"));
  pMODEL->setFrameShape(QFrame::StyledPanel);
  pMODEL->setMinimumWidth(220);
  QFont bold = pMODEL->font();
  bold.setBold(true);
  pMODEL->setFont(bold);
  current->setFont(bold);
  titleRow->addWidget(current);
  titleRow->addWidget(pMODEL);
  titleRow->addStretch(1);
  layout->addWidget(titleBar);

  auto* fileRow = new QHBoxLayout;
  fileRow->setContentsMargins(6, 0, 6, 0);
  sbselectexcel = MakeToolButton(this, "sbselectexcel", QStringLiteral("选择EXCEL文件"),
                                 QStringLiteral("选择需要导入的EXCEL文件"));
  edexcelname = new QLineEdit(this);
  edexcelname->setObjectName(QStringLiteral("edexcelname"));
  edexcelname->setReadOnly(true);
  // The event filter turns a double-click on the read-only name into the file chooser.
  edexcelname->installEventFilter(this);
  cbsheetname = new QComboBox(this);
  cbsheetname->setObjectName(QStringLiteral("cbsheetname"));
  cbsheetname->setEditable(false);
  cbsheetname->setToolTip(QStringLiteral("选择需要导入的EXCEL工作表"));
  cbsheetname->setMinimumWidth(120);
  btnImportToAdvGrid = MakePushButton(this, "btnImportToAdvGrid", QStringLiteral("导入到表格"),
                                      QStringLiteral("导入到下面的表格中，准备整理"));
  btnImportToDataBase = MakePushButton(this, "btnImportToDataBase", QStringLiteral("数据导入"),
                                       QStringLiteral("表格整理好后，导入到数据库"));
  // This button stays disabled until a sheet has loaded into the grid.
  btnImportToDataBase->setEnabled(false);
  fileRow->addWidget(sbselectexcel);
  fileRow->addWidget(edexcelname, 1);
  fileRow->addWidget(new QLabel(QStringLiteral("工作表:"), this));
  fileRow->addWidget(cbsheetname);
  fileRow->addWidget(btnImportToAdvGrid);
  fileRow->addWidget(btnImportToDataBase);
  layout->addLayout(fileRow);

  auto* tidyRow = new QHBoxLayout;
  tidyRow->setContentsMargins(6, 0, 6, 0);
  auto* format = new QLabel(QStringLiteral("EXCEL数据格式为：产品名称 | 型号 | 规格 | 计量单位"), this);
  format->setObjectName(QStringLiteral("lformat"));
  sbdeleterow = MakeToolButton(this, "sbdeleterow", QStringLiteral("删除选中行"), QString());
  sbdeletecol = MakeToolButton(this, "sbdeletecol", QStringLiteral("删除选中列"), QString());
  tidyRow->addWidget(format);
  tidyRow->addStretch(1);
  tidyRow->addWidget(new QLabel(QStringLiteral("表格处理:"), this));
  tidyRow->addWidget(sbdeleterow);
  tidyRow->addWidget(sbdeletecol);
  layout->addLayout(tidyRow);

  advgrid = new velmor::StringGrid(this);
  advgrid->setObjectName(QStringLiteral("advgrid"));
  advgrid->setRowSelect(false);
  advgrid->setHeaderSelect(true);
  advgrid->setColumnSizing(true);
  advgrid->setEditable(false);
  // The grid starts with no rows and its captions already written.
  specimport::LoadSheetIntoGrid(advgrid, {});
  specimport::WriteCaptions(advgrid);
  layout->addWidget(advgrid, 1);

  auto* note = new QLabel(QStringLiteral("错误: 1、如果某行显示蓝色: 该产品已经存在。"), this);
  note->setObjectName(QStringLiteral("lnote"));
  note->setContentsMargins(6, 0, 6, 0);
  QPalette notePalette = note->palette();
  notePalette.setColor(QPalette::WindowText, kNoteColour);
  note->setPalette(notePalette);
  layout->addWidget(note);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  PB = new QProgressBar(StatusBar1);
  PB->setObjectName(QStringLiteral("PB"));
  PB->setTextVisible(true);
  PB->setVisible(false);
  StatusBar1->addWidget(PB, 1);
  layout->addWidget(StatusBar1);

  connect(sbselectexcel, &QToolButton::clicked, this, &TfrmImport::sbselectexcelClick);
  connect(btnImportToAdvGrid, &QPushButton::clicked, this, &TfrmImport::btnImportToAdvGridClick);
  connect(btnImportToDataBase, &QPushButton::clicked, this, &TfrmImport::btnImportToDataBaseClick);
  connect(sbdeleterow, &QToolButton::clicked, this, &TfrmImport::sbdeleterowClick);
  connect(sbdeletecol, &QToolButton::clicked, this, &TfrmImport::sbdeletecolClick);
}

QList<QWidget*> TfrmImport::Controls() const {
  // btnImportToDataBase is left out, because btnImportToDataBaseClick disables and re-enables it
  // itself.
  return {sbselectexcel, edexcelname, cbsheetname, btnImportToAdvGrid, sbdeleterow, sbdeletecol, advgrid};
}

int TfrmImport::ShowForClass(const QString& classId, const QString& className) {
  ClassID = classId;
  ClassName = className;
  return exec();
}

void TfrmImport::showEvent(QShowEvent* event) {
  // ClassName is set by ShowForClass before exec, so the title bar shows it.
  pMODEL->setText(ClassName);
  QDialog::showEvent(event);
}

void TfrmImport::closeEvent(QCloseEvent* event) {
  // Closing is refused during a pass; reject does the same for Esc.
  if (busy_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmImport::reject() {
  if (!busy_) QDialog::reject();
}

bool TfrmImport::eventFilter(QObject* watched, QEvent* event) {
  // A double-click while idle opens the chooser and is consumed. Everything else goes on to
  // QDialog.
  if (watched == edexcelname && event->type() == QEvent::MouseButtonDblClick && !busy_) {
    sbselectexcelClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ---- choosing and loading the file ------------------------------------------------------------

void TfrmImport::sbselectexcelClick() {
  // An empty answer leaves the file name, the sheet list and the grid as they were.
  const QString fileName = AskForExcelFile ? AskForExcelFile(this) : QString();
  if (fileName.isEmpty()) return;
  SelectExcelFile(fileName);
}

void TfrmImport::SelectExcelFile(const QString& fileName) {
  edexcelname->setText(fileName);
  cbsheetname->clear();
  // An unknown format keeps the name but leaves the sheet list empty. Loading into the grid then
  // asks for a file again.
  if (velmor::SpreadsheetFormatOf(fileName) == velmor::SpreadsheetFormat::None) return;
  QString error;
  QStringList sheets;
  {
    WaitCursor wait;
    sheets = velmor::SpreadsheetSheetNames(fileName.trimmed(), &error);
  }
  if (!error.isEmpty()) {
    velmor::ShowInfo(this, error);
    return;
  }
  cbsheetname->addItems(sheets);
  if (!sheets.isEmpty()) cbsheetname->setCurrentIndex(0);
}

void TfrmImport::btnImportToAdvGridClick() {
  const QString fileName = edexcelname->text().trimmed();
  const QString sheet = cbsheetname->currentText().trimmed();
  // With no file or no sheet, the user is told and the chooser opens at once.
  if (fileName.isEmpty() || sheet.isEmpty()) {
    velmor::ShowInfo(this, QStringLiteral("请先选择一个含有符合要求的产品信息的EXCEL文件。"));
    sbselectexcelClick();
    return;
  }
  // Both buttons are disabled during the load. The database button comes back only when the load
  // succeeded.
  btnImportToAdvGrid->setEnabled(false);
  btnImportToDataBase->setEnabled(false);
  QList<QStringList> rows;
  QString error;
  bool loaded = false;
  {
    WaitCursor wait;
    loaded = velmor::LoadSpreadsheetSheet(fileName, cbsheetname->currentText(), &rows, &error);
    // A failed load leaves the grid holding whatever it had before.
    if (loaded) specimport::LoadSheetIntoGrid(advgrid, rows);
  }
  btnImportToAdvGrid->setEnabled(true);
  btnImportToDataBase->setEnabled(loaded);
  // Captions are rewritten whether or not the load worked.
  specimport::WriteCaptions(advgrid);
  if (!loaded)
    velmor::ShowInfo(this, QStringLiteral("导入过程发生错误，请检查EXCEL文件是否已被删除。\n") + error);
}

// ---- tidying ------------------------------------------------------------------------------------

void TfrmImport::sbdeleterowClick() { specimport::DeleteSelectedRows(advgrid); }

void TfrmImport::sbdeletecolClick() {
  specimport::DeleteSelectedCols(advgrid);
  // Deleting columns moves the remaining ones, so their captions are written again.
  specimport::WriteCaptions(advgrid);
}

// ---- importing ------------------------------------------------------------------------------------

void TfrmImport::btnImportToDataBaseClick() {
  if (busy_) return;
  btnImportToDataBase->setEnabled(false);
  // -1 means that either check or insert refused, and each has already reported why.
  int imported = -1;
  {
    // The scope ends before the button is re-enabled, so BusyPass's destructor has already hidden
    // the progress bar and restored the controls.
    BusyPass pass(this);
    if (CheckRows()) imported = InsertRows();
  }
  btnImportToDataBase->setEnabled(true);
  // The success message shows the count returned, which is 0 when the grid has no data rows.
  if (imported >= 0)
    velmor::ShowInfo(this, QStringLiteral("在型号【") + ClassName + QStringLiteral("】下成功导入了【") +
                               QString::number(imported) + QStringLiteral("】个规格。"));
}

bool TfrmImport::CheckRows() {
  const int last = advgrid->lastDataRow();
  StatusBar1->clearMessage();
  // If last is below 1, StartProgress raises the maximum to the minimum.
  StartProgress(1, last, 1);
  QSet<QString> stored;
  specimport::ColumnWidths widths;
  // A failed read paints nothing and refuses the import.
  try {
    stored = StoredProductKeys(*KrxQ1);
    widths = StoredColumnWidths(*KrxQ1);
  } catch (const std::exception& e) {
    StopProgress();
    velmor::ShowInfo(this, QString::fromStdString(e.what()));
    return false;
  }
  int problems = 0;
  int firstProblem = -1;
  advgrid->beginUpdate();
  for (int row = advgrid->firstDataRow(); row <= last; ++row) {
    const ProductRow product = specimport::ReadProductRow(advgrid, row);
    // A row is refused for an empty name, a model and specification already stored, or text wider
    // than its column.
    const bool problem = product.name.isEmpty() || stored.contains(specimport::ProductKey(product.model, product.spec)) ||
                         !specimport::FitsColumns(product, widths);
    if (problem) {
      PaintRow(advgrid, row, kProblemColor, kProblemColor);
      // Every problem row is counted, and the first one is remembered for the cursor.
      if (problems++ == 0) firstProblem = row;
    } else {
      PaintRow(advgrid, row, kCheckedColor, QColor());
    }
    StepProgress();
  }
  advgrid->endUpdate();
  StopProgress();
  if (problems == 0) return true;
  // The cursor goes to the name cell of the first refused row.
  advgrid->setCurrentCell(specimport::kNameCol, firstProblem);
  StatusBar1->showMessage(QStringLiteral("有【%1】行没有产品名称、该产品已经存在或者文字超出长度（蓝色显示），没有导入任何数据。").arg(problems));
  return false;
}

int TfrmImport::InsertRows() {
  const int first = advgrid->firstDataRow();
  const int last = advgrid->lastDataRow();
  int row = first;
  int imported = 0;
  bool started = false;
  try {
    // A ClassID that is not a whole number throws here, before the transaction. The catch then
    // skips the rollback and names no row.
    WholeNumber(ClassID);  // it goes into the statements as a number
    // Each row takes the next id and the next index in the class. For example, if the next numbers
    // are 501 and 7, three rows get 501/7, 502/8 and 503/9.
    qint64 id = WholeNumber(GetNextNumber(*KrxQ2, QStringLiteral("cqproduct"), QStringLiteral("FModelID"), QString()));
    qint64 index = WholeNumber(GetNextNumber(*KrxQ2, QStringLiteral("cqproduct"), QStringLiteral("FIndex"),
                                             QStringLiteral(" where FClassID=") + ClassID.trimmed()));
    StatusBar1->clearMessage();
  StartProgress(0, advgrid->rowCount(), 0);
    // started tells the catch whether there is a transaction to roll back.
    Run(*KrxQ1, QStringLiteral("START TRANSACTION"));
    started = true;
    // row is declared outside the loop so that the catch knows which row failed.
    for (; row <= last; ++row) {
      Run(*KrxQ1, specimport::InsertProductSql(id, ClassID.trimmed(), specimport::ReadProductRow(advgrid, row), index));
      ++id;
      ++index;
      ++imported;
      StepProgress();
    }
    Run(*KrxQ1, QStringLiteral("COMMIT"));
    StopProgress();
    StatusBar1->showMessage(QStringLiteral("已导入【%1】个规格。").arg(imported));
    return imported;
  } catch (const std::exception& e) {
    QString rolledBack;
    if (started) {
      try {
        Run(*KrxQ1, QStringLiteral("ROLLBACK"));
        rolledBack = QStringLiteral("\n本次导入的数据已全部撤销，产品库没有任何改变。");
      } catch (const std::exception& rollback) {
        rolledBack = QStringLiteral("\n撤销本次导入时出错：") + QString::fromStdString(rollback.what());
      }
    }
    StopProgress();
    QString where;
    // If row is past last, the failure came from COMMIT, and no row is painted.
    if (started && row <= last) {
      PaintRow(advgrid, row, kFailedColor, kFailedColor);
      advgrid->setCurrentCell(specimport::kNameCol, row);
      // The number comes from the row's column 0, or from the grid index when that cell is empty.
      const QString number = advgrid->cell(0, row).isEmpty() ? QString::number(row) : advgrid->cell(0, row);
      where = QStringLiteral("\n第【%1】行：").arg(number);
      StatusBar1->showMessage(QStringLiteral("第【%1】行导入失败（红色显示），没有导入任何数据。").arg(number));
    } else {
      where = QStringLiteral("\n");
    }
    velmor::ShowInfo(this, QStringLiteral("导入过程中处理表格时出现问题，请检查表格是否按要求进行了调整。\n"
                                          "注意：红字颜色标示的行和列可能存在问题。") +
                               rolledBack + where + QString::fromStdString(e.what()));
    return -1;
  }
}

// ---- progress --------------------------------------------------------------------------------------

void TfrmImport::StartProgress(int minimum, int maximum, int position) {
  // std::max stops the maximum from falling below the minimum, for example with no data rows.
  PB->setRange(minimum, std::max(minimum, maximum));
  PB->setValue(position);
  PB->setVisible(true);
  repaintClock_.start();
  // Pending paints run now, so the bar appears at once; user input is excluded.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmImport::StepProgress() {
  // The value is clamped, so extra steps never pass the maximum.
  PB->setValue(std::min(PB->maximum(), PB->value() + 1));
  // Painting and timers go on; clicks and keys wait for the pass to end.
  if (repaintClock_.elapsed() >= kRepaintMilliseconds) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaintClock_.restart();
  }
}

// Only hides the bar; its range and value stay until the next StartProgress.
void TfrmImport::StopProgress() { PB->setVisible(false); }
