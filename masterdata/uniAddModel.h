// The dialog that adds a product class under a major class, or renames a
// class and may move it to another major class.
#pragma once

#include <QString>

#include "ProductEditor.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;

class TfrmAddModel : public TProductEditor {
  Q_OBJECT

 public:
  // The major classes of the tree are read on KrxQ2.
  TfrmAddModel(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, QWidget* parent = nullptr);

  // Edit mode: the class, its major class and its current name.
  int ClassID = 0;
  int ParentID = 0;
  QString ClassName;

  void FormShow() override;
  void btnYESClick();

 private:
  QLineEdit* edModel = nullptr;
  QTreeWidget* tvproduct = nullptr;
  QPushButton* btnYES = nullptr;
  QPushButton* btnNO = nullptr;
};
