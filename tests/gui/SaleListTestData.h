// Stored bills for the tests of the bill search and the sales reports,
// written as rows of cqsalebill the way a save writes them.
#pragma once

#include <QApplication>
#include <QFile>
#include <QDate>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <functional>

#include "SaleBillTestParameters.h"
#include "SeededDatabase.h"
#include "SqlValues.h"
#include "Today.h"
#include "uniFunction.h"
#include "uniSaleBill.h"

// A control of a window by its object name; a missing one ends the tests.
template <typename T>
T* ChildOf(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

// Once per test program: a configuration folder of its own (never the
// user's), `today` as the windows' date, and no spreadsheet program opened.
inline void PrepareSaleListTests(const QTemporaryDir& config, const QDate& today) {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  SetTodaySource([today] { return today; });
  SetSpreadsheetOpener([](const QString&) {});
}

// Before each test: the parameters under which plain bill lines are stored
// without questions.
inline void UseSaleListParameters() {
  UseSaleBillTestParameters();
  SysParas.BillPrefix = QStringLiteral("XS");
  SysParas.SaleColumnSource = QStringLiteral("1");
  SysParas.NameModelSpec = QStringLiteral("1");
  SysParas.StrictColourSum = QStringLiteral("0");
  SysParas.PromptOnSave = QStringLiteral("0");
}

// One line of a stored bill; the header fields repeat on every line.
struct StoredLine {
  int interId;
  const char* billNo;
  QDate date;
  const char* customer;
  const char* name;
  const char* model;
  const char* spec;
  const char* qty;
  const char* unit;
  const char* price;
  const char* amount;
  const char* memo = "";         // the bill's remark
  const char* contractNo = "";
  const char* description = "";  // the line's remark
};

inline QString Quoted(const char* text) { return QStringLiteral("'") + SqlText(QString::fromUtf8(text)) + QStringLiteral("'"); }

// Stores the lines; each bill's lines are numbered in the order given.
inline void StoreLines(velmor::test::SeededDatabase& db, std::initializer_list<StoredLine> lines) {
  QHash<int, int> entries;
  for (const StoredLine& line : lines) {
    const int entry = ++entries[line.interId];
    db.Exec(QStringLiteral("insert into cqsalebill(FInterID,FEntryID,fbillno,FDate,fcs,fcontractno,faddress,fchepai,"
                           "fzhidan,fjingshou,fyewuyuan,fmemo,fname,fxinghao,fguige,fqty,funit,fprice,famount,"
                           "fdescription) values(") +
            QString::number(line.interId) + QStringLiteral(",") + QString::number(entry) + QStringLiteral(",") +
            Quoted(line.billNo) + QStringLiteral(",'") + line.date.toString(QStringLiteral("yyyy-MM-dd")) +
            QStringLiteral("',") + Quoted(line.customer) + QStringLiteral(",") + Quoted(line.contractNo) +
            QStringLiteral(",'北京路1号','京A12345','张三','李四','王五',") + Quoted(line.memo) + QStringLiteral(",") +
            Quoted(line.name) + QStringLiteral(",") + Quoted(line.model) + QStringLiteral(",") + Quoted(line.spec) +
            QStringLiteral(",") + Quoted(line.qty) + QStringLiteral(",") + Quoted(line.unit) + QStringLiteral(",") +
            Quoted(line.price) + QStringLiteral(",") + Quoted(line.amount) + QStringLiteral(",") +
            Quoted(line.description) + QStringLiteral(")"));
  }
}

// While it lives, watches for a modal sale bill window: once one shows,
// runs `act` on it and closes it.
class BillWindowWatch {
 public:
  explicit BillWindowWatch(std::function<void(TfrmSaleBill*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(20);
  }
  bool opened() const { return opened_; }

 private:
  void Look() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* bill = qobject_cast<TfrmSaleBill*>(widget);
      if (!bill || !bill->isVisible()) continue;
      timer_.stop();
      opened_ = true;
      act_(bill);
      bill->close();
      return;
    }
  }

  std::function<void(TfrmSaleBill*)> act_;
  QTimer timer_;
  bool opened_ = false;
};
