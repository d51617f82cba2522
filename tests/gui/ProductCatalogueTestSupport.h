// What the tests of the product catalogue and its editors share: a fresh
// initial database (a test fails when it cannot be built), its rows read as
// text, and answering a modal dialog that a button opens.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "ShellWindowsDatabase.h"

namespace producttest {

// Every row of `sql` as its fields joined by "|".
inline QStringList Rows(krx::TKrxQuery& query, const QString& sql) {
  query.Close();
  query.SetSQLText(sql.toUtf8().toStdString());
  query.Open();
  QStringList rows;
  for (query.First(); !query.Eof(); query.Next()) {
    QStringList fields;
    for (int i = 0; i < query.FieldCount(); ++i) fields << QString::fromStdString(query.Fields(i).AsString());
    rows << fields.join(QLatin1Char('|'));
  }
  query.Close();
  return rows;
}

// Acts on the dialog of type Dialog once it is shown modal (by a button the
// test is about to press). A dialog of another type is closed, so the test
// fails instead of waiting.
template <typename Dialog, typename Act>
void WhenModal(Act act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<Dialog*>(modal);
    if (!dialog) {
      qWarning("expected a %s, found %s", Dialog::staticMetaObject.className(),
               modal ? modal->metaObject()->className() : "no modal window");
      if (modal) modal->close();
      return;
    }
    act(dialog);
  });
}

}  // namespace producttest

#define OPEN_CATALOGUE_DATABASE(name)                                                          \
  shelltest::ShellDatabase name;                                                               \
  do {                                                                                         \
    QString why;                                                                               \
    if (!name.Make(&why)) QFAIL(qPrintable(QStringLiteral("no initial database: ") + why));    \
  } while (false)
