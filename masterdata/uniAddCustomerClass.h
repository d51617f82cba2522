// Adds a customer class or renames one.
#pragma once

#include "ClassNameDialog.h"

class TfrmAddCustomerClass : public TClassNameDialog {
  Q_OBJECT

 public:
  explicit TfrmAddCustomerClass(QWidget* parent = nullptr)
      : TClassNameDialog(QStringLiteral("picuslink"), QStringLiteral("客户分类"), parent) {
    setObjectName(QStringLiteral("frmAddCustomerClass"));
  }
};
