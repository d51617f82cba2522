/*
 * A modal dialog that adds or renames a top-level class, a row with FParentID 0 in the table
 * passed to the constructor. AddMode, ClassName and ClassID are read when the dialog is shown and
 * again on confirm, so they must be set before showing it. showEvent centres the dialog and calls
 * FormShow, which limits the edit to the FName column width and fills in the title and, when
 * editing, the current name. Confirming trims the name and refuses it when empty or already used.
 * Otherwise it writes the row, sets Saved and closes with accept.
 */
#include "ClassNameDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ColumnWidthLimit.h"
#include "MessageBox.h"
#include "RegisterSupport.h"
#include "uniFunction.h"
#include "uniSql.h"

using masterdata::HelperQuery;
using masterdata::WindowQuery;

TClassNameDialog::TClassNameDialog(const QString& table, const QString& caption, QWidget* parent)
    : QDialog(parent), table_(table), caption_(caption) {
  setWindowTitle(caption);
  setModal(true);
  // A fixed single border: no sizing, no minimising or maximising.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(14);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("分类名称:"), this);
  edClass = new QLineEdit(this);
  edClass->setObjectName(QStringLiteral("edClass"));
  label->setBuddy(edClass);
  row->addWidget(label);
  row->addWidget(edClass, 1);
  layout->addLayout(row);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnYES = new QPushButton(QStringLiteral("确定(&Y)"), this);
  btnYES->setObjectName(QStringLiteral("btnYES"));
  btnYES->setDefault(true);  // Enter in the edit confirms
  btnNO = new QPushButton(QStringLiteral("取消(&C)"), this);
  btnNO->setObjectName(QStringLiteral("btnNO"));
  btnNO->setAutoDefault(false);
  buttons->addWidget(btnYES);
  buttons->addWidget(btnNO);
  layout->addLayout(buttons);
  connect(btnYES, &QPushButton::clicked, this, &TClassNameDialog::btnYESClick);
  connect(btnNO, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(320, 110);
}

void TClassNameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring the window. Skipping
  // them keeps the edit from being refilled with ClassName and the dialog from being moved back to
  // the centre.
  if (event->spontaneous()) return;
  // Centred on the desktop, not on the window that opened it.
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  FormShow();
}

void TClassNameDialog::FormShow() {
  masterdata::Guarded(this, [this] { LimitToColumnWidths(table_, {{QStringLiteral("FName"), edClass}}); });
  if (AddMode) {
    setWindowTitle(caption_ + QStringLiteral(" - 新增"));
  } else {
    edClass->setText(ClassName);
    setWindowTitle(caption_ + QStringLiteral(" - 编辑"));
  }
  edClass->setFocus();
}

void TClassNameDialog::btnYESClick() {
  const QString name = edClass->text().trimmed();
  if (name.isEmpty()) {
    velmor::ShowInfo(this, QStringLiteral("必须输入【分类名称】！"));
    edClass->setFocus();
    return;
  }
  // The duplicate check and the write share one Guarded call. On a taken name the lambda returns
  // early, so the dialog stays open and Saved stays unchanged.
  masterdata::Guarded(this, [&] {
    if (NameIsTaken(name)) {
      velmor::ShowInfo(this, QStringLiteral("【分类名称】已经使用，请重新输入！"));
      edClass->setFocus();
      return;
    }
    Store(name);
    Saved = true;
    accept();
  });
}

bool TClassNameDialog::NameIsTaken(const QString& name) {
  QString sql = QStringLiteral("select FName from ") + table_ + QStringLiteral(" where FParentID=0 and FName=") +
                SqlQuoted(name);
  // When editing, the row's own FItemID is excluded, so saving an unchanged name is not reported
  // as a duplicate.
  if (!AddMode) sql += QStringLiteral(" and FItemID<>") + QString::number(ClassID);
  // No row is no duplicate; names differing in letter case are different.
  return ReadFirstValue(WindowQuery(), sql, "FName") == name;
}

void TClassNameDialog::Store(const QString& name) {
  if (!AddMode) {
    ExecStatement(WindowQuery(), QStringLiteral("Update ") + table_ + QStringLiteral(" set FName=") + SqlQuoted(name) +
                                     QStringLiteral(" where FItemID=") + QString::number(ClassID));
    return;
  }
  // FItemID is numbered across the whole table, while FIndex is numbered only among rows with
  // FParentID=0. New classes are inserted with FParentID and FHide both 0.
  const QString id = GetNextNumber(HelperQuery(), table_, QStringLiteral("FItemID"), QString());
  const QString index = GetNextNumber(HelperQuery(), table_, QStringLiteral("FIndex"), QStringLiteral(" where FParentID=0"));
  QStringList values;
  // All five values are quoted as text, the numeric ones included.
  for (const QString& value : {id, QStringLiteral("0"), name, QStringLiteral("0"), index}) values << SqlQuoted(value);
  ExecStatement(WindowQuery(), QStringLiteral(" Insert into ") + table_ +
                                   QStringLiteral("(FItemID,FParentID,FName,FHide,FIndex)values(\r") +
                                   values.join(QStringLiteral(",\r")) + QStringLiteral("\r)"));
}
