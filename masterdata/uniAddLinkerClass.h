// Adds a contact class or renames one.
#pragma once

#include "ClassNameDialog.h"

class TfrmAddLinkerClass : public TClassNameDialog {
  Q_OBJECT

 public:
  explicit TfrmAddLinkerClass(QWidget* parent = nullptr)
      : TClassNameDialog(QStringLiteral("piperlink"), QStringLiteral("联系人分类"), parent) {
    setObjectName(QStringLiteral("frmAddLinkerClass"));
  }
};
