// The sale bill window on a fresh initial database: numbering and storing a
// new bill, the checks of a save, reloading a stored bill, and a save that
// fails half-way.
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "KrxDatabase.h"
#include "KrxField.h"
#include "KrxQuery.h"
#include "SaleBillTestParameters.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "uniFunction.h"
#include "uniSaleBill.h"
#include "uniType.h"

using velmor::StringGrid;
using velmor::test::MessageAnswers;

namespace {

using velmor::test::SeedScriptPath;

// A fresh database made from the initial script, with the two queries the
// window works through.
class BillDatabase {
 public:
  // Null, with the reason, when the engine cannot build the database.
  static std::unique_ptr<BillDatabase> Open(QString* why) {
    auto db = std::make_unique<BillDatabase>();
    try {
      QFile script(SeedScriptPath());
      if (!script.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("no seed script at ") + script.fileName();
        return nullptr;
      }
      // The name set here is the one both queries are bound to below, so the three must match for
      // the queries to reach this database.
      db->database.SetDatabaseName("SALEBILL");
      // The file lives inside the temporary directory, so every test gets its own fresh database,
      // which is deleted when the BillDatabase is destroyed.
      db->database.SetDatabaseFileName((db->dir.path() + QStringLiteral("/cpbill")).toStdString());
      // The database must be created and connected before any query runs; the seed script below
      // fills it through q1.
      db->database.CreateDataBase();
      db->database.Connect();
      db->q1.SetDatabaseName("SALEBILL");
      db->q2.SetDatabaseName("SALEBILL");
      // Only q1 runs with parameter checking off, and only for the whole seed script; q2 keeps its
      // default for the later statements.
      db->q1.SetParamCheck(false);
      db->q1.SetSQLText(script.readAll().toStdString());
      // The whole script is read into memory and sent as one ExecSQL; any engine exception from
      // these steps becomes a null result with its message.
      db->q1.ExecSQL();
      // Leaves q1 closed before it is handed to the window in ShowBill.
      db->q1.Close();
    } catch (const std::exception& e) {
      *why = QStringLiteral("the engine cannot build the initial database: ") + QString::fromStdString(e.what());
      return nullptr;
    }
    return db;
  }

  // Runs a select on q2 and returns the named field of its first row, or an empty QString when
  // there is no row. Closing first means a statement left open by an earlier call does not matter.
  QString Value(const QString& sql, const char* field) {
    q2.Close();
    q2.SetSQLText(sql.toStdString());
    q2.Open();
    q2.First();
    const QString value = q2.Eof() ? QString() : QString::fromStdString(q2.FieldByName(field).AsString());
    q2.Close();
    return value;
  }
  // Leaves q2 as it is after executing; the next Value or Exec closes it first.
  void Exec(const QString& sql) {
    q2.Close();
    q2.SetSQLText(sql.toStdString());
    q2.ExecSQL();
  }
  // Reads the bill-number counter row of the parameter table. A fresh database gives "0", and the
  // first stored bill raises it to "1".
  QString Counter() { return Value(QStringLiteral("select fparameter from pisysparameter where FName='单据编号'"), "fparameter"); }
  int Lines(const QString& interId) {
    // interId is pasted into the SQL unquoted, so it must be a number string. An empty result
    // turns into 0 through toInt.
    return Value(QStringLiteral("select count(*) as n from cqsalebill where FInterID=") + interId, "n").toInt();
  }

  // Members are destroyed in reverse order (q2, q1, database, dir), so the directory and file
  // outlast the database and both queries.
  QTemporaryDir dir;
  krx::TKrxDatabase database;
  krx::TKrxQuery q1{"KrxQ1"};
  krx::TKrxQuery q2{"KrxQ2"};
};

}  // namespace

// Declares why and db in the test's own scope, so it can appear at most once per test. QFAIL
// returns from the enclosing function, so it only fits void test slots.
#define OPEN_BILL_DATABASE()                                           \
  QString why;                                                         \
  std::unique_ptr<BillDatabase> db = BillDatabase::Open(&why);         \
  if (!db) QFAIL(qPrintable(why));

class TestSaleBillDb : public QObject {
  Q_OBJECT

 private:
  // Reassigning this in ShowBill builds the new window before the old one is destroyed. Both
  // windows are handed the same two queries.
  std::unique_ptr<TfrmSaleBill> bill_;
  // Points into bill_ and goes stale whenever the window is replaced; ShowBill refreshes it.
  StringGrid* grid_ = nullptr;
  // Rows 0 and 1 are header rows: the layout test finds the name header at (4,0), the colour
  // header at (13,0) and the colour 红 at (13,1). Bill lines therefore start at row 2.
  static constexpr int kFirst = 2;

  // Finds a control by object name. A missing one calls qFatal, which stops the whole test run
  // rather than failing one test.
  template <typename T>
  T* Child(const char* name) const {
    T* child = bill_->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
  }

  // interId "0" opens a new bill; a stored FInterID such as "1" makes the window show that bill.
  // The id is set after construction and before the window is shown.
  void ShowBill(BillDatabase& db, const QString& interId = QStringLiteral("0")) {
    bill_ = std::make_unique<TfrmSaleBill>(nullptr, &db.q1, &db.q2);
    grid_ = Child<StringGrid>("advgrid");
    bill_->BillInterID = interId;
    bill_->resize(1100, 700);
    bill_->show();
    bill_->activateWindow();
    // Activation only warns on failure, but later key-driven steps that need focus may then fail.
    if (!QTest::qWaitForWindowActive(bill_.get())) qWarning("bill window not active");
  }
  bool Type(int col, int row, const QString& text) {
    while (grid_->lastDataRow() < row) grid_->addRow();
    grid_->setCurrentCell(col, row);
    // Returns false when the cell refuses to open an editor or the commit is rejected; callers
    // wrap the result in QVERIFY.
    if (!grid_->startEdit(&text)) return false;
    return grid_->commitEdit();
  }
  // Columns 5 model, 6 specification, 9 quantity and 11 price. An empty price or quantity is not
  // typed at all, and the price goes in before the quantity.
  void Line(int row, const char* model, const char* spec, const char* qty, const char* price) {
    // QVERIFY inside this void helper only returns from the helper, so a failed step does not stop
    // the calling test.
    QVERIFY(Type(5, row, QString::fromUtf8(model)));
    QVERIFY(Type(6, row, QString::fromUtf8(spec)));
    if (*price) QVERIFY(Type(11, row, QString::fromLatin1(price)));
    if (*qty) QVERIFY(Type(9, row, QString::fromLatin1(qty)));
  }

 private slots:
  // Runs before every test. SysParas is global and some tests change it, so each test starts again
  // from the shared parameters with these overrides.
  void init() {
    UseSaleBillTestParameters();
    SysParas.BillPrefix = QStringLiteral("XS");
    SysParas.SaleColumnSource = QStringLiteral("1");
    SysParas.NameModelSpec = QStringLiteral("1");
    SysParas.StrictColourSum = QStringLiteral("0");
    SysParas.PromptOnSave = QStringLiteral("0");
  }
  void cleanup() { bill_.reset(); }

  // The bill number XS0001 is the prefix XS plus the counter "0" raised by one. Column 1 is
  // expected to be narrower than 5 pixels.
  void gridIsBuiltFromTheStoredLayout() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    QCOMPARE(grid_->colCount(), 24);
    QCOMPARE(grid_->cell(4, 0), QStringLiteral("产品名称"));
    QCOMPARE(grid_->cell(13, 1), QStringLiteral("红"));
    QCOMPARE(grid_->cell(13, 0), QStringLiteral("颜色"));
    QVERIFY(grid_->colWidth(1) < 5);
    QCOMPARE(Child<QLineEdit>("edBillNo")->text(), QStringLiteral("XS0001"));
  }

  // The model is set with setCell, so no editor runs. The specification list still matches the
  // catalogue model whatever the case of the typed text.
  void specificationListIsOfTheUpperCaseModel() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    grid_->setCell(5, kFirst, QStringLiteral("yjv-0.6/1kv"));
    grid_->setCurrentCell(6, kFirst);
    QCOMPARE(grid_->editorTypeOf(6, kFirst), velmor::EditorType::ComboEdit);
    QVERIFY(grid_->startEdit());
    QVERIFY(grid_->comboStrings().contains(QStringLiteral("3*4+1*2.5")));
    QVERIFY(grid_->comboStrings().contains(QStringLiteral("3*6+1*4")));
    // Cancelling leaves the specification cell as it was.
    grid_->cancelEdit();
  }

  // A new bill ignores a number typed by the user and takes the counter's next one. Saving
  // produces no message box, because PromptOnSave is "0".
  void newBillIsStoredUnderTheCountersNextNumber() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    Line(kFirst, "ZR-YJV", "3*4", "12.5", "3");
    Child<QLineEdit>("edBillNo")->setText(QStringLiteral("MY-OWN"));
    MessageAnswers answers;
    QVERIFY(bill_->SaveBill());
    QCOMPARE(answers.Texts(), QStringList());
    QCOMPARE(Child<QLineEdit>("edBillNo")->text(), QStringLiteral("XS0001"));
    QCOMPARE(bill_->BillInterID, QStringLiteral("1"));
    QCOMPARE(db->Counter(), QStringLiteral("1"));
    QCOMPARE(db->Lines(QStringLiteral("1")), 1);
    QCOMPARE(Child<QLabel>("lTitle")->text(), QStringLiteral(" 销售(送货)单 - 编辑"));
    // Columns 1 and 2 of the stored line both read "1" after the first save.
    QCOMPARE(grid_->cell(1, kFirst), QStringLiteral("1"));
    QCOMPARE(grid_->cell(2, kFirst), QStringLiteral("1"));
    // Saving it again keeps its number and replaces its lines.
    QVERIFY(bill_->SaveBill());
    QCOMPARE(db->Counter(), QStringLiteral("1"));
    QCOMPARE(db->Lines(QStringLiteral("1")), 1);
    // The next new bill shows XS0002, from counter 1 plus one.
    Child<QToolButton>("spnewbill")->click();
    QCOMPARE(Child<QLineEdit>("edBillNo")->text(), QStringLiteral("XS0002"));
  }

  // The duplicate check trims the typed number and ignores case, so " xs0001 " collides with the
  // stored XS0001. The failed save leaves the counter at 1.
  void aBillNumberDifferingOnlyInCaseIsRefused() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    Line(kFirst, "ZR-YJV", "3*4", "1", "1");
    QVERIFY(bill_->SaveBill());  // stored as XS0001
    Child<QToolButton>("spnewbill")->click();
    Line(kFirst, "ZR-VV", "3*2.5", "1", "1");
    Child<QLineEdit>("edBillNo")->setText(QStringLiteral(" xs0001 "));
    MessageAnswers answers;
    QVERIFY(!bill_->SaveBill());
    QCOMPARE(answers.Texts(), QStringList{QStringLiteral("单号已被使用。单号不允许重复，请更改！")});
    QCOMPARE(db->Counter(), QStringLiteral("1"));
  }

  // Each save stops at its first failed check and shows one message, so four failing saves give
  // four messages in check order. Nothing is stored and the counter stays "0".
  void checksComeInOrder() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    MessageAnswers answers;
    // A single space counts as no customer.
    Child<QComboBox>("edcs")->setEditText(QStringLiteral(" "));
    QVERIFY(!bill_->SaveBill());
    Child<QComboBox>("edcs")->setEditText(QStringLiteral("华东电器"));
    Child<QLineEdit>("edBillNo")->setText(QString());
    QVERIFY(!bill_->SaveBill());
    Child<QLineEdit>("edBillNo")->setText(QStringLiteral("A1"));
    // Under "2" a model without a specification is not a product line, so the bill has no product.
    SysParas.NameModelSpec = QStringLiteral("2");
    Line(kFirst, "ZR-YJV", "", "10", "");
    QVERIFY(!bill_->SaveBill());
    SysParas.NameModelSpec = QStringLiteral("1");
    SysParas.StrictColourSum = QStringLiteral("1");
    QVERIFY(!bill_->SaveBill());
    QCOMPARE(answers.Texts(), (QStringList{QStringLiteral("必须输入【客户名称】！"), QStringLiteral("必须输入【单号】！"),
                                           QStringLiteral("必须在表格中至少录入一个产品！"),
                                           QStringLiteral("第【1】行，总数量不等于各颜色数量之和，请检查！")}));
    QCOMPARE(db->Counter(), QStringLiteral("0"));
    QCOMPARE(db->Lines(QStringLiteral("1")), 0);
  }

  void emptyLinesAreDroppedAndTheRestRenumbered() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    // Under "3" a line with only a name is a product line.
    SysParas.NameModelSpec = QStringLiteral("3");
    Line(kFirst, "ZR-YJV", "3*4", "1", "2");
    QVERIFY(Type(4, kFirst + 2, QStringLiteral("护套线")));  // a name only counts under "3"
    // Lines sit at rows 2, 4 and 6, with rows 3 and 5 empty.
    Line(kFirst + 4, "ZR-VV", "3*2.5", "2", "5");
    QVERIFY(bill_->SaveBill());
    // The two empty rows are dropped: three lines remain on rows 2 to 4. The name-only line moves
    // from row 4 to row 3, and the last line is numbered 3 in column 0 and as FEntryID.
    QCOMPARE(grid_->lastDataRow(), kFirst + 2);
    QCOMPARE(grid_->cell(0, kFirst + 2), QStringLiteral("3"));
    QCOMPARE(grid_->cell(4, kFirst + 1), QStringLiteral("护套线"));
    QCOMPARE(db->Value(QStringLiteral("select max(FEntryID) as n from cqsalebill where FInterID=1"), "n"),
             QStringLiteral("3"));
  }

  // The apostrophes in the customer and memo test that header text survives storing and loading.
  // Columns 1 to 23 of the line are snapshotted after the save and compared after reopening the
  // stored bill.
  void aStoredBillReloadsCellForCell() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    Child<QComboBox>("edcs")->setEditText(QStringLiteral("O'Brien电器"));
    Child<QLineEdit>("edmemo")->setText(QStringLiteral("it's urgent"));
    Child<QComboBox>("edfukuan")->setEditText(QStringLiteral("货到付款"));
    Child<QDateEdit>("eddate")->setDate(QDate(2024, 3, 5));
    Line(kFirst, "ZR-YJV", "3*4", "", "3");
    // Colour columns 13 and 15 get 5 and 7 while the quantity is left empty.
    QVERIFY(Type(13, kFirst, QStringLiteral("5")));
    QVERIFY(Type(15, kFirst, QStringLiteral("7")));
    QVERIFY(Type(23, kFirst, QStringLiteral("两盘")));
    QVERIFY(bill_->SaveBill());
    QStringList stored;
    for (int col = 1; col < grid_->colCount(); ++col) stored << grid_->cell(col, kFirst);

    // Replaces the window with one opened on FInterID 1; grid_ now points to the new grid.
    ShowBill(*db, QStringLiteral("1"));
    QCOMPARE(Child<QLabel>("lTitle")->text(), QStringLiteral(" 销售(送货)单 - 编辑"));
    QCOMPARE(Child<QComboBox>("edcs")->currentText(), QStringLiteral("O'Brien电器"));
    QCOMPARE(Child<QLineEdit>("edmemo")->text(), QStringLiteral("it's urgent"));
    QCOMPARE(Child<QComboBox>("edfukuan")->currentText(), QStringLiteral("货到付款"));
    QCOMPARE(Child<QDateEdit>("eddate")->date(), QDate(2024, 3, 5));
    QStringList loaded;
    for (int col = 1; col < grid_->colCount(); ++col) loaded << grid_->cell(col, kFirst);
    QCOMPARE(loaded, stored);
    // Column 14 is an unused colour and stays empty rather than showing 0.
    QCOMPARE(grid_->cell(14, kFirst), QString());  // an unused colour stays empty
    // 36.00 is (5 + 7) × 3, so the empty quantity counts as the colour total 12.
    QCOMPARE(Child<QLabel>("pamount")->text(), QStringLiteral("36.00"));
  }

  void productsGoIntoTheNextFreeLine() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    // Gives catalogue model 1 a price and code, so the added line can be checked for them.
    db->Exec(QStringLiteral("update cqproduct set FFactoryPrice=12.5, FBianma='P1' where FModelID=1"));
    PostAddProduct(bill_.get(), 1);
    // Delivers the posted add-product events at once and in posting order, so the checks below see
    // their effect.
    QCoreApplication::sendPostedEvents(bill_.get(), WM_ADDPRODUCT);
    QCOMPARE(grid_->lastDataRow(), kFirst);  // the empty first line took it
    QCOMPARE(grid_->cell(3, kFirst), QStringLiteral("P1"));
    QCOMPARE(grid_->cell(5, kFirst), QStringLiteral("YJV-0.6/1kV"));
    QCOMPARE(grid_->cell(6, kFirst), QStringLiteral("3*4+1*2.5"));
    QCOMPARE(grid_->cell(10, kFirst), QStringLiteral("米"));
    QCOMPARE(grid_->cell(11, kFirst), QStringLiteral("12.5"));
    // An added product leaves the quantity empty.
    QCOMPARE(grid_->cell(9, kFirst), QString());
    // The next one appends a line; a name-only line after it counts as free.
    PostAddProduct(bill_.get(), 2);
    QCoreApplication::sendPostedEvents(bill_.get(), WM_ADDPRODUCT);
    QCOMPARE(grid_->lastDataRow(), kFirst + 1);
    QCOMPARE(grid_->cell(6, kFirst + 1), QStringLiteral("3*6+1*4"));
    grid_->addRow();
    // A row holding only a name still counts as free: product 1 fills it and replaces the name
    // with the catalogue's, and product 2 appends row 5.
    grid_->setCell(4, kFirst + 2, QStringLiteral("护套线"));
    PostAddProduct(bill_.get(), 1);
    PostAddProduct(bill_.get(), 2);
    QCoreApplication::sendPostedEvents(bill_.get(), WM_ADDPRODUCT);
    QCOMPARE(grid_->lastDataRow(), kFirst + 3);
    QCOMPARE(grid_->cell(4, kFirst + 2), QStringLiteral("交联聚乙烯绝缘聚氯乙烯护套电力电缆"));
    QCOMPARE(grid_->cell(6, kFirst + 3), QStringLiteral("3*6+1*4"));
  }

  void barcodesAddLinesOfQuantityOne() {
    OPEN_BILL_DATABASE();
    // Barcode parameters are set before the window is built. With a minimum length of 5, the four
    // characters "6900" do not trigger a lookup.
    SysParas.BarcodeEnabled = QStringLiteral("1");
    SysParas.BarcodeMinLength = QStringLiteral("5");
    ShowBill(*db);
    db->Exec(QStringLiteral("update cqproduct set ftiaoma='69001', FFactoryPrice=12.5 where FModelID=1"));
    auto* search = Child<QLineEdit>("edsearch");
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("6900"));
    QCoreApplication::sendPostedEvents(bill_.get(), WM_ADDPRODUCT);
    QCOMPARE(search->text(), QStringLiteral("6900"));
    QCOMPARE(grid_->cell(5, kFirst), QString());
    QTest::keyClicks(search, QStringLiteral("1"));
    QCoreApplication::sendPostedEvents(bill_.get(), WM_ADDPRODUCT);
    // At five characters the code matches ftiaoma; the field clears and keeps focus for the next
    // scan.
    QCOMPARE(search->text(), QString());
    QVERIFY(search->hasFocus());
    QTest::keyClicks(search, QStringLiteral("69001"));
    QCoreApplication::sendPostedEvents(bill_.get(), WM_ADDPRODUCT);
    // A second scan of the same code adds its own line of quantity 1.00 rather than raising the
    // first, so the total is 2 × 12.50 = 25.00.
    for (int row : {kFirst, kFirst + 1}) {
      QCOMPARE(grid_->cell(5, row), QStringLiteral("YJV-0.6/1kV"));
      QCOMPARE(grid_->cell(9, row), QStringLiteral("1.00"));
      QCOMPARE(grid_->cell(12, row), QStringLiteral("12.50"));
    }
    QCOMPARE(Child<QLabel>("pamount")->text(), QStringLiteral("25.00"));
  }

  void priceHistoryShowsTheFiveLatestSales() {
    OPEN_BILL_DATABASE();
    // Seven sales of the same product on 1 to 7 January at prices 11 to 17, each to a different
    // customer. The '2024-01-0%1' date pattern only holds for single-digit days.
    for (int day = 1; day <= 7; ++day) {
      db->Exec(QStringLiteral("insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,fxinghao,fguige,fprice) "
                              "values(%1,1,'B%1','2024-01-0%1','客户%1','ZR-YJV','3*4',%2)")
                   .arg(day)
                   .arg(10 + day));
    }
    ShowBill(*db);
    // Typed in lower case, the model still matches the stored "ZR-YJV".
    QVERIFY(Type(5, kFirst, QStringLiteral("zr-yjv")));
    QVERIFY(Type(6, kFirst, QStringLiteral("3*4")));
    auto* prices = Child<StringGrid>("gridprice");
    QCOMPARE(prices->cell(0, 1), QStringLiteral("1"));
    QCOMPARE(prices->cell(3, 1), QStringLiteral("客户7"));
    QCOMPARE(prices->cell(2, 1), QStringLiteral("17"));
    QCOMPARE(prices->cell(3, 5), QStringLiteral("客户3"));
    // Row 0 is the header; rows 1 to 5 hold the five latest sales, newest first. Row 1 is customer
    // 7 at 17, and row 5 is customer 3.
    QCOMPARE(prices->rowCount(), 6);
  }

  void aSaveFailingHalfWayChangesNothing() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    Line(kFirst, "ZR-YJV", "3*4", "1", "1");
    QVERIFY(bill_->SaveBill());
    // Records the stored quantity so the failed save below can be checked not to have changed it.
    const QString before = db->Value(QStringLiteral("select fqty from cqsalebill where FInterID=1"), "fqty");
    QVERIFY(Type(9, kFirst, QStringLiteral("4")));
    Line(kFirst + 1, "ZR-VV", "3*2.5", "1", "1");
    // setCell bypasses the editor, so the bad price reaches the save unchecked.
    grid_->setCell(11, kFirst + 1, QStringLiteral("not a price"));  // the engine refuses this value
    MessageAnswers answers({QMessageBox::Ok, QMessageBox::No});  // the engine's message, then "not kept"
    QVERIFY(!bill_->SaveBill());
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY(answers.Texts().first().contains(QStringLiteral("Native error")));
    // The failed save stores none of its changes: still one line, the same quantity and the same
    // counter.
    QCOMPARE(db->Lines(QStringLiteral("1")), 1);
    QCOMPARE(db->Value(QStringLiteral("select fqty from cqsalebill where FInterID=1"), "fqty"), before);
    QCOMPARE(db->Counter(), QStringLiteral("1"));
    // A new bill that fails keeps its "0" and the counter.
    Child<QToolButton>("spnewbill")->click();
    Line(kFirst, "ZR-VV", "3*2.5", "1", "1");
    // A new bill whose save fails keeps BillInterID "0", leaves the counter at 1 and still shows
    // XS0002.
    grid_->setCell(12, kFirst, QStringLiteral("x"));
    QVERIFY(!bill_->SaveBill());
    QCOMPARE(bill_->BillInterID, QStringLiteral("0"));
    QCOMPARE(db->Counter(), QStringLiteral("1"));
    QCOMPARE(Child<QLineEdit>("edBillNo")->text(), QStringLiteral("XS0002"));
  }

  // The counter was reset or a number typed for another bill: a new bill
  // never shares a stored bill's number; it takes the next free one, says
  // so even when saves are not confirmed, and the counter moves past it.
  void aTakenNumberIsPassedOverAndTold() {
    // Stores XS0001 as FInterID 1 and a lower-case xs0002 as FInterID 2, while the counter stays
    // "0". The window therefore first proposes XS0001.
    OPEN_BILL_DATABASE();
    for (const char* number : {"XS0001", "xs0002"})
      db->Exec(QStringLiteral("insert into cqsalebill(FInterID,FEntryID,fbillno,fcs,fxinghao) values(%1,1,'%2','甲','YJV')")
                   .arg(number[0] == 'X' ? 1 : 2)
                   .arg(QString::fromLatin1(number)));
    ShowBill(*db);
    Line(kFirst, "ZR-YJV", "3*4", "1", "1");
    Child<QLineEdit>("edBillNo")->setText(QStringLiteral("A-1"));
    MessageAnswers answers;
    QVERIFY(bill_->SaveBill());
    // Both stored numbers are skipped, the lower-case one too, so the bill gets XS0003. The
    // message appears although PromptOnSave is "0".
    QCOMPARE(answers.Texts(), QStringList{"销售(送货)单保存成功。\n单号XS0001已被其他单据使用，本单的单号为XS0003。"});
    QCOMPARE(Child<QLineEdit>("edBillNo")->text(), QStringLiteral("XS0003"));
    QCOMPARE(db->Value(QStringLiteral("select fbillno from cqsalebill where FInterID=3"), "fbillno"), QStringLiteral("XS0003"));
    // The counter jumps to 3 so that the next new bill proposes XS0004.
    QCOMPARE(db->Counter(), QStringLiteral("3"));
    MessageAnswers quiet;
    Child<QToolButton>("spnewbill")->click();
    QCOMPARE(Child<QLineEdit>("edBillNo")->text(), QStringLiteral("XS0004"));
    Line(kFirst, "ZR-VV", "3*4", "1", "1");
    QVERIFY(bill_->SaveBill());
    QCOMPARE(quiet.Texts(), QStringList());  // a free number: nothing to tell
  }

  void afterASaveTheTotalsAreThoseOfTheStoredLines() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    Line(kFirst, "ZR-YJV", "3*4", "2", "5");
    // A quantity and price with no model count in the totals before saving: 2 × 5 + 3 × 4 = 22.00.
    QVERIFY(Type(9, kFirst + 1, QStringLiteral("3")));  // no model: no product line
    QVERIFY(Type(11, kFirst + 1, QStringLiteral("4")));
    QCOMPARE(Child<QLabel>("pamount")->text(), QStringLiteral("22.00"));
    // The save drops the line without a model and recomputes the totals from the stored line
    // alone: quantity 2.00 and amount 10.00.
    QVERIFY(bill_->SaveBill());
    QCOMPARE(grid_->lastDataRow(), kFirst);
    QCOMPARE(Child<QLabel>("pqty")->text(), QStringLiteral("2.00"));
    QCOMPARE(Child<QLabel>("pamount")->text(), QStringLiteral("10.00"));
    QCOMPARE(Child<QLabel>("pdaxie")->text(), MoneyToChinese(10));
  }

  // 新增 and closing ask before a changed bill is lost; a bill unchanged
  // since it was shown, loaded, saved or cleared is not asked about.
  void aChangedBillIsAskedAboutBeforeItIsLost() {
    // MessageAnswers records each question and answers it from its list. Every check sits in its
    // own block, so each recorder only sees the questions asked while it exists.
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    {
      MessageAnswers unasked;
      Child<QToolButton>("spnewbill")->click();
      QVERIFY(unasked.Asked().isEmpty());
    }
    QVERIFY(Type(5, kFirst, QStringLiteral("ZR-YJV")));
    {
      // Cancel on 新增 keeps the typed model in the grid.
      MessageAnswers cancel({QMessageBox::Cancel});
      Child<QToolButton>("spnewbill")->click();
      QCOMPARE(cancel.Texts(), QStringList{"是否保存当前单据？"});
      QCOMPARE(cancel.Asked().first().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      QCOMPARE(grid_->cell(5, kFirst), QStringLiteral("ZR-YJV"));  // kept
    }
    {
      // Yes saves the bill as FInterID 1 before clearing, and the cleared bill counts as
      // unchanged.
      MessageAnswers save({QMessageBox::Yes});
      Child<QToolButton>("spnewbill")->click();
      QCOMPARE(db->Lines(QStringLiteral("1")), 1);  // 是 saved it first
      QCOMPARE(grid_->cell(5, kFirst), QString());
      QCOMPARE(bill_->BillInterID, QStringLiteral("0"));
      QVERIFY(!bill_->HasUnsavedChanges());
    }
    // Typing into a header box counts as a change.
    QTest::keyClicks(Child<QLineEdit>("edmemo"), QStringLiteral("urgent"));
    QVERIFY(bill_->HasUnsavedChanges());
    {
      // No discards the change and clears the header box.
      MessageAnswers discard({QMessageBox::No});
      Child<QToolButton>("spnewbill")->click();
      QCOMPARE(discard.Texts().size(), 1);
      QCOMPARE(Child<QLineEdit>("edmemo")->text(), QString());
    }
    // A stored bill that was only loaded closes without a question.
    ShowBill(*db, QStringLiteral("1"));
    QVERIFY(!bill_->HasUnsavedChanges());
    {
      MessageAnswers unasked;
      // A bill that was only loaded closes without a question.
      QVERIFY(bill_->close());
      QVERIFY(unasked.Asked().isEmpty());
    }
    ShowBill(*db, QStringLiteral("1"));
    QVERIFY(Type(9, kFirst, QStringLiteral("8")));
    {
      MessageAnswers cancel({QMessageBox::Cancel});
      // Cancel on close makes close() return false and keeps the window open.
      QVERIFY(!bill_->close());
      QVERIFY(bill_->isVisible());
    }
    {
      MessageAnswers discard({QMessageBox::No});
      QVERIFY(bill_->close());
    }
    // Bill 1 was saved with a model only, so its stored quantity reads empty; it still reads empty
    // because the 8 was discarded.
    QCOMPARE(db->Value(QStringLiteral("select fqty from cqsalebill where FInterID=1"), "fqty"), QString());  // the 8 was not kept
  }

  // The price history is read when the line's product changes, not on each
  // click or edit within it.
  void priceHistoryIsReadOncePerProduct() {
    // The first sale at price 11 is read when the line gets its product. The second sale, at 12
    // and dated later, is inserted afterwards.
    OPEN_BILL_DATABASE();
    db->Exec(QStringLiteral("insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,fxinghao,fguige,fprice) "
                            "values(1,1,'B1','2024-01-01','甲','ZR-YJV','3*4',11)"));
    ShowBill(*db);
    Line(kFirst, "ZR-YJV", "3*4", "1", "");
    auto* prices = Child<StringGrid>("gridprice");
    QCOMPARE(prices->cell(2, 1), QStringLiteral("11"));
    db->Exec(QStringLiteral("insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,fxinghao,fguige,fprice) "
                            "values(2,1,'B2','2024-02-01','乙','ZR-YJV','3*4',12)"));
    QVERIFY(Type(11, kFirst, QStringLiteral("13")));  // an edit within the product
    grid_->setCurrentCell(4, kFirst);                  // a move within it
    // Neither a price edit nor a move inside the same line reads the history again, so it still
    // shows 11.
    QCOMPARE(prices->cell(2, 1), QStringLiteral("11"));
    // A specification equal after trimming is the same product and does not trigger a read.
    QVERIFY(Type(6, kFirst, QStringLiteral("3*4 ")));  // the same once trimmed
    QCOMPARE(prices->cell(2, 1), QStringLiteral("11"));
    QVERIFY(Type(6, kFirst, QStringLiteral("3*6")));
    // Leaving the product and returning reads the history anew, and the newer sale at 12 comes
    // first.
    QVERIFY(Type(6, kFirst, QStringLiteral("3*4")));  // another product and back: read anew
    QCOMPARE(prices->cell(2, 1), QStringLiteral("12"));
  }

  // The drop-down cells of a bill line on the catalogue's lists: typed in
  // lower case, the model completes to the catalogue's; the arrows pick a
  // specification of it; Enter stores each and moves on.
  void aLineIsTypedThroughItsDropDownCells() {
    OPEN_BILL_DATABASE();
    ShowBill(*db);
    grid_->setFocus();
    grid_->setCurrentCell(5, kFirst);
    // The first key goes to the grid and opens the cell editor; the following keys go to whatever
    // widget then has focus.
    QTest::keyClicks(grid_, QStringLiteral("y"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jv"));
    // Enter stores the completed catalogue model, fills the default unit and moves to column 6.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(grid_->cell(5, kFirst), QStringLiteral("YJV-0.6/1kV"));
    QCOMPARE(grid_->cell(10, kFirst), QStringLiteral("米"));  // the default unit
    QCOMPARE(grid_->col(), 6);
    // Alt+Down opens the specification list; the two Downs and Enter pick 3*6+1*4, store it and
    // move to column 7.
    QTest::keyClick(grid_, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(grid_->cell(6, kFirst), QStringLiteral("3*6+1*4"));
    QCOMPARE(grid_->col(), 7);
    QVERIFY(bill_->HasUnsavedChanges());
  }
};

// QTEST_MAIN builds the application and runs each private slot between init and cleanup. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSaleBillDb)
#include "test_salebill_db.moc"
