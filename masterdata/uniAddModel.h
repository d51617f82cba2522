// The dialog that adds a product class under a major class, or renames a
// class and may move it to another major class.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace krx {
class TKrxQuery;
}

class TfrmAddModel : public QDialog {
  Q_OBJECT

 public:
  // Statements run on KrxQ1; the tree and the next numbers are read on KrxQ2.
  TfrmAddModel(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, QWidget* parent = nullptr);

  // Set by the opener before the dialog is shown.
  bool AddMode = true;
  int ClassID = 0;    // edit mode: the class
  int ParentID = 0;   // edit mode: its major class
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
  QLineEdit* edModel = nullptr;
  QTreeWidget* tvproduct = nullptr;
  QPushButton* btnYES = nullptr;
  QPushButton* btnNO = nullptr;
};
