// The dialog that adds or edits one product: a model and specification of
// a class with its code, unit, weight, prices and barcode.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace krx {
class TKrxQuery;
}

class TfrmAddGuige : public QDialog {
  Q_OBJECT

 public:
  // Statements run on KrxQ1; the next numbers are read on KrxQ2.
  TfrmAddGuige(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, QWidget* parent = nullptr);

  // Set by the opener before the dialog is shown.
  bool AddMode = true;
  int ModelID = 0;    // edit mode: the product's FModelID
  int ClassID = 0;    // the class selected in the catalogue: a new product's class
  QString ClassName;  // shown in the caption
  // True once the dialog has written to the database.
  bool Saved = false;

  void FormShow();
  void btnYESClick();

 protected:
  void showEvent(QShowEvent* event) override;
  // Enter moves to the next control and goes no further.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* AddEdit(const char* name, const QString& hint = QString());
  void LoadProduct();
  void FillUnits();
  // The checks that pass before anything is written; false (with the
  // message shown and its control focused) when one fails.
  bool CheckInput();
  bool CheckDuplicates();
  void Store();

  krx::TKrxQuery& KrxQ1;
  krx::TKrxQuery& KrxQ2;
  QLineEdit* edname = nullptr;
  QLineEdit* edXinghao = nullptr;
  QLineEdit* edGuige = nullptr;
  QLineEdit* edBianma = nullptr;
  QLineEdit* edWeight = nullptr;
  QComboBox* edUnit = nullptr;
  QLineEdit* edFactoryPrice = nullptr;
  QLineEdit* edHongbenPrice = nullptr;
  QLineEdit* edSalePrice[5] = {};
  QLineEdit* edtiaoma = nullptr;
  QPushButton* btnYES = nullptr;
  QPushButton* btnNO = nullptr;
};
