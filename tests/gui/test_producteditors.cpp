// The editors of the product catalogue on a fresh initial database: the
// major class, class and product dialogs, their checks and messages in
// order, the duplicate rules, and the identifiers and display orders they
// give new rows.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "ProductCatalogueTestSupport.h"
#include "TestSupport.h"
#include "uniAddClass.h"
#include "uniAddGuige.h"
#include "uniAddModel.h"
#include "uniFunction.h"

using producttest::Rows;
using velmor::test::MessageAnswers;

namespace {

// Looks a control up by object name anywhere under the window. qFatal stops the whole run when a
// name is missing, so a renamed control fails at once rather than as a null pointer used later.
template <typename T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

// Shows the dialog as its opener does, without waiting for it to close.
template <typename Dialog>
void Open(Dialog& dialog) {
  dialog.show();
  dialog.activateWindow();
  // A window that never becomes active only gives a warning. The key clicks and focus checks that
  // follow then fail on their own.
  if (!QTest::qWaitForWindowActive(&dialog)) qWarning("dialog not active");
}

// The texts typed into a product dialog, by control name.
using Typed = QList<QPair<const char*, QString>>;

// Pairs are applied in list order, so a later pair for the same name wins. A combo box of that
// name takes the text as its edit text, which is how the unit is typed. Every other name must be a
// line edit, or Child stops the run.
void Fill(QWidget* dialog, const Typed& typed) {
  for (const auto& [name, text] : typed) {
    if (auto* combo = dialog->findChild<QComboBox*>(QString::fromLatin1(name)))
      combo->setEditText(text);
    else
      Child<QLineEdit>(dialog, name)->setText(text);
  }
}

// A product that passes every check: the four required texts, with no price, weight or barcode.
const Typed kProduct = {{"edname", "电线"}, {"edXinghao", "BV"}, {"edGuige", "2.5"}, {"edUnit", "米"}};

}  // namespace

// Registers Typed with the meta-type system so it can be a column of the data-driven tests and be
// read back with QFETCH.
Q_DECLARE_METATYPE(Typed)

class TestProductEditors : public QObject {
  Q_OBJECT

 private slots:
  // SysParas is global and some tests set DuplicateProductMode. Resetting it after each test keeps
  // one test's mode from changing the next test's outcome.
  void cleanup() { SysParas = TSysParas(); }

  void majorClassDialogChecksItsNameAndStoresTheNextNumbers() {
    OPEN_CATALOGUE_DATABASE(db);
    // Row 41 holds the highest FClassID, so new rows start at 42. Its FIndex of 30 sits under
    // class 40, so it must not count toward the major classes' next FIndex; the expected 8 comes
    // from row 40's 7 plus one.
    db.Exec("insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex) values(40,0,'Cable',0,7)");
    db.Exec("insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex) values(41,40,'Wire',0,30)");
    struct Case {
      const char* name;
      const char* message;  // empty: stored
    };
    // The cases run in order on one database, so the third and fourth pass only if the first two
    // stored nothing. A name made only of spaces counts as missing, and " cable " is stored
    // trimmed, as the expected rows show.
    const Case cases[] = {
        {"   ", "必须输入【大类名称】！"},
        {"Cable", "【大类名称】已经使用，请重新输入！"},
        {" cable ", ""},  // another letter case is another name
        {"O'Neil", ""},
    };
    for (const Case& c : cases) {
      TfrmAddClass dialog(db.data.KrxQ1, db.data.KrxQ2);
      Open(dialog);
      QCOMPARE(dialog.windowTitle(), QStringLiteral("电缆大类 - 新增"));
      auto* edit = Child<QLineEdit>(&dialog, "edClass");
      edit->setText(QString::fromUtf8(c.name));
      MessageAnswers answers;
      QTest::keyClick(edit, Qt::Key_Return);  // the default button
      // A non-empty message means the dialog must refuse: exactly one message, Saved left false,
      // the dialog still shown, and focus back in the name edit for correcting.
      if (*c.message) {
        QCOMPARE(answers.Texts(), QStringList{QString::fromUtf8(c.message)});
        QVERIFY(!dialog.Saved);
        QVERIFY(dialog.isVisible());
        QVERIFY(edit->hasFocus());
      } else {
        QCOMPARE(answers.Texts(), QStringList());
        QVERIFY(dialog.Saved);
        // On success the dialog closes itself.
        QVERIFY(!dialog.isVisible());
      }
    }
    // The next FClassID over all classes, the next FIndex among the major classes.
    QCOMPARE(Rows(db.data.KrxQ2, "select FClassID, FParentID, FName, FHide, FIndex from cqproductclass where FClassID>41"),
             QStringList({"42|0|cable|0|8", "43|0|O'Neil|0|9"}));
    // The saves must not leave a transaction open on the shared database.
    QVERIFY(!db.data.KrxDB.InTransaction());
  }

  void renamingAMajorClassExcludesItselfFromTheDuplicates() {
    OPEN_CATALOGUE_DATABASE(db);
    db.Exec("insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex) values(40,0,'通信电缆',0,7)");
    struct Case {
      const char* name;
      const char* message;
    };
    const Case cases[] = {{"电力电缆", ""}, {"通信电缆", "【大类名称】已经使用，请重新输入！"}, {"电力电缆 (旧)", ""}};
    for (const Case& c : cases) {
      TfrmAddClass dialog(db.data.KrxQ1, db.data.KrxQ2);
      // Edit mode for class 1. ClassName fills the edit and is the name the dialog starts from.
      dialog.AddMode = false;
      dialog.ClassID = 1;
      dialog.ClassName = QStringLiteral("电力电缆");
      Open(dialog);
      QCOMPARE(dialog.windowTitle(), QStringLiteral("电缆大类 - 编辑"));
      QCOMPARE(Child<QLineEdit>(&dialog, "edClass")->text(), QStringLiteral("电力电缆"));
      Child<QLineEdit>(&dialog, "edClass")->setText(QString::fromUtf8(c.name));
      MessageAnswers answers;
      Child<QPushButton>(&dialog, "btnYES")->click();
      // Keeping its own name passes because the class's own row is left out of the duplicate
      // check, while another major class's name is refused. Every dialog starts again from 电力电缆,
      // whatever the previous case stored.
      QCOMPARE(answers.Texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
      QCOMPARE(dialog.Saved, !*c.message);
    }
    // Only the last case changes the stored name.
    QCOMPARE(Rows(db.data.KrxQ2, "select FName from cqproductclass where FClassID=1"), QStringList{"电力电缆 (旧)"});
  }

  void classDialogNeedsANameAndAMajorClassUniqueOverAllMajorClasses() {
    OPEN_CATALOGUE_DATABASE(db);
    // Class 40 has no classes of its own, so HYA and HYAT get FIndex 1 and 2, while 3'芯 continues
    // after the classes already under major class 1. FClassID keeps counting over both parents:
    // 41, 42, 43.
    db.Exec("insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex) values(40,0,'通信电缆',0,7)");
    struct Case {
      const char* name;
      const char* major;  // empty: none selected
      const char* message;
      const char* focused;
    };
    // The name is checked before the major class, and focus goes to the control at fault. VV is
    // refused under 通信电缆 although it lives under another major class, so a class name must be
    // unique across all major classes. HYA and HYAT count as distinct names.
    const Case cases[] = {
        {"", "通信电缆", "必须输入【电缆分类】！", "edModel"},
        {"HYA", "", "必须选择【电缆大类】！", "tvproduct"},
        {"VV", "通信电缆", "【电缆分类】已经使用，请重新输入！", "edModel"},  // VV is under 电力电缆
        {"HYA", "通信电缆", "", ""},
        {"HYAT", "通信电缆", "", ""},
        {"3'芯", "电力电缆", "", ""},
    };
    for (const Case& c : cases) {
      TfrmAddModel dialog(db.data.KrxQ1, db.data.KrxQ2);
      Open(dialog);
      QCOMPARE(dialog.windowTitle(), QStringLiteral("电缆分类 - 新增"));
      auto* majors = Child<QTreeWidget>(&dialog, "tvproduct");
      // Five major classes are expected, the one inserted here among them. None is preselected,
      // which the second case relies on.
      QCOMPARE(majors->topLevelItemCount(), 5);
      QVERIFY(!majors->currentItem());
      Child<QLineEdit>(&dialog, "edModel")->setText(QString::fromUtf8(c.name));
      // An empty major leaves the tree with no current item. findItems matches the whole text
      // only.
      if (*c.major) majors->setCurrentItem(majors->findItems(QString::fromUtf8(c.major), Qt::MatchExactly).value(0));
      MessageAnswers answers;
      Child<QPushButton>(&dialog, "btnYES")->click();
      QCOMPARE(answers.Texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
      QCOMPARE(dialog.Saved, !*c.message);
      // Checked only for the refused cases, where the dialog hands focus back to a control.
      if (*c.focused) QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focused));
    }
    // Next FClassID over all rows; FIndex counted among the major class's own classes.
    QCOMPARE(Rows(db.data.KrxQ2, "select FClassID, FParentID, FName, FIndex from cqproductclass where FClassID>40"),
             QStringList({"41|40|HYA|1", "42|40|HYAT|2", "43|1|3'芯|6"}));
  }

  void editingAClassMovesItWithItsProductsToAnotherMajorClass() {
    OPEN_CATALOGUE_DATABASE(db);
    db.Exec("insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex) values(40,0,'低压电缆',0,7)");
    // Snapshot of class 5's products, used to show the move leaves them untouched.
    const QStringList productsBefore = Rows(db.data.KrxQ2, "select FModelID from cqproduct where FClassID=5");
    TfrmAddModel dialog(db.data.KrxQ1, db.data.KrxQ2);
    dialog.AddMode = false;
    dialog.ClassID = 5;
    // ParentID preselects the current major class in the tree, checked below as 电力电缆.
    dialog.ParentID = 1;
    dialog.ClassName = QStringLiteral("VV");
    Open(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("电缆分类 - 编辑"));
    QCOMPARE(Child<QLineEdit>(&dialog, "edModel")->text(), QStringLiteral("VV"));
    auto* majors = Child<QTreeWidget>(&dialog, "tvproduct");
    QCOMPARE(majors->currentItem()->text(0), QStringLiteral("电力电缆"));
    majors->setCurrentItem(majors->findItems(QStringLiteral("低压电缆"), Qt::MatchExactly).value(0));
    MessageAnswers answers;  // its own name is no duplicate
    Child<QPushButton>(&dialog, "btnYES")->click();
    QCOMPARE(answers.Texts(), QStringList());
    QVERIFY(dialog.Saved);
    // Only FParentID changes. The products stay linked by FClassID 5, so they move with the class.
    QCOMPARE(Rows(db.data.KrxQ2, "select FParentID, FName from cqproductclass where FClassID=5"), QStringList{"40|VV"});
    QCOMPARE(Rows(db.data.KrxQ2, "select FModelID from cqproduct where FClassID=5"), productsBefore);
  }

  void productChecksComeInOrderWithTheirMessages_data() {
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    // Copies kProduct and sets the named field, appending it when kProduct lacks it. Each row
    // therefore differs from a valid product in one control only.
    auto with = [](const char* name, const QString& text) {
      Typed typed = kProduct;
      for (auto& field : typed)
        if (qstrcmp(field.first, name) == 0) field.second = text;
      if (std::none_of(typed.begin(), typed.end(), [name](const auto& f) { return qstrcmp(f.first, name) == 0; }))
        typed.append(qMakePair(name, text));
      return typed;
    };
    // No name is typed at all, so the very first check fires even though the model is blank too.
    QTest::newRow("name") << Typed{{"edXinghao", ""}} << "必须输入【名称】！"
                          << "edname";
    // A model of one space counts as missing, and so does a unit of two spaces below.
    QTest::newRow("model") << with("edXinghao", " ") << "必须输入【型号】！"
                           << "edXinghao";
    QTest::newRow("specification") << with("edGuige", "") << "必须输入【规格】！"
                                   << "edGuige";
    QTest::newRow("unit") << with("edUnit", "  ") << "必须输入【单位】！"
                          << "edUnit";
    // Number fields must hold a plain number. A unit suffix, letters, a thousands separator or
    // "inf" are each refused with that field's own name.
    QTest::newRow("weight") << with("edWeight", "1.2kg") << "【重量】输入错误！"
                            << "edWeight";
    QTest::newRow("factory price") << with("edFactoryPrice", "12a") << "【厂价】输入错误！"
                                   << "edFactoryPrice";
    QTest::newRow("list price") << with("edHongbenPrice", "1,234") << "【红本价】输入错误！"
                                << "edHongbenPrice";
    QTest::newRow("sale price 3") << with("edSalePrice3", "abc") << "【销售价3】输入错误！"
                                  << "edSalePrice3";
    QTest::newRow("sale price 5") << with("edSalePrice5", "inf") << "【销售价5】输入错误！"
                                  << "edSalePrice5";
    // A blank model and a bad factory price together give only the model message, so checking
    // stops at the first failure in order.
    QTest::newRow("model before a bad price") << [&] {
      Typed typed = with("edXinghao", "");
      typed.append(qMakePair("edFactoryPrice", QStringLiteral("x")));
      return typed;
    }() << "必须输入【型号】！"
        << "edXinghao";
  }

  void productChecksComeInOrderWithTheirMessages() {
    QFETCH(Typed, typed);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    OPEN_CATALOGUE_DATABASE(db);
    // Row count taken before the save and compared at the end, to prove nothing was written.
    const int products = db.Count("cqproduct");
    TfrmAddGuige dialog(db.data.KrxQ1, db.data.KrxQ2);
    dialog.ClassID = 5;
    Open(dialog);
    Fill(&dialog, typed);
    MessageAnswers answers;
    Child<QPushButton>(&dialog, "btnYES")->click();
    QCOMPARE(answers.Texts(), QStringList{message});
    // A failed check is shown as information, not as an error.
    QCOMPARE(answers.Asked()[0].icon, velmor::MsgIcon::Information);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The unit's edit sits inside its combo box.
    QCOMPARE(focus->objectName().isEmpty() ? focus->parentWidget()->objectName() : focus->objectName(), focused);
    QVERIFY(!dialog.Saved);
    QVERIFY(dialog.isVisible());
    QCOMPARE(db.Count("cqproduct"), products);
  }

  void aNewProductGetsTheNextIdAndTheNextIndexOfItsClass() {
    OPEN_CATALOGUE_DATABASE(db);
    // A fresh class 40 with no products, so its new products get FIndex 1 and 2.
    db.Exec("insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex) values(40,1,'BV',0,9)");
    // FModelID is numbered over the whole table as max plus one, not per class.
    const int nextId = Rows(db.data.KrxQ2, "select max(FModelID) from cqproduct")[0].toInt() + 1;
    // The first product fills most controls but leaves weight and list price empty. The second
    // puts quotes in name and model to show they are stored as typed.
    const QList<Typed> products = {
        {{"edname", "铜芯线"}, {"edXinghao", "BV"}, {"edGuige", "2.5"}, {"edBianma", "B-01"}, {"edWeight", ""},
         {"edUnit", "卷"}, {"edFactoryPrice", "1.8"}, {"edHongbenPrice", ""}, {"edSalePrice1", "2"},
         {"edSalePrice5", "2.45"}, {"edtiaoma", "6901234567892"}},
        {{"edname", "3'芯 O'Neil"}, {"edXinghao", "BV'"}, {"edGuige", "4"}, {"edUnit", "米"}},
    };
    for (const Typed& typed : products) {
      TfrmAddGuige dialog(db.data.KrxQ1, db.data.KrxQ2);
      dialog.ClassID = 40;
      dialog.ClassName = QStringLiteral("BV");
      Open(dialog);
      QCOMPARE(dialog.windowTitle(), QStringLiteral("新增型号规格  分类:BV"));
      // The units offered are those of cqUnit in order; none is typed for the user.
      auto* unit = Child<QComboBox>(&dialog, "edUnit");
      QCOMPARE(unit->count(), 10);
      QCOMPARE(unit->itemText(0), QStringLiteral("米"));
      QCOMPARE(unit->currentText(), QString());
      Fill(&dialog, typed);
      MessageAnswers answers;
      Child<QPushButton>(&dialog, "btnYES")->click();
      QCOMPARE(answers.Texts(), QStringList());
      QVERIFY(dialog.Saved);
    }
    // Fields left empty come back as empty columns, not zero, and FHide is 0 for a new product.
    QCOMPARE(Rows(db.data.KrxQ2,
                  "select FModelID,FClassID,FBianma,FName,FXinghao,FGuige,FUnit,FFactoryPrice,FHongbenPrice,FWeight,"
                  "ftiaoma,FSalePrice1,FSalePrice5,FHide,FIndex from cqproduct where FClassID=40 order by FIndex"),
             QStringList({QString::number(nextId) + "|40|B-01|铜芯线|BV|2.5|卷|1.8|||6901234567892|2|2.45|0|1",
                          QString::number(nextId + 1) + "|40||3'芯 O'Neil|BV'|4|米|||||||0|2"}));
    // The saves leave no transaction open.
    QVERIFY(!db.data.KrxDB.InTransaction());

    // The very first product of an empty catalogue is number 1.
    db.Exec("delete from cqproduct");
    // With the table emptied, FModelID still starts at 1, and FIndex restarts at 1 as well.
    TfrmAddGuige first(db.data.KrxQ1, db.data.KrxQ2);
    first.ClassID = 40;
    Open(first);
    Fill(&first, kProduct);
    Child<QPushButton>(&first, "btnYES")->click();
    QCOMPARE(Rows(db.data.KrxQ2, "select FModelID, FIndex from cqproduct"), QStringList{"1|1"});
  }

  void duplicateModelAndSpecificationFollowTheParameter_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("saved");
    const QString refused = QStringLiteral("【型号规格】已经使用，系统不允许有重复的型号规格存在，请重新输入！");
    const QString question = QStringLiteral("【型号规格】已经使用，是否继续保存？");
    using Buttons = QList<QMessageBox::StandardButton>;
    // Mode "1" refuses with an OK box, and mode "2" asks Yes/No and saves only on Yes. Any other
    // value, "0" here, saves without a word.
    QTest::newRow("1 refuses") << "1" << Buttons{QMessageBox::Ok} << QStringList{refused} << false;
    QTest::newRow("2 answered No") << "2" << Buttons{QMessageBox::No} << QStringList{question} << false;
    QTest::newRow("2 answered Yes") << "2" << Buttons{QMessageBox::Yes} << QStringList{question} << true;
    QTest::newRow("other saves silently") << "0" << Buttons{} << QStringList{} << true;
  }

  void duplicateModelAndSpecificationFollowTheParameter() {
    QFETCH(QString, mode);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, saved);
    OPEN_CATALOGUE_DATABASE(db);
    SysParas.DuplicateProductMode = mode;
    const int products = db.Count("cqproduct");
    TfrmAddGuige dialog(db.data.KrxQ1, db.data.KrxQ2);
    dialog.ClassID = 2;
    Open(dialog);
    // Product 1 is YJV-0.6/1kV 3*4+1*2.5: the same ignoring letter case.
    Fill(&dialog, {{"edname", "电缆"}, {"edXinghao", "yjv-0.6/1KV"}, {"edGuige", "3*4+1*2.5"}, {"edUnit", "米"}});
    // The row's buttons answer the boxes the save shows, in order.
    MessageAnswers messages(answers);
    Child<QPushButton>(&dialog, "btnYES")->click();
    QCOMPARE(messages.Texts(), asked);
    QCOMPARE(dialog.Saved, saved);
    QCOMPARE(db.Count("cqproduct"), products + (saved ? 1 : 0));
    // After a refusal or a No, focus returns to the model edit for correcting.
    if (!saved) QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edXinghao"));
  }

  void modelAndSpecificationAreComparedJoined() {
    OPEN_CATALOGUE_DATABASE(db);
    SysParas.DuplicateProductMode = QStringLiteral("1");
    // Row 900 has model AB and specification C in class 5.
    db.Exec("insert into cqproduct(FModelID,FClassID,FName,FXinghao,FGuige,FUnit,FHide,FIndex) "
            "values(900,5,'x','AB','C','米',0,99)");
    TfrmAddGuige dialog(db.data.KrxQ1, db.data.KrxQ2);
    dialog.ClassID = 5;
    Open(dialog);
    // "a" plus "bc" joins to "abc", which equals "AB" plus "C" = "ABC" when letter case is
    // ignored. Mode 1 therefore refuses, although neither part matches on its own.
    Fill(&dialog, {{"edname", "y"}, {"edXinghao", "a"}, {"edGuige", "bc"}, {"edUnit", "米"}});
    MessageAnswers answers;
    Child<QPushButton>(&dialog, "btnYES")->click();
    QCOMPARE(answers.Texts(), QStringList{"【型号规格】已经使用，系统不允许有重复的型号规格存在，请重新输入！"});
  }

  void aBarcodeIsRefusedWhenAnotherProductHasItInAnyCase() {
    OPEN_CATALOGUE_DATABASE(db);
    // Mode 0 keeps the model and specification rule silent, so only the barcode rule can refuse
    // here.
    SysParas.DuplicateProductMode = QStringLiteral("0");
    db.Exec("update cqproduct set ftiaoma='AB12345x' where FModelID=3");
    struct Case {
      int modelId;  // 0: a new product
      const char* barcode;
      bool refused;
    };
    const Case cases[] = {
        {0, "ab12345X", true},
        {0, "", false},  // an empty barcode is never compared
        {3, "ab12345X", false},  // the product's own barcode
        {4, "AB12345x", true},
    };
    for (const Case& c : cases) {
      TfrmAddGuige dialog(db.data.KrxQ1, db.data.KrxQ2);
      // ModelID 0 with AddMode marks a new product. Otherwise the dialog loads the existing
      // product, and only its barcode is changed.
      dialog.AddMode = c.modelId == 0;
      dialog.ModelID = c.modelId;
      dialog.ClassID = 2;
      Open(dialog);
      // Only a new product needs the valid required texts; an edited one brings its own.
      if (dialog.AddMode) Fill(&dialog, kProduct);
      Fill(&dialog, {{"edtiaoma", QString::fromLatin1(c.barcode)}});
      MessageAnswers answers;
      Child<QPushButton>(&dialog, "btnYES")->click();
      QCOMPARE(answers.Texts(), c.refused ? QStringList{"【条形码】已经使用，系统不允许有重复的条形码存在，请重新输入！"}
                                          : QStringList());
      QCOMPARE(dialog.Saved, !c.refused);
      if (c.refused) QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("edtiaoma"));
    }
  }

  void editingLoadsTheProductAndWritesItBackInItsClass() {
    OPEN_CATALOGUE_DATABASE(db);
    // The doubled quote escapes a quote in SQL, so the stored code is O'Neil. 卷轴 is not one of the
    // offered units.
    db.Exec("update cqproduct set FUnit='卷轴', FFactoryPrice='12.5', FSalePrice2='3', FBianma='O''Neil' "
            "where FModelID=2");
    TfrmAddGuige dialog(db.data.KrxQ1, db.data.KrxQ2);
    dialog.AddMode = false;
    dialog.ModelID = 2;
    dialog.ClassID = 5;  // the class selected in the catalogue, not the product's own
    dialog.ClassName = QStringLiteral("VV");
    Open(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("编辑型号规格  分类:VV"));
    const Typed loaded = {{"edname", "交联聚乙烯绝缘聚氯乙烯护套电力电缆"},
                          {"edXinghao", "YJV-0.6/1kV"},
                          {"edGuige", "3*6+1*4"},
                          {"edBianma", "O'Neil"},
                          {"edFactoryPrice", "12.5"},
                          {"edSalePrice2", "3"},
                          {"edWeight", ""}};
    for (const auto& [name, text] : loaded) QCOMPARE(Child<QLineEdit>(&dialog, name)->text(), text);
    // A unit that is not in the list stays as stored.
    auto* unit = Child<QComboBox>(&dialog, "edUnit");
    QCOMPARE(unit->currentText(), QStringLiteral("卷轴"));
    QCOMPARE(unit->count(), 10);

    // Clears the factory price, changes a price and gives a barcode that contains a quote.
    Fill(&dialog, {{"edGuige", "3*6+1*4 阻燃"}, {"edFactoryPrice", ""}, {"edSalePrice2", "3.25"}, {"edtiaoma", "x'1"}});
    MessageAnswers answers;
    Child<QPushButton>(&dialog, "btnYES")->click();
    QCOMPARE(answers.Texts(), QStringList());
    QVERIFY(dialog.Saved);
    // FClassID comes back as 2, the product's own class, not the 5 the dialog was given. The
    // cleared factory price is stored empty, and the unit is kept as loaded.
    QCOMPARE(Rows(db.data.KrxQ2, "select FClassID,FBianma,FGuige,FUnit,FFactoryPrice,FSalePrice2,ftiaoma from cqproduct "
                                 "where FModelID=2"),
             QStringList{"2|O'Neil|3*6+1*4 阻燃|卷轴||3.25|x'1"});
  }

  void enterMovesToTheNextControlInTabOrder() {
    OPEN_CATALOGUE_DATABASE(db);
    TfrmAddGuige dialog(db.data.KrxQ1, db.data.KrxQ2);
    dialog.ClassID = 5;
    Open(dialog);
    // The order Enter walks through the controls: 确定 and 取消 come before the barcode, which is
    // last.
    const QStringList order = {"edname",         "edXinghao",    "edGuige",      "edBianma",     "edWeight",
                               "edUnit",         "edFactoryPrice", "edHongbenPrice", "edSalePrice1", "edSalePrice2",
                               "edSalePrice3",   "edSalePrice4", "edSalePrice5", "btnYES",       "btnNO",
                               "edtiaoma"};
    // Inside the unit's combo box, an unnamed edit holds the focus, so its parent's name is used
    // instead.
    auto focusedName = [] {
      QWidget* focus = QApplication::focusWidget();
      return focus->objectName().isEmpty() ? focus->parentWidget()->objectName() : focus->objectName();
    };
    QCOMPARE(focusedName(), order[0]);
    MessageAnswers answers;
    for (qsizetype i = 1; i < order.size(); ++i) {
      // Return is sent each time to whichever control has focus.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QCOMPARE(focusedName(), order[i]);
    }
    // Enter on 确定 moved on: nothing was checked or written.
    QCOMPARE(answers.Texts(), QStringList());
    QVERIFY(dialog.isVisible());
    velmor::test::SaveScreenshot(&dialog);
  }

  void anEngineErrorKeepsTheDialogOpenAndLeavesNoTransaction() {
    OPEN_CATALOGUE_DATABASE(db);
    TfrmAddGuige dialog(db.data.KrxQ1, db.data.KrxQ2);
    dialog.ClassID = 5;
    Open(dialog);
    Fill(&dialog, kProduct);
    // A table without the product's texts: the checks and the next numbers
    // pass, the insert fails inside the transaction.
    db.Exec("drop table cqproduct");
    // The new table keeps only the columns that the checks and numbering read, so inserting the
    // name, unit and prices fails.
    db.Exec("create table cqproduct(FModelID integer, FClassID integer, FXinghao varchar(50), FGuige varchar(50), "
            "ftiaoma varchar(100), FIndex integer)");
    MessageAnswers answers;
    Child<QPushButton>(&dialog, "btnYES")->click();
    QCOMPARE(answers.Asked().size(), 1);
    // The engine failure is shown once, as an error.
    QCOMPARE(answers.Asked()[0].icon, velmor::MsgIcon::Error);
    QVERIFY(!dialog.Saved);
    QVERIFY(dialog.isVisible());
    // The failed insert is rolled back: no transaction stays open and the table is still empty.
    QVERIFY(!db.data.KrxDB.InTransaction());
    QCOMPARE(db.Count("cqproduct"), 0);
  }
};

// QTEST_MAIN builds the application the dialogs need and runs every private slot as a test.
QTEST_MAIN(TestProductEditors)
#include "test_producteditors.moc"
