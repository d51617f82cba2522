// The shared routines of the lists: splitting, totals, capital numerals,
// bill numbers, and writing a grid to a spreadsheet file read back by freexl.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "StringGrid.h"
#include "TestSupport.h"
#include "XlsReader.h"
#include "uniFunction.h"
#include "uniType.h"

using velmor::test::FillList;

namespace {

// Answers the save dialog with a fixed path and keeps what it was asked.
struct FileAnswer {
  explicit FileAnswer(QString answer) {
    // Both hooks stay installed while the object lives. The chooser records each request and
    // returns the fixed answer, and the opener records the path instead of opening a file. The
    // lambdas capture this, so the object must outlive every save it answers.
    SetSaveFileChooser([this, answer](const SaveFileRequest& request) {
      asked << request;
      return answer;
    });
    SetSpreadsheetOpener([this](const QString& path) { opened << path; });
  }
  ~FileAnswer() {
    // Passing nullptr to both setters removes the hooks, so the next test starts without this
    // object's answers.
    SetSaveFileChooser(nullptr);
    SetSpreadsheetOpener(nullptr);
  }
  QList<SaveFileRequest> asked;
  QStringList opened;
};

}  // namespace

class TestFunction : public QObject {
  Q_OBJECT

 private slots:
  void splitByCommas() {
    struct Case {
      const char* text;
      QStringList items;
    };
    // These cases pin down the edges: an empty text gives no items, empty items inside or at the
    // start are kept, and a single trailing comma adds no empty item.
    const Case kCases[] = {
        {"", {}},
        {"fname", {"fname"}},
        {"FInterID,FEntryID,FName", {"FInterID", "FEntryID", "FName"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {"名称,宽度", {"名称", "宽度"}},
    };
    for (const Case& c : kCases) QCOMPARE(SplitByCommas(QString::fromUtf8(c.text)), c.items);
  }

  void splitBySpaces() {
    struct Case {
      const char* text;
      QStringList words;
    };
    // Unlike SplitByCommas, an empty text gives one empty word and a leading space gives an empty
    // first word. A run of spaces between two words counts as one separator.
    const Case kCases[] = {
        {"YJV  3*4", {"YJV", "3*4"}},
        {"YJV 3*4 铜芯", {"YJV", "3*4", "铜芯"}},
        {"VV", {"VV"}},
        {"", {""}},
        {" VV", {"", "VV"}},
        {"a    b", {"a", "b"}},
    };
    for (const Case& c : kCases) QCOMPARE(SplitBySpaces(QString::fromUtf8(c.text)), c.words);
  }

  void sumGridColumn() {
    velmor::StringGrid grid;
    // Data start in row 1 and column 1, so column 1 holds 1.5, an empty cell, and 2 padded with
    // spaces. The sum 3.50 shows that blanks and padding are handled and that the result has two
    // decimals.
    FillList(grid, {"数量", "备注"}, {{"1.5", "x"}, {"", ""}, {" 2 ", ""}});
    QCOMPARE(SumGridColumn(&grid, 1), QString("3.50"));
    QCOMPARE(SumGridColumn(&grid, 2), QString("0.00"));  // letters: nothing counts
    grid.setCell(2, 3, "abc");
    QCOMPARE(SumGridColumn(&grid, 2), QString("0.00"));
    grid.setCell(1, 2, "-0.25");
    QCOMPARE(SumGridColumn(&grid, 1), QString("3.25"));
    // The caption row never counts, nor the footer row.
    grid.setCell(1, 0, "100");
    QCOMPARE(SumGridColumn(&grid, 1), QString("3.25"));
    grid.setRowCount(grid.rowCount() + 1);
    grid.setFooterVisible(true);
    grid.setCell(1, grid.footerRow(), "1000");
    QCOMPARE(SumGridColumn(&grid, 1), QString("3.25"));
    // Two header rows: both left out.
    grid.setFixedRows(2);
    // With two fixed rows, the 1.5 in row 1 becomes header and stops counting. Only -0.25 and 2
    // remain, which gives 1.75.
    QCOMPARE(SumGridColumn(&grid, 1), QString("1.75"));
  }

  void moneyToChinese() {
    struct Case {
      double amount;
      const char* capitals;
    };
    // The cases cover runs of zeros inside a number and where 整 ends the text: after whole yuan or
    // jiao, not after fen. They also cover negatives and the limit: 9999999999999.99 is written
    // out, while 10000000000000 and its negative give an empty string, as NaN does.
    const Case kCases[] = {
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {100, "壹佰元整"},
        {10.5, "壹拾元零伍角整"},
        {0.5, "伍角整"},
        {1.05, "壹元零伍分"},
        {0.05, "伍分"},
        {100000, "壹拾万元整"},
        {1000001, "壹佰万零壹元整"},
        {101.01, "壹佰零壹元零壹分"},
        {100000000, "壹亿元整"},
        {9999999999999.99, "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
        {10000000000000.0, ""},
        {0, "零元"},
        {10.00, "壹拾元整"},
        {100010.30, "壹拾万零壹拾元零叁角整"},
        {1000000000.01, "壹拾亿元零壹分"},
        {37.5, "叁拾柒元伍角整"},
        {20000.07, "贰万元零柒分"},
        {-12.5, "负壹拾贰元伍角整"},
        {-10000000000000.0, ""},
    };
    for (const Case& c : kCases) {
      const QString result = MoneyToChinese(c.amount);
      // On failure the message shows the amount with two decimals and the text produced, which
      // identifies the failing case within the loop.
      QVERIFY2(result == QString::fromUtf8(c.capitals), qPrintable(QString::number(c.amount, 'f', 2) + " → " + result));
    }
    QCOMPARE(MoneyToChinese(std::nan("")), QString());
  }

  void billNumbers() {
    struct Case {
      const char* counter;
      int width;
      const char* number;
    };
    // The counter text is trimmed, incremented and zero-padded to the width, but never cut. For
    // example, 9999 + 1 needs five digits at width 4, giving XS10000. Letters or an empty counter
    // throw EConvertError.
    const Case kCases[] = {
        {"41", 4, "XS0042"}, {"12345", 4, "XS12346"}, {"9999", 4, "XS10000"},
        {"0", 4, "XS0001"},  {"998", 3, "XS999"},     {" 7", 4, "XS0008"},
    };
    for (const Case& c : kCases) QCOMPARE(FormatBillNumber("XS", c.counter, c.width), QString(c.number));
    QVERIFY_THROWS_EXCEPTION(EConvertError, FormatBillNumber("XS", "4a", 4));
    QVERIFY_THROWS_EXCEPTION(EConvertError, FormatBillNumber("XS", "", 4));
  }

  void systemDir() {
    const QString dir = GetSystemDir();
    QVERIFY(!dir.isEmpty());
    // The directory must exist, fit in 255 characters, and come back the same on a second call.
    QVERIFY(dir.size() <= 255);
    QVERIFY(QFileInfo(dir).isDir());
    QCOMPARE(GetSystemDir(), dir);
  }

  void cleanFileName() {
    QCOMPARE(CleanFileName(" a*b/c\\d<e>f?g\"h:i|j "), QString("a_b_c_d_e_f_g_h_i_j"));
    QCOMPARE(CleanFileName("销售单"), QString("销售单"));
  }

  void saveGridWritesEveryCellAndLeavesHiddenColumnsOut() {
    QTemporaryDir dir;
    SysParas.AppDir = dir.path();
    velmor::StringGrid grid;
    FillList(grid, {"ID", "产品名称", "数量", "编码", "备注"},
             {{"7", "铜芯电缆", "12.50", "0012", ""}, {"8", "", "3", "YJV-3*4", "整卷"}});
    // Column 1 (ID) is hidden with width 0. The file is expected to leave it out, while the fixed
    // column 0 with row numbers 1 and 2 and an empty caption is written.
    grid.setColWidth(1, 0);
    const QString target = dir.filePath("产品列表");
    FileAnswer answer(target);
    // An empty file name in the request makes SaveGridToExcel ask the chooser. The second field is
    // the sheet title, which contains a slash.
    TSAVEGRID request{QString(), QStringLiteral("产品/列表")};
    QVERIFY(SaveGridToExcel(&grid, request, nullptr));

    QCOMPARE(answer.asked.size(), 1);
    QCOMPARE(answer.asked[0].title, QString("保存"));
    // The dialog starts in AppDir, at a name made from the title with the slash turned into an
    // underscore.
    QCOMPARE(answer.asked[0].directory, QDir(dir.path()).filePath("产品_列表"));
    // The chooser answered without an extension, so .XLS is appended, and that exact path is
    // handed to the opener.
    const QString written = target + ".XLS";
    QCOMPARE(answer.opened, QStringList{written});
    QString error;
    QCOMPARE(velmor::XlsSheetNames(written, &error), QStringList{"产品/列表"}.replaceInStrings("/", "_"));
    QList<QStringList> rows;
    QVERIFY2(velmor::XlsLoadSheet(written, velmor::XlsSheetNames(written, &error).value(0), &rows, &error),
             qPrintable(error));
    const QList<QStringList> expected = {
        {"", "产品名称", "数量", "编码", "备注"},
        {"1", "铜芯电缆", "12.5", "0012", ""},  // 12.50 is a number now; "0012" stays text
        {"2", "", "3", "YJV-3*4", "整卷"},
    };
    QCOMPARE(rows, expected);
  }

  void saveGridFileNameRules() {
    QTemporaryDir dir;
    velmor::StringGrid grid;
    FillList(grid, {"名称"}, {{"甲"}});
    struct Case {
      const char* typed;
      const char* written;
    };
    // An .xls extension in any letter case is kept. Any other name, with or without another
    // extension, gets .XLS appended.
    const Case kCases[] = {
        {"a.xls", "a.xls"},
        {"b.Xls", "b.Xls"},
        {"c", "c.XLS"},
        {"d.txt", "d.txt.XLS"},
    };
    for (const Case& c : kCases) {
      FileAnswer answer(dir.filePath(c.typed));
      QVERIFY(SaveGridToExcel(&grid, {QString(), "清单"}, nullptr));
      QVERIFY2(QFileInfo::exists(dir.filePath(c.written)), c.written);
    }
    // A file name given by the caller needs no dialog; the answer says no
    // file was chosen in one.
    FileAnswer answer("unused");
    QVERIFY(!SaveGridToExcel(&grid, {dir.filePath("given"), "清单"}, nullptr));
    QVERIFY(answer.asked.isEmpty());
    // Even with the caller's name, .XLS is appended to the file written.
    QVERIFY(QFileInfo::exists(dir.filePath("given.XLS")));
  }

  void saveGridCancelledOrNotOverwritten() {
    QTemporaryDir dir;
    velmor::StringGrid grid;
    FillList(grid, {"名称"}, {{"甲"}});
    {
      // An empty answer from the chooser counts as cancelling: the call returns false and nothing
      // is opened.
      FileAnswer cancelled{QString()};
      QVERIFY(!SaveGridToExcel(&grid, {QString(), "清单"}, nullptr));
      QVERIFY(cancelled.opened.isEmpty());
    }
    const QString path = dir.filePath("old.XLS");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("keep me");
    old.close();
    FileAnswer answer(path);
    {
      velmor::test::MessageAnswers no({QMessageBox::No});
      // Declining the overwrite question still returns true, but the old bytes stay and nothing is
      // opened. The question names the full path.
      QVERIFY(SaveGridToExcel(&grid, {QString(), "清单"}, nullptr));
      QCOMPARE(no.Texts(), QStringList{QString("File %1 文件已经存在，是否覆盖文件 ?").arg(path)});
    }
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("keep me"));
    old.close();
    QVERIFY(answer.opened.isEmpty());
    {
      velmor::test::MessageAnswers yes({QMessageBox::Yes});
      // Answering yes replaces the file with a workbook whose only sheet is named after the title.
      QVERIFY(SaveGridToExcel(&grid, {QString(), "清单"}, nullptr));
      QCOMPARE(yes.Asked().size(), 1);
    }
    QString error;
    QCOMPARE(velmor::XlsSheetNames(path, &error), QStringList{"清单"});
  }

  void saveGridFailureReachesTheCaller() {
    velmor::StringGrid grid;
    FillList(grid, {"名称"}, {{"甲"}});
    // The chosen path lies under a folder that does not exist. Writing therefore fails with
    // std::runtime_error, which reaches the caller, and the opener is never called.
    FileAnswer answer("/nonexistent-folder/x/list");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, SaveGridToExcel(&grid, {QString(), "清单"}, nullptr));
    QVERIFY(answer.opened.isEmpty());
  }
};

QTEST_MAIN(TestFunction)
#include "test_function.moc"
