// The product catalogue on a fresh initial database: the tree and its
// buttons, the list of a class and the search, deleting with its refusals,
// the unit change, editing and deleting products, the export, and the
// picker that hands products to a sale bill.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "ProductCatalogueTestSupport.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "WorkingWindows.h"
#include "XlsReader.h"
#include "uniAddClass.h"
#include "uniAddGuige.h"
#include "uniAddModel.h"
#include "uniFunction.h"
#include "uniProduct.h"
#include "uniSaleBill.h"

using producttest::Rows;
using producttest::WhenModal;
using velmor::StringGrid;
using velmor::test::MessageAnswers;

namespace {

// Column indices into the catalogue grid that the checks read. A row whose kIdCol cell is empty is
// treated as holding no product. The model and spec cells make up the "model spec" text that the
// tests compare. The unit and price cells are checked after a unit change and after an edit.
constexpr int kIdCol = 1;
constexpr int kModelCol = 5;
constexpr int kSpecCol = 6;
constexpr int kUnitCol = 7;
constexpr int kPriceCol = 8;

// Looks up a named descendant of the given type and aborts the whole run with qFatal if it is
// absent. A renamed control therefore fails at once instead of being dereferenced as null in later
// checks.
template <typename T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

// Walks every item depth-first and returns the first whose column-0 caption matches, or nullptr.
// With duplicate captions, only the first in iteration order is found.
QTreeWidgetItem* Node(QTreeWidget* tree, const QString& caption) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->text(0) == caption) return *it;
  return nullptr;
}

// "model spec" of every data row that holds a product.
QStringList Listed(const StringGrid* grid) {
  QStringList rows;
  // Scans firstDataRow to lastDataRow inclusive and skips rows with a blank id. A grid with only
  // its caption row and one blank row therefore yields an empty list.
  for (int row = grid->firstDataRow(); row <= grid->lastDataRow(); ++row)
    if (!grid->cell(kIdCol, row).isEmpty()) rows << grid->cell(kModelCol, row) + ' ' + grid->cell(kSpecCol, row);
  return rows;
}

// The single click makes the row current before the double click triggers the grid's row action.
// Both land on the centre of the model cell, so the row has to be within the viewport.
void DoubleClickRow(StringGrid* grid, int row) {
  const QRect cell = grid->cellRect(kModelCol, row);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

// Each test slot opens its own catalogue database through OPEN_CATALOGUE_DATABASE. The slot then
// either shows the catalogue window directly or reaches it through a sale bill.
class TestProduct : public QObject {
  Q_OBJECT

 private:
  // Owns the catalogue window so that cleanup can destroy it between slots. tree_ and grid_ point
  // into this window and are valid only while it lives.
  std::unique_ptr<TfrmProduct> product_;
  QTreeWidget* tree_ = nullptr;
  StringGrid* grid_ = nullptr;

  // Builds the window on the database's two query objects, shows it and waits for it to become
  // active, because later focus checks need an active window. A failure to activate only warns.
  // Call this before Select, Search or Button, which all depend on product_, tree_ and grid_.
  void ShowCatalogue(shelltest::ShellDatabase& db) {
    product_ = std::make_unique<TfrmProduct>(db.data.KrxQ1, db.data.KrxQ2);
    product_->resize(1100, 650);
    product_->show();
    product_->activateWindow();
    if (!QTest::qWaitForWindowActive(product_.get())) qWarning("catalogue not active");
    tree_ = Child<QTreeWidget>(product_.get(), "tvproduct");
    grid_ = Child<StringGrid>(product_.get(), "advgrid");
  }
  // Makes a node current by its caption. The tests then read the grid straight away, relying on
  // the window to reload its list when the current item changes.
  void Select(const QString& caption) {
    QTreeWidgetItem* node = Node(tree_, caption);
    QVERIFY2(node, qPrintable(caption));
    tree_->setCurrentItem(node);
  }
  // The search runs when Return is pressed in the field, and the tests read its results
  // immediately afterwards.
  void Search(const QString& text) {
    auto* search = Child<QLineEdit>(product_.get(), "edsearch");
    search->setText(text);
    QTest::keyClick(search, Qt::Key_Return);
  }
  QToolButton* Button(const char* name) { return Child<QToolButton>(product_.get(), name); }

 private slots:
  // Runs after every slot. It destroys the catalogue window and restores the global SysParas,
  // because one test changes BarcodeEnabled and that value would otherwise carry into later slots.
  void cleanup() {
    product_.reset();
    SysParas = TSysParas();
  }

  void windowShowsItsTextsAndSelectsTheFirstMajorClass() {
    OPEN_CATALOGUE_DATABASE(db);
    ShowCatalogue(db);
    QCOMPARE(product_->windowTitle(), QStringLiteral("电缆产品库"));
    QCOMPARE(Child<QLabel>(product_.get(), "lTitle")->text(), QStringLiteral("  管理电缆产品库"));
    QCOMPARE(Child<QLabel>(product_.get(), "ptitle")->text(), QStringLiteral("   电缆产品规格列表 "));
    const QList<QPair<const char*, const char*>> hints = {
        {"sbaddclass", "新增电缆大类"}, {"sbaddmodel", "新增电缆分类"}, {"sbedit", "编辑"}, {"sbdelete", "删除"}};
    for (const auto& [name, hint] : hints) QCOMPARE(Button(name)->toolTip(), QString::fromUtf8(hint));
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("收起"));
    QCOMPARE(Button("sbAddGuige")->text(), QStringLiteral("新增产品"));
    QCOMPARE(Button("sbdeleteGuige")->text(), QStringLiteral("删除产品"));
    QCOMPARE(Button("sbexcel")->text(), QStringLiteral("导出EXCEL"));
    QCOMPARE(Child<QLineEdit>(product_.get(), "edsearch")->toolTip(),
             QStringLiteral("可输入: 型号或规格. 如果有多个条件, 请使用空格分隔."));
    QStringList items;
    for (QAction* action : Child<QMenu>(product_.get(), "pm")->actions()) items << action->objectName() + ' ' + action->text();
    QCOMPARE(items, QStringList({"tokm 批量更改计量单位: KM", "togl 批量更改计量单位: 公里", "toqm 批量更改计量单位: 千米",
                                 "tom 批量更改计量单位: M", "tomi 批量更改计量单位: 米"}));

    // The starter catalogue: the major classes with their classes under them.
    QCOMPARE(tree_->topLevelItem(0)->text(0), QStringLiteral("电力电缆"));
    QCOMPARE(tree_->topLevelItem(0)->child(0)->text(0), QStringLiteral("YJV"));
    // Only the first major class is checked for being expanded on opening.
    QVERIFY(tree_->topLevelItem(0)->isExpanded());
    // The first major class is selected; it lists only products filed under itself.
    QCOMPARE(tree_->currentItem(), tree_->topLevelItem(0));
    // The major class itself holds no products in the starter data, so the grid shows its caption
    // row and one blank row.
    QCOMPARE(Listed(grid_), QStringList());
    QCOMPARE(grid_->rowCount(), 2);
    QCOMPARE(QApplication::focusWidget(), grid_);

    Select(QStringLiteral("YJV22中压"));
    QCOMPARE(grid_->cell(kModelCol, 0), QStringLiteral("型号"));
    QCOMPARE(grid_->cell(kSpecCol, 0), QStringLiteral("规格"));
    // The id column is narrowed to under 5 pixels, yet its cells still hold the ids that Listed
    // relies on.
    QVERIFY(grid_->colWidth(kIdCol) < 5);
    const QStringList listed = Listed(grid_);
    QCOMPARE(listed.size(), 8);
    QCOMPARE(listed.first(), QStringLiteral("YJV22-8.7/15kV 3*50"));
    QCOMPARE(listed.last(), QStringLiteral("YJV22-8.7/15kV 3*300"));
    // Row 1 holds the first product, whose id is 28. Column 0 holds a running number, so it reads
    // 8 on the eighth product row.
    QCOMPARE(grid_->cell(kIdCol, 1), QStringLiteral("28"));
    QCOMPARE(grid_->cell(0, 8), QStringLiteral("8"));
    velmor::test::SaveScreenshot(product_.get(), "starter");

    // A caption click sorts the shown rows; another list forgets the order.
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, grid_->cellRect(kSpecCol, 0).center());
    QCOMPARE(grid_->sortColumn(), kSpecCol);
    QCOMPARE(Listed(grid_).first(), QStringLiteral("YJV22-8.7/15kV 3*120"));
    Select(QStringLiteral("VV"));
    // A sortColumn of -1 means the newly loaded list carries no sort.
    QCOMPARE(grid_->sortColumn(), -1);
  }

  void aTreeOfOneNodeSelectsNothing() {
    OPEN_CATALOGUE_DATABASE(db);
    // The class table is replaced by a single row whose parent id of 0 places it at the top level.
    // With only that node, nothing becomes current and no list is loaded.
    db.Exec("delete from cqproductclass");
    db.Exec("insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex) values(1,0,'唯一大类',0,1)");
    ShowCatalogue(db);
    QCOMPARE(tree_->topLevelItemCount(), 1);
    QVERIFY(!tree_->currentItem());
    QCOMPARE(Listed(grid_), QStringList());
  }

  void searchNeedsEveryTermInModelOrSpecificationOverAllClasses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // The terms are split on runs of blanks and matched regardless of case, and each term must
    // appear in the model or the spec. For example, "yjv22" and "3*50" both match "YJV22-8.7/15kV
    // 3*50". The row "a term no product holds" shows that one missing term empties the result.
    QTest::newRow("two terms, lower case, runs of blanks")
        << "  yjv22   3*50 " << QStringList{"YJV22-0.6/1kV 3*50+1*25", "YJV22-8.7/15kV 3*50"};
    QTest::newRow("one term in models and specifications")
        << "3*35"
        << QStringList{"VV-0.6/1kV 3*35+1*16", "VV22-0.6/1kV 3*35+1*16", "YJV-0.6/1kV 3*35+1*16", "YJV22-0.6/1kV 3*35+1*16"};
    QTest::newRow("a term no product holds") << "yjv zzz" << QStringList{};
    // The term's apostrophe must match the stored model, which was inserted below with SQL-doubled
    // quotes.
    QTest::newRow("a quote in a term") << "o'neil" << QStringList{"O'NEIL-3' 2.5"};
  }

  void searchNeedsEveryTermInModelOrSpecificationOverAllClasses() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    OPEN_CATALOGUE_DATABASE(db);
    // In SQL, '' inside a literal stores a single quote, so the model is saved as O'NEIL-3'.
    db.Exec("insert into cqproduct(FModelID,FClassID,FName,FXinghao,FGuige,FUnit,FHide,FIndex) "
            "values(900,5,'引号','O''NEIL-3''','2.5','米',0,99)");
    // Hidden products are never listed.
    db.Exec("insert into cqproduct(FModelID,FClassID,FName,FXinghao,FGuige,FUnit,FHide,FIndex) "
            "values(901,5,'隐藏','YJV22-0.6/1kV','3*50 旧','米',1,100)");
    ShowCatalogue(db);
    // VV is selected, yet the results span other classes. No message box appears, and focus moves
    // to the grid.
    Select(QStringLiteral("VV"));
    MessageAnswers answers;
    Search(text);
    QCOMPARE(answers.Texts(), QStringList());
    QCOMPARE(Listed(grid_), found);
    QCOMPARE(QApplication::focusWidget(), grid_);
  }

  void aProductAddedAfterASearchShowsInTheSearchAgain() {
    OPEN_CATALOGUE_DATABASE(db);
    ShowCatalogue(db);
    Select(QStringLiteral("VV"));
    Search(QStringLiteral("yjv22 3*50"));
    // The dialog handler is set up before the click that opens the modal dialog, since the click
    // returns only after the dialog closes.
    WhenModal<TfrmAddGuige>([](TfrmAddGuige* dialog) {
      Child<QLineEdit>(dialog, "edname")->setText("新");
      Child<QLineEdit>(dialog, "edXinghao")->setText("YJV22-1kV");
      Child<QLineEdit>(dialog, "edGuige")->setText("3*50");
      Child<QComboBox>(dialog, "edUnit")->setEditText("米");
      Child<QPushButton>(dialog, "btnYES")->click();
    });
    Button("sbAddGuige")->click();
    // After the add, the search text is kept and the search is run again, so the new product
    // appears among the results.
    QCOMPARE(Child<QLineEdit>(product_.get(), "edsearch")->text(), QStringLiteral("yjv22 3*50"));
    QCOMPARE(Listed(grid_), QStringList({"YJV22-0.6/1kV 3*50+1*25", "YJV22-1kV 3*50", "YJV22-8.7/15kV 3*50"}));
    // It was filed under the selected class.
    QCOMPARE(Rows(db.data.KrxQ2, "select FClassID from cqproduct where FXinghao='YJV22-1kV'"), QStringList{"5"});
  }

  void anEmptySearchDoesNothing() {
    OPEN_CATALOGUE_DATABASE(db);
    ShowCatalogue(db);
    Select(QStringLiteral("VV"));
    const QStringList before = Listed(grid_);
    // A search made only of blanks leaves the listed rows unchanged.
    Search(QStringLiteral("   "));
    QCOMPARE(Listed(grid_), before);
  }

  void deletingRefusesClassesThatStillHoldRows() {
    OPEN_CATALOGUE_DATABASE(db);
    // Hidden rows count as well.
    db.Exec("update cqproduct set FHide=1 where FClassID=5");
    ShowCatalogue(db);
    const int classes = db.Count("cqproductclass");
    struct Case {
      const char* node;
      const char* question;
      const char* refusal;
    };
    const Case cases[] = {
        {"电力电缆", "确实要删除电缆大类【电力电缆】吗？", "电缆大类【电力电缆】下存在电缆分类，不能删除此电缆大类！"},
        {"VV", "确实要删除电缆分类【VV】吗？", "电缆分类【VV】下存在电缆规格，不能删除此电缆分类！"},
    };
    for (const Case& c : cases) {
      Select(QString::fromUtf8(c.node));
      // The answers are consumed in order: Yes for the confirmation, then Ok for the refusal. The
      // class count stays unchanged in both cases.
      MessageAnswers answers({QMessageBox::Yes, QMessageBox::Ok});
      Button("sbdelete")->click();
      QCOMPARE(answers.Texts(), QStringList({QString::fromUtf8(c.question), QString::fromUtf8(c.refusal)}));
      QCOMPARE(answers.Asked()[0].buttons, QMessageBox::Yes | QMessageBox::No);
      QCOMPARE(answers.Asked()[1].icon, velmor::MsgIcon::Information);
      QCOMPARE(db.Count("cqproductclass"), classes);
    }

    // An empty class goes on Yes only; the tree is shown expanded again.
    db.Exec("delete from cqproduct where FClassID=5");
    // The tree is collapsed first, so the expanded state checked after the deletion shows that the
    // reload expands it again.
    Button("sbtvce")->click();
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("展开"));
    Select(QStringLiteral("VV"));
    {
      MessageAnswers no({QMessageBox::No});
      Button("sbdelete")->click();
      QCOMPARE(db.Count("cqproductclass"), classes);
    }
    MessageAnswers yes({QMessageBox::Yes});
    Button("sbdelete")->click();
    QCOMPARE(yes.Texts(), QStringList{"确实要删除电缆分类【VV】吗？"});
    QCOMPARE(db.Count("cqproductclass"), classes - 1);
    QVERIFY(!Node(tree_, QStringLiteral("VV")));
    QVERIFY(tree_->topLevelItem(0)->isExpanded());
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("收起"));
  }

  void addingAMajorClassCollapsesTheTreeAndAClassExpandsIt() {
    OPEN_CATALOGUE_DATABASE(db);
    ShowCatalogue(db);
    WhenModal<TfrmAddClass>([](TfrmAddClass* dialog) {
      Child<QLineEdit>(dialog, "edClass")->setText("通信电缆");
      Child<QPushButton>(dialog, "btnYES")->click();
    });
    Button("sbaddclass")->click();
    QVERIFY(Node(tree_, QStringLiteral("通信电缆")));
    // Adding a major class leaves every top-level node collapsed, and the toggle caption flips to
    // 展开.
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("展开"));
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) QVERIFY(!tree_->topLevelItem(i)->isExpanded());

    WhenModal<TfrmAddModel>([](TfrmAddModel* dialog) {
      Child<QLineEdit>(dialog, "edModel")->setText("HYA");
      auto* majors = Child<QTreeWidget>(dialog, "tvproduct");
      majors->setCurrentItem(Node(majors, QStringLiteral("通信电缆")));
      Child<QPushButton>(dialog, "btnYES")->click();
    });
    Button("sbaddmodel")->click();
    QTreeWidgetItem* added = Node(tree_, QStringLiteral("HYA"));
    QVERIFY(added);
    QCOMPARE(added->parent()->text(0), QStringLiteral("通信电缆"));
    // Adding a class instead expands the tree, including the new class's parent, and the toggle
    // caption returns to 收起.
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("收起"));
    QVERIFY(added->parent()->isExpanded());

    // A cancelled dialog changes neither the tree nor the caption.
    Button("sbtvce")->click();
    // Cancelling reloads nothing, so the collapsed caption stays as it is until the toggle is
    // clicked.
    WhenModal<TfrmAddModel>([](TfrmAddModel* dialog) { Child<QPushButton>(dialog, "btnNO")->click(); });
    Button("sbaddmodel")->click();
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("展开"));
    Button("sbtvce")->click();
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("收起"));
    QVERIFY(tree_->topLevelItem(0)->isExpanded());
  }

  void editingANodeOpensTheEditorOfItsLevel() {
    OPEN_CATALOGUE_DATABASE(db);
    ShowCatalogue(db);
    // YJV22 sits on the second level, so editing it opens the class dialog filled with the class's
    // name and with its major class current. Editing a major class opens the major-class dialog
    // instead.
    Select(QStringLiteral("YJV22"));
    WhenModal<TfrmAddModel>([](TfrmAddModel* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("电缆分类 - 编辑"));
      QCOMPARE(Child<QLineEdit>(dialog, "edModel")->text(), QStringLiteral("YJV22"));
      QCOMPARE(Child<QTreeWidget>(dialog, "tvproduct")->currentItem()->text(0), QStringLiteral("电力电缆"));
      Child<QLineEdit>(dialog, "edModel")->setText("YJV22低压");
      Child<QPushButton>(dialog, "btnYES")->click();
    });
    Button("sbedit")->click();
    QVERIFY(Node(tree_, QStringLiteral("YJV22低压")));
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("收起"));

    Select(QStringLiteral("电力电缆"));
    WhenModal<TfrmAddClass>([](TfrmAddClass* dialog) {
      QCOMPARE(dialog->windowTitle(), QStringLiteral("电缆大类 - 编辑"));
      QCOMPARE(Child<QLineEdit>(dialog, "edClass")->text(), QStringLiteral("电力电缆"));
      // The apostrophe checks that a name containing a quote is saved and shown back unchanged.
      Child<QLineEdit>(dialog, "edClass")->setText("O'Neil电缆");
      Child<QPushButton>(dialog, "btnYES")->click();
    });
    Button("sbedit")->click();
    QCOMPARE(tree_->topLevelItem(0)->text(0), QStringLiteral("O'Neil电缆"));
    // As with adding, editing a major class leaves the tree collapsed, while editing a class
    // leaves it expanded.
    QCOMPARE(Button("sbtvce")->text(), QStringLiteral("展开"));
  }

  void unitChangeAskedNoChangesNothingYesChangesEveryProductOfTheClass() {
    OPEN_CATALOGUE_DATABASE(db);
    // Product 36 is hidden here, but the distinct-unit query below covers every row of class 5.
    // Its single value therefore shows that hidden products are changed as well.
    db.Exec("update cqproduct set FHide=1 where FModelID=36");
    ShowCatalogue(db);
    Select(QStringLiteral("VV"));
    auto units = [&db] { return Rows(db.data.KrxQ2, "select distinct(FUnit) from cqproduct where FClassID=5"); };
    {
      MessageAnswers no({QMessageBox::No});
      Child<QAction>(product_.get(), "tokm")->trigger();
      QCOMPARE(no.Texts(), QStringList{"电缆分类【VV】下所有产品的计量单位将被更改为【KM】，确认继续吗？"});
      QCOMPARE(units(), QStringList{"米"});
    }
    const QList<QPair<const char*, const char*>> items = {
        {"tokm", "KM"}, {"togl", "公里"}, {"toqm", "千米"}, {"tom", "M"}, {"tomi", "米"}};
    // Each menu action writes its own unit to every product of VV. The reloaded grid then shows
    // that unit on row 1.
    for (const auto& [item, unit] : items) {
      MessageAnswers yes({QMessageBox::Yes});
      Child<QAction>(product_.get(), item)->trigger();
      QCOMPARE(units(), QStringList{QString::fromUtf8(unit)});
      QCOMPARE(grid_->cell(kUnitCol, 1), QString::fromUtf8(unit));
    }
    QCOMPARE(Rows(db.data.KrxQ2, "select distinct(FUnit) from cqproduct where FClassID<>5"), QStringList{"米"});
    // Without a selected node the items do nothing.
    tree_->setCurrentItem(nullptr);
    MessageAnswers none;
    Child<QAction>(product_.get(), "tokm")->trigger();
    QCOMPARE(none.Texts(), QStringList());
  }

  void aDoubleClickEditsTheProductAndDeleteAsksFirst() {
    OPEN_CATALOGUE_DATABASE(db);
    ShowCatalogue(db);
    Select(QStringLiteral("YJV"));
    WhenModal<TfrmAddGuige>([](TfrmAddGuige* dialog) {
      // The editor's title names the class of the edited product.
      QCOMPARE(dialog->windowTitle(), QStringLiteral("编辑型号规格  分类:YJV"));
      QCOMPARE(Child<QLineEdit>(dialog, "edGuige")->text(), QStringLiteral("3*6+1*4"));
      Child<QLineEdit>(dialog, "edFactoryPrice")->setText("12.5");
      Child<QPushButton>(dialog, "btnYES")->click();
    });
    DoubleClickRow(grid_, 2);
    // The price is read back as text, and the grid row is refreshed with the new value.
    QCOMPARE(Rows(db.data.KrxQ2, "select FFactoryPrice from cqproduct where FModelID=2"), QStringList{"12.5"});
    QCOMPARE(grid_->cell(kPriceCol, 2), QStringLiteral("12.5"));

    // Row 1 holds product id 1. The confirmation names the product's name, model and spec.
    grid_->setCurrentCell(kModelCol, 1);
    {
      MessageAnswers no({QMessageBox::No});
      Button("sbdeleteGuige")->click();
      QCOMPARE(no.Texts(), QStringList{"确实要删除电缆产品【交联聚乙烯绝缘聚氯乙烯护套电力电缆 YJV-0.6/1kV 3*4+1*2.5】吗？"});
      QCOMPARE(db.Count("cqproduct where FModelID=1"), 1);
    }
    MessageAnswers yes({QMessageBox::Yes});
    Button("sbdeleteGuige")->click();
    QCOMPARE(db.Count("cqproduct where FModelID=1"), 0);
    // After the deletion, the next product moves up to row 1.
    QCOMPARE(grid_->cell(kSpecCol, 1), QStringLiteral("3*6+1*4"));
    // No row, no question.
    Select(QStringLiteral("电力电缆"));
    MessageAnswers none;
    Button("sbdeleteGuige")->click();
    QCOMPARE(none.Texts(), QStringList());
  }

  void theListIsExportedAsTheProductList() {
    OPEN_CATALOGUE_DATABASE(db);
    ShowCatalogue(db);
    Select(QStringLiteral("VV"));
    QTemporaryDir dir;
    const QString path = dir.filePath("products");
    SetSaveFileChooser([&path](const SaveFileRequest& request) {
      // Only a request titled 保存 gets a path. ".XLS" is appended to the chosen name, and the file
      // holds the single sheet 产品列表.
      return request.title == QStringLiteral("保存") ? path : QString();
    });
    // The opener is replaced by a no-op, so nothing is launched after the export.
    SetSpreadsheetOpener([](const QString&) {});
    Button("sbexcel")->click();
    QString error;
    QCOMPARE(velmor::XlsSheetNames(path + ".XLS", &error), QStringList{"产品列表"});
    QVERIFY(Button("sbexcel")->isEnabled() && grid_->isEnabled());

    // A failed write is reported and leaves both usable.
    SetSaveFileChooser([&dir](const SaveFileRequest&) { return dir.filePath("missing/folder/products"); });
    MessageAnswers answers;
    Button("sbexcel")->click();
    QCOMPARE(answers.Asked().size(), 1);
    QVERIFY(Button("sbexcel")->isEnabled() && grid_->isEnabled());
    // Both hooks are cleared so that they cannot reach later slots.
    SetSaveFileChooser(nullptr);
    SetSpreadsheetOpener(nullptr);
  }

  void thePickerPostsEveryPickedProductToTheBillAndStaysOpen() {
    OPEN_CATALOGUE_DATABASE(db);
    MessageAnswers answers;
    TfrmSaleBill bill(nullptr, &db.data.KrxQ1, &db.data.KrxQ2);
    bill.resize(1000, 600);
    bill.show();
    Child<QToolButton>(&bill, "spselectproduct")->click();
    // The picker is a catalogue window held in the Product window slot, top-level and kept on top.
    // Its title carries a hint on how to pick.
    QPointer<QWidget> picker = WindowSlot(WindowKind::Product);
    QVERIFY(qobject_cast<TfrmProduct*>(picker.data()));
    QVERIFY(picker->isWindow() && picker->isVisible());
    QVERIFY(picker->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(Child<QLabel>(picker, "ptitle")->text(), QStringLiteral("   电缆产品规格列表 (操作方法:双击电缆产品)"));

    auto* tree = Child<QTreeWidget>(picker, "tvproduct");
    tree->setCurrentItem(Node(tree, QStringLiteral("VV")));
    auto* grid = Child<StringGrid>(picker, "advgrid");
    // Rows 3 and 1 are picked by double click and row 5 by Enter. They become bill lines in that
    // order: 3*10+1*6, 3*4+1*2.5 and 3*25+1*16.
    DoubleClickRow(grid, 3);
    DoubleClickRow(grid, 1);
    // Enter on a row picks it; typing and Enter in the search never do.
    grid->setCurrentCell(kModelCol, 5);
    QTest::keyClick(grid, Qt::Key_Return);
    auto* search = Child<QLineEdit>(picker, "edsearch");
    search->setFocus();
    QTest::keyClicks(search, "3*50");
    QTest::keyClick(search, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(picker->isVisible());
    // The search left five products listed and closed neither the picker nor added a line.
    QCOMPARE(Listed(grid).size(), 5);

    auto* lines = Child<StringGrid>(&bill, "advgrid");
    const int first = lines->firstDataRow();
    QStringList added;
    // Only bill rows with a model are collected, so blank spare rows are skipped.
    for (int row = first; row <= lines->lastDataRow(); ++row)
      if (!lines->cell(TfrmSaleBill::ColXinghao, row).isEmpty())
        added << lines->cell(TfrmSaleBill::ColXinghao, row) + ' ' + lines->cell(TfrmSaleBill::ColGuige, row) + ' ' +
                   lines->cell(TfrmSaleBill::ColUnit, row);
    QCOMPARE(added, QStringList({"VV-0.6/1kV 3*10+1*6 米", "VV-0.6/1kV 3*4+1*2.5 米", "VV-0.6/1kV 3*25+1*16 米"}));
    // The name column is filled from the picked product's name.
    QCOMPARE(lines->cell(TfrmSaleBill::ColName, first), QStringLiteral("聚氯乙烯绝缘聚氯乙烯护套电力电缆"));
    velmor::test::SaveScreenshot(picker, "picker");

    // A second picker posts to the same bill; each is freed when closed.
    Child<QToolButton>(&bill, "spselectproduct")->click();
    // The second click opens a separate picker. Its pick is appended after the three earlier
    // lines, at first+3.
    QPointer<QWidget> second = WindowSlot(WindowKind::Product);
    QVERIFY(second != picker);
    auto* secondTree = Child<QTreeWidget>(second, "tvproduct");
    secondTree->setCurrentItem(Node(secondTree, QStringLiteral("YJV")));
    DoubleClickRow(Child<StringGrid>(second, "advgrid"), 1);
    QCoreApplication::processEvents();
    QCOMPARE(lines->cell(TfrmSaleBill::ColGuige, first + 3), QStringLiteral("3*4+1*2.5"));
    picker->close();
    second->close();
    // Closing frees each picker, which turns both QPointers null and empties the window slot. No
    // message appeared during the whole test.
    QTRY_VERIFY(!picker && !second);
    QVERIFY(!WindowSlot(WindowKind::Product));
    QCOMPARE(answers.Texts(), QStringList());
  }

  void theBillsProductSearchOpensAPickerThatSearchesAtOnce() {
    OPEN_CATALOGUE_DATABASE(db);
    MessageAnswers answers;
    // Barcodes are turned off for this test only, and cleanup resets SysParas afterwards.
    SysParas.BarcodeEnabled = QStringLiteral("0");
    TfrmSaleBill bill(nullptr, &db.data.KrxQ1, &db.data.KrxQ2);
    bill.show();
    auto* search = Child<QLineEdit>(&bill, "edsearch");
    search->setText(QStringLiteral("   "));
    // A search of only blanks opens no picker.
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(!WindowSlot(WindowKind::Product));
    search->setText(QStringLiteral("yjv22 3*50 "));
    QTest::keyClick(search, Qt::Key_Return);
    QPointer<QWidget> picker = WindowSlot(WindowKind::Product);
    QVERIFY(picker);
    // The picker receives the bill's text as typed, trailing blank included, and lists its results
    // at once.
    QCOMPARE(Child<QLineEdit>(picker, "edsearch")->text(), QStringLiteral("yjv22 3*50 "));
    QCOMPARE(Listed(Child<StringGrid>(picker, "advgrid")),
             QStringList({"YJV22-0.6/1kV 3*50+1*25", "YJV22-8.7/15kV 3*50"}));
    QCOMPARE(Child<QLabel>(picker, "ptitle")->text(), QStringLiteral("   电缆产品规格列表 (操作方法:双击电缆产品)"));
    // Nothing is picked until the user picks.
    QCoreApplication::processEvents();
    // Row 2 of the bill stays empty because opening the picker adds no line.
    QCOMPARE(Child<StringGrid>(&bill, "advgrid")->cell(TfrmSaleBill::ColXinghao, 2), QString());
    // The picker was never closed, so the test deletes it directly.
    delete picker.data();
  }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestProduct)
#include "test_product.moc"
