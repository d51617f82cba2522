// The knowledge viewer on a fresh initial database: the index tree, the
// lists through the stored layouts, the reference data the database comes
// with, the search bar, and index rows that point nowhere.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "ShellWindowsDatabase.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "WorkingWindows.h"
#include "uniKnowledge.h"

using velmor::StringGrid;
using velmor::test::MessageAnswers;
using Grid = QList<QStringList>;

// Each test gets a new database from init and changes its tables through db_ before Open, then
// drives the dialog only through its named children; cleanup drops the window before the database
// it was built on.
class TestKnowledge : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<shelltest::ShellDatabase> db_;
  std::unique_ptr<QDialog> window_;

  // Finds a descendant of the open dialog by object name, so it only means something after Open
  // has set window_.
  template <typename T>
  T* Child(const char* name) const {
    return velmor::test::ChildNamed<T>(window_.get(), name);
  }
  StringGrid* grid() const { return Child<StringGrid>("advgrid"); }
  QTreeWidget* tree() const { return Child<QTreeWidget>("tvknowledge"); }

  // Waiting for exposure before returning lets later checks read real sizes, such as the 185 pixel
  // width of lpanel0.
  void Open() {
    // As the main window makes it for 线缆资料.
    window_ = CreateModalWindow(DialogKind::Knowledge, nullptr);
    QVERIFY(qobject_cast<TfrmKnowledge*>(window_.get()));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Only top-level items are read, in tree order, so the result mirrors the index order the dialog
  // chose.
  QStringList Captions() const {
    QStringList captions;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) captions << tree()->topLevelItem(i)->text(0);
    return captions;
  }

  // findItems without a recursive flag searches top-level items only; demanding exactly one match
  // makes a missing or duplicated caption fail with that caption as the message.
  void Select(const QString& caption) {
    const QList<QTreeWidgetItem*> found = tree()->findItems(caption, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(caption));
    tree()->setCurrentItem(found.first());  // as a click does
  }

  // The data rows of the grid, row numbers left out.
  Grid Rows() const {
    Grid rows;
    for (int r = 1; r < grid()->rowCount(); ++r) {
      QStringList row;
      for (int c = 1; c < grid()->colCount(); ++c) row << grid()->cell(c, r);
      rows << row;
    }
    return rows;
  }
  QStringList Header() const {
    QStringList header;
    for (int c = 1; c < grid()->colCount(); ++c) header << grid()->cell(c, 0);
    return header;
  }

 private slots:
  void init() {
    db_ = std::make_unique<shelltest::ShellDatabase>();
    QString why;
    if (!db_->Make(&why)) QFAIL(qPrintable(QStringLiteral("no database: ") + why));
  }

  // The window goes first, so it is destroyed while the database it read from still exists.
  void cleanup() {
    window_.reset();
    db_.reset();
  }

  void treeListsTheVisibleIndexAndNothingIsSelected() {
    // This row has FHide=1 and must be missing from the captions, while moving item 1 to FIndex 9
    // changes the order the five captions are expected in.
    db_->Exec("insert into piknowledgeindex(FItemID,FCaption,ftablename,FHide,FIndex) values(6,'已停用','kn_colours',1,0)");
    db_->Exec("update piknowledgeindex set FIndex=9 where FItemID=1");
    Open();
    QCOMPARE(window_->windowTitle(), QString("线缆知识"));
    QCOMPARE(Captions(), (QStringList{"铜芯电缆载流量（参考）", "常用电缆型号", "型号字母含义", "线芯颜色",
                                      "导体直流电阻（20℃）"}));
    QVERIFY(tree()->selectedItems().isEmpty());
    QVERIFY(!tree()->topLevelItem(0)->icon(0).isNull());  // the data module's folder pictures
    // With nothing selected, the grid holds the caption row and one empty data row.
    QCOMPARE(grid()->rowCount(), 2);
    QCOMPARE(grid()->cell(1, 1), QString());
    QVERIFY(!Child<QWidget>("searchbar")->isVisible());
    QCOMPARE(Child<QLabel>("lpanel0")->width(), 185);
    QCOMPARE(Child<QLabel>("lpanel1")->text(),
             QString("部分资料来源于网络,仅供参考,欢迎指正.如需什么线缆资料,可向我们咨询,在版本更新时,我们将一并提供。"));
    QCOMPARE(Child<QToolButton>("SpeedButton1")->text(), QString("定位"));
    velmor::test::SaveScreenshot(window_.get(), "empty");
  }

  void entriesListTheReferenceData() {
    Open();
    struct Case {
      const char* caption;
      QStringList header;
      int rows;
      int sampleRow;
      QStringList sample;
    };
    const Case kCases[] = {
        {"导体直流电阻（20℃）",
         {"序号", "标称截面(mm²)", "第2类铜导体(Ω/km)", "第2类铝导体(Ω/km)", "第5类软铜导体(Ω/km)"},
         22, 5, {"5", "2.5", "7.41", "", "7.98"}},
        {"常用电缆型号", {"序号", "型号", "名称", "主要用途"}, 18, 2,
         {"2", "YJV22", "交联聚乙烯绝缘钢带铠装聚氯乙烯护套电力电缆", "直埋敷设，能承受机械外力"}},
        {"型号字母含义", {"序号", "部位", "代号", "含义"}, 31, 8, {"8", "绝缘", "YJ", "交联聚乙烯"}},
        {"线芯颜色", {"序号", "导体", "颜色"}, 5, 5, {"5", "PE（保护线）", "绿/黄双色"}},
    };
    for (const Case& c : kCases) {
      Select(QString::fromUtf8(c.caption));
      QCOMPARE(Header(), c.header);
      const Grid rows = Rows();
      QCOMPARE(rows.size(), c.rows);
      // sampleRow counts data rows from 1, so it indexes Rows one lower but names the grid row
      // directly, whose column 0 must carry the same number; an empty string in a sample means an
      // empty cell, as in row 5's aluminium column.
      QCOMPARE(rows[c.sampleRow - 1], c.sample);
      QCOMPARE(grid()->cell(0, c.sampleRow), QString::number(c.sampleRow));
    }
    velmor::test::SaveScreenshot(window_.get(), "colours");
  }

  void hiddenRowsAreLeftOutAndRowsFollowFitemid() {
    // FHide values of both 1 and -1 hide a row, and renumbering fitemid 1 as 9 moves that colour
    // last; the visible rows become 3, 5 and 9, with their first column showing fitemid.
    db_->Exec("update kn_colours set fhide=1 where fitemid=2");
    db_->Exec("update kn_colours set fhide=-1 where fitemid=4");
    db_->Exec("update kn_colours set fitemid=9 where fitemid=1");
    Open();
    Select("线芯颜色");
    QCOMPARE(Rows(), (Grid{{"3", "L3（C 相）", "红"}, {"5", "PE（保护线）", "绿/黄双色"}, {"9", "L1（A 相）", "黄"}}));
  }

  void twoIndexRowsNamingOneTableShowTheSameList() {
    db_->Exec("insert into piknowledgeindex(FItemID,FCaption,ftablename,FHide,FIndex) values(6,'颜色（二）','kn_colours',0,6)");
    Open();
    Select("线芯颜色");
    const Grid first = Rows();
    Select("颜色（二）");
    // Both captions name kn_colours, so both show its five rows.
    QCOMPARE(Rows(), first);
    QCOMPARE(first.size(), 5);
  }

  void entriesThatPointNowhereKeepTheList() {
    db_->Exec("CREATE TABLE kn_nolayout(fitemid INTEGER, fhide INTEGER, ftext VARCHAR(20))");
    // Three entries fail in different ways: a table that does not exist, a table with no stored
    // layout, and a table name carrying extra SQL text.
    db_->Exec("insert into piknowledgeindex(FItemID,FCaption,ftablename,FHide,FIndex) values(6,'无此表','kn_nosuch',0,6)");
    db_->Exec("insert into piknowledgeindex(FItemID,FCaption,ftablename,FHide,FIndex) values(7,'无布局','kn_nolayout',0,7)");
    db_->Exec("insert into piknowledgeindex(FItemID,FCaption,ftablename,FHide,FIndex) "
              "values(8,'坏名称','kn_colours where 1=1 --',0,8)");
    Open();
    Select("线芯颜色");
    const Grid colours = Rows();
    for (const char* caption : {"无此表", "无布局", "坏名称"}) {
      // A new MessageAnswers on each pass counts only the messages raised by this one selection,
      // which must be exactly one while the colour rows stay shown.
      MessageAnswers answers;
      Select(QString::fromUtf8(caption));
      QVERIFY2(answers.Texts().size() == 1, caption);
      QCOMPARE(Rows(), colours);
    }
  }

  void searchBarFindsAndHighlightsCells() {
    Open();
    Select("常用电缆型号");
    auto* bar = Child<QWidget>("searchbar");
    // Clicking SpeedButton1 shows the bar and moves the focus into edfind.
    Child<QToolButton>("SpeedButton1")->click();
    QVERIFY(bar->isVisible());
    auto* find = bar->findChild<QLineEdit*>("edfind");
    QVERIFY(find->hasFocus() || QApplication::focusWidget() == find);
    // Enter searches once (the dialog presses no button as well), 下一个
    // goes on to the next cell holding the text.
    QTest::keyClicks(find, "KVV");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(grid()->cell(grid()->col(), grid()->row()), QString("KVV"));
    // The dialog still showing proves that Enter did not also trigger a default button that would
    // close it.
    QVERIFY(window_->isVisible());
    bar->findChild<QPushButton*>("sbnext")->click();
    // The next match is a cell that contains KVV rather than one that equals it.
    QCOMPARE(grid()->cell(grid()->col(), grid()->row()), QString("KVVP"));
    bar->findChild<QCheckBox*>("cbhighlight")->setChecked(true);
    QCOMPARE(grid()->highlightText(), QString("KVV"));
    velmor::test::SaveScreenshot(window_.get(), "search");
    Child<QToolButton>("SpeedButton1")->click();
    QVERIFY(!bar->isVisible());

    // A click on a caption sorts the shown rows.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(2, 0).center());
    // cellRect(2, 0) is the caption cell of column 2, so the sort column becomes 2 and that
    // column's first data cell reads BLV.
    QCOMPARE(grid()->sortColumn(), 2);
    QCOMPARE(grid()->cell(2, 1), QString("BLV"));
  }
};

QTEST_MAIN(TestKnowledge)
#include "test_knowledge.moc"
