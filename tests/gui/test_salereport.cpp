// The sales report window on stored bills: the statements, the five
// reports with their subtotal rows, footers and number formats, the
// customer filter, sorting, opening bills from the records report, the
// date menu, the export and the chart of the largest customers.
#include <QAction>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "DropDownEdit.h"
#include "LocaleSettings.h"
#include "SaleListTestData.h"
#include "SaleQuerySql.h"
#include "SaleReportGrids.h"
#include "SeededDatabase.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "Today.h"
#include "XlsReader.h"
#include "uniFunction.h"
#include "uniSaleChart.h"
#include "uniSaleReport.h"
#include "uniType.h"

using velmor::StringGrid;
using velmor::test::MessageAnswers;
using velmor::test::SeededDatabase;

namespace {

// The fixed day given to PrepareSaleListTests; the date edits open on its month, 1 to 31 March
// 2024, and the chart title quotes that range.
const QDate kToday(2024, 3, 15);

// Two bills of March, of two and of three lines.
void StoreTwoBills(SeededDatabase& db) {
  // After the amount come the bill memo, the contract number and the line remark, as the records
  // report shows them. Bill 1 sums to quantity 15 and amount 35 (10+5, 20+15), and bill 2 to 151.5
  // and 223 (100+50+1.5, 120+100+3). Together they make 166.5 and 258, the totals most tests
  // check.
  StoreLines(db, {
                     {1, "XS0001", QDate(2024, 3, 2), "华东电气", "电力电缆", "YJV", "3*4", "10", "米", "2", "20.00", "月底结清", "HT-1", "加急"},
                     {1, "XS0001", QDate(2024, 3, 2), "华东电气", "控制电缆", "KVV", "7*1.5", "5", "米", "3", "15.00", "月底结清", "HT-1"},
                     {2, "XS0002", QDate(2024, 3, 5), "O'Neil电缆厂", "铜芯线", "BV", "2.5", "100", "米", "1.2", "120.00"},
                     {2, "XS0002", QDate(2024, 3, 5), "O'Neil电缆厂", "铜芯线", "BV", "4", "50", "卷", "2", "100.00"},
                     {2, "XS0002", QDate(2024, 3, 5), "O'Neil电缆厂", "电力电缆", "YJV", "3*4", "1.5", "米", "2", "3.00"},
                 });
}

}  // namespace

// Each slot builds its own window through Show. cleanup destroys it and clears the save-file
// chooser, so a chooser lambda capturing one test's locals is never called by a later test.
class TestSaleReport : public QObject {
  Q_OBJECT

 private:
  // Folder handed to PrepareSaleListTests in initTestCase; it lives for the whole run.
  QTemporaryDir config_;
  // Reset in cleanup; records_ and summary_ point into this window and must not be used once it is
  // gone.
  std::unique_ptr<TfrmSaleReport> window_;
  StringGrid* records_ = nullptr;
  StringGrid* summary_ = nullptr;

  // Tests store their bills and register rows before calling this.
  void Show(SeededDatabase& db) {
    window_ = std::make_unique<TfrmSaleReport>(nullptr, &db.q1, &db.q2, &db.print);
    // advgrid1 holds the records report of the first page; advgrid2 holds whichever summary the
    // second page last produced.
    records_ = ChildOf<StringGrid>(window_.get(), "advgrid1");
    summary_ = ChildOf<StringGrid>(window_.get(), "advgrid2");
    window_->resize(1200, 600);
    window_->show();
    // QVERIFY returns only from this helper, so a failed wait is recorded but the calling test
    // carries on.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // Produces the summary of the radio button on the second page.
  void Summary(const char* radio) {
    // The page is switched before the click because "s" builds the report of the current page; on
    // page 0 the same button gives the records report, as recordsGroupBillsWithGreySubtotals
    // shows.
    ChildOf<QTabWidget>(window_.get(), "pc")->setCurrentIndex(1);
    ChildOf<QRadioButton>(window_.get(), radio)->setChecked(true);
    ChildOf<QToolButton>(window_.get(), "s")->click();
  }

  // Takes every column, including the row number in column 0 and the hidden key in column 1, so
  // expected rows list those first.
  static QStringList Row(const StringGrid* grid, int row) {
    QStringList texts;
    for (int col = 0; col < grid->colCount(); ++col) texts << grid->cell(col, row);
    return texts;
  }

  // Both column 1 and the last column must carry the subtotal colour, so colour on only part of
  // the row does not count.
  static bool IsGrey(const StringGrid* grid, int row) {
    return grid->cellColor(1, row) == salereport::SubtotalRowColour &&
           grid->cellColor(grid->colCount() - 1, row) == salereport::SubtotalRowColour;
  }

 private slots:
  void initTestCase() {
    QVERIFY(config_.isValid());
    PrepareSaleListTests(config_, kToday);
  }
  // Restores the system parameters before every test, so the decimals changed in
  // quantityAndPriceDecimals do not reach the tests after it.
  void init() { UseSaleListParameters(); }
  void cleanup() {
    window_.reset();
    SetSaveFileChooser(nullptr);
  }
  // Undoes the today source that PrepareSaleListTests set up.
  void cleanupTestCase() { SetTodaySource(nullptr); }

  void statementsAreTheProgramsOwn() {
    const QDate from(2024, 3, 1);
    const QDate to(2024, 3, 31);
    const QString period = "where TOSTRING(fdate,'yyyy-mm-dd')>='2024-03-01' and TOSTRING(fdate,'yyyy-mm-dd')<='2024-03-31'";
    // The text is compared exactly, including each \r and space, so any change in whitespace in
    // the builder fails here. Both ends of the period are inclusive and compare fdate as
    // yyyy-mm-dd text.
    QCOMPARE(BillSearchSql(from, to),
             " select FInterID,fbillno,FDate,fcs,fcontractno,fzhidan,fjingshou,\r fyewuyuan,sum(Fqty) as fqty,"
             "sum(FAmount) as famount \r from cqsalebill \r " + period +
                 "\r group by        \r FInterID,fbillno,FDate,fcs,fcontractno,fzhidan,fjingshou,fyewuyuan \r "
                 "order by fdate asc ");
    // Only the first line of each bill (FEntryID=1) supplies its remark.
    QCOMPARE(BillRemarksSql(from, to), " select FInterID,fmemo from cqsalebill " + period + " and FEntryID=1 ");
    struct Case {
      SaleReportKind kind;
      const char* customer;
      QString expected;
    };
    // The customer is trimmed and its apostrophe doubled: " O'Neil " becomes fcs='O''Neil'. An
    // empty customer leaves an empty line, hence the "\r\r" between the period and group by.
    const Case cases[] = {
        {SaleReportKind::Records, "",
         " select FInterID,fbillno,FDate,fcontractno,fcs,fname,fxinghao,fguige,fcolor,fpack,fqty,\r fprice,funit,"
         "famount,fdescription,fzhidan,fjingshou,fyewuyuan,faddress,fchepai,fmemo \r from cqsalebill \r " +
             period + "\r\r order by FInterID asc, FEntryID asc "},
        {SaleReportKind::Customers, " O'Neil ",
         " select fcs,sum(Fqty) as fqty,sum(FAmount) as famount \r from cqsalebill \r " + period +
             "\r and fcs='O''Neil'\r group by fcs \r order by fcs asc "},
        {SaleReportKind::Products, "",
         " select fname,fxinghao,fguige,sum(Fqty) as fqty,sum(FAmount) as famount \r from cqsalebill \r " + period +
             "\r\r group by fname,fxinghao,fguige \r order by fname,fxinghao,fguige asc "},
        {SaleReportKind::CustomerProduct, "华东",
         " select fcs,fname,fxinghao,fguige,funit,sum(fqty) as fqty,sum(famount) as famount \r from cqsalebill \r " +
             period + "\r and fcs='华东'\r group by fcs,fname,fxinghao,fguige,funit order by fcs asc "},
        {SaleReportKind::ProductCustomer, "",
         " select fname,fxinghao,fguige,funit,fcs,sum(fqty) as fqty,sum(famount) as famount \r from cqsalebill \r " +
             period + "\r\r group by fname,fxinghao,fguige,funit,fcs order by fname,fxinghao,fguige,funit,fcs "},
    };
    // fromUtf8 because the customer literals hold Chinese text.
    for (const Case& c : cases) QCOMPARE(SaleReportSql(c.kind, from, to, QString::fromUtf8(c.customer)), c.expected);
  }

  void recordsGroupBillsWithGreySubtotals() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    Show(*db);
    QCOMPARE(ChildOf<QLabel>(window_.get(), "lTitle")->text(), QStringLiteral("   统计报表 - 销售记录表"));
    // Clicked on the default first page, so this runs the records report.
    ChildOf<QToolButton>(window_.get(), "s")->click();
    const QString d1 = velmor::FormatShortDate(QDate(2024, 3, 2));
    const QString d2 = velmor::FormatShortDate(QDate(2024, 3, 5));
    // Bill fields show on a bill's first line only; later lines keep just the hidden ID in column
    // 1. Subtotal rows carry only quantity and amount and take up a row number, so the line after
    // row 3 is numbered 4.
    const QList<QStringList> expected = {
        {"", "ID", "单号", "日期", "合同号", "客户名称", "产品名称", "型号", "规格", "颜色", "包装", "数量", "单价",
         "单位", "金额", "备注", "制单人", "经手人", "业务员", "送货地址", "车牌号", "单据备注"},
        {"1", "1", "XS0001", d1, "HT-1", "华东电气", "电力电缆", "YJV", "3*4", "", "", "10.00", "2.00", "米", "20.00",
         "加急", "张三", "李四", "王五", "北京路1号", "京A12345", "月底结清"},
        {"2", "1", "", "", "", "", "控制电缆", "KVV", "7*1.5", "", "", "5.00", "3.00", "米", "15.00", "", "", "", "",
         "", "", ""},
        {"", "", "", "", "", "本单小计", "", "", "", "", "", "15.00", "", "", "35.00", "", "", "", "", "", "", ""},
        {"4", "2", "XS0002", d2, "", "O'Neil电缆厂", "铜芯线", "BV", "2.5", "", "", "100.00", "1.20", "米", "120.00",
         "", "张三", "李四", "王五", "北京路1号", "京A12345", ""},
        {"5", "2", "", "", "", "", "铜芯线", "BV", "4", "", "", "50.00", "2.00", "卷", "100.00", "", "", "", "", "", "",
         ""},
        {"6", "2", "", "", "", "", "电力电缆", "YJV", "3*4", "", "", "1.50", "2.00", "米", "3.00", "", "", "", "", "",
         "", ""},
        {"", "", "", "", "", "本单小计", "", "", "", "", "", "151.50", "", "", "223.00", "", "", "", "", "", "", ""},
        {"", "", "", "", "", "所有合计", "", "", "", "", "", "166.50", "", "", "258.00", "", "", "", "", "", "", ""},
    };
    QCOMPARE(records_->rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) QCOMPARE(Row(records_, row), expected[row]);
    QCOMPARE(records_->footerRow(), 8);
    // Rows 3 and 7 are the two bill subtotals; the footer, row 8, lies outside the loop.
    for (int row = 1; row <= 7; ++row) QCOMPARE(IsGrey(records_, row), row == 3 || row == 7);
    // The bill ID column is hidden with width 0 but still filled, as the expected rows show.
    QCOMPARE(records_->colWidth(1), 0);
    QVERIFY(records_->colWidth(6) > 0);
    // Subtotal and footer labels in column 5 are centred, figures are right-aligned and product
    // text is left-aligned.
    QCOMPARE(records_->effectiveAlignment(5, 3) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(records_->effectiveAlignment(5, 8) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(records_->effectiveAlignment(14, 1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(records_->effectiveAlignment(11, 8) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(records_->effectiveAlignment(6, 1) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    velmor::test::SaveScreenshot(window_.get(), QStringLiteral("records"));
  }

  // Bill 1's amount adds 0 and an empty value to 0, and its subtotal cell is left blank while its
  // quantity shows 5.00. In bill 2 both -1+1 and -5+5 are zero, so both cells stay blank. The
  // footer still writes 0.00.
  void aSubtotalOfZeroIsLeftEmpty() {
    OPEN_SEEDED_DATABASE(db);
    StoreLines(*db, {
                        {1, "XS0001", QDate(2024, 3, 2), "样品客户", "电力电缆", "YJV", "3*4", "2", "米", "0", "0"},
                        {1, "XS0001", QDate(2024, 3, 2), "样品客户", "控制电缆", "KVV", "7*1.5", "3", "米", "", ""},
                        {2, "XS0002", QDate(2024, 3, 3), "退货客户", "控制电缆", "KVV", "7*1.5", "-1", "米", "5", "-5.00"},
                        {2, "XS0002", QDate(2024, 3, 3), "退货客户", "控制电缆", "KVV", "7*1.5", "1", "米", "5", "5.00"},
                    });
    Show(*db);
    window_->sClick();
    // Bill 1 takes rows 1 and 2 and bill 2 takes rows 4 and 5, so the subtotals fall on rows 3 and
    // 6.
    QCOMPARE(records_->cell(5, 3), QStringLiteral("本单小计"));
    QCOMPARE(records_->cell(11, 3), QStringLiteral("5.00"));
    QCOMPARE(records_->cell(14, 3), QString());
    QCOMPARE(records_->cell(5, 6), QStringLiteral("本单小计"));
    QCOMPARE(records_->cell(11, 6), QString());
    QCOMPARE(records_->cell(14, 6), QString());
    QCOMPARE(records_->cell(14, records_->footerRow()), QStringLiteral("0.00"));
  }

  void quantityAndPriceDecimals() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    // The patterns set the decimals: three for quantities and four for prices.
    SysParas.QtyDecimals = QStringLiteral("0.000");
    SysParas.PriceDecimals = QStringLiteral("0.0000");
    Show(*db);
    window_->sClick();
    // Line amounts keep two decimals, but the bill subtotal amount and the footer take the price
    // decimals. The footer quantity also takes four, while the subtotal quantity keeps three.
    QCOMPARE(records_->cell(11, 1), QStringLiteral("10.000"));
    QCOMPARE(records_->cell(12, 1), QStringLiteral("2.0000"));
    QCOMPARE(records_->cell(14, 1), QStringLiteral("20.00"));
    QCOMPARE(records_->cell(11, 3), QStringLiteral("15.000"));
    QCOMPARE(records_->cell(14, 3), QStringLiteral("35.0000"));  // a bill's amount with the price decimals
    QCOMPARE(records_->cell(11, 8), QStringLiteral("166.5000"));
    QCOMPARE(records_->cell(14, 8), QStringLiteral("258.0000"));
    Summary("rbcs");
    // The customer summary follows the same split: a row quantity has three decimals, the footer
    // four.
    QCOMPARE(summary_->cell(2, 1), QStringLiteral("151.500"));
    QCOMPARE(summary_->cell(2, summary_->footerRow()), QStringLiteral("166.5000"));
  }

  void theCustomerFilterIsAnExactMatch() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    // Customer names that differ only in case, or that run longer, must be left out of the filter.
    StoreLines(*db, {
                        {3, "XS0003", QDate(2024, 3, 6), "o'neil电缆厂", "电力电缆", "YJV", "3*4", "7", "米", "1", "7.00"},
                        {4, "XS0004", QDate(2024, 3, 7), "O'Neil电缆厂二厂", "电力电缆", "YJV", "3*4", "9", "米", "1", "9.00"},
                    });
    Show(*db);
    ChildOf<velmor::DropDownEdit>(window_.get(), "edcs")->setText(QStringLiteral(" O'Neil电缆厂 "));
    // Only bill XS0002 remains: its lines fill rows 1 to 3, its subtotal row 4 and the footer row
    // 5.
    window_->sClick();
    QCOMPARE(records_->cell(2, 1), QStringLiteral("XS0002"));
    QCOMPARE(records_->cell(5, 4), QStringLiteral("本单小计"));
    QCOMPARE(records_->footerRow(), 5);
    QCOMPARE(records_->cell(14, 5), QStringLiteral("223.00"));
    Summary("rbcs");
    // The header, the single matching customer and the footer make three rows.
    QCOMPARE(summary_->rowCount(), 3);
    QCOMPARE(Row(summary_, 1), (QStringList{"1", "O'Neil电缆厂", "151.50", "223.00"}));
    // A name that matches no bill gives empty reports.
    ChildOf<velmor::DropDownEdit>(window_.get(), "edcs")->setText(QStringLiteral("无此客户"));
    Summary("rbcscp");
    QCOMPARE(summary_->rowCount(), 3);
    // Even with no bill the report keeps one blank row of all 9 columns between the header and the
    // footer, and that row is not grey.
    QCOMPARE(Row(summary_, 1), QStringList(9, QString()));
    QCOMPARE(summary_->cell(2, 2), QStringLiteral("所有合计"));
    QCOMPARE(summary_->cell(6, 2), QStringLiteral("0.00"));
    QVERIFY(!IsGrey(summary_, 1));
  }

  void customersListedInTheBoxAreThoseOfTheRegister() {
    OPEN_SEEDED_DATABASE(db);
    // Classes (FParentID 0) and hidden customers are no names to pick.
    db->Exec(QStringLiteral("insert into picuslink(FParentID,FName,FHide,FIndex) values(0,'华东客户',0,1)"));
    // Rows with FParentID 1 are names under the class. The third value is FHide, and only the
    // stopped customer gets 1, so it must not appear in the list.
    for (const char* name : {"华东电气", "O'Neil电缆厂", "停用客户"})
      db->Exec(QStringLiteral("insert into picuslink(FParentID,FName,FHide,FIndex) values(1,") + Quoted(name) +
               (QByteArray(name) == "停用客户" ? QStringLiteral(",1,2)") : QStringLiteral(",0,2)")));
    Show(*db);
    QCOMPARE(ChildOf<velmor::DropDownEdit>(window_.get(), "edcs")->items(), (QStringList{"华东电气", "O'Neil电缆厂"}));
  }

  void customerThenProductGroupsByCustomer() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    Show(*db);
    Summary("rbcscp");
    QCOMPARE(ChildOf<QLabel>(window_.get(), "lTitle")->text(), QStringLiteral("   统计报表 - 销售汇总表"));
    // The hidden column 1 repeats the customer on every line, while column 2 shows it only on the
    // first line of its group. The subtotals are 151.5/223 and 15/35.
    const QList<QStringList> expected = {
        {"", "客户名称", "客户名称", "产品名称", "型号", "规格", "数量", "单位", "金额"},
        {"1", "O'Neil电缆厂", "O'Neil电缆厂", "电力电缆", "YJV", "3*4", "1.50", "米", "3.00"},
        {"2", "O'Neil电缆厂", "", "铜芯线", "BV", "2.5", "100.00", "米", "120.00"},
        {"3", "O'Neil电缆厂", "", "铜芯线", "BV", "4", "50.00", "卷", "100.00"},
        {"", "", "客户小计", "", "", "", "151.50", "", "223.00"},
        {"5", "华东电气", "华东电气", "电力电缆", "YJV", "3*4", "10.00", "米", "20.00"},
        {"6", "华东电气", "", "控制电缆", "KVV", "7*1.5", "5.00", "米", "15.00"},
        {"", "", "客户小计", "", "", "", "15.00", "", "35.00"},
        {"", "", "所有合计", "", "", "", "166.50", "", "258.00"},
    };
    QCOMPARE(summary_->rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) QCOMPARE(Row(summary_, row), expected[row]);
    // Grouped reports neither sort on a caption click nor offer the chart.
    QVERIFY(IsGrey(summary_, 4) && IsGrey(summary_, 7) && !IsGrey(summary_, 5));
    QCOMPARE(summary_->colWidth(1), 0);
    QVERIFY(!summary_->sortOnHeaderClick());
    QVERIFY(!ChildOf<QToolButton>(window_.get(), "sbchart")->isEnabled());
  }

  void oneProductSoldInTwoUnitsIsOneGroup() {
    OPEN_SEEDED_DATABASE(db);
    StoreLines(*db, {
                        {1, "XS0001", QDate(2024, 3, 2), "华东电气", "铜芯线", "BV", "2.5", "100", "米", "1.2", "120.00"},
                        {2, "XS0002", QDate(2024, 3, 3), "O'Neil电缆厂", "铜芯线", "BV", "2.5", "2", "卷", "25", "50.00"},
                        {3, "XS0003", QDate(2024, 3, 4), "华东电气", "电力电缆", "YJV", "3*4", "10", "米", "2", "20.00"},
                        // A model and size that read alike when run together stay another product.
                        {3, "XS0003", QDate(2024, 3, 4), "华东电气", "铜芯线", "BV2", ".5", "1", "米", "1", "1.00"},
                    });
    Show(*db);
    // Product then customer: a product is keyed by name, model and size, not unit. The 卷 and 米
    // lines of BV 2.5 therefore share one group: 2+100 gives 102 and 50+120 gives 170. The totals
    // are 10+102+1 = 113 and 20+170+1 = 191.
    Summary("rbcpcs");
    const QList<QStringList> expected = {
        {"1", "电力电缆", "YJV", "3*4", "华东电气", "10.00", "米", "20.00"},
        {"", "产品小计", "", "", "", "10.00", "", "20.00"},
        {"3", "铜芯线", "BV", "2.5", "O'Neil电缆厂", "2.00", "卷", "50.00"},
        {"4", "", "", "", "华东电气", "100.00", "米", "120.00"},
        {"", "产品小计", "", "", "", "102.00", "", "170.00"},
        {"6", "铜芯线", "BV2", ".5", "华东电气", "1.00", "米", "1.00"},
        {"", "产品小计", "", "", "", "1.00", "", "1.00"},
        {"", "所有合计", "", "", "", "113.00", "", "191.00"},
    };
    // The expected rows skip the header, so grid row r+1 is compared with expected[r].
    QCOMPARE(summary_->rowCount(), expected.size() + 1);
    for (int row = 0; row < expected.size(); ++row) {
      QStringList shown = Row(summary_, row + 1);
      shown.removeAt(1);  // the hidden key
      QCOMPARE(shown, expected[row]);
    }
  }

  void flatSummariesSortByACaptionClickWithTheFooterLast() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    Show(*db);
    Summary("rbcs");
    QCOMPARE(Row(summary_, 0), (QStringList{"", "客户名称", "数量", "金额"}));
    QCOMPARE(Row(summary_, 1), (QStringList{"1", "O'Neil电缆厂", "151.50", "223.00"}));
    QCOMPARE(Row(summary_, 2), (QStringList{"2", "华东电气", "15.00", "35.00"}));
    QCOMPARE(Row(summary_, 3), (QStringList{"", "合计", "166.50", "258.00"}));
    // The footer label of a flat summary is centred.
    QCOMPARE(summary_->effectiveAlignment(1, 3) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // A click on caption cell (3, 0), the amount column, sorts ascending. The customers swap,
    // their row numbers are renumbered 1 and 2, and the footer stays last.
    QTest::mouseClick(summary_->viewport(), Qt::LeftButton, {}, summary_->cellRect(3, 0).center());
    QCOMPARE(summary_->sortColumn(), 3);
    QCOMPARE(Row(summary_, 1), (QStringList{"1", "华东电气", "15.00", "35.00"}));
    QCOMPARE(Row(summary_, 2), (QStringList{"2", "O'Neil电缆厂", "151.50", "223.00"}));
    QCOMPARE(Row(summary_, 3), (QStringList{"", "合计", "166.50", "258.00"}));
    // A second click on the same caption reverses the order.
    QTest::mouseClick(summary_->viewport(), Qt::LeftButton, {}, summary_->cellRect(3, 0).center());
    QCOMPARE(Row(summary_, 1), (QStringList{"1", "O'Neil电缆厂", "151.50", "223.00"}));

    Summary("rbcp");
    QCOMPARE(summary_->sortColumn(), -1);  // a new report starts unsorted
    QCOMPARE(Row(summary_, 0), (QStringList{"", "产品名称", "型号", "规格", "数量", "金额"}));
    // The first product joins 10 and 1.5 in quantity and 20 and 3 in amount. The four products
    // fill rows 1 to 4, so the footer is row 5.
    QCOMPARE(Row(summary_, 1), (QStringList{"1", "电力电缆", "YJV", "3*4", "11.50", "23.00"}));
    QCOMPARE(Row(summary_, 5), (QStringList{"", "合计", "", "", "166.50", "258.00"}));
    QVERIFY(summary_->sortOnHeaderClick());
  }

  void doubleClicksOpenBillsFromLinesOnly() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    Show(*db);
    window_->sClick();
    struct Case {
      int row;
      const char* opens;  // nullptr: nothing opens
    };
    // Row 3 is a subtotal and row 8 the footer, so neither opens a bill. Row 5 is a later line of
    // bill 2 and still opens it; row 1 opens bill 1.
    const Case cases[] = {{3, nullptr}, {5, "2"}, {1, "1"}, {8, nullptr}};
    for (const Case& c : cases) {
      QString shownId;
      // BillWindowWatch reports whether a bill window opened, and its callback records that bill's
      // ID.
      BillWindowWatch watch([&](TfrmSaleBill* bill) { shownId = bill->BillInterID; });
      // Column 6 holds the product name, a visible cell on every kind of row.
      QTest::mouseDClick(records_->viewport(), Qt::LeftButton, {}, records_->cellRect(6, c.row).center());
      QCOMPARE(watch.opened(), c.opens != nullptr);
      if (c.opens) QCOMPARE(shownId, QString::fromLatin1(c.opens));
    }
  }

  void theDateMenuOnlySetsTheDates() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    Show(*db);
    QCOMPARE(ChildOf<QDateEdit>(window_.get(), "dtpfrom")->date(), QDate(2024, 3, 1));
    QCOMPARE(ChildOf<QDateEdit>(window_.get(), "dtpend")->date(), QDate(2024, 3, 31));
    // A right click on the pages brings up the same menu.
    auto* menu = ChildOf<QMenu>(window_.get(), "pm");
    auto* pages = ChildOf<QWidget>(window_.get(), "pc");
    QCOMPARE(pages->contextMenuPolicy(), Qt::CustomContextMenu);
    // Emitting the signal stands in for a right click; QTRY_VERIFY waits for the menu to be shown.
    emit pages->customContextMenuRequested(QPoint(5, 5));
    QTRY_VERIFY(menu->isVisible());
    // The menu is hidden before its action is triggered, so no popup is left open.
    menu->hide();
    menu->findChild<QAction*>(QStringLiteral("ntoyear"))->trigger();
    // The ntoyear action spans the whole year of kToday.
    QCOMPARE(ChildOf<QDateEdit>(window_.get(), "dtpfrom")->date(), QDate(2024, 1, 1));
    QCOMPARE(ChildOf<QDateEdit>(window_.get(), "dtpend")->date(), QDate(2024, 12, 31));
    // The grid still holds only the header, one blank row of 22 cells and the footer. The dates
    // change, but no report runs, even though the March bills fall in the new range.
    QCOMPARE(records_->rowCount(), 3);
    QCOMPARE(Row(records_, 1), QStringList(22, QString()));
  }

  void theActivePageIsExportedUnderTheTitle() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    Show(*db);
    Summary("rbcs");
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("summary.xls"));
    // The chooser returns the path at once, so no dialog opens.
    SetSaveFileChooser([&](const SaveFileRequest&) { return path; });
    ChildOf<QToolButton>(window_.get(), "sbexcel")->click();
    QString error;
    // The sheet takes the title label's text, leading spaces included.
    QCOMPARE(velmor::XlsSheetNames(path, &error), QStringList{"   统计报表 - 销售汇总表"});
    QList<QStringList> rows;
    QVERIFY2(velmor::XlsLoadSheet(path, QStringLiteral("   统计报表 - 销售汇总表"), &rows, &error), qPrintable(error));
    // The header, two customers and the footer give 4 rows.
    QCOMPARE(rows.size(), 4);
    QVERIFY(rows[3].contains(QStringLiteral("合计")));
    QVERIFY(ChildOf<QToolButton>(window_.get(), "sbexcel")->isEnabled());
  }

  void theChartShowsTheTenLargestCustomersAndSavesAsPng() {
    OPEN_SEEDED_DATABASE(db);
    // Customer n has bill n on 2 March... more exactly on March n, with amount n*100, so the
    // amounts run from 100 to 1200 and 01 and 02 are the smallest.
    for (int n = 1; n <= 12; ++n) {
      const QByteArray customer = QStringLiteral("客户%1").arg(n, 2, 10, QLatin1Char('0')).toUtf8();
      const QByteArray amount = QByteArray::number(n * 100) + ".00";
      StoreLines(*db, {{n, "XS", QDate(2024, 3, n), customer.constData(), "电缆", "YJV", "3*4", "1", "米",
                        amount.constData(), amount.constData()}});
    }
    Show(*db);
    Summary("rbcs");
    // Labels come from column 1 and amounts from column 3, at most 10 entries, largest first: 1200
    // for customer 12, down to customer 03 at 300.
    const std::vector<ChartEntry> largest = LargestByAmount(summary_, {1}, 3, 10);
    QCOMPARE(largest.size(), size_t{10});
    QCOMPARE(largest.front().label, QStringLiteral("客户12"));
    QCOMPARE(largest.front().amount, 1200.0);
    QCOMPARE(largest.back().label, QStringLiteral("客户03"));

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("chart"));
    QString proposed;
    SetSaveFileChooser([&](const SaveFileRequest& request) {
      proposed = request.directory;
      return path;
    });
    QString title;
    // The click on sbchart returns only after the chart is closed, so this timer, started first,
    // polls every 20 ms. It reads the title, saves the chart and accepts it.
    auto* watch = new QTimer(window_.get());
    connect(watch, &QTimer::timeout, [&, watch] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* chart = qobject_cast<TfrmSaleChart*>(widget);
        if (!chart || !chart->isVisible()) continue;
        watch->stop();
        title = chart->windowTitle();
        velmor::test::SaveScreenshot(chart, QStringLiteral("customers"));
        chart->findChild<QToolButton*>(QStringLiteral("sbsavechart"))->click();
        chart->accept();
      }
    });
    watch->start(20);
    QVERIFY(ChildOf<QToolButton>(window_.get(), "sbchart")->isEnabled());
    ChildOf<QToolButton>(window_.get(), "sbchart")->click();
    QCOMPARE(title, QStringLiteral("销售额前十名客户（2024-03-01 至 2024-03-31）"));
    // The proposed file name is the chart title plus .png. The chooser's path has no extension,
    // and the picture is written with .png added.
    QVERIFY2(proposed.endsWith(QStringLiteral("销售额前十名客户（2024-03-01 至 2024-03-31）.png")), qPrintable(proposed));
    const QImage picture(path + QStringLiteral(".png"));
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 300 && picture.height() > 200);
  }

  void productLabelsOfTheChartJoinNameModelAndSize() {
    OPEN_SEEDED_DATABASE(db);
    StoreTwoBills(*db);
    Show(*db);
    Summary("rbcp");
    // Labels join columns 1, 2 and 3 with spaces, and amounts come from column 5. Only four
    // products exist, so fewer than 10 come back.
    const std::vector<ChartEntry> largest = LargestByAmount(summary_, {1, 2, 3}, 5, 10);
    QCOMPARE(largest.size(), size_t{4});
    QCOMPARE(largest.front().label, QStringLiteral("铜芯线 BV 2.5"));
    QCOMPARE(largest.front().amount, 120.0);
  }

  void aFailingReportIsShown() {
    OPEN_SEEDED_DATABASE(db);
    Show(*db);
    // The table is dropped after the window opens, so only the report query fails.
    db->Exec(QStringLiteral("drop table cqsalebill"));
    MessageAnswers answers;
    window_->sClick();
    // MessageAnswers collects the message boxes; exactly one reports the failure, and the grid
    // keeps its empty three-row shape.
    QCOMPARE(answers.Texts().size(), 1);
    QCOMPARE(records_->rowCount(), 3);
  }
};

QTEST_MAIN(TestSaleReport)
#include "test_salereport.moc"
