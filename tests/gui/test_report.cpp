// The report engine: the template file, number formats and placeholders,
// paging, detail records from a data set, barcodes, the PDF and the printer,
// and the preview.
#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

#include "KrxDatabase.h"
#include "KrxQuery.h"
#include "ReportBarcode.h"
#include "ReportEngine.h"
#include "ReportNumberFormat.h"
#include "ReportOutput.h"
#include "ReportPreview.h"
#include "ReportTemplateFile.h"
#include "ReportTestSupport.h"
#include "TestSupport.h"

using namespace velmor::report;
using velmor::test::MessageAnswers;

namespace {

// Builds a text item at x, y of size w × h in millimetres, with every other field left at its
// default.
ReportItem Text(const QString& name, double x, double y, double w, double h, const QString& text) {
  ReportItem item;
  item.name = name;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.text = text;
  return item;
}

// A small page with round numbers: 100 × 100 mm, margins of 5, a page
// header and footer of 10, a caption row of 5, rows of 10 and a report
// footer of 20. Rows start at 20 mm and end above 85 mm: six to a page,
// four when the report footer follows on the same page.
ReportTemplate SmallTemplate() {
  // Rows start at 5 mm margin + 10 header + 5 caption = 20 mm and must end by 100 − 5 − 10 = 85
  // mm. That leaves 65 mm, room for six 10 mm rows. With the 20 mm report footer, 45 mm remain,
  // room for four.
  ReportTemplate report;
  report.title = QStringLiteral("测试报表");
  report.paper = Paper{QString(), 100, 100, false, 5, 5, 5, 5};
  report.pageHeader.height = 10;
  report.pageHeader.items.push_back(Text(QStringLiteral("标题"), 0, 0, 90, 10, QStringLiteral("客户：{客户}")));
  report.pageFooter.height = 10;
  report.pageFooter.items.push_back(
      Text(QStringLiteral("页码"), 0, 0, 90, 10, QStringLiteral("第 {#页码} 页 共 {#总页数} 页")));
  report.reportFooter.height = 20;
  report.reportFooter.items.push_back(Text(QStringLiteral("合计"), 0, 0, 90, 10, QStringLiteral("合计：{总金额:0.00}")));
  report.detail.captionHeight = 5;
  report.detail.rowHeight = 10;
  // The two column widths add up to 90 mm, the page width less its margins. 金额 is right aligned
  // and written with two decimals.
  report.detail.columns = {TableColumn{QStringLiteral("名称"), QStringLiteral("产品名称"), 50, HAlign::Left, QString()},
                           TableColumn{QStringLiteral("金额"), QStringLiteral("金额"), 40, HAlign::Right, QStringLiteral("0.00")}};
  return report;
}

// Two parameters shared by the placeholder and layout tests, plus count records named from 产品1
// with amounts 0.5, 1.5 and so on.
ReportData Rows(int count) {
  ReportData data;
  data.parameters = {{QStringLiteral("客户"), ReportValue::FromText(QStringLiteral("O'Neil电缆厂"))},
                     {QStringLiteral("总金额"), ReportValue::FromNumber(1980)}};
  data.fields = {QStringLiteral("名称"), QStringLiteral("金额")};
  for (int i = 0; i < count; ++i)
    data.records.push_back({ReportValue::FromText(QStringLiteral("产品%1").arg(i + 1)), ReportValue::FromNumber(i + 0.5)});
  return data;
}

// Returns the first primitive with that origin, or nullptr. Callers dereference it where the item
// must be present.
const Primitive* Find(const ReportPage& page, const QString& origin) {
  for (const Primitive& p : page.primitives)
    if (p.origin == origin) return &p;
  return nullptr;
}

// The detail records of a page's rows in order (-1 for an empty row).
QList<int> RowsOf(const ReportPage& page) {
  QList<int> rows;
  for (const Primitive& p : page.primitives)
    if (p.origin == QLatin1String("cell") && p.column == 0) rows << p.record;
  return rows;
}

// With two columns, each caption row counts 2.
int Captions(const ReportPage& page) {
  int count = 0;
  for (const Primitive& p : page.primitives) count += p.origin == QLatin1String("caption");
  return count;
}

// Returns an empty string when the file cannot be opened, so the caller can QVERIFY the write.
QString WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(content);
  return path;
}

}  // namespace

class TestReport : public QObject {
  Q_OBJECT

 private slots:
  // Some tests point printer output at a PDF in their own temporary folder. Clearing the hook
  // after each test keeps later printing from writing there.
  void cleanup() { SetPrinterSetup(nullptr); }

  void numbersAreWrittenInTheirFormat_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two decimals") << 1980.0 << "0.00" << "1980.00";
    QTest::newRow("optional decimals kept") << 12.5 << "0.##" << "12.5";
    QTest::newRow("optional decimals dropped") << 100.0 << "0.##" << "100";
    // 0.125 is exact in binary, so 0.13 shows a true half rounded away from zero rather than a
    // binary artefact.
    QTest::newRow("halves away from zero") << 0.125 << "0.00" << "0.13";
    QTest::newRow("whole") << 12.5 << "0" << "13";
    QTest::newRow("thousands") << 1234567.891 << "#,##0.00" << "1,234,567.89";
    QTest::newRow("negative thousands") << -1234.5 << "#,##0.0" << "-1,234.5";
    QTest::newRow("texts around") << 3.0 << "¥0.00 元" << "¥3.00 元";
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet 0.3 is expected. A million is written in full,
    // with no exponent.
    QTest::newRow("no format") << 0.1 + 0.2 << "" << "0.3";
    QTest::newRow("no format, whole") << 1000000.0 << "" << "1000000";
  }
  void numbersAreWrittenInTheirFormat() {
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(FormatNumber(value, format), expected);
  }

  void placeholdersAreFilled_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("expected");
    // Braces name a parameter and brackets name a field of the current record. A colon adds a
    // format, and {#页码} and {#总页数} stand for the page number and the page count.
    QTest::newRow("parameter") << "客户：{客户}" << "" << 0 << "客户：O'Neil电缆厂";
    QTest::newRow("its own format") << "{总金额:0.00}元" << "" << 0 << "1980.00元";
    QTest::newRow("the item's format") << "{总金额}" << "#,##0.0" << 0 << "1,980.0";
    QTest::newRow("field of the record") << "[名称] [金额:0.00]" << "" << 0 << "产品1 0.50";
    // Unknown names are left as written. With page 0, the page placeholders stay as written too.
    QTest::newRow("unknown names stay") << "{无此参数}[无此字段]{#页码}" << "" << 0 << "{无此参数}[无此字段]{#页码}";
    QTest::newRow("page numbers") << "{#页码}/{#总页数}" << "" << 2 << "2/3";
    QTest::newRow("not closed") << "{客户" << "" << 0 << "{客户";
    QTest::newRow("empty") << "{}[]" << "" << 0 << "{}[]";
    // Only the inner pair is a placeholder; the outer braces are kept as text.
    QTest::newRow("braces around") << "{{客户}}" << "" << 0 << "{O'Neil电缆厂}";
  }
  void placeholdersAreFilled() {
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(int, page);
    QFETCH(QString, expected);
    const ReportData data = Rows(1);
    // The first record is the current one, and 3 is passed as the page count.
    QCOMPARE(FillPlaceholders(text, data, &data.records.front(), format, page, 3), expected);
  }

  void aTemplateSurvivesItsFile() {
    // The template sets every kind of item and many options away from their defaults, so the
    // round-trip comparison covers them all.
    ReportTemplate report = SmallTemplate();
    report.paper.name = QStringLiteral("A5");
    report.paper.landscape = true;
    report.font = FontStyle{QStringLiteral("WenQuanYi Micro Hei"), 9, false, true, false};
    ReportItem line;
    line.type = ItemType::Line;
    line.x = 1.25;
    line.w = 80;
    line.border = 0.4;
    ReportItem barcode = Text(QStringLiteral("二维码"), 70, 0, 15, 15, QStringLiteral("{单号}"));
    barcode.type = ItemType::Barcode;
    barcode.symbology = QStringLiteral("qrcode");
    barcode.showText = false;
    ReportItem picture = Text(QStringLiteral("标志"), 0, 0, 10, 10, QString());
    picture.type = ItemType::Picture;
    picture.text.clear();
    // The picture bytes are never decoded; they only need to come back unchanged.
    picture.image = QByteArray("\x89PNG\r\n\x1a\n-not-really", 19);
    ReportItem boxed = Text(QStringLiteral("备注"), 3, 4, 50, 12, QStringLiteral("备注：{备注}\n第二行"));
    boxed.font = FontStyle{QString(), 12, true, false, true};
    boxed.align = HAlign::Right;
    boxed.valign = VAlign::Bottom;
    boxed.wrap = true;
    boxed.border = 0.3;
    boxed.format = QStringLiteral("#,##0.00");
    report.reportHeader.height = 16;
    report.reportHeader.items = {line, barcode, picture, boxed};
    report.detail.fillEmptyRows = true;
    report.detail.captionFont.bold = true;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("销售单.grf"));
    SaveTemplateFile(report, path);
    // Loading what was saved must give an equal template.
    QCOMPARE(LoadTemplateFile(path), report);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Readable: UTF-8 texts as written, lengths in millimetres.
    QVERIFY(text.contains(QStringLiteral("\"name\": \"二维码\"")));
    QVERIFY(text.contains(QStringLiteral("\"x\": 1.25")));
    QVERIFY(text.contains(QStringLiteral("\"version\": 1")));
  }

  void aTemplateThatCannotBeReadIsReportedByName_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing") << QByteArray() << "找不到打印模板文件";
    QTest::newRow("cut short") << QByteArray("{\"format\": \"velmor-report\", \"vers") << "已损坏";
    QTest::newRow("not a template") << QByteArray("[1, 2]") << "内容不是模板";
    QTest::newRow("another format") << QByteArray("{\"format\": \"other\", \"version\": 1}") << "内容不是模板";
    QTest::newRow("a text for a number")
        << QByteArray("{\"format\": \"velmor-report\", \"version\": 1, \"paper\": {\"width\": \"wide\"}}")
        << "paper.width 应为数字";
    QTest::newRow("an unknown item")
        << QByteArray("{\"format\": \"velmor-report\", \"version\": 1, \"pageHeader\": {\"items\": [{\"type\": \"circle\"}]}}")
        << "pageHeader.items[0].type 不认识“circle”";
    QTest::newRow("a later version") << QByteArray("{\"format\": \"velmor-report\", \"version\": 9}") << "版本为 9";
  }
  void aTemplateThatCannotBeReadIsReportedByName() {
    QFETCH(QByteArray, content);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("销售单.grf"));
    if (!content.isEmpty()) QVERIFY(!WriteFile(path, content).isEmpty());
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    SetPrinterSetup([printed](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(printed);
    });
    TReportEngine engine;
    // Loading fails and keeps a message that names both the file and the fault. Print and the
    // preview then each show that same message as an error, and nothing reaches the printer file
    // set up above.
    QVERIFY(!engine.LoadFromFile(path));
    QVERIFY2(engine.LoadError().contains(path) && engine.LoadError().contains(fault), qPrintable(engine.LoadError()));
    MessageAnswers answers;
    QVERIFY(!engine.Print(false));
    engine.PrintPreview(true);  // shows the message in place of the preview
    QCOMPARE(answers.Texts(), (QStringList{engine.LoadError(), engine.LoadError()}));
    QCOMPARE(answers.Asked().front().icon, velmor::MsgIcon::Error);
    QVERIFY(!QFile::exists(printed));
  }

  void theShippedTemplateIsACompleteDeliveryBill() {
    const ReportTemplate report = LoadTemplateFile(reporttest::ShippedTemplatePath());
    // The shipped template uses a 241 × 140 mm page.
    QCOMPARE(report.paper.PageSize(), QSizeF(241, 140));
    QStringList captions;
    for (const TableColumn& column : report.detail.columns) captions << column.caption;
    QCOMPARE(captions, (QStringList{"序号", "产品名称", "型号规格", "颜色", "单位", "数量", "单价", "金额", "备注"}));
    QString texts;
    // The texts of every band are joined, so each wanted placeholder may sit in any band. {总数量 and
    // {总金额 are left open so that any format after them still matches.
    for (BandKind band : kBandOrder)
      for (const ReportItem& item : report.Band(band).items) texts += item.text + QLatin1Char('\n');
    for (const char* wanted : {"{单号}", "{年}年{月}月{日}日", "{客户}", "{客户电话}", "{送货地址}", "{车牌号}", "{合同号}",
                               "{总数量", "{总金额", "{大写}", "{制单人}", "{经手人}", "{业务员}", "{付款说明}", "收货人签字",
                               "第 {#页码} 页 共 {#总页数} 页"})
      QVERIFY2(texts.contains(QString::fromUtf8(wanted)), wanted);
  }

  void rowsFillPagesAndTheFooterFollowsTheLast_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QList<int>>("perPage");  // detail rows on each page, empty rows included
    QTest::addColumn<QList<int>>("emptyRows");
    QTest::addColumn<int>("footerPage");
    // No rows still gives one page with the caption and the footer. Filling adds four empty rows,
    // the room left beside the footer.
    QTest::newRow("no rows") << 0 << false << QList<int>{0} << QList<int>{0} << 1;
    QTest::newRow("no rows, filled") << 0 << true << QList<int>{4} << QList<int>{4} << 1;
    QTest::newRow("room for the footer") << 4 << false << QList<int>{4} << QList<int>{0} << 1;
    // Five rows fit on one page but leave only 15 mm, less than the 20 mm footer. The footer
    // therefore gets a page of its own, with no rows.
    QTest::newRow("footer on a page of its own") << 5 << false << QList<int>{5, 0} << QList<int>{0, 0} << 2;
    // When filled, that first page is topped up to six rows with one empty row.
    QTest::newRow("full page, filled") << 5 << true << QList<int>{6, 0} << QList<int>{1, 0} << 2;
    // Seven rows put six on page 1 and one on page 2, plus three empty rows to make the four that
    // fit above the footer.
    QTest::newRow("one row over") << 7 << true << QList<int>{6, 4} << QList<int>{0, 3} << 2;
    // 40 = 6 × 6 + 4, so the last four rows share page 7 with the footer.
    QTest::newRow("forty rows") << 40 << false << QList<int>{6, 6, 6, 6, 6, 6, 4} << QList<int>{0, 0, 0, 0, 0, 0, 0} << 7;
  }
  void rowsFillPagesAndTheFooterFollowsTheLast() {
    QFETCH(int, rows);
    QFETCH(bool, fill);
    QFETCH(QList<int>, perPage);
    QFETCH(QList<int>, emptyRows);
    QFETCH(int, footerPage);
    ReportTemplate report = SmallTemplate();
    report.detail.fillEmptyRows = fill;
    const ReportDocument document = LayoutReport(report, Rows(rows));
    QCOMPARE(static_cast<int>(document.pages.size()), perPage.size());
    QList<int> records;
    for (int i = 0; i < perPage.size(); ++i) {
      const ReportPage& page = document.pages[static_cast<size_t>(i)];
      const QList<int> onPage = RowsOf(page);
      QCOMPARE(onPage.size(), perPage[i]);
      QCOMPARE(static_cast<int>(onPage.count(-1)), emptyRows[i]);
      for (int record : onPage)
        if (record >= 0) records << record;
      // The caption row heads every page that holds rows.
      QCOMPARE(Captions(page), onPage.isEmpty() && i > 0 ? 0 : 2);
      // Every page shows its number against the final page count, and its header carries the
      // parameter.
      QCOMPARE(Find(page, QStringLiteral("页码"))->text, QStringLiteral("第 %1 页 共 %2 页").arg(i + 1).arg(perPage.size()));
      QCOMPARE(Find(page, QStringLiteral("标题"))->text, QStringLiteral("客户：O'Neil电缆厂"));
      // The report footer appears only on the page where it falls.
      QCOMPARE(Find(page, QStringLiteral("合计")) != nullptr, i + 1 == footerPage);
    }
    QList<int> expected;
    for (int i = 0; i < rows; ++i) expected << i;
    QCOMPARE(records, expected);  // every record once, in order
    const Primitive* total = Find(document.pages[static_cast<size_t>(footerPage - 1)], QStringLiteral("合计"));
    QCOMPARE(total->text, QStringLiteral("合计：1980.00"));
    // 85 mm is 100 less the 5 mm margin and the 10 mm page footer.
    QVERIFY(total->rect.bottom() <= 85 + 1e-9);  // above the page footer
  }

  void detailRecordsComeFromTheDataSetByColumnName() {
    QTemporaryDir dir;
    krx::TKrxDatabase database;
    database.SetDatabaseName("REPORTTEST");
    database.SetDatabaseFileName(dir.filePath(QStringLiteral("report.db")).toStdString());
    database.CreateDataBase();
    database.Connect();
    krx::TKrxQuery query("q");
    query.SetDatabaseName("REPORTTEST");
    // The second row is all NULL except its note, which contains a quote.
    for (const char* sql : {"create table t(FName varchar(40), FQty float, FNote varchar(40))",
                            "insert into t values('铜芯电缆', 12.5, NULL)", "insert into t values(NULL, NULL, 'O''Neil')"}) {
      query.SetSQLText(sql);
      query.ExecSQL();
    }
    // The aliases give the columns the names the template asks for, in a different order from the
    // template's, so matching must be by name.
    query.SetSQLText("select FNote as 备注, FQty as 数量, FName as 名称 from t");
    query.Open();
    ReportTemplate report = SmallTemplate();
    report.detail.columns = {TableColumn{QStringLiteral("名称"), QStringLiteral("名称"), 30, HAlign::Left, QString()},
                             TableColumn{QStringLiteral("数量"), QStringLiteral("数量"), 30, HAlign::Right, QStringLiteral("0.00")},
                             TableColumn{QStringLiteral("备注"), QStringLiteral("备注"), 30, HAlign::Left, QString()}};
    TReportEngine engine;
    engine.SetTemplate(report);
    engine.SetDataSet(&query);
    // FieldNames follows the query's column order, not the template's.
    QCOMPARE(engine.FieldNames(), (QStringList{"备注", "数量", "名称"}));
    const ReportDocument document = engine.Run();
    QStringList cells;
    for (const Primitive& p : document.pages.front().primitives)
      if (p.origin == QLatin1String("cell")) cells << p.text;
    // Cells come row by row in the template's column order. NULLs print empty, and the formatted
    // quantity does not become 0.00.
    QCOMPARE(cells, (QStringList{"铜芯电缆", "12.50", "", "", "", "O'Neil"}));
    query.Close();
    database.Disconnect();
  }

  void thePdfCarriesItsChineseText() {
    QTemporaryDir dir;
    TReportEngine engine;
    QVERIFY(engine.LoadFromFile(reporttest::ShippedTemplatePath()));
    // These parameters set the values the shipped template's placeholders read.
    engine.ParameterByName(QStringLiteral("客户")).SetAsString(QStringLiteral("华东电器城"));
    engine.ParameterByName(QStringLiteral("总金额")).SetAsFloat(1980);
    const QString path = dir.filePath(QStringLiteral("bill.pdf"));
    QString error;
    QVERIFY2(engine.ExportPdf(path, &error), qPrintable(error));
    const QString text = reporttest::PdfText(path);
    QVERIFY2(reporttest::Holds(text, QStringLiteral("销售送货单")) && reporttest::Holds(text, QStringLiteral("客户：华东电器城")) &&
                 reporttest::Holds(text, QStringLiteral("¥1980.00")),
             qPrintable(text));
    // Every font the PDF uses travels inside it.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {path});
    QVERIFY(fonts.waitForFinished(30000) && fonts.exitCode() == 0);
    // pdffonts prints two header lines, then one line per font. The fifth column from the end is
    // the embedded flag, and counting from the end keeps font names or types with spaces from
    // shifting it.
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 2);  // a header of two lines, then one line per font
    for (const QString& line : lines.mid(2)) {
      const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      QVERIFY2(columns.size() >= 5 && columns[columns.size() - 5] == QLatin1String("yes"), qPrintable(line));
    }
    // Exporting into a folder that does not exist fails with a message.
    QVERIFY(!engine.ExportPdf(dir.filePath(QStringLiteral("no/such/folder/bill.pdf")), &error));
    QVERIFY(error.contains(QStringLiteral("无法写入文件")));
  }

  // A PDF that cannot be written to its end (a file size limit stands in
  // for a full disk) leaves the earlier file as it was and nothing beside it.
  void aFailedExportKeepsTheEarlierFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bill.pdf"));
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    TReportEngine engine;
    QVERIFY(engine.LoadFromFile(reporttest::ShippedTemplatePath()));
    // An RLIMIT_FSIZE of 1024 bytes makes writes past that size fail. SIGXFSZ is ignored so the
    // process gets a write error instead of being killed, and both settings are restored before
    // any check can return early.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit small{1024, saved.rlim_max};
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = engine.ExportPdf(path, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(!written);
    QVERIFY2(error.contains(QStringLiteral("无法写入文件")) && error.contains(path), qPrintable(error));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    earlier.close();
    // Hidden files are listed as well, so a temporary file left beside the PDF would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bill.pdf"});
    // Written in full, the new PDF takes the earlier file's place.
    QVERIFY2(engine.ExportPdf(path, &error), qPrintable(error));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QVERIFY(earlier.readAll().startsWith("%PDF"));
  }

  void barcodesAreDrawnOrSayWhyNot() {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // PaintBarcode returns an empty string when it drew the code and a reason otherwise. "abc"
    // cannot be an EAN-13, which takes digits.
    QCOMPARE(PaintBarcode(painter, QRectF(10, 10, 180, 180), QStringLiteral("qrcode"), QStringLiteral("XS0001 电缆"), false,
                          QFont()),
             QString());
    QCOMPARE(PaintBarcode(painter, QRectF(0, 0, 10, 10), QStringLiteral("ean13"), QStringLiteral("abc"), true, QFont())
                 .isEmpty(),
             false);
    painter.end();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    // A QR code is about half dark within its square; the refused EAN drew nothing.
    QVERIFY2(dark > 180 * 180 / 4 && dark < 180 * 180 * 3 / 4, qPrintable(QString::number(dark)));
    // Pixel (5, 5) lies inside the EAN's rectangle but outside the QR code's, so white there shows
    // the refused code drew nothing.
    QCOMPARE(qGray(image.pixel(5, 5)), 255);
  }

  void directPrintingGoesToThePrinterWithoutADialog() {
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // The printer writes a PDF, so the printing can be checked through its text.
    SetPrinterSetup([printed](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(printed);
    });
    TReportEngine engine;
    engine.SetTemplate(SmallTemplate());
    engine.ParameterByName(QStringLiteral("客户")).SetAsString(QStringLiteral("直接打印"));
    MessageAnswers answers;
    // Direct printing shows no message at all.
    QVERIFY(engine.Print(false));
    QCOMPARE(answers.Texts(), QStringList());
    QVERIFY(reporttest::Holds(reporttest::PdfText(printed), QStringLiteral("客户：直接打印")));
  }

  void thePreviewTurnsPagesAndExportsAPdfThroughItsDialog() {
    QTemporaryDir dir;
    TReportEngine engine;
    ReportTemplate report = SmallTemplate();
    engine.SetTemplate(report);
    engine.SetTitle(QStringLiteral("销售单 XS0007"));
    const QString pdf = dir.filePath(QStringLiteral("预览.pdf"));
    QStringList seen;
    // WhenModal runs the callback once a modal window of that type is up, and records that it ran.
    // Everything inside happens while PrintPreview waits.
    auto shown = reporttest::WhenModal<TReportPreview>([&](TReportPreview* preview) {
      QCOMPARE(preview->windowTitle(), QStringLiteral("打印预览 - 销售单 XS0007"));
      auto* page = preview->findChild<QLabel*>(QStringLiteral("lPage"));
      // Records the page label before and after turning the page, then the status text after the
      // export.
      seen << page->text();
      preview->findChild<QAction*>(QStringLiteral("actNextPage"))->trigger();
      seen << page->text();
      auto fileDialog = reporttest::WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // Only the non-native dialog can be driven from the test.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("导出PDF"));
        // The dialog reads its folder in the background and may put its own
        // name back meanwhile: the choice is made until it holds.
        for (int tries = 0; tries < 50 && dialog->selectedFiles().value(0) != pdf; ++tries) {
          dialog->selectFile(pdf);
          QTest::qWait(20);
        }
        QCOMPARE(dialog->selectedFiles().value(0), pdf);
        QMetaObject::invokeMethod(dialog, "accept");
      });
      preview->findChild<QAction*>(QStringLiteral("actExportPdf"))->trigger();
      seen << preview->findChild<QLabel*>(QStringLiteral("lStatus"))->text();

      auto* view = preview->findChild<QPrintPreviewWidget*>(QStringLiteral("PreviewView"));
      auto command = [preview](const char* name) {
        preview->findChild<QAction*>(QString::fromLatin1(name))->trigger();
      };
      command("actFitPage");
      // Fitting, zooming in and zooming out twice check that each action switches to the matching
      // zoom mode and moves the factor both ways from the fitted size.
      QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitInView);
      const qreal fitted = view->zoomFactor();
      command("actZoomIn");
      QCOMPARE(view->zoomMode(), QPrintPreviewWidget::CustomZoom);
      QVERIFY(view->zoomFactor() > fitted);
      command("actZoomOut");
      command("actZoomOut");
      QVERIFY(view->zoomFactor() < fitted);
      command("actFitWidth");
      QCOMPARE(view->zoomMode(), QPrintPreviewWidget::FitToWidth);

      // 打印 in the preview asks for the printer and the pages; cancelling
      // prints nothing and leaves the preview open.
      auto printDialog = reporttest::WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("打印"));
        // Both pages are offered for printing.
        QCOMPARE(dialog->maxPage(), 2);
        dialog->reject();
      });
      command("actPrint");
      QVERIFY(printDialog->ran);
      QVERIFY(preview->isVisible());
      // Closing the preview lets PrintPreview return.
      preview->reject();
    });
    engine.SetDataSet(nullptr);
    // Without records the report is one page; give it two through a tall footer.
    report.reportFooter.height = 70;
    engine.SetTemplate(report);
    // Modal, so this returns only after the callback has closed the preview.
    engine.PrintPreview(true);
    QVERIFY(shown->ran);
    // The status text shows the path with native separators.
    QCOMPARE(seen, (QStringList{"第 1 页 共 2 页", "第 2 页 共 2 页", "已导出：" + QDir::toNativeSeparators(pdf)}));
    const QString text = reporttest::PdfText(pdf);
    // The extracted text is expected to hold two form feeds, one per page of the exported PDF.
    QCOMPARE(text.count(QLatin1Char('\f')), 2);
    QVERIFY2(reporttest::Holds(text, QStringLiteral("第 2 页 共 2 页")), qPrintable(text));
  }
};

// QTEST_MAIN runs each private slot as a test under one application.
QTEST_MAIN(TestReport)
#include "test_report.moc"
