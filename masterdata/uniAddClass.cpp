/*
 * Adds or renames a product major class, a row of cqproductclass whose FParentID is 0, and
 * supplies the name check and insert the class dialogs share. The dialog refuses an empty name
 * before any database work, then inside Save checks the name among sibling classes and inserts or
 * updates on KrxQ1.
 */
#include "uniAddClass.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "KrxQuery.h"
#include "uniFunction.h"
#include "uniSql.h"

// The filter is appended right after "where", so siblings must begin with a space, as "
// FParentID=0" does.
bool ProductClassNameUsed(krx::TKrxQuery& KrxQ1, const QString& siblings, const QString& name, int ownId) {
  QString sql = QStringLiteral("select FName from cqproductclass where") + siblings + QStringLiteral(" and FName=") +
                SqlQuoted(name);
  // Leaving out the edited row lets a rename keep its own name without a clash.
  if (ownId != 0) sql += QStringLiteral(" and FClassID<>") + QString::number(ownId);
  // The engine's comparison follows the locale; the name must be the same text.
  return ReadFirstValue(KrxQ1, sql, "FName") == name;
}

void InsertProductClass(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, int parentId, const QString& name) {
  const QString parent = QString::number(parentId);
  // The two numbers are read and the row written inside RunInTransaction on KrxQ1.
  RunInTransaction(KrxQ1, [&] {
    // An empty condition takes the next FClassID over the whole table; FIndex counts only rows
    // with the same parent.
    const QString id = GetNextNumber(KrxQ2, QStringLiteral("cqproductclass"), QStringLiteral("FClassID"), QString());
    const QString index = GetNextNumber(KrxQ2, QStringLiteral("cqproductclass"), QStringLiteral("FIndex"),
                                        QStringLiteral(" where FParentID=") + parent);
    ExecStatement(KrxQ1, QStringLiteral(" Insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex)values(\r") +
                             SqlValueList({id, parent, name, QStringLiteral("0"), index}) + QStringLiteral("\r)"));
  });
}

TfrmAddClass::TfrmAddClass(krx::TKrxQuery& q1, krx::TKrxQuery& q2, QWidget* parent) : TProductEditor(q1, q2, parent) {
  setObjectName(QStringLiteral("frmAddClass"));
  setWindowTitle(QStringLiteral("电缆大类"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edClass = new QLineEdit(this);
  edClass->setObjectName(QStringLiteral("edClass"));
  edClass->setMinimumWidth(220);
  form->addRow(QStringLiteral("大类名称:"), edClass);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  btnYES = buttons->addButton(QStringLiteral("确定(&Y)"), QDialogButtonBox::AcceptRole);
  btnYES->setObjectName(QStringLiteral("btnYES"));
  btnYES->setDefault(true);  // Enter confirms
  btnNO = buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  btnNO->setObjectName(QStringLiteral("btnNO"));
  layout->addWidget(buttons);
  connect(btnYES, &QPushButton::clicked, this, &TfrmAddClass::btnYESClick);
  connect(btnNO, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog is fixed at the size its layout asks for.
  setFixedSize(sizeHint());
}

void TfrmAddClass::FormShow() {
  setWindowTitle(QStringLiteral("电缆大类") + (AddMode ? QStringLiteral(" - 新增") : QStringLiteral(" - 编辑")));
  // Edit mode shows the current name, which the opener sets in ClassName.
  if (!AddMode) edClass->setText(ClassName);
  edClass->setFocus();
}

void TfrmAddClass::btnYESClick() {
  const QString name = edClass->text().trimmed();
  if (name.isEmpty()) {
    Refuse(QStringLiteral("必须输入【大类名称】！"), edClass);
    return;
  }
  Save([&] {
    // Only major classes are compared; in add mode ownId 0 excludes no row.
    if (ProductClassNameUsed(KrxQ1, QStringLiteral(" FParentID=0"), name, AddMode ? 0 : ClassID))
      return Refuse(QStringLiteral("【大类名称】已经使用，请重新输入！"), edClass);
    if (AddMode) {
      InsertProductClass(KrxQ1, KrxQ2, 0, name);
    } else {
      // A rename changes FName only; the class keeps its id, parent and index.
      ExecStatement(KrxQ1, QStringLiteral("Update cqproductclass set FName=") + SqlQuoted(name) +
                               QStringLiteral(" where FClassID=") + QString::number(ClassID));
    }
    return true;
  });
}
