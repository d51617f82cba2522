// The program's database at start: the upgrade of an older file, the
// loading of the parameters and a missing file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KrxDatabase.h"
#ifndef Q_MOC_RUN  // the message table is more than moc can read
#include "KrxException.h"
#endif
#include "KrxQuery.h"
#include "TestSupport.h"
#include "uniData.h"
#include "uniDatabase.h"
#include "uniHints.h"
#include "uniMain.h"
#include "uniType.h"

namespace {

// The native error code that SKIP_WHILE_NOT_EXECUTABLE turns into a skip. Any other engine error
// is rethrown, so a real failure still fails the test.
constexpr int32_t kNotExecutableYet = 22004;

using velmor::test::SeedScriptPath;

// A program directory in a temporary folder with the data module pointed at
// its data/cpbill.
class ProgramDirectory {
 public:
  // Creates the data folder inside the temporary directory before any database file is named
  // there. It also resets the global SysParas, so values loaded by an earlier test cannot carry
  // over into this one.
  ProgramDirectory() {
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    SysParas = TSysParas();
  }
  // The trailing slash lets callers append relative paths such as data/cpbill directly. The
  // loading tests compare SysParas.AppDir against this exact form.
  QString AppDir() const { return dir.path() + QLatin1Char('/'); }
  QString FileName() const { return AppDir() + QStringLiteral("data/cpbill"); }

  // The order matters. The file name must be set before CreateDataBase, and Connect comes last so
  // that Exec, Rows and Fields can run statements through KrxQ1.
  void Create() {
    data.KrxDB.SetDatabaseFileName(FileName().toStdString());
    data.KrxDB.CreateDataBase();
    data.KrxDB.Connect();
  }
  // KrxQ1 is closed first because Rows, Fields and Exec all share the same query object. The SQL
  // is passed as UTF-8 so the Chinese literals in the fixtures reach the engine unchanged.
  void Exec(const QString& sql) {
    data.KrxQ1.Close();
    data.KrxQ1.SetSQLText(sql.toUtf8().toStdString());
    data.KrxQ1.ExecSQL();
  }
  // Each row as its fields' texts joined by "|".
  QStringList Rows(const QString& sql) {
    krx::TKrxQuery& q = data.KrxQ1;
    q.Close();
    q.SetSQLText(sql.toUtf8().toStdString());
    q.Open();
    QStringList rows;
    // Walks the result from First until Eof, so an empty result gives an empty list. For example,
    // the row (1, 2, '旧单') becomes "1|2|旧单".
    for (q.First(); !q.Eof(); q.Next()) {
      QStringList fields;
      for (int f = 0; f < q.FieldCount(); ++f) fields << QString::fromStdString(q.Fields(f).AsString());
      rows << fields.join(QLatin1Char('|'));
    }
    q.Close();
    return rows;
  }
  QStringList Fields(const QString& table) {
    krx::TKrxQuery& q = data.KrxQ1;
    q.Close();
    // The condition 1=2 returns no rows, so only the column names are read, in table order. The
    // upgrade test compares that order against its expected lists.
    q.SetSQLText(("select * from " + table + " where 1=2").toUtf8().toStdString());
    q.Open();
    QStringList names;
    for (const std::string& name : q.FieldNames()) names << QString::fromStdString(name);
    q.Close();
    return names;
  }
  QStringList Tables() {
    std::vector<std::string> names;
    data.KrxDB.GetTableNames(names);
    QStringList tables;
    // Names are lower-cased and sorted, so comparisons do not depend on the case or order in which
    // the engine reports tables.
    for (const std::string& name : names) tables << QString::fromStdString(name).toLower();
    tables.sort();
    return tables;
  }
  // Every table with its columns and rows, to see that nothing changed.
  QStringList Snapshot() {
    QStringList all;
    for (const QString& table : Tables()) {
      all << table + QStringLiteral(": ") + Fields(table).join(QLatin1Char(','));
      // Rows are sorted within each table, so two snapshots compare equal whatever order the
      // engine returns rows in. Any added or changed table, column or row still shows up as a
      // difference.
      QStringList rows = Rows("select * from " + table);
      rows.sort();
      all << rows;
    }
    return all;
  }

  // Members are destroyed in reverse order of declaration. So data is destroyed before the
  // temporary directory that holds its database file is removed.
  QTemporaryDir dir;
  TfrmData data;
};

// Runs `body`, skipping the test while the engine cannot yet execute the
// statements the fixture needs.
#define SKIP_WHILE_NOT_EXECUTABLE(body)                                                   \
  try {                                                                                    \
    body;                                                                                  \
  } catch (const krx::EKrxException& error) {                                              \
    if (error.NativeError() != kNotExecutableYet) throw;                                   \
    QSKIP(error.what());                                                                   \
  }

// A file from before the barcode, payment note, price log, hints and the
// last six colour quantities.
void MakeOlderFile(ProgramDirectory& program) {
  // Builds tables in an older shape: parameters 1, 14 and 16 only, a sale bill with four colour
  // columns, a product table without ftiaoma, and hints 2 and 3 without hint 1. The upgrade tests
  // then check what UpgradeSchema adds to this.
  program.Create();
  for (const char* sql : {
           "CREATE TABLE pisysparameter(fitemid INTEGER, fname VARCHAR(100), fparameter VARCHAR(255), "
           "fhide INTEGER, findex INTEGER)",
           "insert into pisysparameter values(1,'用户名','老王',0,1)",
           "insert into pisysparameter values(14,'打印时自动保存','1',0,14)",
           "insert into pisysparameter values(16,'条形码最短长度','8',0,16)",
           "CREATE TABLE cqproduct(FModelID INTEGER, FName VARCHAR(60))",
           "CREATE TABLE cqsalebill(FInterID INTEGER, fqty FLOAT, FC01 FLOAT, FC02 FLOAT, FC03 FLOAT, FC04 FLOAT, "
           "fdescription VARCHAR(60))",
           "insert into cqsalebill values(1,5,1,1,1,2,'旧单')",
           "CREATE TABLE cqfriendhint(finterid Integer,fhint char(200))",
           "insert into cqfriendhint values(2,'第二条')",
           "insert into cqfriendhint values(3,'第三条')",
       })
    program.Exec(QString::fromUtf8(sql));
}

void RunSeedScript(ProgramDirectory& program) {
  // A failing QVERIFY2 records the failure and returns from this helper only. The seed script is
  // then run as a single Exec call on a freshly created file.
  QFile script(SeedScriptPath());
  QVERIFY2(script.open(QIODevice::ReadOnly), qPrintable(SeedScriptPath()));
  program.Create();
  program.Exec(QString::fromUtf8(script.readAll()));
}

}  // namespace

class TestDatabase : public QObject {
  Q_OBJECT

 private slots:
  void upgradeBringsAnOlderFileUpToDate() {
    ProgramDirectory program;
    // Building the older file goes through the skip macro, so an engine that cannot yet run these
    // statements skips the test instead of failing it.
    SKIP_WHILE_NOT_EXECUTABLE(MakeOlderFile(program));
    UpgradeSchema();

    // The six new columns are appended after fdescription, not next to FC04, and the existing row
    // keeps its values.
    QCOMPARE(program.Fields("cqsalebill"),
             QStringList({"FInterID", "fqty", "FC01", "FC02", "FC03", "FC04", "fdescription", "ffukuan", "FC05", "FC06",
                          "FC07", "FC08", "FC09", "FC10"}));
    QCOMPARE(program.Rows("select FInterID, FC04, fdescription from cqsalebill"), QStringList({"1|2|旧单"}));
    QCOMPARE(program.Fields("cqproduct"), QStringList({"FModelID", "FName", "ftiaoma"}));
    QVERIFY(program.Tables().contains("cqchangeprice"));
    QCOMPARE(program.Fields("cqchangeprice"),
             QStringList({"finterid", "ftime", "fuser", "fmatname", "foldprice", "fnewprice"}));

    // Rows that were there keep their values; the missing ones come in with
    // their first values, visible, in their own order.
    QCOMPARE(program.Rows("select fitemid, fname, fparameter, fhide, findex from pisysparameter order by fitemid"),
             QStringList({"1|用户名|老王|0|1", "14|打印时自动保存|1|0|14", "15|保存成功是否提示|0|0|15",
                          "16|条形码最短长度|8|0|16", "17|启用条码功能|0|0|17", "19|是否空表格补齐|1|0|19",
                          "20|是否严格要求颜色数量字段之和等于总数量|1|0|20"}));
    QCOMPARE(program.Rows("select finterid, fhint from cqfriendhint order by finterid"),
             QStringList({"1|" + kFirstFriendlyHint, "2|第二条", "3|第三条"}));

    // A second UpgradeSchema must change nothing: the snapshot after it has to equal the snapshot
    // taken after the first run.
    const QStringList upgraded = program.Snapshot();
    UpgradeSchema();
    QCOMPARE(program.Snapshot(), upgraded);
  }

  // The seed script yields a file that is already up to date, so UpgradeSchema must leave it
  // exactly as installed. The greeting check confirms that the script really ran and wrote hint 1.
  void upgradeOfTheInstalledFileOnlyReads() {
    ProgramDirectory program;
    SKIP_WHILE_NOT_EXECUTABLE(RunSeedScript(program));
    const QStringList installed = program.Snapshot();
    const QStringList greeting = program.Rows("select fhint from cqfriendhint where finterid=1");
    QCOMPARE(greeting.size(), 1);
    QVERIFY(greeting.first().startsWith("欢迎使用"));
    UpgradeSchema();
    QCOMPARE(program.Snapshot(), installed);
  }

  void anUpgradeStepThatFailsEndsTheUpgradeAndKeepsTheEarlierSteps() {
    ProgramDirectory program;
    SKIP_WHILE_NOT_EXECUTABLE(MakeOlderFile(program));
    // Without cqproduct, the step that adds ftiaoma fails. Parameter rows 15, 17, 19 and 20 come
    // from steps before it and stay, while ffukuan and cqchangeprice come from steps after it and
    // never appear.
    program.Exec("DROP TABLE cqproduct");
    QVERIFY_THROWS_EXCEPTION(krx::EKrxException, UpgradeSchema());
    QCOMPARE(program.Rows("select fitemid from pisysparameter order by fitemid"),
             QStringList({"1", "14", "15", "16", "17", "19", "20"}));
    QVERIFY(!program.Fields("cqsalebill").contains("ffukuan"));
    QVERIFY(!program.Tables().contains("cqchangeprice"));
  }

  void loadingFillsSysParasFromTheVisibleRows() {
    ProgramDirectory program;
    SKIP_WHILE_NOT_EXECUTABLE(RunSeedScript(program));
    // These edits hide the default-customer row, change the quantity precision, and add a second
    // bill-prefix row. They also hide standard 1, make standard 3 the default, and move the
    // default unit from 1 to 4.
    for (const char* sql : {
             "update pisysparameter set fparameter='老客户', fhide=1 where fname='默认客户'",
             "update pisysparameter set fparameter='0.000' where fname='数量精度'",
             "insert into pisysparameter(fitemid,fname,fparameter,fhide,findex) values(40,'单据前缀','YY',0,40)",
             "update cqstandard set fhide=1 where FItemID=1",
             "update cqstandard set FDefault=1 where FItemID=3",
             "update cqUnit set FDefault=0 where FItemID=1",
             "update cqUnit set FDefault=1 where FItemID=4",
         })
      program.Exec(QString::fromUtf8(sql));
    // Disconnecting first forces OpenDatabaseAndLoadParameters to open the file itself from the
    // directory it is given.
    program.data.KrxDB.Disconnect();

    OpenDatabaseAndLoadParameters(program.AppDir());

    QVERIFY(program.data.KrxDB.Connected());
    QCOMPARE(SysParas.AppDir, program.AppDir());
    QCOMPARE(SysParas.UserName, QString("管理员"));
    QCOMPARE(SysParas.Password, QString("d47674ac2c7e54972b55dccb0338e717"));
    QCOMPARE(SysParas.QtyDecimals, QString("0.000"));
    QCOMPARE(SysParas.PriceDecimals, QString("0.00"));
    QCOMPARE(SysParas.BillPrefix, QString("YY"));  // the later of two rows
    QCOMPARE(SysParas.DefaultCustomer, QString());  // its row is hidden
    QCOMPARE(SysParas.StrictColourSum, QString("1"));
    QCOMPARE(SysParas.BarcodeMinLength, QString("5"));
    QCOMPARE(SysParas.MoneyFormat, QString("0.00"));
    QCOMPARE(SysParas.CompanyTitle, QString("Velmor科技 - 电缆销售开单系统"));
    QCOMPARE(SysParas.SystemName, QString("Velmor电缆销售开单系统"));
    QCOMPARE(SysParas.PrintTitle, QString("VELMOR SALE PRINT"));
    QCOMPARE(SysParas.VersionText, QString("QBX V2.0"));
    // The default standard and unit follow the edits above: standard 3 is the one flagged
    // FDefault, and the unit name comes from row 4.
    QCOMPARE(SysParas.DefaultStandardID, QString("3"));
    QCOMPARE(SysParas.DefaultStandardName, QString("GB/T 9330-2020 塑料绝缘控制电缆"));
    QCOMPARE(SysParas.DefaultUnitName, QString("公里"));
  }

  void aMissingFileRaisesTheEnginesMessage() {
    ProgramDirectory program;
    try {
      // The fresh temporary directory has no data/cpbill, so opening must throw before any
      // parameter is read. AppDir is still recorded, and the connection stays closed.
      OpenDatabaseAndLoadParameters(program.AppDir());
      QFAIL("a missing file opened");
    } catch (const krx::EKrxException& error) {
      QCOMPARE(error.NativeError(), 22002);
      QCOMPARE(QString::fromStdString(error.Message()),
               "Database file '" + program.FileName() + "' does not exist");
    }
    QVERIFY(!program.data.KrxDB.Connected());
    QCOMPARE(SysParas.AppDir, program.AppDir());
  }

  // Runs against the test program's own folder, so it skips if a database happens to be there. The
  // single error box carries the engine message followed by the native code, and start-up still
  // fills SysParas.SystemName.
  void theMainWindowShowsAMissingFileAndStartUpGoesOn() {
    const QString appDir = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    if (QFileInfo::exists(appDir + "data/cpbill")) QSKIP("the test program's folder holds a database");
    SysParas = TSysParas();
    TfrmData data;
    velmor::test::MessageAnswers answers;
    auto main = std::make_unique<TfrmMain>();
    QCOMPARE(answers.Asked().size(), 1);
    QCOMPARE(answers.Asked().first().icon, velmor::MsgIcon::Error);
    QCOMPARE(answers.Asked().first().text,
             "Database file '" + appDir + "data/cpbill' does not exist - Native error: 22002");
    QCOMPARE(SysParas.SystemName, QString("Velmor电缆销售开单系统"));
    // The window is destroyed explicitly while data is still in scope, so TfrmMain never outlives
    // the data module created before it.
    main.reset();
  }
};

QTEST_MAIN(TestDatabase)
#include "test_database.moc"
