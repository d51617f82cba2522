// The rules a bill is stored by (product lines, colour sums), the text of
// the INSERT of one line and the other statements of the bill window.
#include <QTest>
#include <stdexcept>

#include "SaleBillNumbers.h"
#include "SaleBillSave.h"
#include "SaleBillSql.h"
#include "uniFunction.h"

using salebill::InsertLineSql;
using salebill::IsProductLine;
using salebill::QuantityMatchesColours;

class TestSaleBillSave : public QObject {
  Q_OBJECT

 private slots:
  // Each case calls IsProductLine with the parameter mode first. In mode 1 a model or a spec alone
  // makes a product line but a name alone does not. In mode 2 both model and spec are needed, and
  // a model of one space counts as empty. In mode 3 any one non-blank field is enough, while three
  // blanks are not. Modes 0 and empty never make a product line.
  void productLinesFollowTheParameter() {
    struct Case {
      const char* mode;
      const char* name;
      const char* model;
      const char* spec;
      bool counts;
    };
    const Case kCases[] = {
        {"1", "", "YJV", "", true},       {"1", "", "", "3*2.5", true},   {"1", "电缆", "", "", false},
        {"2", "", "YJV", "", false},      {"2", "", "YJV", "3*2.5", true}, {"2", "", " ", "3*2.5", false},
        {"3", "电缆", "", "", true},      {"3", " ", " ", " ", false},    {"3", "", "", "4", true},
        {"0", "电缆", "YJV", "4", false}, {"", "电缆", "YJV", "4", false},
    };
    for (const Case& c : kCases) {
      QCOMPARE(IsProductLine(QString::fromLatin1(c.mode), QString::fromUtf8(c.name), QString::fromUtf8(c.model),
                             QString::fromUtf8(c.spec)),
               c.counts);
    }
  }

  // The third argument is the number format. Each colour list has ten slots, and the slots that
  // are not given stay empty.
  void quantityIsComparedWithItsColours() {
    const QStringList none(10, QString());
    auto colours = [](std::initializer_list<const char*> values) {
      QStringList list(10, QString());
      int i = 0;
      for (const char* v : values) list[i++] = QString::fromLatin1(v);
      return list;
    };
    // A quantity of 10 with no colours filled is a mismatch. An empty quantity with no colours
    // matches.
    QCOMPARE(QuantityMatchesColours(QStringLiteral("10"), none, QStringLiteral("0.00")), std::optional<bool>(false));
    QCOMPARE(QuantityMatchesColours(QString(), none, QStringLiteral("0.00")), std::optional<bool>(true));
    QCOMPARE(QuantityMatchesColours(QStringLiteral("0.25"), colours({"0.125", "0.125"}), QStringLiteral("0.00")),
             std::optional<bool>(true));
    // A colour sum of 0.126 does not match 0.13, even though the format has two decimals.
    QCOMPARE(QuantityMatchesColours(QStringLiteral("0.13"), colours({"0.126"}), QStringLiteral("0.00")),
             std::optional<bool>(false));
    // In binary floating point, 0.1 + 0.2 is not exactly 0.30, yet the test expects a match.
    QCOMPARE(QuantityMatchesColours(QStringLiteral("0.30"), colours({"0.1", "0.2"}), QStringLiteral("0.00")),
             std::optional<bool>(true));
    // An empty colour slot between two filled ones is skipped, so 5 + 7 matches 12.
    QCOMPARE(QuantityMatchesColours(QStringLiteral("12"), colours({"5", "", "7"}), QStringLiteral("0")),
             std::optional<bool>(true));
    // A quantity that is not a number gives no answer, rather than true or false.
    QVERIFY(!QuantityMatchesColours(QStringLiteral("x"), none, QStringLiteral("0")).has_value());
  }

  // kInsertValueCount matches the 34 columns in the head below. The test puts a value with
  // apostrophes in slot 4, which is fcs, and an empty value in slot 20, which is fcolor.
  void insertTextQuotesEveryValueOnItsOwnLine() {
    QStringList values;
    for (int i = 1; i <= salebill::kInsertValueCount; ++i) values << QString::number(i);
    values[4] = QStringLiteral("O'Brien's");  // fcs
    values[20] = QString();                   // fcolor empty
    const QString sql = InsertLineSql(values);
    const QString head = QStringLiteral(
        " insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,\r fcontractno,faddress,fchepai,fzhidan,"
        "fjingshou,fyewuyuan,fmemo,\r fbianma,Fname,fxinghao,fguige,fqty,funit,fprice,famount,fcolor,fpack,"
        "FC01,FC02,FC03,FC04,FC05,FC06,FC07,FC08,FC09,FC10,ffukuan,fdescription)Values(\r'");
    QVERIFY(sql.startsWith(head));
    QVERIFY(sql.endsWith(QStringLiteral("',\r'34'\r)")));
    // The body starts at the last quote of the head and stops before the closing "\r)". It keeps
    // the lines from "'1'," through "'34'", and splitting it on '\r' gives one line per value.
    const QString body = sql.mid(head.size() - 1, sql.size() - head.size() - 1);
    const QStringList lines = body.split(QLatin1Char('\r'));
    QCOMPARE(lines.size(), salebill::kInsertValueCount);
    QCOMPARE(lines[0], QStringLiteral("'1',"));
    // Each apostrophe in the value is doubled inside its quotes.
    QCOMPARE(lines[4], QStringLiteral("'O''Brien''s',"));
    QCOMPARE(lines[20], QStringLiteral("'',"));
    QCOMPARE(lines[33], QStringLiteral("'34'"));
    // One value too few, 33 instead of 34, throws rather than producing a statement with a gap.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, InsertLineSql(values.mid(1)));
  }

  // Source "1" lists from cqproduct and source "2" from cqsalebill. The field is the column name
  // the list is read from.
  void listStatementsFollowTheColumnSource() {
    struct Case {
      int col;
      const char* source;
      const char* model;
      const char* sql;
      const char* field;
    };
    // Column 6 lists specs and needs a model: the model is trimmed, upper-cased and has its quote
    // doubled, and a blank model gives no statement. From cqproduct, specs are ordered by
    // FModelID, and from cqsalebill by fguige. Columns 7, 8 and 10 read cqColor, cqPack and cqUnit
    // whatever the source, and column 9 has no list.
    const Case kCases[] = {
        {4, "1", "", "select distinct(fname) as fname from cqproduct order by fname", "fname"},
        {4, "2", "", "select distinct(fname) as fname from cqsalebill order by fname", "fname"},
        {5, "1", "", "select distinct(fxinghao) as fxinghao from cqproduct order by fxinghao", "fxinghao"},
        {5, "2", "", "select distinct(fxinghao) as fxinghao from cqsalebill order by fxinghao", "fxinghao"},
        {6, "1", " yjv ", "select distinct(fguige) as fguige from cqproduct where upper(fxinghao)='YJV' order by FModelID",
         "fguige"},
        {6, "2", "yjv", "select distinct(fguige) as fguige from cqsalebill where upper(fxinghao)='YJV' order by fguige",
         "fguige"},
        {6, "1", "VV'22", "select distinct(fguige) as fguige from cqproduct where upper(fxinghao)='VV''22' order by FModelID",
         "fguige"},
        {6, "1", "  ", "", ""},
        {7, "2", "", "select * from cqColor order by FItemID", "FName"},
        {8, "1", "", "select * from cqPack order by FItemID", "FName"},
        {10, "1", "", "select * from cqUnit order by FItemID", "FName"},
        {9, "1", "", "", ""},
    };
    for (const Case& c : kCases) {
      const salebill::ListQuery list =
          salebill::ColumnListQuery(c.col, QString::fromLatin1(c.source), QString::fromLatin1(c.model));
      QCOMPARE(list.sql, QString::fromUtf8(c.sql));
      QCOMPARE(list.field, QString::fromLatin1(c.field));
    }
  }

  void statementsEscapeWhatTheUserTyped() {
    // The customer is trimmed, and its quote is doubled before it goes into the condition.
    QCOMPARE(salebill::AddressListQuery(QStringLiteral(" O'Neil 五金 ")).sql,
             QStringLiteral("select distinct(faddress) as faddress from cqsalebill where fcs='O''Neil 五金' and faddress<>''"));
    // Model and spec are both upper-cased, and the trailing quote of the spec is doubled.
    QCOMPARE(salebill::PriceHistorySql(QStringLiteral("yjv"), QStringLiteral("3*2.5'")),
             QStringLiteral("select distinct(fdate),fprice,fcs from cqsalebill where upper(fxinghao)='YJV' and "
                            "upper(fguige)='3*2.5''' order by fdate desc"));
    // An id of "0" adds no exclusion. Any other id excludes that bill, so a bill number can be
    // checked against the other bills only.
    QCOMPARE(salebill::BillNoCondition(QStringLiteral(" xs0042 "), QStringLiteral("0")),
             QStringLiteral(" where Upper(FBillNo)='XS0042'"));
    QCOMPARE(salebill::BillNoCondition(QStringLiteral("xs'1"), QStringLiteral("17")),
             QStringLiteral(" where Upper(FBillNo)='XS''1' and FInterID<>17"));
    QCOMPARE(salebill::DeleteBillSql(QStringLiteral("17")), QStringLiteral("delete from cqsalebill where FInterID=17"));
    // An id that is not a number becomes 0, so the text never reaches the statement.
    QCOMPARE(salebill::DeleteBillSql(QStringLiteral("1 or 1=1")), QStringLiteral("delete from cqsalebill where FInterID=0"));
    QCOMPARE(salebill::LoadBillSql(QStringLiteral("3")),
             QStringLiteral("select * from cqsalebill where FInterID=3 order by fentryid asc "));
    QCOMPARE(salebill::CounterUpdateSql(QStringLiteral("43")),
             QStringLiteral("update pisysparameter set fparameter='43' where FName='单据编号'"));
    QCOMPARE(salebill::BarcodeSql(QStringLiteral("69'01")),
             QStringLiteral("select FModelID from cqproduct where ftiaoma='69''01'"));
    QCOMPARE(salebill::ProductSql(42), QStringLiteral("select * from cqproduct where FModelID=42"));
  }

  void modelsAreUpperCasedInTheLatinLettersOnly() {
    // Only a to z are upper-cased. The multiplication sign, the umlaut and the Chinese characters
    // stay as they are.
    QCOMPARE(UpperAZ(QStringLiteral("yjv-3×2.5ä铜")), QStringLiteral("YJV-3×2.5ä铜"));
    // SqlText doubles each apostrophe, including those that are already doubled: three quotes
    // become six.
    QCOMPARE(SqlText(QStringLiteral("a'b''")), QStringLiteral("a''b''''"));
  }
};

QTEST_MAIN(TestSaleBillSave)
#include "test_salebill_save.moc"
