// Printing and previewing a sale bill through the shipped template on a
// fresh copy of the initial database, the parameter 打印时自动保存, the
// twenty report parameters, paging, a damaged template, and the template
// designer opened from the bill window.
#include <QAction>
#include <QPushButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "ComServer.h"
#include "FormReportDesign.h"
#include "LocaleSettings.h"
#include "ReportDesignCanvas.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportOutput.h"
#include "ReportPreview.h"
#include "ReportPropertyPanel.h"
#include "ReportTemplateFile.h"
#include "ReportTestSupport.h"
#include "ShellWindowsDatabase.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "uniSaleBill.h"

using namespace velmor::report;
using velmor::test::MessageAnswers;

namespace {

constexpr int kFirst = 2;  // the first data row of the line grid

// One typed grid line as text. The amount the bill computes is qty × price.
struct BillLine {
  const char* name;
  const char* model;
  const char* size;  // 规格
  const char* qty;
  const char* price;
};

// The amounts are 100 × 12.5 = 1250.00, 50 × 1.8 = 90.00 and 200 × 3.2 = 640.00. These total
// 1980.00 with a quantity of 350, the figures the print test looks for.
const BillLine kThreeLines[] = {
    {"电力电缆", "YJV", "3*6+1*4", "100", "12.5"},
    {"铜芯线", "BV", "2.5", "50", "1.8"},
    {"控制电缆", "KVV", "7*1.5", "200", "3.2"},
};

// The first primitive on the page that came from the template item `origin`, or nullptr when the
// page has none.
const Primitive* Find(const ReportPage& page, const QString& origin) {
  for (const Primitive& p : page.primitives)
    if (p.origin == origin) return &p;
  return nullptr;
}

int LinesOn(const ReportPage& page) {
  int lines = 0;
  // Only cells bound to a record count, and only in column 0, so each detail line counts once and
  // caption cells do not.
  for (const Primitive& p : page.primitives) lines += p.origin == QLatin1String("cell") && p.column == 0 && p.record >= 0;
  return lines;
}

}  // namespace

// QFAIL and QVERIFY inside OpenBill return only from OpenBill. The check makes the calling test
// return too, instead of going on with no database or window.
#define OPEN_BILL()                \
  do {                             \
    OpenBill();                    \
    if (QTest::currentTestFailed()) return; \
  } while (false)

// Fixture of the bill print tests. Each test gets a fresh temporary folder whose printer output is
// a PDF, through init(). OPEN_BILL() then builds the database, copies the shipped template and
// shows a bill window. cleanup() releases the window before the database.
class TestBillPrint : public QObject {
  Q_OBJECT

 private:
  // Rebuilt by each OpenBill; its data module's queries back the bill window.
  std::unique_ptr<shelltest::ShellDatabase> db_;
  // Released in cleanup before db_, since the window holds pointers to db_'s queries.
  std::unique_ptr<TfrmSaleBill> bill_;
  velmor::StringGrid* grid_ = nullptr;
  // A fresh folder per test, made by init(), so a PDF left by an earlier test cannot satisfy a
  // check.
  std::unique_ptr<QTemporaryDir> out_;

  // Where every print of a test lands, through the printer setup that init() installs.
  QString Printed() const { return out_->filePath(QStringLiteral("printed.pdf")); }
  // The copy OpenBill puts in the program directory; a test may damage or redesign it without
  // touching the shipped file.
  QString TemplatePath() const { return db_->AppDir() + QStringLiteral("销售单.grf"); }

  // A missing control ends the whole test program through qFatal, not just the test.
  template <typename T>
  T* Child(const char* name) const {
    T* child = bill_->findChild<T*>(QString::fromLatin1(name));
    if (!child) qFatal("no control %s", name);
    return child;
  }

  // Save prompts and the strict colour check are switched off, so saving and printing ask nothing
  // beyond what a test expects.
  void OpenBill(const QString& interId = QStringLiteral("0")) {
    db_ = std::make_unique<shelltest::ShellDatabase>();
    QString why;
    if (!db_->Make(&why)) QFAIL(qPrintable(QStringLiteral("the database cannot be built: ") + why));
    QVERIFY2(reporttest::CopyShippedTemplate(db_->AppDir()), "the build laid out no 销售单.grf");
    SysParas.PromptOnSave = QStringLiteral("0");
    SysParas.StrictColourSum = QStringLiteral("0");
    ShowBill(interId);
  }
  void ShowBill(const QString& interId) {
    // The window reads through KrxQ1 and KrxQ2 and prints through KrxPRINT; the print test later
    // inspects KrxPRINT's statement.
    bill_ = std::make_unique<TfrmSaleBill>(nullptr, &db_->data.KrxQ1, &db_->data.KrxQ2, &db_->data.KrxPRINT);
    grid_ = Child<velmor::StringGrid>("advgrid");
    // "0" opens a new, unsaved bill; a stored FInterID such as "7" opens that bill.
    bill_->BillInterID = interId;
    bill_->resize(1100, 700);
    bill_->show();
  }
  // Adds grid rows until `row` exists, then edits the cell. False when the edit cannot start or is
  // not committed.
  bool Type(int col, int row, const QString& text) {
    while (grid_->lastDataRow() < row) grid_->addRow();
    grid_->setCurrentCell(col, row);
    return grid_->startEdit(&text) && grid_->commitEdit();
  }
  // Fills rows kFirst to kFirst + 2 with name, model, size, price and quantity, in that column
  // order.
  void TypeLines() {
    int row = kFirst;
    for (const BillLine& line : kThreeLines) {
      QVERIFY(Type(4, row, QString::fromUtf8(line.name)));
      QVERIFY(Type(5, row, QString::fromUtf8(line.model)));
      QVERIFY(Type(6, row, QString::fromUtf8(line.size)));
      QVERIFY(Type(11, row, QString::fromUtf8(line.price)));
      QVERIFY(Type(9, row, QString::fromUtf8(line.qty)));
      ++row;
    }
  }
  // Header values the print tests look for in the PDF. The date 2009-03-05 gives the parameters 年
  // 2009, 月 3 and 日 5.
  void SetHeader(const QString& customer) {
    Child<QComboBox>("edcs")->setEditText(customer);
    Child<QComboBox>("edaddress")->setEditText(QStringLiteral("工地3号门"));
    Child<QLineEdit>("edchepai")->setText(QStringLiteral("浙A12345"));
    Child<QLineEdit>("edcontractno")->setText(QStringLiteral("HT-2009-01"));
    Child<QLineEdit>("edmemo")->setText(QStringLiteral("加急"));
    Child<QDateEdit>("eddate")->setDate(QDate(2009, 3, 5));
    Child<QComboBox>("edzhidan")->setEditText(QStringLiteral("张三"));
    Child<QComboBox>("edjingshou")->setEditText(QStringLiteral("李四"));
    Child<QComboBox>("edyewuyuan")->setEditText(QStringLiteral("王五"));
    Child<QComboBox>("edfukuan")->setEditText(QStringLiteral("货到付款"));
  }
  // The report engine's value of a named parameter after the last preview or print.
  QString Parameter(const char* name) { return bill_->ReportEngine->ParameterByName(QString::fromUtf8(name)).AsString(); }

  // Presses 预览(F7) and answers the pages it shows (none when no preview
  // came up); `pdf` keeps them as a PDF too.
  std::optional<ReportDocument> Preview(const QString& pdf = QString()) {
    std::optional<ReportDocument> shown;
    // The watch must exist before the click, because the preview is modal and click() returns only
    // once it closes. The watch ends when this method returns.
    auto watch = reporttest::WhenModal<TReportPreview>([&](TReportPreview* preview) {
      shown = preview->Document();
      if (!pdf.isEmpty()) preview->ExportPdf(pdf);
      preview->reject();
    });
    Child<QToolButton>("sppreviewbill")->click();
    return shown;
  }

 private slots:
  void init() {
    out_ = std::make_unique<QTemporaryDir>();
    const QString printed = Printed();
    // Every print goes to the PDF file instead of a printer, so pdftotext can read what was
    // printed.
    SetPrinterSetup([printed](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(printed);
    });
  }
  void cleanup() {
    // The hook is cleared before the window and database go, so no later print writes into a
    // removed folder.
    SetPrinterSetup(nullptr);
    bill_.reset();
    db_.reset();
  }

  void theProgramsReportEngineIsRegistered() { QVERIFY(IsReportEngineRegistered()); }

  void aStoredBillPrintsItsLinesTotalsAndCapitals() {
    OPEN_BILL();
    // The doubled quote stores O'Neil; the customer's phone, fax and address reach the bill
    // through this row.
    db_->Exec(QStringLiteral("insert into picuslink(FParentID,FName,FHide,fphone,ffax,faddress) "
                             "values(1,'O''Neil电缆厂',0,'0571-88886666','0571-88886667','杭州市文三路1号')"));
    SetHeader(QStringLiteral("O'Neil电缆厂"));
    TypeLines();
    // With "1", printing saves the bill first. A new bill saved into an empty table gets FInterID
    // 1 and bill number XS0001.
    SysParas.AutoSaveOnPrint = QStringLiteral("1");
    MessageAnswers answers;
    Child<QToolButton>("sbprintbill")->click();
    QCOMPARE(answers.Texts(), QStringList());
    QCOMPARE(bill_->BillInterID, QStringLiteral("1"));  // saved before printing
    const QString text = reporttest::PdfText(Printed());
    // Each line's model as stored (the model list completes what was typed), its size and amount.
    for (int entry = 1; entry <= 3; ++entry) {
      // Model and size as stored, joined by a space: the same text the 型号规格 field prints.
      const QString line = ReadFirstValue(db_->data.KrxQ2,
                                          QStringLiteral("select fxinghao+' '+fguige as t from cqsalebill where FEntryID=%1")
                                              .arg(entry),
                                          "t");
      const QStringList parts = line.split(QLatin1Char(' '));
      QVERIFY2(parts.size() == 2 && parts[0].startsWith(QString::fromUtf8(kThreeLines[entry - 1].model)), qPrintable(line));
      QVERIFY2(reporttest::Holds(text, line), qPrintable(line + "\n" + text));
    }
    // Totals are 1250 + 90 + 640 = 1980 and 100 + 50 + 200 = 350. The capital amount spells 1980
    // yuan.
    for (const char* wanted :
         {"O'Neil电缆厂", "XS0001", "1250.00", "90.00", "640.00", "总数量：350",
          "总金额：¥1980.00", "壹仟玖佰捌拾元整", "0571-88886666", "2009年3月5日", "工地3号门", "浙A12345", "HT-2009-01",
          "张三", "李四", "王五", "货到付款", "加急", "第 1 页 共 1 页"})
      QVERIFY2(reporttest::Holds(text, QString::fromUtf8(wanted)), qPrintable(QString::fromUtf8(wanted) + "\n" + text));
    // The date parts carry no leading zeros.
    QCOMPARE((QStringList{Parameter("年"), Parameter("月"), Parameter("日")}), (QStringList{"2009", "3", "5"}));
    QCOMPARE(Parameter("日期"), velmor::FormatShortDate(QDate(2009, 3, 5)));
    QCOMPARE(bill_->ReportEngine->ParameterNames().size(), 20);
    QVERIFY(db_->data.KrxPRINT.Active());  // left open until the next print
    // The detail field names are the aliases of this statement.
    QCOMPARE(QString::fromStdString(db_->data.KrxPRINT.SQLText()).trimmed(),
             QStringLiteral("select FInterID as 内码,FEntryID as 行号,FBianma as 编码,FName as 产品名称,FXinghao as 型号,  "
                            "FXinghao+' '+FGuige as 型号规格, FName+' '+FXinghao+' '+FGuige as 产品型号, FGuige as 规格,"
                            "FQty as 数量,FPrice as 价格,FUnit as 单位, FC01 as 颜色1,FC02 as 颜色2,FC03 as 颜色3,FC04 as "
                            "颜色4,FC05 as 颜色5, FC06 as 颜色6,FC07 as 颜色7,FC08 as 颜色8,FC09 as 颜色9,FC10 as 颜色10, "
                            "FAmount as 金额,FColor as 颜色,FPack as 包装,FDescription as 备注  from cqsalebill where "
                            "FInterID=1 order by FInterID,FEntryID asc"));
  }

  // With auto-save off, an unsaved bill previews with an information notice. Its header is filled,
  // but the lines and totals are empty and zero.
  void aNeverSavedBillWithoutAutoSaveShowsItsHeaderButNoLines() {
    OPEN_BILL();
    SysParas.AutoSaveOnPrint = QStringLiteral("0");
    SetHeader(QStringLiteral("华东电器"));
    TypeLines();
    MessageAnswers answers;
    const std::optional<ReportDocument> shown = Preview();
    QVERIFY(shown);
    QCOMPARE(answers.Texts(), QStringList{QStringLiteral("保存后才能打印单据内容，现在展示空白内容！")});
    QCOMPARE(answers.Asked().front().icon, velmor::MsgIcon::Information);
    const ReportPage& page = shown->pages.front();
    QCOMPARE(LinesOn(page), 0);
    QCOMPARE(Find(page, QStringLiteral("客户"))->text, QStringLiteral("客户：华东电器"));
    QCOMPARE(Find(page, QStringLiteral("总金额"))->text, QStringLiteral("总金额：¥0.00"));
    QCOMPARE(Find(page, QStringLiteral("大写"))->text, QStringLiteral("金额合计(大写)：零元"));
    QCOMPARE(db_->Count(QStringLiteral("cqsalebill")), 0);
    QCOMPARE(bill_->BillInterID, QStringLiteral("0"));

    // Once stored, the print shows the stored lines with the header as it
    // stands now.
    QVERIFY(bill_->SaveBill());
    // The quantity typed after saving is not stored, so the print still shows the saved 100 × 12.5
    // = 1250.00. The changed customer shows, because the header comes from the window.
    QVERIFY(Type(9, kFirst, QStringLiteral("1")));
    Child<QComboBox>("edcs")->setEditText(QStringLiteral("华东电器城"));
    Child<QToolButton>("sbprintbill")->click();
    const QString text = reporttest::PdfText(Printed());
    QVERIFY2(reporttest::Holds(text, QStringLiteral("客户：华东电器城")) && reporttest::Holds(text, QStringLiteral("1250.00")) &&
                 reporttest::Holds(text, QStringLiteral("¥1980.00")),
             qPrintable(text));
  }

  // Only the value "1" runs the save check and reports the missing customer. With "2" or ""
  // nothing is asked, and in every row nothing is previewed, printed or stored.
  void aBillFailingItsSaveCheckPrintsNothing_data() {
    QTest::addColumn<QString>("autoSave");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("messages");
    const QStringList refused{QStringLiteral("必须输入【客户名称】！")};
    QTest::newRow("preview") << "1" << "sppreviewbill" << refused;
    QTest::newRow("print") << "1" << "sbprintbill" << refused;
    QTest::newRow("another value, preview") << "2" << "sppreviewbill" << QStringList();
    QTest::newRow("another value, print") << "" << "sbprintbill" << QStringList();
  }
  void aBillFailingItsSaveCheckPrintsNothing() {
    QFETCH(QString, autoSave);
    QFETCH(QString, button);
    QFETCH(QStringList, messages);
    OPEN_BILL();
    SysParas.AutoSaveOnPrint = autoSave;
    Child<QComboBox>("edcs")->setEditText(QString());
    TypeLines();
    MessageAnswers answers;
    auto previewed = reporttest::WhenModal<TReportPreview>([](TReportPreview* preview) { preview->reject(); });
    bill_->findChild<QToolButton*>(button)->click();
    // Gives the 20 ms watch time to catch a preview, had one opened.
    QTest::qWait(100);
    QCOMPARE(answers.Texts(), messages);
    QVERIFY(!previewed->ran);
    QVERIFY(!QFile::exists(Printed()));
    QCOMPARE(db_->Count(QStringLiteral("cqsalebill")), 0);
  }

  void theCustomersContactDataComesFromTheRegister_data() {
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QStringList>("contact");
    // Leading and trailing blanks are trimmed, both for the register lookup and for the 客户
    // parameter.
    QTest::newRow("registered") << " O'Neil电缆厂 " << QStringList{"0571-88886666", "0571-88886667", "杭州市文三路1号"};
    QTest::newRow("not registered") << "无此客户" << QStringList{"", "", ""};
  }
  void theCustomersContactDataComesFromTheRegister() {
    QFETCH(QString, customer);
    QFETCH(QStringList, contact);
    OPEN_BILL();
    db_->Exec(QStringLiteral("insert into picuslink(FParentID,FName,FHide,fphone,ffax,faddress) "
                             "values(1,'O''Neil电缆厂',0,'0571-88886666','0571-88886667','杭州市文三路1号')"));
    SysParas.AutoSaveOnPrint = QStringLiteral("0");
    Child<QComboBox>("edcs")->setEditText(customer);
    MessageAnswers answers;
    QVERIFY(Preview());
    QCOMPARE((QStringList{Parameter("客户电话"), Parameter("客户传真"), Parameter("客户地址")}), contact);
    QCOMPARE(Parameter("客户"), customer.trimmed());
  }

  // Forty lines of bill 7 with price and amount equal to the line number, so the amounts total 1 +
  // … + 40 = 820.
  void aBillOfFortyLinesPagesWithItsCaptionRowOnEveryPage() {
    OPEN_BILL();
    for (int line = 1; line <= 40; ++line) {
      db_->Exec(QStringLiteral("insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,Fname,fxinghao,fguige,fqty,"
                               "funit,fprice,famount) values(7,%1,'XS0040','2009-03-05','长单客户','电缆','M%2','4*25',"
                               "1,'米',%1,%1)")
                    .arg(line)
                    .arg(line, 2, 10, QLatin1Char('0')));
    }
    ShowBill(QStringLiteral("7"));
    SysParas.AutoSaveOnPrint = QStringLiteral("0");
    const QString pdf = out_->filePath(QStringLiteral("forty.pdf"));
    const std::optional<ReportDocument> shown = Preview(pdf);
    QVERIFY(shown);
    const int pages = static_cast<int>(shown->pages.size());
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // pdftotext separates pages by form feeds, so each text matches one page of the shown
    // document.
    const QStringList texts = reporttest::PdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(texts.size(), pages);
    int printed = 0;
    int fullPage = -1;
    for (int i = 0; i < pages; ++i) {
      const QString& text = texts[i];
      const int lines = LinesOn(shown->pages[static_cast<size_t>(i)]);
      if (lines > 0) {
        QVERIFY2(reporttest::Holds(text, QStringLiteral("序号")) && reporttest::Holds(text, QStringLiteral("型号规格")),
                 qPrintable(text));
      }
      QVERIFY2(reporttest::Holds(text, QStringLiteral("第 %1 页 共 %2 页").arg(i + 1).arg(pages)), qPrintable(text));
      // Every page before the last one with lines is full.
      if (printed + lines < 40 && lines > 0) {
        if (fullPage < 0) fullPage = lines;
        QCOMPARE(lines, fullPage);
      }
      // Lines continue across pages in order: a page after 12 printed lines must show M13 onward.
      for (int n = printed + 1; n <= printed + lines; ++n)
        QVERIFY2(reporttest::Holds(text, QStringLiteral("M%1 4*25").arg(n, 2, 10, QLatin1Char('0'))), qPrintable(text));
      printed += lines;
    }
    QCOMPARE(printed, 40);
    QVERIFY(reporttest::Holds(texts.last(), QStringLiteral("总数量：40")));
    QVERIFY(reporttest::Holds(texts.last(), QStringLiteral("¥820.00")));
  }

  void aDamagedTemplateIsReportedAndNothingPrints() {
    OPEN_BILL();
    QFile file(TemplatePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A template cut off mid-object, so the file can no longer be read as a whole.
    file.write("{\"format\": \"velmor-report\", \"version\": 1, \"pageHeader\": ");
    file.close();
    SysParas.AutoSaveOnPrint = QStringLiteral("0");
    MessageAnswers answers;
    QVERIFY(!Preview());
    Child<QToolButton>("sbprintbill")->click();
    QCOMPARE(answers.Texts().size(), 4);  // the notice of an unsaved bill, then the fault, twice
    // Entries 1 and 3 are the faults that follow the unsaved-bill notices of the preview and of
    // the print.
    for (int i : {1, 3}) {
      const QString fault = answers.Texts().at(i);
      QVERIFY2(fault.contains(TemplatePath()) && fault.contains(QStringLiteral("已损坏")), qPrintable(fault));
    }
    QVERIFY(!QFile::exists(Printed()));
  }

  // A drag of 10 mm plus one Right key of 0.5 mm moves the title by 10.5 mm. The preview places it
  // at paper.left + x.
  void theDesignerMovesAnItemAndItsPreviewShowsItMoved() {
    OPEN_BILL();
    SetHeader(QStringLiteral("华东电器"));
    TypeLines();
    const ReportTemplate shipped = LoadTemplateFile(TemplatePath());
    int title = -1;
    for (size_t i = 0; i < shipped.pageHeader.items.size(); ++i)
      if (shipped.pageHeader.items[i].name == QStringLiteral("标题")) title = static_cast<int>(i);
    QVERIFY(title >= 0);
    const double from = shipped.pageHeader.items[static_cast<size_t>(title)].x;
    double previewed = -1;
    bool designed = false;
    // Closing the designer asks whether to save the changed template; answering No leaves the file
    // as shipped.
    MessageAnswers answers({QMessageBox::No});  // not saved when closing
    auto watch = reporttest::WhenModal<TReportDesignForm>([&](TReportDesignForm* form) {
      QCOMPARE(form->windowTitle(), QStringLiteral("模板设计"));
      TReportDesignCanvas* canvas = form->RptDesigner->Canvas();
      const QPointF centre = canvas->ItemRect(BandKind::PageHeader, title).center();
      const QPointF to = centre + QPointF(10 * canvas->PixelsPerMm(), 0);
      QTest::mousePress(canvas, Qt::LeftButton, {}, centre.toPoint());
      QTest::mouseMove(canvas, ((centre + to) / 2).toPoint());
      QTest::mouseMove(canvas, to.toPoint());
      QTest::mouseRelease(canvas, Qt::LeftButton, {}, to.toPoint());
      QTest::keyClick(canvas, Qt::Key_Right);  // half a millimetre more
      const ReportItem* item = form->RptDesigner->Model().SelectedItem();
      designed = item && item->name == QStringLiteral("标题") && qAbs(item->x - (from + 10.5)) < 1e-9;
      QVERIFY(form->RptDesigner->IsChanged());
      // Button1 opens a preview of the design being edited, which this inner watch reads and
      // closes.
      auto previewWatch = reporttest::WhenModal<TReportPreview>([&](TReportPreview* preview) {
        previewed = Find(preview->Document().pages.front(), QStringLiteral("标题"))->rect.left();
        preview->reject();
      });
      form->Button1->click();
      QVERIFY(!form->RptDesigner->IsChanged());  // the preview committed the design
      form->close();
    });
    // N1 is the bill window's action that opens the template designer, modal.
    bill_->findChild<QAction*>(QStringLiteral("N1"))->trigger();
    QVERIFY(designed);
    QCOMPARE(previewed, shipped.paper.left + from + 10.5);
    QCOMPARE(answers.Texts(), QStringList{QStringLiteral("打印模板已修改，是否保存？")});
    QCOMPARE(LoadTemplateFile(TemplatePath()), shipped);  // the file was not written
    // The next print reads the file again.
    SysParas.AutoSaveOnPrint = QStringLiteral("1");
    const std::optional<ReportDocument> again = Preview();
    // The dropped design is gone: the title is back at its shipped position.
    QCOMPARE(Find(again->pages.front(), QStringLiteral("标题"))->rect.left(), shipped.paper.left + from);
  }

  void aTemplateSavedByTheDesignerIsUsedByTheNextPrint() {
    OPEN_BILL();
    SetHeader(QStringLiteral("华东电器"));
    TypeLines();
    SysParas.AutoSaveOnPrint = QStringLiteral("1");
    MessageAnswers answers;
    auto watch = reporttest::WhenModal<TReportDesignForm>([&](TReportDesignForm* form) {
      TReportDesignModel& model = form->RptDesigner->Model();
      const std::vector<ReportItem>& items = model.Template().pageHeader.items;
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == QStringLiteral("公司名称")) model.Select(DesignSelection::OfItem(BandKind::PageHeader, static_cast<int>(i)));
      QLineEdit* text = form->RptDesigner->Panel()->edText;
      text->setFocus();
      text->selectAll();
      reporttest::TypeText(text, QStringLiteral("华夏线缆有限公司"));
      // Saving writes the template file, so closing asks nothing and the next print reads the new
      // text.
      form->RptDesigner->findChild<QAction*>(QStringLiteral("actSave"))->trigger();
      form->close();
    });
    bill_->findChild<QAction*>(QStringLiteral("N1"))->trigger();
    QCOMPARE(answers.Texts(), QStringList());  // saved: nothing to ask
    Child<QToolButton>("sbprintbill")->click();
    const QString text = reporttest::PdfText(Printed());
    QVERIFY2(reporttest::Holds(text, QStringLiteral("华夏线缆有限公司")) && reporttest::Holds(text, QStringLiteral("1250.00")),
             qPrintable(text));
  }
};

QTEST_MAIN(TestBillPrint)
#include "test_billprint.moc"
