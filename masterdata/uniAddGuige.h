// The dialog that adds or edits one product: a model and specification of
// a class with its code, unit, weight, prices and barcode.
#pragma once

#include <QString>

#include "ProductEditor.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmAddGuige : public TProductEditor {
  Q_OBJECT

 public:
  TfrmAddGuige(krx::TKrxQuery& KrxQ1, krx::TKrxQuery& KrxQ2, QWidget* parent = nullptr);

  int ModelID = 0;    // edit mode: the product's FModelID
  int ClassID = 0;    // the class selected in the catalogue: a new product's class
  QString ClassName;  // shown in the caption

  void FormShow() override;
  void btnYESClick();

 protected:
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
