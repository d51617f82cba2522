#include "uniAddClass.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

#include "KrxQuery.h"
#include "MessageBox.h"
#include "uniFunction.h"
#include "uniShellSql.h"

void InsertProductClass(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, int parentId, const QString& name) {
  const QString parent = QString::number(parentId);
  RunInTransaction(KrxQ1, [&] {
    const QString id = GetNextNumber(KrxQ2, QStringLiteral("cqproductclass"), QStringLiteral("FClassID"), QString());
    const QString index = GetNextNumber(KrxQ2, QStringLiteral("cqproductclass"), QStringLiteral("FIndex"),
                                        QStringLiteral(" where FParentID=") + parent);
    ExecStatement(KrxQ1, QStringLiteral(" Insert into cqproductclass(FClassID,FParentID,FName,FHide,FIndex)values(\r") +
                             SqlValueList({id, parent, name, QStringLiteral("0"), index}) + QStringLiteral("\r)"));
  });
}

TfrmAddClass::TfrmAddClass(krx::TKrxQuery& q1, krx::TKrxQuery& q2, QWidget* parent)
    : QDialog(parent), KrxQ1(q1), KrxQ2(q2) {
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
  setFixedSize(sizeHint());
}

void TfrmAddClass::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmAddClass::FormShow() {
  setWindowTitle(QStringLiteral("电缆大类") + (AddMode ? QStringLiteral(" - 新增") : QStringLiteral(" - 编辑")));
  if (!AddMode) edClass->setText(ClassName);
  edClass->setFocus();
}

void TfrmAddClass::btnYESClick() {
  const QString name = edClass->text().trimmed();
  if (name.isEmpty()) {
    velmor::ShowInfo(this, QStringLiteral("必须输入【大类名称】！"));
    edClass->setFocus();
    return;
  }
  try {
    // A name that differs only in letter case is another name.
    QString sql = QStringLiteral("select FName from cqproductclass where FParentID=0 and FName=") + SqlQuoted(name);
    if (!AddMode) sql += QStringLiteral(" and FClassID<>") + QString::number(ClassID);
    if (ReadFirstValue(KrxQ1, sql, "FName") == name) {
      velmor::ShowInfo(this, QStringLiteral("【大类名称】已经使用，请重新输入！"));
      edClass->setFocus();
      return;
    }
    if (AddMode) {
      InsertProductClass(KrxQ1, KrxQ2, 0, name);
    } else {
      ExecStatement(KrxQ1, QStringLiteral("Update cqproductclass set FName=") + SqlQuoted(name) +
                               QStringLiteral(" where FClassID=") + QString::number(ClassID));
    }
  } catch (const std::exception& e) {
    KrxQ1.Close();
    velmor::ShowError(this, QString::fromStdString(e.what()));
    return;
  }
  Saved = true;
  accept();
}
