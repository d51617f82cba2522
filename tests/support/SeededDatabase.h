// A fresh database made from the initial script in a temporary folder, with
// the two query components the windows work through, for window tests that
// need stored data.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "KrxDatabase.h"
#include "KrxQuery.h"

namespace velmor::test {

class SeededDatabase {
 public:
  // Null, with the reason in *why, when the database cannot be built; the
  // test then fails (OPEN_SEEDED_DATABASE).
  static std::unique_ptr<SeededDatabase> Open(QString* why);

  // The first column of the first row as text (empty without a row).
  QString Value(const QString& sql);
  void Exec(const QString& sql);

  QTemporaryDir dir;
  krx::TKrxDatabase database;
  krx::TKrxQuery q1{"KrxQ1"};
  krx::TKrxQuery q2{"KrxQ2"};
};

}  // namespace velmor::test

// Declares `db`, failing the running test when no database can be built.
#define OPEN_SEEDED_DATABASE(db)                                                             \
  QString db##Why;                                                                           \
  std::unique_ptr<velmor::test::SeededDatabase> db = velmor::test::SeededDatabase::Open(&db##Why); \
  QVERIFY2(db != nullptr, qPrintable(db##Why))
