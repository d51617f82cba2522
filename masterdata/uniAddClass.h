// The dialog that adds a product major class or renames one, and the two
// statements the class dialogs share.
#pragma once

#include <QString>

#include "ProductEditor.h"

class QLineEdit;
class QPushButton;

class TfrmAddClass : public TProductEditor {
  Q_OBJECT

 public:
  TfrmAddClass(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, QWidget* parent = nullptr);

  // Edit mode: the major class and its current name.
  int ClassID = 0;
  QString ClassName;

  void FormShow() override;
  void btnYESClick();

 private:
  QLineEdit* edClass = nullptr;
  QPushButton* btnYES = nullptr;
  QPushButton* btnNO = nullptr;
};

// Whether another row of cqproductclass matching `siblings` (" FParentID=0"
// or " FParentID<>0") has exactly this name; the row `ownId` (edit mode) is
// left out, 0 leaves out none. Letter case counts.
bool ProductClassNameUsed(krx::TKrxQuery& KrxQ1, const QString& siblings, const QString& name, int ownId);

// Stores a new row of cqproductclass under parentId (0: a major class) with
// the next FClassID and the next FIndex among its siblings, read and
// written in one transaction.
void InsertProductClass(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, int parentId, const QString& name);
