// The dialog that adds a product major class or renames one.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace krx {
class TKrxQuery;
}

class TfrmAddClass : public QDialog {
  Q_OBJECT

 public:
  // Statements run on KrxQ1; the next numbers are read on KrxQ2.
  TfrmAddClass(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, QWidget* parent = nullptr);

  // Set by the opener before the dialog is shown.
  bool AddMode = true;
  int ClassID = 0;    // edit mode: the major class
  QString ClassName;  // edit mode: its current name
  // True once the dialog has written to the database.
  bool Saved = false;

  void FormShow();
  void btnYESClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  krx::TKrxQuery& KrxQ1;
  krx::TKrxQuery& KrxQ2;
  QLineEdit* edClass = nullptr;
  QPushButton* btnYES = nullptr;
  QPushButton* btnNO = nullptr;
};

// Stores a new row of cqproductclass under parentId (0: a major class) with
// the next FClassID and the next FIndex among its siblings, read and
// written in one transaction.
void InsertProductClass(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, int parentId, const QString& name);
