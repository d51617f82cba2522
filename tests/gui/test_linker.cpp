// The contact register on a fresh initial database: what differs from the
// customer register (table, texts, searched columns) and the contact
// editor with its four pages and 32 fields.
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
#include "uniAddLinkerClass.h"
#include "uniFunction.h"
#include "uniLinker.h"
#include "uniModLinker.h"

using registertest::ListedNames;
using registertest::OnModal;
using registertest::Rows;
using registertest::SelectClass;
using registertest::SetText;
using registertest::TreeCaptions;
using velmor::StringGrid;
using velmor::test::MessageAnswers;

namespace {

// The editor's pages with their fields in tab order.
const QList<QPair<QString, QStringList>> kPages = {
    {"基本信息",
     {"fname", "fsex", "fprovince", "fnickname", "fchenghu", "fcity", "fmobile", "ffamilyphone", "fxiaolingtong",
      "fgroup", "faddress", "fpostcode", "fblog", "fperhttp"}},
    {"工作信息", {"fcompany", "fdepartment", "fduty", "fofficephone", "fofficefax", "fcompanyaddress", "fhttp"}},
    {"私人信息",
     {"fpeiou", "fchengyuan", "fbirthday", "fmemory", "ffirstdate", "femail", "fqq", "fmsn", "faihao", "ftechang"}},
    {"  注    释  ", {"fmemo"}},
};

// Concatenates the field names page by page, 14 + 7 + 10 + 1 = 32; these are also the piperlink
// column names the tests read back.
QStringList AllFields() {
  QStringList fields;
  for (const auto& page : kPages) fields << page.second;
  return fields;
}

// Lists a combo box's entries in order, giving an empty list for a box with none.
QStringList ComboItems(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

}  // namespace

// Each test builds its own database with OPEN_SHELL_DATABASE; cleanup destroys the register and
// clears the message responder, so a later test starts with neither.
class TestLinker : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TfrmLinker> window_;

  // Delegates to the shared helper and passes window_, so the register lives until cleanup.
  TfrmLinker& ShowRegister() { return registertest::ShowRegister(window_); }

  // Two classes; 同事 holds a hidden contact.
  static void AddSampleContacts(shelltest::ShellDatabase& db) {
    // Classes are piperlink rows with FParentID 0: 同事 is item 1 and 朋友 is item 2.
    db.Exec("insert into piperlink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'同事',0,1)");
    db.Exec("insert into piperlink(FItemID,FParentID,FName,FHide,FIndex) values(2,0,'朋友',0,2)");
    // Each tuple follows the column list below: FParentID, FName, fmobile, ffamilyphone,
    // fxiaolingtong, FIndex, fgroup.
    const char* contacts[] = {
        "(1,'张三','13912345678','','','1','同事组')", "(1,'李四','','021-6666','','2','')",
        "(2,'王五','','','0571-8888','1','朋友组')",  "(1,'隐藏','13912340000','','','3','')",
    };
    for (const char* values : contacts)
      db.Exec(QStringLiteral("insert into piperlink(FParentID,FName,fmobile,ffamilyphone,fxiaolingtong,FIndex,fgroup) values") +
              values);
    // The hidden contact is inserted as visible and then hidden by name.
    db.Exec("update piperlink set FHide=1 where FName='隐藏'");
  }

 private slots:
  void cleanup() {
    window_.reset();
    velmor::SetMessageResponder(nullptr);
  }

  void theWindowCarriesTheContactTexts() {
    OPEN_SHELL_DATABASE(db);
    TfrmLinker& w = ShowRegister();
    QCOMPARE(w.objectName(), QString("frmLinker"));
    QCOMPARE(w.windowTitle(), QString("联系人资料"));
    QCOMPARE(w.lTitle->text(), QString("  管理联系人资料"));
    QCOMPARE(w.edsearch->toolTip(), QString("可输入: 姓名或电话. 如果有多个条件, 请使用空格分隔."));
    QCOMPARE(w.lList->text(), QString("   联系人名单列表"));
    const QList<QPair<QString, QString>> buttons = {
        {"sbaddclass", "新增联系人分类"}, {"sbdelete", "删除联系人分类"}, {"sbedit", "编辑联系人分类"},
        {"sbAddLinker", "新增联系人"},    {"sbdeleteLinker", "删除联系人"}, {"sbexcel", "导出EXCEL"},
    };
    for (const auto& [name, hint] : buttons) {
      auto* button = w.findChild<QToolButton*>(name);
      QVERIFY2(button, qPrintable(name));
      QCOMPARE(button->toolTip(), hint);
    }
    // The tree found under the name tvlinker is the same widget the form exposes as tvclass.
    QCOMPARE(w.findChild<QTreeWidget*>("tvlinker"), w.tvclass);
    QCOMPARE(w.findChild<QToolButton*>("sbAddGuige"), nullptr);
  }

  void aContactIsFoundByAMobileFragmentAndEditingMovesItToTheSelectedClass() {
    OPEN_SHELL_DATABASE(db);
    AddSampleContacts(db);
    TfrmLinker& w = ShowRegister();
    // Before any selection, only the visible contacts of 同事 are listed; 王五 of class 2 and the
    // hidden 隐藏 are left out.
    QCOMPARE(ListedNames(w.advgrid), QStringList({"张三", "李四"}));
    SelectClass(w.tvclass, "朋友");
    struct Case {
      QString text;
      QStringList found;
    };
    // Searching covers every class, not only the selected 朋友, and terms separated by a space must
    // all match; in the last case 张三 matches the mobile but not 李, and 李四 the reverse, so nothing
    // is found.
    const Case cases[] = {
        {"2345", {"张三"}},           // mobile, the hidden one left out
        {"6666", {"李四"}},           // home phone
        {"8888 王", {"王五"}},        // 小灵通 and name
        {"13912345678 李", {}},
    };
    for (const Case& c : cases) {
      w.edsearch->setText(c.text);
      QTest::keyClick(w.edsearch, Qt::Key_Return);
      QCOMPARE(ListedNames(w.advgrid), c.found);
    }
    // The search is run again through sbsearch, so the grid holds 张三 alone before the edit.
    w.edsearch->setText("2345");
    w.sbsearch->click();
    // The script is set up before the double-click because the editor opens modally and blocks
    // until it closes.
    OnModal<TfrmModLinker> script([](TfrmModLinker* editor) {
      QCOMPARE(editor->FieldText("fmobile"), QString("13912345678"));
      editor->btnSave->click();
    });
    // Column 3 of row 1 lies in 张三's row of the result grid.
    w.advgrid->setCurrentCell(3, 1);
    w.advgridDblClick();
    QVERIFY(script.Ran());
    // Saving moves 张三 into the selected class 2 and keeps FIndex 1; Rows joins the selected
    // columns with |.
    QCOMPARE(Rows(db.data.KrxQ2, "select FParentID, FIndex from piperlink where FName='张三'"), QStringList{"2|1"});
    QCOMPARE(ListedNames(w.advgrid), QStringList{"张三"});
  }

  void theEditorHasFourPagesOf32FieldsAndWritesEachToItsColumn() {
    OPEN_SHELL_DATABASE(db);
    AddSampleContacts(db);
    TfrmModLinker editor;
    editor.ClassID = 2;
    editor.show();
    QCOMPARE(editor.windowTitle(), QString("联系人资料"));
    QCOMPARE(editor.pages->count(), kPages.size());
    int fields = 0;
    for (int p = 0; p < kPages.size(); ++p) {
      QCOMPARE(editor.pages->tabText(p), kPages[p].first);
      for (const QString& name : kPages[p].second) {
        QWidget* control = editor.pages->widget(p)->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        ++fields;
      }
    }
    QCOMPARE(fields, 32);
    const QList<QPair<QString, QString>> labels = {
        {"fname", "姓名:"}, {"ffamilyphone", "住 宅  电 话:"}, {"fofficefax", "传真:"},
        {"fqq", "ＱＱ:"},   {"fmemo", "注释 (回车:Ctrl+Enter)"},
    };
    for (const auto& [name, label] : labels) QCOMPARE(registertest::LabelOf(&editor, name), label);
    // The sex box offers 男 and 女; the group box nothing, groups in use or not.
    QCOMPARE(ComboItems(editor.findChild<QComboBox*>("fsex")), QStringList({"男", "女"}));
    for (const char* empty : {"fgroup", "fprovince", "fchenghu", "fcity"})
      QCOMPARE(ComboItems(editor.findChild<QComboBox*>(empty)), QStringList());

    const QStringList columns = AllFields();
    // Each value contains an apostrophe and names its own column, so a value written to the wrong
    // column shows up in the comparison.
    for (const QString& column : columns) SetText(&editor, column, column + "'值");
    // A freely typed sex is stored with its spaces trimmed: " 不详 " becomes 不详.
    SetText(&editor, "fsex", " 不详 ");  // a sex typed freely
    editor.pages->setCurrentIndex(2);
    velmor::test::SaveScreenshot(&editor, "private");
    editor.btnSave->click();
    QVERIFY(!editor.isVisible());
    QStringList wanted;
    for (const QString& column : columns) wanted << (column == "fsex" ? QString("不详") : column + "'值");
    // The new contact is the second in class 2, where 王五 already holds FIndex 1.
    QCOMPARE(Rows(db.data.KrxQ2, "select " + columns.join(',') + " from piperlink where FParentID=2 and FIndex=2"),
             QStringList{wanted.join('|')});
    // A new contact gets today's date in short form and FHide 0.
    QCOMPARE(Rows(db.data.KrxQ2, "select fadddate, FHide from piperlink where FParentID=2 and FIndex=2"),
             QStringList{velmor::FormatShortDate(QDate::currentDate()) + "|0"});

    // Editing shows every column and writes every field back.
    const QString id = ReadFirstValue(db.data.KrxQ2, "select FItemID from piperlink where FParentID=2 and FIndex=2", "FItemID");
    // An old fadddate lets the later check show that editing leaves the date alone.
    db.Exec("update piperlink set fadddate='2001/1/1' where FItemID=" + id);
    TfrmModLinker again;
    again.AddMode = false;
    // ClassID 1 differs from the contact's class 2, so saving moves the contact while its FIndex
    // of 2 stays.
    again.ClassID = 1;
    again.ContactID = id.toInt();
    again.show();
    for (const QString& column : columns) QCOMPARE(again.FieldText(column), column == "fsex" ? QString("不详") : column + "'值");
    QCOMPARE(ComboItems(again.findChild<QComboBox*>("fgroup")), QStringList());
    for (const QString& column : columns) SetText(&again, column, column + "2");
    again.btnSave->click();
    wanted.clear();
    for (const QString& column : columns) wanted << column + "2";
    QCOMPARE(Rows(db.data.KrxQ2, "select " + columns.join(',') + " from piperlink where FItemID=" + id),
             QStringList{wanted.join('|')});
    QCOMPARE(Rows(db.data.KrxQ2, "select FParentID, FIndex, fadddate from piperlink where FItemID=" + id),
             QStringList{"1|2|2001/1/1"});
  }

  void enterMovesOnAndAnEmptyNameIsRefused() {
    OPEN_SHELL_DATABASE(db);
    TfrmModLinker editor;
    editor.ClassID = 1;
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    const QStringList firstPage = kPages.first().second;
    // Enter is pressed in each field of the first page except the last, and the focus is expected
    // on that field each time; a combo box may hold the focus in a child widget, which is why
    // isAncestorOf is checked.
    for (int i = 0; i + 1 < firstPage.size(); ++i) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY2(focused == editor.Field(firstPage[i]) || editor.Field(firstPage[i])->isAncestorOf(focused),
               qPrintable(firstPage[i]));
      QTest::keyClick(focused, Qt::Key_Return);
    }
    MessageAnswers answers;
    // Saving from the notes page with no name must bring page 0 back, put the focus in fname and
    // write no row.
    editor.pages->setCurrentIndex(3);
    editor.btnSave->click();
    QCOMPARE(answers.Texts(), QStringList{"请输入【姓名】。"});
    QCOMPARE(answers.Asked().first().icon, velmor::MsgIcon::Error);
    QCOMPARE(editor.pages->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), editor.Field("fname"));
    QCOMPARE(db.Count("piperlink"), 0);
  }

  void classesAreKeptInTheirOwnTable() {
    OPEN_SHELL_DATABASE(db);
    AddSampleContacts(db);
    // 王五, the only contact of 朋友, is hidden, yet it still blocks deleting that class below.
    db.Exec("update piperlink set FHide=1 where FParentID=2");
    // A customer class named 客户类 lives in picuslink, so adding a contact class of the same name
    // must not clash with it.
    db.Exec("insert into picuslink(FItemID,FParentID,FName,FHide,FIndex) values(1,0,'客户类',0,1)");
    TfrmLinker& w = ShowRegister();
    QCOMPARE(TreeCaptions(w.tvclass), QStringList({"同事", "朋友"}));

    // The dialog is answered by script because sbaddclass opens it modally.
    OnModal<TfrmAddLinkerClass> add([](TfrmAddLinkerClass* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("联系人分类 - 新增"));
      dialog->edClass->setText("客户类");  // only customer classes use it
      dialog->btnYES->click();
    });
    w.sbaddclass->click();
    QVERIFY(add.Ran());
    QCOMPARE(TreeCaptions(w.tvclass), QStringList({"同事", "朋友", "客户类"}));
    // The new class is stored as a piperlink row.
    QCOMPARE(Rows(db.data.KrxQ2, "select FItemID, FIndex from piperlink where FName='客户类'").size(), 1);

    SelectClass(w.tvclass, "朋友");
    // Yes answers the delete question and Ok answers the refusal that follows; the tree stays
    // unchanged.
    MessageAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
    w.sbdelete->click();
    QCOMPARE(answers.Texts(), QStringList({"确实要删除联系人分类【朋友】吗？",
                                           "联系人分类【朋友】下存在联系人名单，不能删除此联系人分类！"}));
    QCOMPARE(TreeCaptions(w.tvclass), QStringList({"同事", "朋友", "客户类"}));
  }

  void aContactIsDeletedAfterTheQuestionAndTheListIsExported() {
    OPEN_SHELL_DATABASE(db);
    AddSampleContacts(db);
    TfrmLinker& w = ShowRegister();
    // Row 2 is 李四.
    w.advgrid->setCurrentCell(3, 2);
    MessageAnswers answers({QMessageBox::Yes});
    w.sbDeleteRecord->click();
    QCOMPARE(answers.Texts(), QStringList{"确实要删除联系人【李四】吗？"});
    QCOMPARE(ListedNames(w.advgrid), QStringList{"张三"});
    QCOMPARE(Rows(db.data.KrxQ2, "select FName from piperlink where FName='李四'"), QStringList());

    QTemporaryDir dir;
    const QString path = dir.filePath("contacts.xls");
    // The chooser returns a temporary path and the opener does nothing, so the export runs without
    // a file dialog or a spreadsheet program; both hooks are reset before the checks.
    SetSaveFileChooser([&](const SaveFileRequest&) { return path; });
    SetSpreadsheetOpener([](const QString&) {});
    w.sbexcel->click();
    SetSaveFileChooser(nullptr);
    SetSpreadsheetOpener(nullptr);
    QString error;
    QCOMPARE(velmor::XlsSheetNames(path, &error), QStringList{"联系人清单"});
  }
};

QTEST_MAIN(TestLinker)
#include "test_linker.moc"
