// Reading the spreadsheets users are sent (.xlsx, .csv, and .XLS under the
// wrong name) and writing lists to .xlsx: workbooks made here by
// libxlsxwriter and, for what it never writes, by hand as zip packages.
#include <minizip/zip.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CsvReader.h"
#include "SpreadsheetReader.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "XlsWriter.h"
#include "XlsxReader.h"
#include "XlsxWriter.h"
#include "uniFunction.h"
#include "uniType.h"

using velmor::SheetCell;
using Grid = QList<QStringList>;
using velmor::test::FillList;

namespace {

// Writes a zip archive of the given members (name, bytes) through minizip.
bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& members) {
  // APPEND_STATUS_CREATE starts a new archive; encodeName gives the path in the local file-name
  // encoding.
  zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  // Each member is stored under its UTF-8 name with deflate at the default level. After the first
  // failure, && skips the remaining calls for every later member.
  for (const auto& [name, bytes] : members) {
    ok = ok && zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, bytes.constData(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose comes first in the expression, so the archive is closed even when a member failed.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Puts the UTF-8 XML declaration before the body.
QByteArray Xml(const char* body) { return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + body; }

// A package with two sheets: the first reached through a relative target,
// the second through an absolute one; shared strings with runs, phonetic
// guides and an escaped character; styles with built-in and own formats.
QList<QPair<QString, QByteArray>> HandMadeWorkbook() {
  // rId1's target is relative to xl/ and rId2's is absolute. Shared string 1 is made of two runs
  // plus a phonetic guide that must be dropped, and string 3 holds the escape _x000D_. The cellXfs
  // are addressed by each cell's s index: 1 uses built-in 0.00, 2 date, 3 own 0.000, 4 date-time,
  // 5 0.00%, 6 own 年月日 date, 7 own currency, 8 text.
  return {
      {"[Content_Types].xml", Xml("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>")},
      {"_rels/.rels",
       Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")},
      {"xl/workbook.xml",
       Xml("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<workbookPr/><sheets><sheet name=\"规格表\" sheetId=\"1\" r:id=\"rId1\"/>"
           "<sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>")},
      {"xl/_rels/workbook.xml.rels",
       Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "worksheet\" Target=\"/xl/worksheets/other.xml\"/>"
           "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "sharedStrings\" Target=\"sharedStrings.xml\"/>"
           "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "styles\" Target=\"styles.xml\"/></Relationships>")},
      {"xl/sharedStrings.xml",
       Xml("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<si><t>铜芯电缆</t></si>"
           "<si><r><t>YJV</t></r><r><rPr><b/></rPr><t>-0.6/1kV</t></r><rPh sb=\"0\" eb=\"1\"><t>ignored</t></rPh></si>"
           "<si><t xml:space=\"preserve\"> 3*4 </t></si>"
           "<si><t>a_x000D_b</t></si></sst>")},
      {"xl/styles.xml",
       Xml("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.000\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
           "<numFmt numFmtId=\"166\" formatCode=\"#,##0.00&quot;元&quot;;[Red]-#,##0.00\"/></numFmts>"
           "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
           "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"2\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
           "<xf numFmtId=\"22\"/><xf numFmtId=\"10\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
           "<xf numFmtId=\"49\"/></cellXfs></styleSheet>")},
      {"xl/worksheets/sheet1.xml",
       Xml("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
           "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
           "<c r=\"D2\" t=\"s\"><v>2</v></c><c r=\"E2\" t=\"inlineStr\"><is><t>米</t></is></c></row>"
           "<row r=\"3\"><c r=\"B3\"><v>42</v></c><c r=\"C3\" s=\"1\"><v>12.5</v></c><c r=\"D3\" s=\"2\"><v>45292</v></c>"
           "<c r=\"E3\" s=\"3\"><v>1.5</v></c><c r=\"G3\" s=\"1\"/></row>"
           "<row r=\"4\"><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c><c t=\"str\"><f>A1</f><v>公式</v></c>"
           "<c r=\"F4\" s=\"4\"><v>45292.5</v></c></row>"
           "<row r=\"6\"><c r=\"B6\" s=\"5\"><v>0.125</v></c><c r=\"C6\" s=\"6\"><v>45292</v></c>"
           "<c r=\"D6\" s=\"7\"><v>-1234.5</v></c><c r=\"E6\" s=\"8\"><v>7</v></c><c r=\"F6\" t=\"s\"><v>3</v></c>"
           "<c r=\"G6\"><v>0.1</v></c></row>"
           "</sheetData></worksheet>")},
      {"xl/worksheets/other.xml",
       Xml("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
           "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>only</t></is></c></row></sheetData></worksheet>")},
  };
}

// Keeps only each cell's text and drops its kind and value.
Grid Texts(const QList<QList<SheetCell>>& cells) {
  Grid rows;
  for (const auto& row : cells) {
    QStringList texts;
    for (const SheetCell& cell : row) texts << cell.text;
    rows << texts;
  }
  return rows;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A failed open ends only this helper; the calling test carries on, then fails when it reads the
  // file.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}


}  // namespace

class TestSpreadsheet : public QObject {
  Q_OBJECT

 private:
  // Shared by all slots, which QtTest runs in order: workbooksAreReadAsWhatTheirBytesAre reads the
  // CSV that csvFileIsOneSheetOfItsUsedRange writes.
  QTemporaryDir dir_;
  QString file(const QString& name) const { return dir_.filePath(name); }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void handMadeWorkbookReadsAsAPersonSeesIt() {
    QVERIFY(WriteZip(file("hand.xlsx"), HandMadeWorkbook()));
    QString error;
    QCOMPARE(velmor::XlsxSheetNames(file("hand.xlsx"), &error), (QStringList{"规格表", "Second"}));

    QList<QList<SheetCell>> cells;
    QVERIFY2(velmor::XlsxReadSheet(file("hand.xlsx"), "规格表", &cells, &error), qPrintable(error));
    // The used range runs from B2 to G6; row 4's cells have no reference
    // and follow one another from column A.
    const Grid expected = {
        {"", "铜芯电缆", "YJV-0.6/1kV", " 3*4 ", "米", "", ""},
        {"", "42", "12.50", "2024-01-01", "1.500", "", ""},
        {"TRUE", "#N/A", "公式", "", "", "2024-01-01 12:00:00", ""},
        {"", "", "", "", "", "", ""},
        {"", "12.50%", "2024-01-01", "-1234.50", "7", "a\rb", "0.1"},
    };
    QCOMPARE(Texts(cells), expected);
    QCOMPARE(cells[1][2].kind, SheetCell::Kind::Number);
    QCOMPARE(cells[1][2].value, 12.5);
    QCOMPARE(cells[1][3].kind, SheetCell::Kind::Date);
    QCOMPARE(cells[2][0].kind, SheetCell::Kind::Boolean);
    QCOMPARE(cells[0][1].kind, SheetCell::Kind::Text);

    // The second sheet, found ignoring case, through its absolute target.
    QVERIFY2(velmor::XlsxReadSheet(file("hand.xlsx"), "second", &cells, &error), qPrintable(error));
    QCOMPARE(Texts(cells), (Grid{{"only"}}));
    QVERIFY(!velmor::XlsxReadSheet(file("hand.xlsx"), "其他", &cells, &error));
    // A sheet that does not exist fails with its name in the error.
    QVERIFY2(error.contains("其他"), qPrintable(error));
  }

  void brokenWorkbooksAreReported() {
    QList<QPair<QString, QByteArray>> noWorkbook = HandMadeWorkbook();
    // Without xl/workbook.xml the package has no sheet list.
    noWorkbook.removeIf([](const auto& m) { return m.first == "xl/workbook.xml"; });
    QVERIFY(WriteZip(file("noworkbook.xlsx"), noWorkbook));
    QList<QPair<QString, QByteArray>> badSheet = HandMadeWorkbook();
    for (auto& m : badSheet)
      if (m.first == "xl/worksheets/sheet1.xml") m.second = "<worksheet><sheetData><row><c>";
    QVERIFY(WriteZip(file("badsheet.xlsx"), badSheet));
    // 3000 bytes that are not a zip archive.
    WriteFile(file("junk.xlsx"), QByteArray(3000, 'j'));

    QString error;
    // Each broken file gives an empty list and an error that names the file. A bad sheet instead
    // names the sheet in its error.
    QVERIFY(velmor::XlsxSheetNames(file("missing.xlsx"), &error).isEmpty());
    QVERIFY2(error.contains("missing.xlsx"), qPrintable(error));
    QVERIFY(velmor::XlsxSheetNames(file("junk.xlsx"), &error).isEmpty());
    QVERIFY2(error.contains("junk.xlsx"), qPrintable(error));
    QVERIFY(velmor::XlsxSheetNames(file("noworkbook.xlsx"), &error).isEmpty());
    QVERIFY2(error.contains("noworkbook.xlsx"), qPrintable(error));
    QList<QList<SheetCell>> cells;
    QVERIFY(!velmor::XlsxReadSheet(file("badsheet.xlsx"), "规格表", &cells, &error));
    QVERIFY2(error.contains("规格表"), qPrintable(error));
  }

  void libxlsxwriterWorkbookReadsBack() {
    // Written by libxlsxwriter itself: shared strings, numbers with and
    // without formats, a date, a sheet with nothing on it.
    const QByteArray path = QFile::encodeName(file("lxw.xlsx"));
    lxw_workbook* book = workbook_new(path.constData());
    QVERIFY(book);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "产品");
    workbook_add_worksheet(book, "空白");
    lxw_format* twoDecimals = workbook_add_format(book);
    format_set_num_format(twoDecimals, "0.00");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    // libxlsxwriter rows and columns start at 0, so (2, 1) is cell B3. The read-back starts there:
    // column A and rows 1 to 2 are empty.
    worksheet_write_string(sheet, 2, 1, "交联聚乙烯绝缘电力电缆", nullptr);
    worksheet_write_string(sheet, 2, 2, "YJV22", nullptr);
    worksheet_write_number(sheet, 2, 3, 2.5, nullptr);
    worksheet_write_number(sheet, 2, 4, 3, twoDecimals);
    worksheet_write_number(sheet, 3, 1, 45658, date);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    QString error;
    QCOMPARE(velmor::SpreadsheetSheetNames(file("lxw.xlsx"), &error), (QStringList{"产品", "空白"}));
    Grid rows;
    QVERIFY2(velmor::LoadSpreadsheetSheet(file("lxw.xlsx"), "产品", &rows, &error), qPrintable(error));
    // An unformatted 2.5 stays 2.5, 3 under 0.00 becomes 3.00, and serial 45658 under the date
    // format becomes 2025-01-01.
    QCOMPARE(rows, (Grid{{"交联聚乙烯绝缘电力电缆", "YJV22", "2.5", "3.00"}, {"2025-01-01", "", "", ""}}));
    QVERIFY2(velmor::LoadSpreadsheetSheet(file("lxw.xlsx"), "空白", &rows, &error), qPrintable(error));
    // A sheet with no cells gives no rows at all.
    QVERIFY(rows.isEmpty());
  }

  void csvTextIsUtf8OrGb18030() {
    struct Case {
      const char* what;
      QByteArray bytes;
      Grid rows;
    };
    QStringEncoder gb("GB18030");
    const Case kCases[] = {
        {"UTF-8 with a byte order mark", QByteArray("\xEF\xBB\xBF") + QString("产品名称,型号\r\n电缆,YJV\r\n").toUtf8(),
         {{"产品名称", "型号"}, {"电缆", "YJV"}}},
        {"UTF-8 without one", QString("铜芯,BV\n").toUtf8(), {{"铜芯", "BV"}}},
        {"GB18030", gb.encode(QString("铜芯电缆,YJV,3*4,米\n控制电缆,KVV,4*1.5,米")), {{"铜芯电缆", "YJV", "3*4", "米"},
                                                                                    {"控制电缆", "KVV", "4*1.5", "米"}}},
        {"GB18030 four-byte character", gb.encode(QString("𠀀线,x\n")), {{"𠀀线", "x"}}},
        {"quoted commas, quotes, line breaks", QString("\"3*4,1*2.5\",\"说\"\"明\"\"\",\"a\nb\"\n").toUtf8(),
         {{"3*4,1*2.5", "说\"明\"", "a\nb"}}},
        {"empty fields and lines", QString("a,\n\n,b").toUtf8(), {{"a", ""}, {""}, {"", "b"}}},
        {"plain ASCII", QByteArray("O'Neil,3'x\r\n"), {{"O'Neil", "3'x"}}},
    };
    // DecodeCsvBytes drops the byte order mark and keeps valid UTF-8 as it is. The GB18030 cases
    // are decoded as GB18030, including the character that GB18030 writes in four bytes. ParseCsv
    // then handles the quotes (a doubled quote is one quote), line breaks inside quotes, \r\n
    // endings, and a blank line, which gives one empty field.
    for (const Case& c : kCases)
      QVERIFY2(velmor::ParseCsv(velmor::DecodeCsvBytes(c.bytes)) == c.rows, c.what);
  }

  void csvFileIsOneSheetOfItsUsedRange() {
    QStringEncoder gb("GB18030");
    // Column A and the first row are empty, and the last line has a trailing empty field.
    WriteFile(file("规格清单.CSV"), gb.encode(QString(",,\n,铜芯电缆,BV\n,,\n,电线,BVR,\n")));
    QString error;
    // The file's stem becomes the only sheet's name, and the upper-case .CSV is still recognised.
    QCOMPARE(velmor::SpreadsheetSheetNames(file("规格清单.CSV"), &error), QStringList{"规格清单"});
    Grid rows;
    QVERIFY2(velmor::LoadSpreadsheetSheet(file("规格清单.CSV"), "规格清单", &rows, &error), qPrintable(error));
    // Trimmed to the used range: the first row, column A and the trailing field go, while the
    // blank row between the two filled rows stays.
    QCOMPARE(rows, (Grid{{"铜芯电缆", "BV"}, {"", ""}, {"电线", "BVR"}}));
    QVERIFY(velmor::SpreadsheetSheetNames(file("gone.csv"), &error).isEmpty());
    QVERIFY2(error.contains("gone.csv"), qPrintable(error));
  }

  void workbooksAreReadAsWhatTheirBytesAre() {
    // Suppliers rename files; the bytes decide between the two workbook kinds.
    velmor::XlsWriter xls;
    xls.setCell(xls.addSheet("旧格式"), 0, 0, "BIFF");
    QString error;
    QVERIFY(xls.save(file("real-xls.xlsx"), &error));
    QVERIFY(WriteZip(file("real-xlsx.XLS"), HandMadeWorkbook()));
    WriteFile(file("notes.txt"), "x");
    struct Case {
      const char* name;
      velmor::SpreadsheetFormat format;
    };
    const Case kCases[] = {
        {"real-xls.xlsx", velmor::SpreadsheetFormat::Xls},
        {"real-xlsx.XLS", velmor::SpreadsheetFormat::Xlsx},
        {"规格清单.CSV", velmor::SpreadsheetFormat::Csv},
        {"notes.txt", velmor::SpreadsheetFormat::None},
    };
    // An .xlsx that holds an XLS reads as Xls, and a zip named .XLS reads as Xlsx. The CSV is the
    // one written by the earlier test; the text file is no spreadsheet.
    for (const Case& c : kCases) QVERIFY2(velmor::SpreadsheetFormatOf(file(c.name)) == c.format, c.name);
    QCOMPARE(velmor::SpreadsheetSheetNames(file("real-xls.xlsx"), &error), QStringList{"旧格式"});
    QCOMPARE(velmor::SpreadsheetSheetNames(file("real-xlsx.XLS"), &error), (QStringList{"规格表", "Second"}));
    QVERIFY(velmor::SpreadsheetSheetNames(file("notes.txt"), &error).isEmpty());
    QVERIFY2(error.contains("notes.txt"), qPrintable(error));
  }

  void xlsxExportReadsBackCellForCell() {
    // The program folder is pointed at the temporary folder for the export.
    SysParas.AppDir = dir_.path();
    velmor::StringGrid grid;
    FillList(grid, {"ID", "产品名称", "单价", "编码", "数量", "备注"},
             {{"7", "铜芯电缆 O'Neil", "12.50", "0012", "3", "整卷"}, {"8", "", "-0.5", "YJV-3*4", "1234567.125", ""}});
    // Columns 1 and up hold the listed captions, so this hides "ID"; the export keeps the
    // empty-headed row-number column 0 in its place.
    grid.setColWidth(1, 0);  // the hidden key stays out
    grid.setCellAlignment(3, 1, Qt::AlignRight);
    QList<SaveFileRequest> asked;
    SetSaveFileChooser([&](const SaveFileRequest& request) {
      asked << request;
      return file("产品列表.xlsx");
    });
    QStringList opened;
    SetSpreadsheetOpener([&](const QString& path) { opened << path; });
    // The second field of the request becomes the sheet name, as read back below.
    const bool chosen = SaveGridToExcel(&grid, {QString(), QStringLiteral("产品列表")}, nullptr);
    SetSaveFileChooser(nullptr);
    SetSpreadsheetOpener(nullptr);
    QVERIFY(chosen);
    QCOMPARE(asked.size(), 1);
    // One save request offers both the .XLS and the .xlsx filter.
    QVERIFY2(asked[0].filter.contains("*.XLS") && asked[0].filter.contains("*.xlsx"), qPrintable(asked[0].filter));
    QCOMPARE(opened, QStringList{file("产品列表.xlsx")});
    // The chosen name already ends in .xlsx, so no .XLS is appended.
    QVERIFY(!QFile::exists(file("产品列表.xlsx.XLS")));

    QString error;
    QCOMPARE(velmor::XlsxSheetNames(file("产品列表.xlsx"), &error), QStringList{"产品列表"});
    QList<QList<SheetCell>> cells;
    QVERIFY2(velmor::XlsxReadSheet(file("产品列表.xlsx"), "产品列表", &cells, &error), qPrintable(error));
    using K = SheetCell::Kind;
    struct Expected {
      const char* text;
      K kind;
    };
    // Row numbers, prices and quantities are written as numbers. 12.50 keeps its two-decimal text
    // while its value is 12.5; 0012 and YJV-3*4 stay text, and empty cells are Empty.
    const QList<QList<Expected>> expected = {
        {{"", K::Empty}, {"产品名称", K::Text}, {"单价", K::Text}, {"编码", K::Text}, {"数量", K::Text}, {"备注", K::Text}},
        {{"1", K::Number}, {"铜芯电缆 O'Neil", K::Text}, {"12.50", K::Number}, {"0012", K::Text}, {"3", K::Number},
         {"整卷", K::Text}},
        {{"2", K::Number}, {"", K::Empty}, {"-0.5", K::Number}, {"YJV-3*4", K::Text}, {"1234567.125", K::Number},
         {"", K::Empty}},
    };
    QCOMPARE(cells.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r) {
      QCOMPARE(cells[r].size(), expected[r].size());
      for (qsizetype c = 0; c < expected[r].size(); ++c) {
        const QString where = QStringLiteral("cell (%1,%2): %3").arg(r).arg(c).arg(cells[r][c].text);
        QVERIFY2(cells[r][c].text == QString::fromUtf8(expected[r][c].text), qPrintable(where));
        QVERIFY2(cells[r][c].kind == expected[r][c].kind, qPrintable(where));
      }
    }
    QCOMPARE(cells[1][2].value, 12.5);
    QCOMPARE(cells[2][4].value, 1234567.125);
  }

  void saveDialogTurnsANameWithoutExtensionIntoTheChosenKind() {
    // The real (Qt) dialog: the .xlsx filter chosen and a bare name typed.
    SysParas.AppDir = dir_.path();
    velmor::StringGrid grid;
    FillList(grid, {"名称"}, {{"甲"}});
    QStringList opened;
    SetSpreadsheetOpener([&](const QString& path) { opened << path; });
    // singleShot(0) runs once the modal dialog's event loop starts. QVERIFY and QCOMPARE in the
    // lambda return only from the lambda. Without a chooser set, the real dialog is the one shown.
    QTimer::singleShot(0, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      const QStringList filters = dialog->nameFilters();
      QCOMPARE(filters.size(), 2);
      // The second filter is .xlsx, and the bare name is saved as bare.xlsx.
      dialog->selectNameFilter(filters[1]);
      dialog->selectFile(file("bare"));
      static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(SaveGridToExcel(&grid, {QString(), QStringLiteral("清单")}, nullptr));
    SetSpreadsheetOpener(nullptr);
    QCOMPARE(opened, QStringList{file("bare.xlsx")});
    QString error;
    QCOMPARE(velmor::XlsxSheetNames(file("bare.xlsx"), &error), QStringList{"清单"});
  }

  void xlsxWriterRefusesWhatTheFormatCannotHold() {
    velmor::XlsxWriter xlsx;
    const int s = xlsx.addSheet("表");
    // The last cell the format allows is accepted, and one row past it is refused.
    QVERIFY(xlsx.setCell(s, velmor::XlsxWriter::kMaxRows - 1, velmor::XlsxWriter::kMaxColumns - 1, "最后"));
    QVERIFY(!xlsx.setCell(s, velmor::XlsxWriter::kMaxRows, 0, "太远"));
    QString error;
    // Saving still fails after the refused cell: the error names the 1048576 row limit and no file
    // is left behind.
    QVERIFY(!xlsx.save(file("refused.xlsx"), &error));
    QVERIFY2(error.contains("1048576"), qPrintable(error));
    QVERIFY(!QFile::exists(file("refused.xlsx")));

    velmor::XlsxWriter unwritable;
    unwritable.setCell(unwritable.addSheet("x"), 0, 0, "y");
    // A folder that does not exist makes the save fail with a non-empty error.
    QVERIFY(!unwritable.save("/nonexistent-folder/x.xlsx", &error));
    QVERIFY(!error.isEmpty());
  }
};

QTEST_MAIN(TestSpreadsheet)
#include "test_spreadsheet.moc"
