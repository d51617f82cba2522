// The customer register on a fresh initial database: its classes, the list
// and the search, the customer editor, and the customers reaching the sale
// bill's customer box.
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "LocaleSettings.h"
#include "RegisterTestSupport.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "XlsReader.h"
#include "uniAddCustomerClass.h"
#include "uniCustomer.h"
#include "uniFunction.h"
#include "uniModCustomer.h"
#include "uniSaleBill.h"

using registertest::ListedNames;
using registertest::OnModal;
using registertest::Rows;
using registertest::SelectClass;
using registertest::SetText;
using registertest::TreeCaptions;
using velmor::StringGrid;
using velmor::test::MessageAnswers;

namespace {

// Every column the editor writes, in the order of its insert statement.
const QStringList kEditorColumns = {
    "fgroup",    "fname",      "faddress",    "fpostcode", "fphone",     "ffax",       "fcity",
    "fprovince", "fcountry",   "flinker",     "flinkerphone", "ffaren",  "fyingyezhizhao", "fkaihuhang",
    "fzhanghao", "fshuihao",   "femail",      "femployees", "fregamount", "fannualsale", "fhangye",
    "ffirstdate", "fiso",      "fhttp",       "fmemo"};

// Formats the current date with the application's short-date formatter, so a stored fadddate can
// be compared as text.
QString Today() { return velmor::FormatShortDate(QDate::currentDate()); }

}  // namespace

// Qt Test drives each private slot below as a separate test function, each opening its own shell
// database, and calls cleanup after every one of them.
class TestCustomer : public QObject {
  Q_OBJECT

 private:
  // Register window used by the current test, created through ShowRegister and destroyed in
  // cleanup so that no window outlives its test.
  std::unique_ptr<TfrmCustomer> window_;

  // Passes this test's window_ slot to the shared register helper and returns the window it shows.
  TfrmCustomer& ShowRegister() { return registertest::ShowRegister(window_); }

  // Returns the grid row whose name column holds name, or -1 if none does; row 0 is the header
  // row, so the search starts at row 1.
  static int RowOf(const StringGrid* grid, const QString& name) {
    for (int row = 1; row < grid->rowCount(); ++row)
      if (grid->cell(TClassRegister::kColName, row) == name) return row;
    return -1;
  }

  // Two classes with customers; 华东 holds a hidden one.
  static void AddSampleCustomers(shelltest::ShellDatabase& db) {
    // Class rows have FParentID 0 and fixed identifiers, which the customer rows below refer to as
    // their FParentID.
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'华东',0,1)");
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(2,0,'华北',0,2)");
    // Each tuple is (FParentID, FName, fphone, ffax, flinkerphone, FIndex); the customers' FItemID
    // is left for the engine to assign.
    const char* customers[] = {
        "(1,'ABC电缆厂','021-1388','','','2')",   "(1,'上海线材','139001','ABC','','1')",
        "(2,'北方电器','010-555','','13800','3')", "(2,'abc商行','','','','1')",
        "(1,'隐藏客户','1388','','','5')",
    };
    // The tuples are appended after the column list, so each one becomes a complete insert
    // statement.
    for (const char* values : customers)
      db.Exec(QStringLiteral("insert into picuslink(FParentID,FName,fphone,ffax,flinkerphone,FIndex) values") + values);
    // 隐藏客户 is hidden after insertion, so the tests can check that the list and the search leave it
    // out while it still counts as a row of its class.
    db.Exec("update picuslink set FHide=1 where FName='隐藏客户'");
  }

 private slots:
  // Drops the register window and clears the message responder, so message answers scripted by one
  // test cannot reach the next.
  void cleanup() {
    window_.reset();
    velmor::SetMessageResponder(nullptr);
  }

  // Checks the register's titles, tool tips and buttons on an empty database, and that focus
  // starts in the search box.
  void theWindowCarriesItsControlsAndTexts() {
    OPEN_SHELL_DATABASE(db);
    TfrmCustomer& w = ShowRegister();
    QCOMPARE(w.windowTitle(), QString("客户资料"));
    QCOMPARE(w.lTitle->text(), QString("  管理客户资料"));
    QCOMPARE(w.edsearch->toolTip(), QString("可输入: 名称或电话. 如果有多个条件, 请使用空格分隔."));
    QCOMPARE(w.lList->text(), QString("   客户名单列表"));
    const QList<QPair<QString, QString>> buttons = {
        {"sbsearch", "搜索"},          {"sbaddclass", "新增客户分类"}, {"sbdelete", "删除客户分类"},
        {"sbedit", "编辑客户分类"},    {"sbAddGuige", "新增客户"},     {"sbdeleteGuige", "删除客户"},
        {"sbexcel", "导出EXCEL"},
    };
    // Each button is looked up by object name, so a renamed button fails with its name as the
    // message instead of crashing on null.
    for (const auto& [name, hint] : buttons) {
      auto* button = w.findChild<QToolButton*>(name);
      QVERIFY2(button, qPrintable(name));
      QCOMPARE(button->toolTip(), hint);
    }
    // The class tree is reachable both as the tvclass member and under the object name tvcustomer.
    QCOMPARE(w.findChild<QTreeWidget*>("tvcustomer"), w.tvclass);
    QCOMPARE(QApplication::focusWidget(), w.edsearch);
    // Tab order: search, class buttons, tree, list buttons, list.
    const QList<QWidget*> order = {w.edsearch,    w.sbsearch,       w.sbaddclass, w.sbdelete, w.sbedit,
                                   w.tvclass,     w.sbAddRecord,    w.sbDeleteRecord, w.sbexcel, w.advgrid};
    // Each widget's next tab stop must be the one after it, which fixes the whole chain from the
    // search box to the list.
    for (int i = 0; i + 1 < order.size(); ++i) QCOMPARE(registertest::NextTabStop(order[i]), order[i + 1]);
  }

  // With a single class nothing is selected and the list stays empty; with two, the first class is
  // selected and its customers are listed.
  void showingSelectsTheTopClassOnlyWhenThereAreSeveral() {
    OPEN_SHELL_DATABASE(db);
    // One class holding one customer: the tree shows 华东, yet no class is current and the list is
    // empty.
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'华东',0,1)");
    db.Exec("insert into picuslink(FParentID,FName,FHide,FIndex) values(1,'上海线材',0,1)");
    {
      TfrmCustomer& w = ShowRegister();
      QCOMPARE(TreeCaptions(w.tvclass), QStringList{"华东"});
      QCOMPARE(w.tvclass->currentItem(), nullptr);
      QCOMPARE(ListedNames(w.advgrid), QStringList());
    }
    // Clearing the table and adding the sample data gives two classes, so the second window
    // selects the top one.
    db.Exec("delete from picuslink");
    AddSampleCustomers(db);
    TfrmCustomer& w = ShowRegister();
    QCOMPARE(TreeCaptions(w.tvclass), QStringList({"华东", "华北"}));
    QCOMPARE(w.tvclass->currentItem(), w.tvclass->topLevelItem(0));
    QVERIFY(w.tvclass->currentItem()->isSelected());
    // In FIndex order, the hidden one left out; FItemID hidden in column 1.
    QCOMPARE(ListedNames(w.advgrid), QStringList({"上海线材", "ABC电缆厂"}));
    // Row 0 of the grid is the header, and column 3 holds the customer name that ListedNames and
    // RowOf read.
    QCOMPARE(w.advgrid->cell(3, 0), QString("客户名称"));
    // The FItemID column stays in the grid with zero width, so it is hidden but a row's identifier
    // can still be read.
    QCOMPARE(w.advgrid->colWidth(TClassRegister::kColItemID), 0);
    // Column 0 of the second data row reads 2, matching ABC电缆厂, whose FIndex is 2.
    QCOMPARE(w.advgrid->cell(0, 2), QString("2"));

    // Switching class clears any search text and lists the new class by FIndex: abc商行 (1) before
    // 北方电器 (3).
    w.edsearch->setText("abc");
    SelectClass(w.tvclass, "华北");
    QCOMPARE(w.edsearch->text(), QString());
    QCOMPARE(ListedNames(w.advgrid), QStringList({"abc商行", "北方电器"}));
  }

  // Search words are matched case-insensitively against the name, phone, fax and contact phone
  // across all classes, every word has to match, and hidden customers never match.
  void searchFindsEveryWordInTheNameOrAPhoneOfAnyClass_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // Ordered by FItemID: ABC电缆厂, 上海线材, 北方电器, abc商行.
    QTest::newRow("one word, upper-cased") << "abc" << QStringList({"ABC电缆厂", "上海线材", "abc商行"});
    // Only ABC电缆厂 has both abc in its name and 1388 in its phone; 隐藏客户 also has phone 1388 but is
    // hidden and has no abc.
    QTest::newRow("two words") << "abc 1388" << QStringList({"ABC电缆厂"});
    // Extra spaces are ignored: 上海线材 matches ABC through its fax and 139 through its phone 139001.
    QTest::newRow("word in the fax") << "  ABC   139 " << QStringList({"上海线材"});
    QTest::newRow("contact's phone") << "13800" << QStringList({"北方电器"});
    // 电 is in both names and 0 in both phones (021-1388 and 010-555), so customers of both classes
    // are listed.
    QTest::newRow("name and phone across classes") << "电 0" << QStringList({"ABC电缆厂", "北方电器"});
    QTest::newRow("nothing") << "xyz" << QStringList();
    // A quote in the search text yields no match and no message box, which answers.Texts()
    // confirms.
    QTest::newRow("a quote") << "o'" << QStringList();
  }

  // Each data row searches the sample customers with Return and must list exactly the expected
  // names, with no message shown.
  void searchFindsEveryWordInTheNameOrAPhoneOfAnyClass() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    OPEN_SHELL_DATABASE(db);
    AddSampleCustomers(db);
    TfrmCustomer& w = ShowRegister();
    MessageAnswers answers;
    w.edsearch->setText(text);
    QTest::keyClick(w.edsearch, Qt::Key_Return);
    QCOMPARE(answers.Texts(), QStringList());
    QCOMPARE(ListedNames(w.advgrid), found);
    // Searching across classes leaves the class selection where it was, on the top class 华东.
    QCOMPARE(w.tvclass->currentItem()->text(0), QString("华东"));
    // An empty search changes nothing.
    w.edsearch->setText("   ");
    // Blank search text leaves the found list unchanged rather than listing the class again.
    w.sbsearch->click();
    QCOMPARE(ListedNames(w.advgrid), found);
  }

  // Runs the class dialog through a list of add and edit steps, checking the refusal messages, the
  // saved flag and the final rows.
  void classDialogAddsAndRenamesClasses() {
    OPEN_SHELL_DATABASE(db);
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(4,0,'华东',0,7)");
    db.Exec("insert into picuslink(FParentID,FName,FHide,FIndex) values(4,'上海线材',0,1)");
    // New classes are numbered past every row, the customer included.
    const int customer = ReadFirstValue(db.data.KrxQ2, "select FItemID from picuslink where FParentID=4", "FItemID").toInt();
    // New classes are numbered one past the highest existing identifier; if the customer got 5,
    // the first new class is 6 and the next is 7.
    const int first = qMax(4, customer) + 1;
    TfrmCustomer& w = ShowRegister();
    struct Step {
      bool add;
      QString classToEdit;
      QString typed;
      QString message;  // empty: saved
    };
    // The steps show that names are trimmed, that case counts in duplicate checks, and that a
    // class may keep its own name; " O'Neil " is stored as O'Neil and later renamed to O'Neil华南.
    const Step steps[] = {
        {true, "", "   ", "必须输入【分类名称】！"},
        {true, "", "华东", "【分类名称】已经使用，请重新输入！"},
        {true, "", " O'Neil ", ""},
        {true, "", "o'neil", ""},                // differs only in case
        {false, "华东", "华东", ""},             // its own name
        {false, "华东", "o'neil", "【分类名称】已经使用，请重新输入！"},
        {false, "O'Neil", "O'Neil华南", ""},
    };
    // Edit steps select their class by caption first; add steps use whatever class is currently
    // selected.
    for (const Step& step : steps) {
      if (!step.add) SelectClass(w.tvclass, step.classToEdit);
      MessageAnswers answers;
      bool saved = false;
      QString caption;
      // The script runs against the dialog the click opens and records its title and saved flag;
      // Ran() later confirms the dialog was actually opened.
      OnModal<TfrmAddCustomerClass> script([&](TfrmAddCustomerClass* dialog) {
        caption = dialog->windowTitle();
        if (!step.add) QCOMPARE(dialog->edClass->text(), step.classToEdit);
        dialog->edClass->setText(step.typed);
        QTest::keyClick(dialog->edClass, Qt::Key_Return);  // the default button
        saved = dialog->Saved;
      });
      (step.add ? w.sbaddclass : w.sbedit)->click();
      // A refused name shows exactly one message and leaves Saved false; an accepted one shows
      // none.
      QVERIFY(script.Ran());
      QCOMPARE(caption, step.add ? QString("客户分类 - 新增") : QString("客户分类 - 编辑"));
      QCOMPARE(answers.Texts(), step.message.isEmpty() ? QStringList() : QStringList{step.message});
      QCOMPARE(saved, step.message.isEmpty());
    }
    // New classes take FIndex values past 华东's 7, so O'Neil华南 gets 8 and o'neil gets 9, and both
    // stay visible.
    QCOMPARE(Rows(db.data.KrxQ2, "select FItemID, FName, FHide, FIndex from picuslink where FParentID=0 order by FItemID"),
             QStringList({"4|华东|0|7", QString("%1|O'Neil华南|0|8").arg(first), QString("%1|o'neil|0|9").arg(first + 1)}));
    QCOMPARE(TreeCaptions(w.tvclass), QStringList({"华东", "O'Neil华南", "o'neil"}));
  }

  // Deleting a class asks for confirmation first, and after a yes it still refuses while the class
  // holds customers, even hidden ones.
  void deletingAClassAsksFirstAndRefusesWhileItHoldsCustomers() {
    OPEN_SHELL_DATABASE(db);
    AddSampleCustomers(db);
    // Hiding every customer of 华东 leaves its list empty while the rows still block deletion of the
    // class.
    db.Exec("update picuslink set FHide=1 where FParentID=1");
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(9,0,'空分类',0,3)");
    TfrmCustomer& w = ShowRegister();
    QCOMPARE(ListedNames(w.advgrid), QStringList());  // every customer of 华东 is hidden

    struct Case {
      QString name;
      QMessageBox::StandardButton answer;
      QStringList asked;
      QStringList classesAfter;
    };
    const Case cases[] = {
        {"华东", QMessageBox::No, {"确实要删除客户分类【华东】吗？"}, {"华东", "华北", "空分类"}},
        {"华东", QMessageBox::Yes,
         {"确实要删除客户分类【华东】吗？", "客户分类【华东】下存在客户名单，不能删除此客户分类！"},
         {"华东", "华北", "空分类"}},
        {"空分类", QMessageBox::No, {"确实要删除客户分类【空分类】吗？"}, {"华东", "华北", "空分类"}},
        {"空分类", QMessageBox::Yes, {"确实要删除客户分类【空分类】吗？"}, {"华东", "华北"}},
    };
    for (const Case& c : cases) {
      SelectClass(w.tvclass, c.name);
      // The first answer replies to the confirmation; Ok dismisses the refusal notice that follows
      // a yes on a class that still holds rows.
      MessageAnswers answers({c.answer, QMessageBox::Ok});
      w.sbdelete->click();
      QCOMPARE(answers.Texts(), c.asked);
      // The confirmation is a question, while a refusal is shown with the information icon.
      QCOMPARE(answers.Asked().first().icon, velmor::MsgIcon::Question);
      if (c.asked.size() > 1) QCOMPARE(answers.Asked().last().icon, velmor::MsgIcon::Information);
      QCOMPARE(TreeCaptions(w.tvclass), c.classesAfter);
    }
    // Eight rows before (three classes and five customers) minus the deleted 空分类 leaves seven.
    QCOMPARE(db.Count("picuslink"), 7);
    // Without a selected class the buttons do nothing.
    QCOMPARE(w.tvclass->currentItem(), nullptr);
    // After 空分类 is deleted no class is current, so delete, edit and add must open nothing and show
    // no message.
    MessageAnswers none;
    w.sbdelete->click();
    w.sbedit->click();
    w.sbAddRecord->click();
    QCOMPARE(none.Texts(), QStringList());
  }

  // Adds two customers to 华北 through the editor, filling every column, and checks the stored
  // values, the FIndex numbering, the add date and the identifiers.
  void theFirstCustomerOfAClassGetsIndexOneTodayAndEveryField() {
    OPEN_SHELL_DATABASE(db);
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'华东',0,1)");
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(2,0,'华北',0,2)");
    TfrmCustomer& w = ShowRegister();
    SelectClass(w.tvclass, "华北");
    // Each pass types values marked with n, so the first customer's row can be told apart from the
    // second's.
    for (int n = 1; n <= 2; ++n) {
      OnModal<TfrmModCustomer> script([&](TfrmModCustomer* editor) {
        QCOMPARE(editor->windowTitle(), QString("客户资料"));
        QCOMPARE(editor->pages->currentIndex(), 0);
        // The values are padded with spaces and contain a quote; the rows read back below show
        // them stored trimmed, with the quote kept.
        for (const QString& column : kEditorColumns) SetText(editor, column, QStringLiteral(" %1:%2'值 ").arg(column).arg(n));
        editor->btnSave->click();
      });
      w.sbAddRecord->click();
      QVERIFY(script.Ran());
    }
    QStringList wanted;
    for (const QString& column : kEditorColumns) wanted << QStringLiteral("%1:1'值").arg(column);
    QCOMPARE(Rows(db.data.KrxQ2, "select " + kEditorColumns.join(',') + " from picuslink where FIndex=1 and FParentID=2"),
             QStringList{wanted.join('|')});
    // The first customer of the class gets FIndex 1 and the next gets 2, both visible and dated
    // today.
    QCOMPARE(Rows(db.data.KrxQ2, "select FParentID, FIndex, FHide, fadddate from picuslink where FParentID<>0 order by FItemID"),
             QStringList({"2|1|0|" + Today(), "2|2|0|" + Today()}));
    // The engine gave each customer an identifier of its own, past the classes'.
    const QStringList ids = Rows(db.data.KrxQ2, "select FItemID from picuslink order by FItemID");
    // Two classes plus two customers give four rows, and the set size shows that no two rows share
    // an identifier.
    QCOMPARE(ids.size(), 4);
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 4);
    QCOMPARE(ListedNames(w.advgrid), QStringList({"fname:1'值", "fname:2'值"}));
  }

  // A customer found by search in another class is moved into the selected class when edited,
  // keeping its FIndex and add date.
  void editingAFoundCustomerMovesItIntoTheSelectedClassAndKeepsItsIndex() {
    OPEN_SHELL_DATABASE(db);
    AddSampleCustomers(db);
    // A memo with a line break and a fixed add date check that the editor loads both and saves
    // them unchanged.
    db.Exec("update picuslink set fadddate='2001/2/3', fmemo='第一行\n第二行' where FName='ABC电缆厂'");
    TfrmCustomer& w = ShowRegister();
    SelectClass(w.tvclass, "华北");
    // With 华北 selected, the search for 021 still finds ABC电缆厂 of 华东, and focus then moves to the
    // list.
    w.edsearch->setText("021");
    w.sbsearch->click();
    QCOMPARE(ListedNames(w.advgrid), QStringList{"ABC电缆厂"});
    QCOMPARE(QApplication::focusWidget(), w.advgrid);
    QString loaded;
    OnModal<TfrmModCustomer> script([&](TfrmModCustomer* editor) {
      QCOMPARE(editor->AddMode, false);
      loaded = editor->FieldText("fname") + "|" + editor->FieldText("fphone") + "|" + editor->FieldText("fmemo");
      SetText(editor, "fname", "ABC电缆厂(北)");
      SetText(editor, "fphone", "021-1388-9");
      editor->btnSave->click();
    });
    // Selects the found customer's name cell by its row, then opens the editor as a double click
    // would.
    w.advgrid->setCurrentCell(3, RowOf(w.advgrid, "ABC电缆厂"));
    w.advgridDblClick();
    QVERIFY(script.Ran());
    // The editor loads the stored name, phone and multi-line memo before anything is changed.
    QCOMPARE(loaded, QString("ABC电缆厂|021-1388|第一行\n第二行"));
    // FParentID becomes 2, the selected class, while FIndex 2 and the add date stay as they were.
    QCOMPARE(Rows(db.data.KrxQ2, "select FParentID, FIndex, FHide, fadddate, fphone from picuslink where FName='ABC电缆厂(北)'"),
             QStringList{"2|2|0|2001/2/3|021-1388-9"});
    // The search still stands and is run again.
    QCOMPARE(w.edsearch->text(), QString("021"));
    // After saving, the search is run again with the same words, so the renamed customer is
    // listed.
    QCOMPARE(ListedNames(w.advgrid), QStringList{"ABC电缆厂(北)"});
    // Without a selected class a double click opens nothing.
    w.tvclass->setCurrentItem(nullptr);
    // If the editor did open, this script would close it at once, so a failure cannot hang the
    // test.
    OnModal<TfrmModCustomer> none([](TfrmModCustomer* editor) { editor->reject(); });
    w.advgridDblClick();
    QVERIFY(!none.Ran());
  }

  // Builds the editor directly for an existing customer and checks its group list, its loaded
  // group and the storage of a freely typed group.
  void theGroupBoxOffersTheGroupsInUseAndKeepsTheLoadedOne() {
    OPEN_SHELL_DATABASE(db);
    AddSampleCustomers(db);
    db.Exec("update picuslink set fgroup='VIP' where FName='ABC电缆厂'");
    db.Exec("update picuslink set fgroup='经销商' where FName='北方电器'");
    db.Exec("update picuslink set fgroup='停用' where FName='隐藏客户'");
    const QString id = ReadFirstValue(db.data.KrxQ2, "select FItemID from picuslink where FName='北方电器'", "FItemID");
    // AddMode false with ClassID and CustomerID set makes the editor load the stored row of 北方电器.
    TfrmModCustomer editor;
    editor.AddMode = false;
    editor.ClassID = 2;
    editor.CustomerID = id.toInt();
    editor.show();
    auto* group = editor.findChild<QComboBox*>("fgroup");
    QStringList items;
    for (int i = 0; i < group->count(); ++i) items << group->itemText(i);
    // Sorting makes the check independent of the order the groups arrive in; 停用 belongs only to
    // the hidden customer and is not offered.
    items.sort();
    QCOMPARE(items, QStringList({"VIP", "经销商"}));
    QCOMPARE(group->currentText(), QString("经销商"));
    // A group typed freely is stored as typed.
    group->setEditText("新的'组");
    // The typed group contains a quote and is stored exactly as typed; a successful save also
    // closes the editor.
    editor.btnSave->click();
    QCOMPARE(ReadFirstValue(db.data.KrxQ2, "select fgroup from picuslink where FItemID=" + id, "fgroup"), QString("新的'组"));
    QVERIFY(!editor.isVisible());
  }

  // In the editor, Enter moves focus on through the first page without typing anything, while the
  // memo ignores Enter and takes Ctrl+Enter as a line break.
  void enterInTheEditorMovesOnAndTypesNothing() {
    OPEN_SHELL_DATABASE(db);
    TfrmModCustomer editor;
    editor.ClassID = 1;
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("fname"));
    // Enter from each row of the first page reaches the next in tab order.
    const QStringList firstPage = {"fname", "fphone", "fgroup", "ffax", "fcountry", "flinker",
                                   "fprovince", "flinkerphone", "fcity", "faddress", "fpostcode"};
    // Each field is typed into and then left with Return; the check accepts a child of the field,
    // such as the edit line inside the fgroup box.
    for (int i = 0; i + 1 < firstPage.size(); ++i) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY2(focused == editor.Field(firstPage[i]) || editor.Field(firstPage[i])->isAncestorOf(focused),
               qPrintable(firstPage[i]));
      QTest::keyClicks(focused, "x");
      QTest::keyClick(focused, Qt::Key_Return);
      // Each field must hold just the typed x, which shows that Return inserted nothing.
      QCOMPARE(editor.FieldText(firstPage[i]), QString("x"));
    }
    // The memo swallows Enter; Ctrl+Enter breaks the line.
    editor.pages->setCurrentIndex(2);
    auto* memo = editor.findChild<QPlainTextEdit*>("fmemo");
    memo->setFocus();
    QTest::keyClicks(memo, "ab");
    // Return and Enter both leave the memo text and focus unchanged.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_Enter);
    QCOMPARE(memo->toPlainText(), QString("ab"));
    QCOMPARE(QApplication::focusWidget(), memo);
    // Ctrl+Return is the one key here that inserts a line break into the memo.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(memo, "c");
    QCOMPARE(memo->toPlainText(), QString("ab\nc"));
    // Screenshots of the memo and details pages are saved for inspection and do not affect the
    // checks.
    velmor::test::SaveScreenshot(&editor, "memo");
    editor.pages->setCurrentIndex(1);
    velmor::test::SaveScreenshot(&editor, "details");
    // Nothing was saved and the editor is still open.
    QVERIFY(editor.isVisible());
    // Return never saves: the table stays empty and the editor stays open.
    QCOMPARE(db.Count("picuslink"), 0);
  }

  // A blank name is refused on save even when another page is showing, and the editor returns to
  // the name field on the first page.
  void anEmptyNameIsRefusedOnTheFirstPage() {
    OPEN_SHELL_DATABASE(db);
    TfrmModCustomer editor;
    editor.ClassID = 1;
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    SetText(&editor, "fname", "   ");
    SetText(&editor, "fphone", "123");
    // Focus is moved to femail on the second page, so the check below shows that the editor itself
    // moves back to page 0.
    editor.pages->setCurrentIndex(1);
    editor.findChild<QLineEdit*>("femail")->setFocus();
    MessageAnswers answers;
    editor.btnSave->click();
    QCOMPARE(answers.Texts(), QStringList{"请输入【客户名称】。"});
    QCOMPARE(answers.Asked().first().icon, velmor::MsgIcon::Error);
    // The refusal switches to page 0 and focuses fname, and nothing is written.
    QCOMPARE(editor.pages->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), editor.Field("fname"));
    QVERIFY(editor.isVisible());
    QCOMPARE(db.Count("picuslink"), 0);
  }

  // Each field accepts only as many characters as its column holds in bytes, counting two bytes
  // per Chinese character.
  void aFieldTakesNoMoreThanItsColumnKeeps() {
    OPEN_SHELL_DATABASE(db);
    TfrmModCustomer editor;
    editor.ClassID = 1;
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    struct Case {
      QString field;
      QString typed;
      int kept;  // characters: the column's bytes, two per Chinese character
    };
    // fmemo keeps 127 Chinese characters because 127 × 2 = 254 fits in 255 bytes while 128 × 2 =
    // 256 does not; femail keeps 100 single-byte letters.
    const Case cases[] = {
        {"fphone", QString(31, QChar(0x7535)), 30},  // 电, VARCHAR(60)
        {"femail", QString(101, QLatin1Char('a')), 100},
        {"fname", QString(61, QChar(0x7535)), 60},
        {"fgroup", QString(31, QChar(0x7535)), 30},
        {"fmemo", QString(128, QChar(0x6c49)), 127},  // 汉, VARCHAR(255)
    };
    // Each field's page is brought to the front before the field takes focus, so the typing goes
    // to the focused widget.
    for (const Case& c : cases) {
      QWidget* field = editor.Field(c.field);
      editor.pages->setCurrentWidget(field->parentWidget());
      field->setFocus();
      registertest::TypeText(QApplication::focusWidget(), c.typed);
      // Typing one character too many leaves exactly the kept count in the field.
      QCOMPARE(editor.FieldText(c.field).size(), c.kept);
    }
    editor.btnSave->click();
    // The stored row must equal what the fields show, so what the limit keeps is also what gets
    // saved.
    QCOMPARE(Rows(db.data.KrxQ2, "select fphone, femail, fname, fgroup, fmemo from picuslink"),
             QStringList{QStringList({editor.FieldText("fphone"), editor.FieldText("femail"), editor.FieldText("fname"),
                                      editor.FieldText("fgroup"), editor.FieldText("fmemo")})
                             .join('|')});
  }

  // Names, phones and a memo that contain quotes go through add, search, edit and delete, and are
  // stored exactly as typed.
  void oNeilIsStoredFoundEditedAndDeleted() {
    OPEN_SHELL_DATABASE(db);
    // The doubled quote in the SQL literal stores the class name O'Neil's with a single quote.
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'O''Neil''s',0,1)");
    TfrmCustomer& w = ShowRegister();
    SelectClass(w.tvclass, "O'Neil's");
    OnModal<TfrmModCustomer> add([](TfrmModCustomer* editor) {
      SetText(editor, "fname", "O'Neil");
      SetText(editor, "fphone", "0'21");
      SetText(editor, "fmemo", "a'b:c ' or '1'='1");
      editor->btnSave->click();
    });
    w.sbAddRecord->click();
    QVERIFY(add.Ran());
    QCOMPARE(ListedNames(w.advgrid), QStringList{"O'Neil"});

    // Search words containing a quote match the name case-insensitively and the phone 0'21.
    w.edsearch->setText("o'neil 0'2");
    w.sbsearch->click();
    QCOMPARE(ListedNames(w.advgrid), QStringList{"O'Neil"});

    OnModal<TfrmModCustomer> edit([](TfrmModCustomer* editor) {
      QCOMPARE(editor->FieldText("fmemo"), QString("a'b:c ' or '1'='1"));
      SetText(editor, "fname", "O'Neil & Sons");
      editor->btnSave->click();
    });
    // The only data row is row 1; column 3 is the name column the double click acts on.
    w.advgrid->setCurrentCell(3, 1);
    w.advgridDblClick();
    QVERIFY(edit.Ran());
    QCOMPARE(Rows(db.data.KrxQ2, "select FName, fphone, fmemo from picuslink where FParentID=1"),
             QStringList{"O'Neil & Sons|0'21|a'b:c ' or '1'='1"});
    QCOMPARE(ListedNames(w.advgrid), QStringList{"O'Neil & Sons"});

    // The row is selected once and stays selected for both the no and the yes delete below.
    w.advgrid->setCurrentCell(3, 1);
    {
      // Answering No keeps both rows, the class and the customer.
      MessageAnswers no({QMessageBox::No});
      w.sbDeleteRecord->click();
      QCOMPARE(no.Texts(), QStringList{"确实要删除客户【O'Neil & Sons】吗？"});
      QCOMPARE(db.Count("picuslink"), 2);
    }
    MessageAnswers yes({QMessageBox::Yes});
    w.sbDeleteRecord->click();
    QCOMPARE(yes.Texts(), QStringList{"确实要删除客户【O'Neil & Sons】吗？"});
    QCOMPARE(db.Count("picuslink"), 1);
    QCOMPARE(ListedNames(w.advgrid), QStringList());
    // An empty row deletes nothing and asks nothing.
    MessageAnswers none;
    // After the delete the list has no rows, so delete finds nothing to remove and asks nothing.
    w.sbDeleteRecord->click();
    QCOMPARE(none.Texts(), QStringList());
  }

  // Exports the listed customers to a spreadsheet with one sheet and checks the file, the sheet
  // name and its rows.
  void exportWritesTheListToACustomerSheet() {
    OPEN_SHELL_DATABASE(db);
    AddSampleCustomers(db);
    QTemporaryDir dir;
    const QString path = dir.filePath("客户");
    QString title;
    // The save-file chooser is replaced so no dialog opens; it records the requested title and
    // returns a path without an extension.
    SetSaveFileChooser([&](const SaveFileRequest& request) {
      title = request.title;
      return path;
    });
    // Opening the written spreadsheet is replaced by a call that does nothing.
    SetSpreadsheetOpener([](const QString&) {});
    TfrmCustomer& w = ShowRegister();
    w.sbexcel->click();
    // Both replacements are cleared right after the click.
    SetSaveFileChooser(nullptr);
    SetSpreadsheetOpener(nullptr);
    QCOMPARE(title, QString("保存"));
    QString error;
    // The file is written at the chosen path with .XLS appended, with a single sheet named 客户清单.
    QCOMPARE(velmor::XlsSheetNames(path + ".XLS", &error), QStringList{"客户清单"});
    QList<QStringList> rows;
    QVERIFY2(velmor::XlsLoadSheet(path + ".XLS", "客户清单", &rows, &error), qPrintable(error));
    // A header row plus the two visible customers of 华东 make three rows; 上海线材 comes first, by its
    // FIndex of 1.
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows[1].contains("上海线材"));
    QVERIFY(w.sbexcel->isEnabled());
    QVERIFY(w.advgrid->isEnabled());
  }

  // Customers added in the register reach the sale bill's customer box when the bill is brought to
  // the front again or when its new-bill button is clicked.
  void aCustomerAddedHereIsOfferedByTheBillShownAgainOrCleared() {
    OPEN_SHELL_DATABASE(db);
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'华东',0,1)");
    // Both windows are children of one pane and fill it, with the register raised over the bill.
    QWidget pane;
    pane.resize(1100, 700);
    // The bill is given the two query objects of the test database.
    auto* bill = new TfrmSaleBill(&pane, &db.data.KrxQ1, &db.data.KrxQ2);
    bill->setGeometry(pane.rect());
    pane.show();
    auto* register_ = new TfrmCustomer(&pane);
    register_->setGeometry(pane.rect());
    register_->show();
    register_->raise();
    auto* box = bill->findChild<QComboBox*>("edcs");
    // Reads every item currently offered by the bill's edcs box.
    auto offered = [box] {
      QStringList items;
      for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
      return items;
    };
    // The database holds only a class, so the box starts empty.
    QCOMPARE(offered(), QStringList());

    // Adds one customer to 华东 through the register's editor.
    auto addCustomer = [&](const QString& name) {
      SelectClass(register_->tvclass, "华东");
      OnModal<TfrmModCustomer> script([&](TfrmModCustomer* editor) {
        SetText(editor, "fname", name);
        editor->btnSave->click();
      });
      register_->sbAddRecord->click();
      QVERIFY(script.Ran());
    };
    addCustomer("O'Neil电缆厂");
    // Going back to the bill brings it to the front: it reads its lists again.
    bill->show();
    // With no other change, raising the bill is what makes the box offer the new customer.
    bill->raise();
    QCOMPARE(offered(), QStringList{"O'Neil电缆厂"});

    // The register is brought to the front for the second customer, so the bill is behind it when
    // that customer is added.
    register_->raise();
    addCustomer("第二家");
    // The second customer appears after the new-bill button is clicked, without raising the bill
    // again.
    bill->findChild<QToolButton*>("spnewbill")->click();  // 新增 reads them as well
    QCOMPARE(offered(), QStringList({"O'Neil电缆厂", "第二家"}));
  }
};

// Creates the application object Qt Test needs for widgets and runs every test slot of
// TestCustomer.
QTEST_MAIN(TestCustomer)
#include "test_customer.moc"
