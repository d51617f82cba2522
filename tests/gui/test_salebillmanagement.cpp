// The bill search window on stored bills: the period and its quick dates,
// one line per bill with its sums, the footer, opening, starting and
// deleting bills, the export, and a failing search.
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "LocaleSettings.h"
#include "QuickDates.h"
#include "SaleListTestData.h"
#include "SaleQuerySql.h"
#include "SeededDatabase.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "Today.h"
#include "XlsReader.h"
#include "uniFunction.h"
#include "uniSaleReport.h"
#include "unisalebillmanagement.h"
#include "uniType.h"

using velmor::StringGrid;
using velmor::test::MessageAnswers;
using velmor::test::SeededDatabase;

namespace {

// Tests that depend on today read this fixed date. Its month is March 2024, which has a bill on
// its last day.
const QDate kToday(2024, 3, 15);  // a Friday

}  // namespace

class TestSaleBillManagement : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir config_;
  // Each Show replaces the window, and cleanup destroys it, so every test starts on a new window.
  std::unique_ptr<Tfrmsalebillmanagement> window_;
  StringGrid* grid_ = nullptr;

  // The window gets the seeded database's two queries and its print object. The test then waits
  // for the window to be exposed, so that column widths and geometry are settled before any
  // checks.
  void Show(SeededDatabase& db) {
    window_ = std::make_unique<Tfrmsalebillmanagement>(nullptr, &db.q1, &db.q2, &db.print);
    grid_ = ChildOf<StringGrid>(window_.get(), "advgrid");
    window_->resize(1100, 600);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // The texts of one column over the data rows.
  QStringList Column(int col) const {
    QStringList texts;
    for (int row = grid_->firstDataRow(); row <= grid_->lastDataRow(); ++row) texts << grid_->cell(col, row);
    return texts;
  }

  // Five bills are stored: one on 29 February and one on 1 April lie just outside March. They
  // check both ends of the month's period. Each tuple holds the id, the bill number, the date, the
  // customer, then name, model, spec, quantity, unit, price and amount.
  void StoreMarch(SeededDatabase& db) {
    StoreLines(db, {
                       {1, "XS0001", QDate(2024, 2, 29), "二月客户", "电力电缆", "YJV", "3*4", "1", "米", "2", "2.00"},
                       {2, "XS0002", QDate(2024, 3, 20), "华东电气", "电力电缆", "YJV", "3*4", "10", "米", "2", "20.00"},
                       {3, "XS0003", QDate(2024, 3, 1), "O'Neil电缆厂", "控制电缆", "KVV", "7*1.5", "5", "米", "3", "15.00"},
                       {4, "XS0004", QDate(2024, 3, 31), "华东电气", "铜芯线", "BV", "2.5", "100", "米", "1.2", "120.00"},
                       {5, "XS0005", QDate(2024, 4, 1), "四月客户", "铜芯线", "BV", "2.5", "1", "米", "1", "1.00"},
                   });
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    // The configuration goes into the temporary directory, and today is fixed to kToday for every
    // test.
    PrepareSaleListTests(config_, kToday);
  }
  // The sale-list parameters are restored before each test, so a test that changes SysParas does
  // not affect the next one.
  void init() { UseSaleListParameters(); }
  void cleanup() {
    window_.reset();
    // A test that replaced the save-file dialog has it removed here, even if that test failed.
    SetSaveFileChooser(nullptr);
  }
  void cleanupTestCase() { SetTodaySource(nullptr); }

  // The period opens on the first and last day of kToday's month. The bills are ordered by date:
  // 1, 20 and 31 March.
  void opensOnThisMonthsBillsInDateOrder() {
    OPEN_SEEDED_DATABASE(db);
    StoreMarch(*db);
    Show(*db);
    QCOMPARE(ChildOf<QDateEdit>(window_.get(), "dtpfrom")->date(), QDate(2024, 3, 1));
    QCOMPARE(ChildOf<QDateEdit>(window_.get(), "dtpto")->date(), QDate(2024, 3, 31));
    // The bill dated on the last day of the period is listed.
    QCOMPARE(Column(2), (QStringList{"XS0003", "XS0002", "XS0004"}));
    // Column 0 is a running row number and column 1 holds the FInterID.
    QCOMPARE(Column(0), (QStringList{"1", "2", "3"}));
    QCOMPARE(Column(1), (QStringList{"3", "2", "4"}));
    QCOMPARE(Column(3), (QStringList{velmor::FormatShortDate(QDate(2024, 3, 1)), velmor::FormatShortDate(QDate(2024, 3, 20)),
                                     velmor::FormatShortDate(QDate(2024, 3, 31))}));
    QCOMPARE(Column(4), (QStringList{"O'Neil电缆厂", "华东电气", "华东电气"}));
    const QStringList captions = {"", "ID", "单号", "日期", "客户名称", "数量", "金额", "合同号", "制单人", "经手人", "业务员", "备注"};
    const int widths[] = {30, 0, 64, 70, 150, 85, 90, 60, 55, 55, 55, 150};
    // The widths are the least; a text that needs more widens its column.
    for (int col = 0; col < captions.size(); ++col) {
      QCOMPARE(grid_->cell(col, 0), captions[col]);
      QVERIFY(grid_->colWidth(col) >= widths[col]);
    }
    // The ID column stays hidden at width 0.
    QCOMPARE(grid_->colWidth(1), 0);
    const QFontMetrics metrics(grid_->font());
    QVERIFY(grid_->colWidth(3) > metrics.horizontalAdvance(velmor::FormatShortDate(QDate(2024, 3, 31))));
    // The footer sums the listed bills only: quantities 10 + 5 + 100 = 115 and amounts 20 + 15 +
    // 120 = 155.
    QCOMPARE(grid_->cell(5, grid_->footerRow()), QStringLiteral("115.00"));
    QCOMPARE(grid_->cell(6, grid_->footerRow()), QStringLiteral("155.00"));
    // Amount data cells are right-aligned, while header cells are centred.
    QCOMPARE(grid_->effectiveAlignment(6, 1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(grid_->effectiveAlignment(4, 0) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    velmor::test::SaveScreenshot(window_.get(), QStringLiteral("march"));
  }

  void quickDatesCoverTheirPeriods() {
    struct Case {
      QDate today;
      QuickDate item;
      QDate from;
      QDate to;
    };
    // A week runs Monday to Sunday. Sunday 17 March 2024 gives 11 to 17 March, and Sunday 31
    // December 2023 gives 25 to 31 December. February 2024 ends on the 29th. Yesterday, two days
    // and three days count back from today across month and year ends: for 1 March 2024 that is 29
    // February, and 28 February to 1 March.
    const Case cases[] = {
        {QDate(2024, 3, 17), QuickDate::Week, QDate(2024, 3, 11), QDate(2024, 3, 17)},  // a Sunday
        {QDate(2024, 3, 11), QuickDate::Week, QDate(2024, 3, 11), QDate(2024, 3, 17)},  // a Monday
        {QDate(2023, 12, 31), QuickDate::Week, QDate(2023, 12, 25), QDate(2023, 12, 31)},
        {QDate(2024, 2, 10), QuickDate::Month, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2023, 12, 31), QuickDate::Month, QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {QDate(2024, 7, 4), QuickDate::Year, QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {QDate(2024, 3, 15), QuickDate::Today, QDate(2024, 3, 15), QDate(2024, 3, 15)},
        {QDate(2024, 3, 1), QuickDate::Yesterday, QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {QDate(2024, 1, 1), QuickDate::TwoDays, QDate(2023, 12, 31), QDate(2024, 1, 1)},
        {QDate(2024, 3, 1), QuickDate::ThreeDays, QDate(2024, 2, 28), QDate(2024, 3, 1)},
    };
    for (const Case& c : cases) {
      const DateRange range = QuickDateRange(c.item, c.today);
      QCOMPARE(range.from, c.from);
      QCOMPARE(range.to, c.to);
    }
  }

  // The stored bills fall on both sides of the week of Sunday 17 March, on 10 and 18 March. Only
  // the two bills on the Monday and the Sunday of that week should be listed.
  void theWeekItemOfTheMenuSearchesMondayToSunday() {
    OPEN_SEEDED_DATABASE(db);
    StoreLines(*db, {
                        {1, "XS0001", QDate(2024, 3, 10), "上周日", "电缆", "YJV", "3*4", "1", "米", "1", "1.00"},
                        {2, "XS0002", QDate(2024, 3, 11), "周一", "电缆", "YJV", "3*4", "1", "米", "1", "1.00"},
                        {3, "XS0003", QDate(2024, 3, 17), "周日", "电缆", "YJV", "3*4", "1", "米", "1", "1.00"},
                        {4, "XS0004", QDate(2024, 3, 18), "下周一", "电缆", "YJV", "3*4", "1", "米", "1", "1.00"},
                    });
    Show(*db);
    // Today is moved to a Sunday only while the menu item runs, then set back to kToday for the
    // rest of the test.
    SetTodaySource([] { return QDate(2024, 3, 17); });  // a Sunday
    auto* menu = ChildOf<QMenu>(window_.get(), "pm");
    QStringList captions;
    for (QAction* action : menu->actions()) captions << action->text();
    // The popup menu holds seven quick-date items in this order.
    QCOMPARE(captions, (QStringList{"今日", "昨天", "近两日", "近三日", "今周", "今月", "今年"}));
    menu->findChild<QAction*>(QStringLiteral("ntoweek"))->trigger();
    SetTodaySource([] { return kToday; });
    QCOMPARE(ChildOf<QDateEdit>(window_.get(), "dtpfrom")->date(), QDate(2024, 3, 11));
    QCOMPARE(ChildOf<QDateEdit>(window_.get(), "dtpto")->date(), QDate(2024, 3, 17));
    QCOMPARE(Column(4), (QStringList{"周一", "周日"}));
  }

  void enterInTheToPickerSearches() {
    OPEN_SEEDED_DATABASE(db);
    StoreMarch(*db);
    Show(*db);
    ChildOf<QDateEdit>(window_.get(), "dtpfrom")->setDate(QDate(2024, 4, 1));
    auto* to = ChildOf<QDateEdit>(window_.get(), "dtpto");
    to->setDate(QDate(2024, 4, 30));
    // Setting both dates does not search by itself. The list still shows the three March bills.
    QCOMPARE(Column(2).size(), 3);  // nothing searched yet
    to->setFocus();
    // The spy counts the Return key on the line edit inside the "to" picker, which shows that
    // exactly one Enter was handled.
    QSignalSpy enters(to->findChild<QLineEdit*>(), &QLineEdit::returnPressed);
    QTest::keyClick(to, Qt::Key_Return);
    QCOMPARE(enters.count(), 1);  // one search
    QCOMPARE(Column(2), (QStringList{"XS0005"}));
    // Enter in the "from" picker does not search.
    ChildOf<QDateEdit>(window_.get(), "dtpfrom")->setDate(QDate(2024, 3, 1));
    QTest::keyClick(ChildOf<QDateEdit>(window_.get(), "dtpfrom"), Qt::Key_Return);
    QCOMPARE(Column(2), (QStringList{"XS0005"}));
  }

  // The three lines of bill 7 add up to 1.5 + 2 + 3.25 = 6.75 in quantity and 3 + 9 + 32.50 =
  // 44.50 in amount.
  void aBillOfThreeLinesIsOneLineWithItsSums() {
    OPEN_SEEDED_DATABASE(db);
    StoreLines(*db, {
                        {7, "XS0007", QDate(2024, 3, 5), "华东电气", "电力电缆", "YJV", "3*4", "1.5", "米", "2", "3.00", "月底结清"},
                        {7, "XS0007", QDate(2024, 3, 5), "华东电气", "控制电缆", "KVV", "7*1.5", "2", "米", "4.5", "9.00", "月底结清"},
                        {7, "XS0007", QDate(2024, 3, 5), "华东电气", "铜芯线", "BV", "2.5", "3.25", "卷", "10", "32.50", "月底结清"},
                    });
    // A bill written by other means, whose lines do not start at 1.
    db->Exec(QStringLiteral("insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,fmemo,fxinghao,fqty,famount) "
                            "values(8,5,'XS0008','2024-03-06','华东电气','补录','YJV',1,1)"));
    Show(*db);
    QCOMPARE(Column(2), (QStringList{"XS0007", "XS0008"}));
    QCOMPARE(Column(11), (QStringList{"月底结清", "补录"}));
    db->Exec(QStringLiteral("delete from cqsalebill where FInterID=8"));
    // sbsearchClick searches again without going through the button, so the deleted bill 8
    // disappears from the list.
    window_->sbsearchClick();
    QCOMPARE(Column(2), (QStringList{"XS0007"}));
    QCOMPARE(Column(5), (QStringList{"6.75"}));
    QCOMPARE(Column(6), (QStringList{"44.50"}));
    QCOMPARE(Column(11), (QStringList{"月底结清"}));
    // The maker, handler and salesperson columns show the values that StoreLines writes for the
    // bill.
    QCOMPARE(Column(8), (QStringList{"张三"}));
    QCOMPARE(Column(9), (QStringList{"李四"}));
    QCOMPARE(Column(10), (QStringList{"王五"}));
  }

  void footerSumsHaveTheQuantityDecimalsButAtLeastTwo() {
    struct Case {
      const char* qtyDecimals;
      const char* qtyCell;
      const char* qtyFooter;
      const char* amountFooter;
    };
    // With three quantity decimals the amount footer also shows three. With no decimals, the cell
    // 6.75 shows as 7, and the footer shows 7.00 rather than 6.75. This is the rounded quantity
    // written with at least two decimals.
    const Case cases[] = {
        {"0.000", "6.750", "6.750", "44.500"},
        {"0", "7", "7.00", "44.50"},
    };
    OPEN_SEEDED_DATABASE(db);
    StoreLines(*db, {
                        {7, "XS0007", QDate(2024, 3, 5), "华东电气", "电力电缆", "YJV", "3*4", "1.5", "米", "2", "3.00"},
                        {7, "XS0007", QDate(2024, 3, 5), "华东电气", "铜芯线", "BV", "2.5", "5.25", "米", "7.8", "41.50"},
                    });
    for (const Case& c : cases) {
      // The parameter must be changed before Show, so that the new window reads it. Each Show
      // replaces the previous window.
      SysParas.QtyDecimals = QString::fromLatin1(c.qtyDecimals);
      Show(*db);
      QCOMPARE(grid_->cell(5, 1), QString::fromLatin1(c.qtyCell));
      QCOMPARE(grid_->cell(5, grid_->footerRow()), QString::fromLatin1(c.qtyFooter));
      QCOMPARE(grid_->cell(6, grid_->footerRow()), QString::fromLatin1(c.amountFooter));
    }
  }

  void anEmptyPeriodLeavesOneEmptyLineAndZeroSums() {
    OPEN_SEEDED_DATABASE(db);
    Show(*db);
    // The grid has three rows: the header, one empty data row and the footer.
    QCOMPARE(grid_->rowCount(), 3);
    QCOMPARE(Column(2), (QStringList{""}));
    QCOMPARE(grid_->cell(5, grid_->footerRow()), QStringLiteral("0.00"));
    QCOMPARE(grid_->cell(6, grid_->footerRow()), QStringLiteral("0.00"));
    // Neither deleting nor opening does anything on the empty line.
    MessageAnswers answers({QMessageBox::Yes});
    ChildOf<QToolButton>(window_.get(), "sbdelete")->click();
    BillWindowWatch watch([](TfrmSaleBill*) {});
    window_->advgridDblClick(1);
    QVERIFY(!watch.opened());
    QCOMPARE(answers.Texts(), QStringList());
  }

  void deletingAsksFirstThenTheBillIsGoneEverywhere() {
    OPEN_SEEDED_DATABASE(db);
    StoreMarch(*db);
    Show(*db);
    // Row 1 is the earliest March bill, XS0003.
    grid_->setCurrentCell(2, 1);  // XS0003 of O'Neil电缆厂
    {
      MessageAnswers answers({QMessageBox::No});
      ChildOf<QToolButton>(window_.get(), "sbdelete")->click();
      // The question names the bill as its number, a hyphen and its customer. It is asked with no
      // icon and with Yes and No buttons.
      QCOMPARE(answers.Texts(), QStringList{"确实要删除销售(送货)单【XS0003-O'Neil电缆厂】吗？"});
      QCOMPARE(answers.Asked().first().icon, velmor::MsgIcon::None);
      QCOMPARE(answers.Asked().first().buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // Answering No keeps all three bills in the list.
    QCOMPARE(Column(2), (QStringList{"XS0003", "XS0002", "XS0004"}));
    {
      MessageAnswers answers({QMessageBox::Yes});
      ChildOf<QToolButton>(window_.get(), "sbdelete")->click();
    }
    QCOMPARE(Column(2), (QStringList{"XS0002", "XS0004"}));
    QCOMPARE(db->Value(QStringLiteral("select count(*) from cqsalebill where FInterID=3")), QStringLiteral("0"));

    // The sale report reads the same database. It must show neither the records nor the summaries
    // of the deleted bill.
    TfrmSaleReport report(nullptr, &db->q1, &db->q2, &db->print);
    report.show();
    auto* records = ChildOf<StringGrid>(&report, "advgrid1");
    auto* summary = ChildOf<StringGrid>(&report, "advgrid2");
    report.sClick();
    for (int row = records->firstDataRow(); row <= records->lastDataRow(); ++row)
      QVERIFY(records->cell(2, row) != QStringLiteral("XS0003"));
    // The records footer total of 140.00 is 20 + 120, the two March bills that remain.
    QCOMPARE(records->cell(14, records->footerRow()), QStringLiteral("140.00"));
    ChildOf<QTabWidget>(&report, "pc")->setCurrentIndex(1);
    // Each grouping of the summary tab is searched in turn. The radio name is passed as the
    // failure message.
    for (const char* radio : {"rbcs", "rbcp", "rbcscp", "rbcpcs"}) {
      ChildOf<QRadioButton>(&report, radio)->setChecked(true);
      report.sClick();
      for (int row = summary->firstDataRow(); row <= summary->lastDataRow(); ++row)
        for (int col = 1; col < summary->colCount(); ++col)
          QVERIFY2(!summary->cell(col, row).contains(QStringLiteral("O'Neil")), radio);
    }
  }

  void aBillOpensModalAndTheListFollowsItsChanges() {
    OPEN_SEEDED_DATABASE(db);
    StoreMarch(*db);
    Show(*db);
    QString shownId;
    bool modal = false;
    // The starting value is far from centre, so the check below fails if the watch callback never
    // ran.
    QPoint offCentre(-1000, -1000);  // the window's centre from the screen's
    // The callback runs on the bill window the list opens. It records the id, the modality and the
    // position, then sets the price of grid row 2 to 2.5 and saves.
    BillWindowWatch watch([&](TfrmSaleBill* bill) {
          shownId = bill->BillInterID;
          modal = bill->isWindow() && bill->windowModality() == Qt::ApplicationModal;
          offCentre = bill->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
          auto* lines = bill->findChild<StringGrid*>(QStringLiteral("advgrid"));
          lines->setCurrentCell(TfrmSaleBill::ColPrice, 2);
          const QString price = QStringLiteral("2.5");
          lines->startEdit(&price);
          lines->commitEdit();
          bill->SaveBill();
    });
    // Row 2 of the list is XS0002, because XS0003 is above it.
    const QRect cell = grid_->cellRect(2, 2);  // XS0002
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(watch.opened());
    QVERIFY(modal);
    // Centred before the window manager adds its frame: off by the frame's width at most.
    QVERIFY2(qAbs(offCentre.x()) <= 4 && qAbs(offCentre.y()) <= 4, "the bill opens centred on the screen");
    QCOMPARE(shownId, QStringLiteral("2"));
    // After saving, the list shows the new amount 10 × 2.5 = 25.00. The footer goes from 155 to
    // 155 − 20 + 25 = 160.
    QCOMPARE(grid_->cell(6, 2), QStringLiteral("25.00"));
    QCOMPARE(grid_->cell(6, grid_->footerRow()), QStringLiteral("160.00"));
  }

  void aNewBillOpensEmptyAndShowsInTheListOnceSaved() {
    OPEN_SEEDED_DATABASE(db);
    Show(*db);
    QString shownId;
    // A new bill carries the id "0". It is filled with a customer, today's date and one line
    // priced 3 with quantity 4, then saved.
    BillWindowWatch watch([&](TfrmSaleBill* bill) {
          shownId = bill->BillInterID;
          bill->findChild<QComboBox*>(QStringLiteral("edcs"))->setEditText(QStringLiteral("O'Neil电缆厂"));
          bill->findChild<QDateEdit*>(QStringLiteral("eddate"))->setDate(kToday);
          auto* lines = bill->findChild<StringGrid*>(QStringLiteral("advgrid"));
          for (auto [col, text] : {std::pair{TfrmSaleBill::ColXinghao, "YJV"}, {TfrmSaleBill::ColGuige, "3*4"},
                                   {TfrmSaleBill::ColPrice, "3"}, {TfrmSaleBill::ColQty, "4"}}) {
            lines->setCurrentCell(col, 2);
            const QString value = QString::fromLatin1(text);
            lines->startEdit(&value);
            lines->commitEdit();
          }
          bill->SaveBill();
    });
    ChildOf<QToolButton>(window_.get(), "sbnewbill")->click();
    QVERIFY(watch.opened());
    QCOMPARE(shownId, QStringLiteral("0"));
    QCOMPARE(Column(4), (QStringList{"O'Neil电缆厂"}));
    // The saved bill lies inside the current month, so it shows up in the list, with amount 3 × 4
    // = 12.00.
    QCOMPARE(Column(6), (QStringList{"12.00"}));
  }

  void theListIsExportedAsDeliveryBillList() {
    OPEN_SEEDED_DATABASE(db);
    StoreMarch(*db);
    Show(*db);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("list"));
    // The replaced save dialog returns a path without an extension. The export writes it with
    // ".XLS" added.
    SetSaveFileChooser([&](const SaveFileRequest&) { return path; });
    ChildOf<QToolButton>(window_.get(), "sbexcel")->click();
    QString error;
    QCOMPARE(velmor::XlsSheetNames(path + QStringLiteral(".XLS"), &error), QStringList{"送货单列表"});
    QList<QStringList> rows;
    QVERIFY2(velmor::XlsLoadSheet(path + QStringLiteral(".XLS"), QStringLiteral("送货单列表"), &rows, &error),
             qPrintable(error));
    // The sheet holds the captions, three bills and the footer. Row 1 is the first bill, XS0003.
    QCOMPARE(rows.size(), 5);  // captions, three bills, the footer
    QVERIFY(rows[1].contains(QStringLiteral("O'Neil电缆厂")));
    // The export button and the grid are usable again once the export is done.
    QVERIFY(ChildOf<QToolButton>(window_.get(), "sbexcel")->isEnabled());
    QVERIFY(grid_->isEnabled());
  }

  void aFailingSearchIsShownAndTheButtonComesBack() {
    OPEN_SEEDED_DATABASE(db);
    Show(*db);
    // Dropping the table makes the next search fail inside the query.
    db->Exec(QStringLiteral("drop table cqsalebill"));
    MessageAnswers answers;
    ChildOf<QToolButton>(window_.get(), "sbsearch")->click();
    // Exactly one message is shown, and it names the missing table. Afterwards the search button
    // is enabled again.
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY2(answers.Texts().first().contains(QStringLiteral("cqsalebill"), Qt::CaseInsensitive),
             qPrintable(answers.Texts().first()));
    QVERIFY(ChildOf<QToolButton>(window_.get(), "sbsearch")->isEnabled());
  }
};

QTEST_MAIN(TestSaleBillManagement)
#include "test_salebillmanagement.moc"
