/*
 * Builds a throwaway database for window tests. Open creates a database file in a temporary
 * folder, runs the whole seed script through q1, and hands back the object, or null with a reason.
 * Value and Exec then share q2 through Run, which closes the query before giving it new text, so
 * each call starts from a closed query.
 */
#include "SeededDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

#include "KrxField.h"

namespace velmor::test {

namespace {

QString SeedScriptPath() {
  const QString source = qEnvironmentVariable("VELMOR_SOURCE_DIR");
  // Without VELMOR_SOURCE_DIR the script is found two folders above this source file's own folder,
  // in data/cpbill.sql.
  if (!source.isEmpty()) return QDir(source).filePath(QStringLiteral("data/cpbill.sql"));
  return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/cpbill.sql"));
}

void Run(krx::TKrxQuery& query, const QString& sql, bool open) {
  // Closing first lets q2 take new text even when an earlier call left it open.
  query.Close();
  query.SetSQLText(sql.toUtf8().toStdString());
  if (open) query.Open();
  else query.ExecSQL();
}

}  // namespace

std::unique_ptr<SeededDatabase> SeededDatabase::Open(QString* why) {
  auto db = std::make_unique<SeededDatabase>();
  try {
    QFile script(SeedScriptPath());
    if (!db->dir.isValid()) throw std::runtime_error("no temporary folder");
    if (!script.open(QIODevice::ReadOnly))
      throw std::runtime_error(("no seed script at " + script.fileName()).toStdString());
    db->database.SetDatabaseName("SEEDED");
    db->database.SetDatabaseFileName((db->dir.path() + QStringLiteral("/cpbill")).toStdString());
    db->database.CreateDataBase();
    db->database.Connect();
    for (krx::TKrxQuery* query : {&db->q1, &db->q2}) query->SetDatabaseName("SEEDED");
    // Parameter checking is off only while the script runs and is switched back on, so later
    // queries on q1 are checked as usual.
    db->q1.SetParamCheck(false);
    db->q1.SetSQLText(script.readAll().toStdString());
    db->q1.ExecSQL();
    db->q1.Close();
    db->q1.SetParamCheck(true);
  } catch (const std::exception& e) {
    *why = QStringLiteral("the initial database cannot be built: ") + QString::fromStdString(e.what());
    return nullptr;
  }
  return db;
}

QString SeededDatabase::Value(const QString& sql) {
  Run(q2, sql, true);
  q2.First();
  // The result is empty when the query gives no row or no column.
  const QString value = q2.Eof() || q2.FieldCount() == 0 ? QString() : QString::fromStdString(q2.Fields(0).AsString());
  q2.Close();
  return value;
}

void SeededDatabase::Exec(const QString& sql) {
  Run(q2, sql, false);
  q2.Close();
}

}  // namespace velmor::test
