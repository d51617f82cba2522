// A database file that was not closed correctly: the program's database asks
// in a Yes/No box whether to repair it; Yes rebuilds the file with every row,
// No leaves it as it is, and a silent database asks nothing.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include "KrxDatabase.h"
#include "KrxDatabaseQuestions.h"
#include "KrxQuery.h"
#include "TestSupport.h"

namespace {

// Byte of the main header that says whether a commit is being written (2 when
// the file is consistent).
constexpr qint64 kFileStateOffset = 42;

const QString kQuestion =
    QStringLiteral("Database file was not correctly closed last time. Do you want to repair it?");

void Exec(krx::TKrxQuery& q, const std::string& sql) {
  q.Close();
  q.SetSQLText(sql);
  q.ExecSQL();
}

std::string Scalar(krx::TKrxQuery& q, const std::string& sql) {
  q.Close();
  q.SetSQLText(sql);
  q.Open();
  std::string value = q.Eof() ? std::string() : q.Fields(0).AsString();
  q.Close();
  return value;
}

}  // namespace

class TestRepairQuestion : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    path_ = dir_.filePath(QStringLiteral("cpbill-%1").arg(++count_)).toStdString();
    krx::TKrxDatabase db;
    Configure(db, "MAKE", true);
    db.CreateDataBase();
    db.Connect();
    krx::TKrxQuery q("Make");
    q.SetDatabaseName("MAKE");
    Exec(q, "create table cqproduct(fmodelid integer, fname varchar(40))");
    for (int i = 1; i <= 50; ++i)
      Exec(q, "insert into cqproduct values (" + std::to_string(i) + ", '3''芯 电缆 " + std::to_string(i) + "')");
    db.Disconnect();
    // As a commit cut off half way leaves it.
    QFile file(QString::fromStdString(path_));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(kFileStateOffset));
    QCOMPARE(file.write("\x01", 1), qint64(1));
  }

  void yesRepairsTheFileAndKeepsEveryRow() {
    velmor::test::MessageAnswers answers({QMessageBox::Yes});
    krx::TKrxDatabase db;
    Configure(db, "QUOTE", false);
    db.Connect();
    QCOMPARE(answers.Texts(), QStringList{kQuestion});
    QCOMPARE(answers.Asked().front().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!db.NeedsRepair());
    krx::TKrxQuery q("Check");
    q.SetDatabaseName("QUOTE");
    QCOMPARE(Scalar(q, "select count(*) from cqproduct"), std::string("50"));
    QCOMPARE(Scalar(q, "select fname from cqproduct where fmodelid = 7"), std::string("3'芯 电缆 7"));
    db.Disconnect();
    // Repaired for good: the next connection asks nothing.
    velmor::test::MessageAnswers none(QList<QMessageBox::StandardButton>{});
    db.Connect();
    QVERIFY(none.Texts().isEmpty());
  }

  void noLeavesTheFileAsItIs() {
    velmor::test::MessageAnswers answers({QMessageBox::No});
    krx::TKrxDatabase db;
    Configure(db, "QUOTE", false);
    db.Connect();
    QCOMPARE(answers.Texts(), QStringList{kQuestion});
    QVERIFY(db.NeedsRepair());
    db.Disconnect();
    velmor::test::MessageAnswers again({QMessageBox::No});
    db.Connect();
    QCOMPARE(again.Texts(), QStringList{kQuestion});  // still not closed correctly
  }

  void aSilentDatabaseAsksNothing() {
    velmor::test::MessageAnswers answers(QList<QMessageBox::StandardButton>{});
    krx::TKrxDatabase db;
    Configure(db, "QUOTE", true);
    db.Connect();
    QVERIFY(answers.Texts().isEmpty());
    QVERIFY(db.NeedsRepair());
  }

 private:
  void Configure(krx::TKrxDatabase& db, const std::string& alias, bool silent) {
    db.SetDatabaseName(alias);
    db.SetDatabaseFileName(path_);
    db.SetSilentMode(silent);
    velmor::KrxUseDatabaseQuestions(db);
  }

  QTemporaryDir dir_;
  std::string path_;
  int count_ = 0;
};

QTEST_MAIN(TestRepairQuestion)
#include "test_repairquestion.moc"
