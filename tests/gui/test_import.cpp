// The import of specifications into a product class on a fresh initial
// database: spreadsheets made here (.XLS by our writer, .xlsx by
// libxlsxwriter, .csv in GB18030), loaded, tidied, checked and imported.
#include <xlsxwriter.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "ShellWindowsDatabase.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "XlsWriter.h"
#include "uniImport.h"

using velmor::StringGrid;
using velmor::test::MessageAnswers;
using Grid = QList<QStringList>;

namespace {

// Expected text of the message shown when the load button is clicked before any file has been
// chosen.
const QString kNotChosen = QStringLiteral("请先选择一个含有符合要求的产品信息的EXCEL文件。");
// Expected start of the message shown when the chosen file can no longer be read at load time. The
// tests compare with startsWith, so the window may add detail after it.
const QString kLoadFailed = QStringLiteral("导入过程发生错误，请检查EXCEL文件是否已被删除。");
// Expected start of the message shown when the database refuses a row during import. The rest of
// the message names the row and the database error, and the tests check those parts separately.
const QString kImportFailed =
    QStringLiteral("导入过程中处理表格时出现问题，请检查表格是否按要求进行了调整。\n注意：红字颜色标示的行和列可能存在问题。");

// A cell written "#2.5" is the number 2.5; "#1.50" the number 1.5 shown
// with two decimals.
bool IsNumberCell(const QString& text) { return text.startsWith(u'#'); }
// Counts the characters after the first point: "#1.50" has its point at index 2 in a text of size
// 5, so 5 - 2 - 1 = 2 decimals. "#4" has no point and gives 0.
int DecimalsOf(const QString& text) {
  const qsizetype point = text.indexOf(u'.');
  return point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
}

}  // namespace

// Each slot gets a new database from init() and then opens its own window with Open(). Load()
// fills the grid from a generated file, and Import() clicks the import button and collects the
// messages. cleanup() drops the window before the database, because the window was given pointers
// to the database's two queries.
class TestImport : public QObject {
  Q_OBJECT

 private:
  // Recreated for every test by init(), so product counts and model ids start from the same state
  // in each slot.
  std::unique_ptr<shelltest::ShellDatabase> db_;
  std::unique_ptr<TfrmImport> window_;
  // One directory serves the whole run, so each test writes files under its own names.
  QTemporaryDir files_;
  QStringList asked_;  // the file dialogs the window opened

  // Absolute path for a file inside the temporary directory. The file need not exist yet.
  QString file(const QString& name) const { return files_.filePath(name); }

  // Finds a child of the open window by object name, so Open() must have run first.
  template <typename T>
  T* Child(const char* name) const {
    return velmor::test::ChildNamed<T>(window_.get(), name);
  }
  StringGrid* grid() const { return Child<StringGrid>("advgrid"); }

  // Replaces any earlier window. The file-dialog hook is swapped for one that only records the
  // call and returns an empty path, so no real dialog blocks the test and the window sees "nothing
  // chosen". The class id and name are set before show() so the window can use them once it is
  // shown.
  void Open(const QString& classId, const QString& className) {
    window_ = std::make_unique<TfrmImport>(nullptr, &db_->data.KrxQ1, &db_->data.KrxQ2);
    window_->AskForExcelFile = [this](QWidget*) {
      asked_ << QStringLiteral("asked");
      return QString();
    };
    window_->ClassID = classId;
    window_->ClassName = className;
    window_->show();
    // QVERIFY inside a helper returns only from Open(). The failure is still recorded against the
    // running test.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Every query passed here aliases its result column as v, and only the first row is read.
  QString Value(const QString& sql) { return ReadFirstValue(db_->data.KrxQ2, sql, "v"); }
  int Products() { return Value(QStringLiteral("select count(*) as v from cqproduct")).toInt(); }
  // Reads back the four text columns of one class in FIndex order, which is the order in which
  // import numbered the rows.
  Grid Stored(int classId) {
    krx::TKrxQuery& q = db_->data.KrxQ2;
    q.Close();
    q.SetSQLText(QStringLiteral("select FName,FXinghao,FGuige,FUnit from cqproduct where FClassID=%1 order by FIndex")
                     .arg(classId)
                     .toStdString());
    q.Open();
    Grid rows;
    for (; !q.Eof(); q.Next()) {
      QStringList row;
      // Fields are read by position, so the order of the select list above fixes the order in each
      // row.
      for (int i = 0; i < 4; ++i) row << QString::fromStdString(q.Fields(i).AsString());
      rows << row;
    }
    q.Close();
    return rows;
  }
  // The class id doubles as its FIndex, and its parent is class 1.
  void AddClass(int classId, const QString& name) {
    db_->Exec(QStringLiteral("insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex) values(%1,1,'%2',0,%1)")
                  .arg(classId)
                  .arg(name));
  }

  // Writes every cell as text onto a single sheet named like the one Load() picks by default. A
  // save failure aborts the whole run through qFatal rather than failing one test.
  QString MakeXls(const QString& name, const Grid& cells) {
    velmor::XlsWriter xls;
    const int sheet = xls.addSheet(QStringLiteral("规格"));
    for (int r = 0; r < cells.size(); ++r)
      for (int c = 0; c < cells[r].size(); ++c) xls.setCell(sheet, r, c, cells[r][c]);
    QString error;
    if (!xls.save(file(name), &error)) qFatal("%s", qPrintable(error));
    return file(name);
  }

  // Puts the specifications on the second sheet behind a note sheet, so Load() has to pick the
  // sheet by name. Cells marked "#" become real numbers whose display format keeps the written
  // decimals. Empty texts are not written at all, which leaves those cells absent.
  QString MakeXlsx(const QString& name, const Grid& cells) {
    const QByteArray path = QFile::encodeName(file(name));
    lxw_workbook* book = workbook_new(path.constData());
    lxw_worksheet* first = workbook_add_worksheet(book, "说明");
    worksheet_write_string(first, 0, 0, "规格在第二个工作表", nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "规格");
    for (int r = 0; r < cells.size(); ++r) {
      for (int c = 0; c < cells[r].size(); ++c) {
        const QString& text = cells[r][c];
        if (IsNumberCell(text)) {
          lxw_format* format = workbook_add_format(book);
          // For "#1.50" DecimalsOf gives 2, so the pattern is "0.00" and the value 1.5 displays as
          // 1.50. For "#4" the pattern is "0".
          const QByteArray pattern = DecimalsOf(text) == 0 ? QByteArray("0") : "0." + QByteArray(DecimalsOf(text), '0');
          format_set_num_format(format, pattern.constData());
          worksheet_write_number(sheet, r, c, text.mid(1).toDouble(), format);
        } else if (!text.isEmpty()) {
          worksheet_write_string(sheet, r, c, text.toUtf8().constData(), nullptr);
        }
      }
    }
    // The file is only written when the workbook is closed, so errors surface here.
    if (workbook_close(book) != LXW_NO_ERROR) qFatal("cannot write %s", path.constData());
    return file(name);
  }

  // Drops the "#" marker, so numbers become plain text. A field holding a comma or a quote is
  // wrapped in quotes with inner quotes doubled: KVVP "P" becomes "KVVP ""P""". Rows end with CRLF
  // and the whole text is encoded as GB18030.
  QString MakeGbCsv(const QString& name, const Grid& cells) {
    QString text;
    for (const QStringList& row : cells) {
      QStringList fields;
      for (QString field : row) {
        if (IsNumberCell(field)) field = field.mid(1);
        if (field.contains(u',') || field.contains(u'"')) field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
        fields << field;
      }
      text += fields.join(u',') + QStringLiteral("\r\n");
    }
    QFile out(file(name));
    if (!out.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(out.fileName()));
    QStringEncoder gb("GB18030");
    out.write(gb.encode(text));
    return file(name);
  }

  // Chooses the file, takes the named sheet and loads it into the grid.
  void Load(const QString& path, const QString& sheet = QStringLiteral("规格")) {
    // Choosing the file fills the sheet list. The requested sheet must appear there, and loading
    // must raise no message and must enable the import button.
    window_->SelectExcelFile(path);
    auto* sheets = Child<QComboBox>("cbsheetname");
    const int index = sheets->findText(sheet);
    QVERIFY2(index >= 0, qPrintable(sheet));
    sheets->setCurrentIndex(index);
    // Collects the message boxes shown while it is in scope.
    MessageAnswers none;
    Child<QPushButton>("btnImportToAdvGrid")->click();
    QCOMPARE(none.Texts(), QStringList());
    QVERIFY(Child<QPushButton>("btnImportToDataBase")->isEnabled());
  }

  // An empty list means the import ended without any message box.
  QStringList Import() {
    MessageAnswers answers;
    Child<QPushButton>("btnImportToDataBase")->click();
    return answers.Texts();
  }

  // StringGrid::cell takes the column first. The result includes the caption row 0 and the
  // row-number column 0.
  Grid GridRows() const {
    Grid rows;
    for (int r = 0; r < grid()->rowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < grid()->colCount(); ++c) row << grid()->cell(c, r);
      rows << row;
    }
    return rows;
  }

  // The success message, built with the class name and the count of rows stored.
  QString Imported(const QString& className, int count) {
    return QStringLiteral("在型号【%1】下成功导入了【%2】个规格。").arg(className).arg(count);
  }

 private slots:
  void initTestCase() { QVERIFY(files_.isValid()); }

  // Makes a fresh database for each test. If it cannot be built the slot fails before any window
  // exists.
  void init() {
    asked_.clear();
    db_ = std::make_unique<shelltest::ShellDatabase>();
    QString why;
    if (!db_->Make(&why)) QFAIL(qPrintable(QStringLiteral("no database: ") + why));
  }

  void cleanup() {
    // The window goes first because it still points at the database's queries.
    window_.reset();
    db_.reset();
  }

  // Empty columns A and C and the blank rows vanish on load. The grid gains a number column and a
  // caption row, and the numbers count the rows that were kept.
  void headingBlankRowsAndDuplicatesAreShownBlueAndBlockTheImport() {
    Open("2", "YJV");
    QCOMPARE(Child<QLabel>("pMODEL")->text(), QString("YJV"));
    QVERIFY(!Child<QPushButton>("btnImportToDataBase")->isEnabled());
    // Column A and C are empty, rows 2 and 4 blank, one row names a stored
    // product in other letter case, one has no name.
    Load(MakeXls("heading.xls", {{"", "产品名称", "", "型号", "规格", "计量单位"},
                                 {"", " ", "", "", "", ""},
                                 {"", "交联电缆", "", "yjv-0.6/1KV", "3*4+1*2.5", "米"},
                                 {},
                                 {"", "", "", "BV-450/750V", "99", "米"},
                                 {"", "铜芯电线", "", "BV-X", "1.5", "米"}}));
    const Grid expected = {
        {"", "产品名称", "型号", "规格", "计量单位"},
        {"1", "产品名称", "型号", "规格", "计量单位"},
        {"2", "交联电缆", "yjv-0.6/1KV", "3*4+1*2.5", "米"},
        {"3", "", "BV-450/750V", "99", "米"},
        {"4", "铜芯电线", "BV-X", "1.5", "米"},
    };
    // The heading row of the sheet survives as data row 1.
    QCOMPARE(GridRows(), expected);

    const int before = Products();
    // One refused row blocks the whole sheet, so even the valid rows are not stored.
    QCOMPARE(Import(), QStringList());  // no message: the colours say it
    QCOMPARE(Products(), before);
    const QColor kExpected[] = {TfrmImport::kCheckedColor, TfrmImport::kProblemColor, TfrmImport::kProblemColor,
                                TfrmImport::kCheckedColor};
    // Row 2 matches the stored yjv product apart from letter case, and row 3 has no name. Both are
    // marked, and the status bar reports two problems.
    for (int row = 1; row <= 4; ++row) QCOMPARE(grid()->cellColor(0, row), kExpected[row - 1]);
    // Within row 2 the model cell is marked as well.
    QCOMPARE(grid()->cellColor(2, 2), TfrmImport::kProblemColor);
    QVERIFY2(Child<QStatusBar>("StatusBar1")->currentMessage().contains("【2】"),
             qPrintable(Child<QStatusBar>("StatusBar1")->currentMessage()));
    QVERIFY(Child<QPushButton>("btnImportToDataBase")->isEnabled());
    QVERIFY(!Child<QProgressBar>("PB")->isVisible());
    velmor::test::SaveScreenshot(window_.get(), "refused");

    // The user deletes the heading and the two refused rows; the numbers of
    // the rows stay as they were.
    grid()->selectRows(1, 3);
    Child<QToolButton>("sbdeleterow")->click();
    QCOMPARE(GridRows(), (Grid{{"", "产品名称", "型号", "规格", "计量单位"}, {"4", "铜芯电线", "BV-X", "1.5", "米"}}));
    QCOMPARE(Import(), QStringList{Imported("YJV", 1)});
    QCOMPARE(Products(), before + 1);
    QCOMPARE(Value("select FName as v from cqproduct where FXinghao='BV-X' and FClassID=2"), QString("铜芯电线"));
    // The same grid again: the row exists now.
    QCOMPARE(Import(), QStringList());
    QCOMPARE(grid()->cellColor(0, 1), TfrmImport::kProblemColor);
    QCOMPARE(Products(), before + 1);
  }

  void cleanImportNumbersAfterTheLargestIndexOfTheClass() {
    AddClass(50, QStringLiteral("测试分类"));
    // Indexes 7 and 5 are inserted out of order, so the new rows must continue after the largest
    // index, 7, and not after the last one inserted. Model ids 203, 207 and 205 go in with them.
    for (int index : {3, 7, 5})
      db_->Exec(QStringLiteral("insert into cqproduct(FModelID,FClassID,FName,FXinghao,FGuige,FUnit,FHide,FIndex) "
                               "values(%1,50,'旧','OLD','%2','米',0,%2)")
                    .arg(200 + index)
                    .arg(index));
    Open("50", "测试分类");
    // The apostrophes check that the texts reach SQL intact, and the number cells check that the
    // displayed decimals are kept.
    Load(MakeXlsx("three.xlsx", {{"铜芯 O'Neil 电缆", "YJV'22", "3'芯", "米"},
                                 {"型号:说明", "KVV", "#4", "卷"},
                                 {"电线", "BV", "#1.50", "KM"}}));
    QCOMPARE(Import(), QStringList{Imported("测试分类", 3)});
    krx::TKrxQuery& q = db_->data.KrxQ2;
    q.Close();
    // FIndex > 7 selects only the imported rows. Their FIndex runs 8 to 10 and their model ids
    // continue from 207 to 208 to 210.
    q.SetSQLText("select FModelID,FIndex,FHide,FName,FXinghao,FGuige,FUnit from cqproduct where FClassID=50 and FIndex>7 "
                 "order by FIndex");
    q.Open();
    Grid rows;
    for (; !q.Eof(); q.Next()) {
      QStringList row;
      for (int i = 0; i < 7; ++i) row << QString::fromStdString(q.Fields(i).AsString());
      rows << row;
    }
    q.Close();
    const Grid expected = {
        {"208", "8", "0", "铜芯 O'Neil 电缆", "YJV'22", "3'芯", "米"},
        {"209", "9", "0", "型号:说明", "KVV", "4", "卷"},
        {"210", "10", "0", "电线", "BV", "1.50", "KM"},
    };
    QCOMPARE(rows, expected);
  }

  // Rows imported from an .xlsx sheet and from a GB18030 CSV must be stored alike. The all-empty
  // first row is dropped, and the comma and quotes survive the CSV quoting.
  void xlsxAndGb18030CsvImportTheSame() {
    AddClass(51, QStringLiteral("来自表格"));
    const Grid sheet = {{"", "", "", ""},
                        {"铜芯聚氯乙烯绝缘电线", "BV-450/750V", "#2.5", "米"},
                        {"控制电缆, 屏蔽", "KVVP \"P\"", "#1.50", "千米"},
                        {"橡套电缆", "YC", "3*4+1*2.5", "#100"}};
    const Grid expected = {{"铜芯聚氯乙烯绝缘电线", "BV-450/750V", "2.5", "米"},
                           {"控制电缆, 屏蔽", "KVVP \"P\"", "1.50", "千米"},
                           {"橡套电缆", "YC", "3*4+1*2.5", "100"}};
    Open("51", "来自表格");
    Load(MakeXlsx("same.xlsx", sheet));
    QCOMPARE(Import(), QStringList{Imported("来自表格", 3)});
    QCOMPARE(Stored(51), expected);

    // Without this delete the second import would refuse every row as already stored.
    db_->Exec("delete from cqproduct where FClassID=51");
    const QString csv = MakeGbCsv("same.csv", sheet);
    // A CSV offers a single sheet named after the file's base name. Load() chooses the file again
    // before picking that sheet.
    window_->SelectExcelFile(csv);
    QCOMPARE(Child<QComboBox>("cbsheetname")->currentText(), QString("same"));
    Load(csv, "same");
    QCOMPARE(Import(), QStringList{Imported("来自表格", 3)});
    QCOMPARE(Stored(51), expected);
  }

  void failureOnTheThirdRowChangesNothing() {
    // Two rows with one specification pass the check (neither is stored)
    // but a unique index refuses the second.
    db_->Exec("CREATE UNIQUE INDEX u_guige ON cqproduct(FGuige)");
    AddClass(52, QStringLiteral("唯一"));
    const int before = Products();
    // The largest model id before the import. It must be unchanged after the rollback, so no id is
    // used up.
    const QString nextId = Value("select max(FModelID) as v from cqproduct");
    Open("52", "唯一");
    Load(MakeXls("third.xls", {{"甲", "A1", "S-1", "米"}, {"乙", "A2", "S-2", "米"}, {"丙", "A3", "S-1", "米"}}));
    const QStringList messages = Import();
    QCOMPARE(messages.size(), 1);
    // The message has to name the third row and the index that refused it, and say that everything
    // was undone.
    QVERIFY2(messages[0].startsWith(kImportFailed), qPrintable(messages[0]));
    QVERIFY2(messages[0].contains("全部撤销") && messages[0].contains("【3】") && messages[0].contains("u_guige"),
             qPrintable(messages[0]));
    QCOMPARE(Products(), before);
    QCOMPARE(Value("select max(FModelID) as v from cqproduct"), nextId);
    // The failing row is coloured with the failure colour rather than the problem colour, and it
    // becomes the grid's current row.
    QCOMPARE(grid()->cellColor(0, 3), TfrmImport::kFailedColor);
    velmor::test::SaveScreenshot(window_.get(), "failed");
    QCOMPARE(grid()->row(), 3);
    QVERIFY(Child<QPushButton>("btnImportToDataBase")->isEnabled());

    // The transaction is over: once the row is gone the rest goes in.
    grid()->selectRows(3, 3);
    Child<QToolButton>("sbdeleterow")->click();
    QCOMPARE(Import(), QStringList{Imported("唯一", 2)});
    QCOMPARE(Stored(52), (Grid{{"甲", "A1", "S-1", "米"}, {"乙", "A2", "S-2", "米"}}));
  }

  void textsLongerThanTheirColumnsAreRefused() {
    // The unit column holds 20 bytes: ten Chinese characters, or twenty letters.
    AddClass(53, QStringLiteral("长度"));
    Open("53", "长度");
    // Ten Chinese characters fit and eleven do not; 20 letters fit and 21 do not. A name of 121
    // characters is refused too.
    Load(MakeXls("long.xls", {{"甲", "L1", "1", "一二三四五六七八九十"},
                              {"乙", "L2", "2", "一二三四五六七八九十一"},
                              {"丙", "L3", "3", QString(20, u'M')},
                              {"丁", "L4", "4", QString(21, u'M')},
                              {QString(121, u'名'), "L5", "5", "米"}}));
    const int before = Products();
    // The refused rows keep the valid rows out as well, and no message appears.
    QCOMPARE(Import(), QStringList());
    QCOMPARE(Products(), before);
    const QColor kExpected[] = {TfrmImport::kCheckedColor, TfrmImport::kProblemColor, TfrmImport::kCheckedColor,
                                TfrmImport::kProblemColor, TfrmImport::kProblemColor};
    for (int row = 1; row <= 5; ++row) QCOMPARE(grid()->cellColor(0, row), kExpected[row - 1]);
  }

  void deletingRowsAndColumns() {
    Open("2", "YJV");
    const QString path = MakeXls("tidy.xls", {{"甲", "A", "1", "米", "x"}, {"乙", "B", "2", "米", "y"}, {"丙", "C", "3", "米", "z"}});
    Load(path);
    // Column 5 (the extra one) by a click on its caption, then column 1 by
    // one of its cells.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(5, 0).center());
    QCOMPARE(grid()->selection(), QRect(QPoint(5, 1), QPoint(5, 3)));
    Child<QToolButton>("sbdeletecol")->click();
    QCOMPARE(grid()->colCount(), 5);
    QCOMPARE(GridRows().first(), (QStringList{"", "产品名称", "型号", "规格", "计量单位"}));
    // A single selected cell is enough to delete its whole column. The captions stay where they
    // are, and the data of the other columns moves left under them.
    grid()->setSelection(QRect(QPoint(1, 2), QPoint(1, 2)));
    Child<QToolButton>("sbdeletecol")->click();
    QCOMPARE(GridRows(), (Grid{{"", "产品名称", "型号", "规格"},
                               {"1", "A", "1", "米"},
                               {"2", "B", "2", "米"},
                               {"3", "C", "3", "米"}}));
    // Every column selected: one empty column stays.
    grid()->setSelection(QRect(QPoint(1, 1), QPoint(grid()->colCount() - 1, 3)));
    Child<QToolButton>("sbdeletecol")->click();
    // Column 0 holds the row numbers, so 2 columns means one empty data column is left.
    QCOMPARE(grid()->colCount(), 2);
    QCOMPARE(GridRows(), (Grid{{"", "产品名称"}, {"1", ""}, {"2", ""}, {"3", ""}}));

    // Every row selected by clicking the first number and Shift-clicking
    // the last: one empty row stays, and it cannot be imported.
    Load(path);
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(0, 1).center());
    // Clicking number cells selects whole rows, and Shift extends the selection from row 1 to row
    // 3.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid()->cellRect(0, 3).center());
    QCOMPARE(grid()->selection(), QRect(QPoint(1, 1), QPoint(5, 3)));
    Child<QToolButton>("sbdeleterow")->click();
    QCOMPARE(grid()->rowCount(), 2);
    QCOMPARE(GridRows()[1], (QStringList{"", "", "", "", "", ""}));
    const int before = Products();
    QCOMPARE(Import(), QStringList());
    QCOMPARE(grid()->cellColor(0, 1), TfrmImport::kProblemColor);
    QCOMPARE(Products(), before);
  }

  // Covers loading with nothing chosen, with a file type that has no sheets, with a corrupt file
  // and with a file deleted after it was chosen.
  void loadingFailures() {
    Open("2", "YJV");
    {
      // Nothing chosen yet: the window says so and offers the file dialog.
      MessageAnswers answers;
      Child<QPushButton>("btnImportToAdvGrid")->click();
      QCOMPARE(answers.Texts(), QStringList{kNotChosen});
      // The message is followed by one call to the replaced file dialog. That dialog returns
      // nothing, so no file becomes chosen.
      QCOMPARE(asked_.size(), 1);
    }
    // Another kind of file lists no sheet.
    QFile text(file("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("a,b\n");
    text.close();
    window_->SelectExcelFile(file("notes.txt"));
    // The path is still shown even though the file offers no sheet.
    QCOMPARE(Child<QLineEdit>("edexcelname")->text(), file("notes.txt"));
    QCOMPARE(Child<QComboBox>("cbsheetname")->count(), 0);
    {
      // A file that is not what its name says cannot list its sheets.
      QFile junk(file("junk.xls"));
      QVERIFY(junk.open(QIODevice::WriteOnly));
      // 4000 bytes that are not a workbook. Listing its sheets fails with one message naming the
      // file.
      junk.write(QByteArray(4000, 'j'));
      junk.close();
      MessageAnswers answers;
      window_->SelectExcelFile(file("junk.xls"));
      QCOMPARE(answers.Texts().size(), 1);
      QVERIFY2(answers.Texts()[0].contains("junk.xls"), qPrintable(answers.Texts()[0]));
      QCOMPARE(Child<QComboBox>("cbsheetname")->count(), 0);
    }
    // The file is removed after it was chosen.
    const QString path = MakeXls("gone.xls", {{"甲", "A", "1", "米"}});
    Load(path);
    // The file disappears after Load() succeeded, so the next click finds it gone.
    QFile::remove(path);
    MessageAnswers answers;
    Child<QPushButton>("btnImportToAdvGrid")->click();
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY2(answers.Texts()[0].startsWith(kLoadFailed), qPrintable(answers.Texts()[0]));
    // Loading stays possible, but importing is disabled, and the grid keeps its caption row.
    QVERIFY(Child<QPushButton>("btnImportToAdvGrid")->isEnabled());
    QVERIFY(!Child<QPushButton>("btnImportToDataBase")->isEnabled());
    QCOMPARE(GridRows()[0], (QStringList{"", "产品名称", "型号", "规格", "计量单位"}));
  }
};

// Builds the test executable with a QApplication, which the widgets need, and runs every private
// slot.
QTEST_MAIN(TestImport)
#include "test_import.moc"
