/*
 * Edits one product model row of cqproduct: name, model, specification, code, weight, unit,
 * barcode and seven prices. Enter only moves focus, through an event filter on every control.
 * FormShow loads the row in edit mode and refills the unit list. Confirming first checks required
 * and numeric fields without the database, then inside Save checks duplicates and stores, updating
 * in place or inserting with new numbers in one transaction.
 */
#include "uniAddGuige.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "KrxQuery.h"
#include "MessageBox.h"
#include "uniFunction.h"
#include "uniSql.h"
#include "uniType.h"

namespace {

// Empty, or a number as the user's locale writes it (no thousands
// separators, which the database would not read).
bool IsNumberOrEmpty(const QString& text) {
  // An empty number field is allowed and stored as empty text.
  if (text.isEmpty()) return true;
  QLocale locale;
  // Example: under a locale writing 1,234.5 the text "1,234.5" is refused and "1234.5" passes.
  locale.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = locale.toDouble(text, &ok);
  // A parsed value must also be finite, so text for infinity or NaN is refused even if the locale
  // reads it.
  return ok && std::isfinite(value);
}

QString FieldText(krx::TKrxQuery& query, const char* field) {
  return QString::fromStdString(query.FieldByName(field).AsString());
}

}  // namespace

TfrmAddGuige::TfrmAddGuige(krx::TKrxQuery& q1, krx::TKrxQuery& q2, QWidget* parent) : TProductEditor(q1, q2, parent) {
  setObjectName(QStringLiteral("frmAddGuige"));
  setWindowTitle(QStringLiteral("新增型号规格"));
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* left = new QFormLayout;
  auto* right = new QFormLayout;
  columns->addLayout(left);
  columns->addSpacing(12);
  columns->addLayout(right);
  layout->addLayout(columns);

  edname = AddEdit("edname");
  edXinghao = AddEdit("edXinghao");
  edGuige = AddEdit("edGuige");
  edBianma = AddEdit("edBianma");
  // The second argument becomes the tooltip; the other edits get an empty one.
  edWeight = AddEdit("edWeight", QStringLiteral("单位重量"));
  edUnit = new QComboBox(this);
  edUnit->setObjectName(QStringLiteral("edUnit"));
  edUnit->setEditable(true);
  edUnit->setInsertPolicy(QComboBox::NoInsert);
  edtiaoma = AddEdit("edtiaoma", QStringLiteral("条形码"));
  left->addRow(QStringLiteral("名称:"), edname);
  left->addRow(QStringLiteral("型号:"), edXinghao);
  left->addRow(QStringLiteral("规格:"), edGuige);
  left->addRow(QStringLiteral("编码:"), edBianma);
  left->addRow(QStringLiteral("重量:"), edWeight);
  left->addRow(QStringLiteral("单位:"), edUnit);
  left->addRow(QStringLiteral("条码:"), edtiaoma);

  edFactoryPrice = AddEdit("edFactoryPrice");
  edHongbenPrice = AddEdit("edHongbenPrice");
  right->addRow(QStringLiteral("出厂价:"), edFactoryPrice);
  right->addRow(QStringLiteral("红本价:"), edHongbenPrice);
  for (int i = 0; i < 5; ++i) {
    const QString n = QString::number(i + 1);
    // The sale price edits are named edSalePrice1 to edSalePrice5 and kept at indexes 0 to 4.
    edSalePrice[i] = AddEdit(("edSalePrice" + n).toLatin1().constData());
    right->addRow(QStringLiteral("销售价") + n + QStringLiteral(":"), edSalePrice[i]);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnYES = new QPushButton(QStringLiteral("确定(&Y)"), this);
  btnYES->setObjectName(QStringLiteral("btnYES"));
  btnNO = new QPushButton(QStringLiteral("取消(&C)"), this);
  btnNO->setObjectName(QStringLiteral("btnNO"));
  for (QPushButton* button : {btnYES, btnNO}) {
    // No default button: Enter only moves on.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  connect(btnYES, &QPushButton::clicked, this, &TfrmAddGuige::btnYESClick);
  connect(btnNO, &QPushButton::clicked, this, &QDialog::reject);

  // The tab chain runs down the left column to the unit, then through the prices and both buttons,
  // and ends at the barcode field.
  QWidget* order[] = {edname,         edXinghao,      edGuige,        edBianma,       edWeight,
                      edUnit,         edFactoryPrice, edHongbenPrice, edSalePrice[0], edSalePrice[1],
                      edSalePrice[2], edSalePrice[3], edSalePrice[4], btnYES,         btnNO,
                      edtiaoma};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  // Every control in the chain, the buttons included, gets the Enter filter.
  for (QWidget* control : order) control->installEventFilter(this);
  // An editable combo box types into its own line edit, which receives the key presses and so
  // needs the filter too.
  edUnit->lineEdit()->installEventFilter(this);
}

QLineEdit* TfrmAddGuige::AddEdit(const char* name, const QString& hint) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setToolTip(hint);
  edit->setMinimumWidth(170);
  return edit;
}

bool TfrmAddGuige::eventFilter(QObject* watched, QEvent* event) {
  // Enter in any filtered widget, a focused button included, moves to the next control and is not
  // passed on, so it never confirms.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmAddGuige::FormShow() {
  // ClassName, set by the opener, is shown in the title in both modes.
  setWindowTitle((AddMode ? QStringLiteral("新增型号规格  分类:") : QStringLiteral("编辑型号规格  分类:")) + ClassName);
  // A failure in loading or in the unit list is shown and the dialog still opens, keeping whatever
  // was filled so far.
  try {
    if (!AddMode) LoadProduct();
    FillUnits();
  } catch (const std::exception& e) {
    KrxQ1.Close();
    velmor::ShowError(this, QString::fromStdString(e.what()));
  }
  edname->setFocus();
}

void TfrmAddGuige::LoadProduct() {
  KrxQ1.Close();
  // A missing row leaves every field empty.
  KrxQ1.SetSQLText(("select * from cqproduct where FModelID=" + QString::number(ModelID)).toStdString());
  KrxQ1.Open();
  KrxQ1.First();
  if (!KrxQ1.Eof()) {
    edname->setText(FieldText(KrxQ1, "FName"));
    edXinghao->setText(FieldText(KrxQ1, "FXinghao"));
    edGuige->setText(FieldText(KrxQ1, "FGuige"));
    edBianma->setText(FieldText(KrxQ1, "FBianma"));
    edWeight->setText(FieldText(KrxQ1, "FWeight"));
    edtiaoma->setText(FieldText(KrxQ1, "ftiaoma"));
    edUnit->setEditText(FieldText(KrxQ1, "FUnit"));
    edFactoryPrice->setText(FieldText(KrxQ1, "FFactoryPrice"));
    edHongbenPrice->setText(FieldText(KrxQ1, "FHongbenPrice"));
    for (int i = 0; i < 5; ++i)
      edSalePrice[i]->setText(FieldText(KrxQ1, ("FSalePrice" + std::to_string(i + 1)).c_str()));
  }
  KrxQ1.Close();
}

void TfrmAddGuige::FillUnits() {
  // The list offers the units; the text stays as loaded and may be any unit.
  const QString unit = edUnit->currentText();
  KrxQ1.Close();
  // Units are offered in FItemID order.
  KrxQ1.SetSQLText("select * from cqUnit order by FItemID");
  KrxQ1.Open();
  QStringList units;
  for (KrxQ1.First(); !KrxQ1.Eof(); KrxQ1.Next()) units << FieldText(KrxQ1, "FName");
  KrxQ1.Close();
  // Clearing empties the text and adding items shows the first unit, so the text saved above is
  // put back afterwards.
  edUnit->clear();
  edUnit->addItems(units);
  edUnit->setEditText(unit);
}

bool TfrmAddGuige::CheckInput() {
  struct Required {
    QWidget* control;
    QString text;
    const char* message;
  };
  // The first empty entry in this order is the one refused, and the focus goes to its control.
  const Required required[] = {
      {edname, edname->text().trimmed(), "必须输入【名称】！"},
      {edXinghao, edXinghao->text().trimmed(), "必须输入【型号】！"},
      {edGuige, edGuige->text().trimmed(), "必须输入【规格】！"},
      {edUnit, edUnit->currentText().trimmed(), "必须输入【单位】！"},
  };
  for (const Required& r : required) {
    if (r.text.isEmpty()) return Refuse(QString::fromUtf8(r.message), r.control);
  }
  struct Number {
    QLineEdit* edit;
    QString caption;
  };
  // Each number field may be empty or a number as IsNumberOrEmpty reads it; the first invalid one
  // is refused.
  QList<Number> numbers = {{edWeight, QStringLiteral("重量")},
                           {edFactoryPrice, QStringLiteral("厂价")},
                           {edHongbenPrice, QStringLiteral("红本价")}};
  for (int i = 0; i < 5; ++i) numbers.append({edSalePrice[i], QStringLiteral("销售价") + QString::number(i + 1)});
  for (const Number& n : numbers) {
    if (!IsNumberOrEmpty(n.edit->text().trimmed()))
      return Refuse(QStringLiteral("【") + n.caption + QStringLiteral("】输入错误！"), n.edit);
  }
  return true;
}

bool TfrmAddGuige::CheckDuplicates() {
  // In edit mode the product's own row is left out, so saving it unchanged finds no duplicate; the
  // text ends in "and " to join the next condition.
  const QString self = AddMode ? QString() : QStringLiteral("FModelID<>") + QString::number(ModelID) + QStringLiteral(" and ");
  // Model and specification are compared joined, without a separator.
  const QString key = UpperAZ(edXinghao->text().trimmed() + edGuige->text().trimmed());
  // Mode 1 refuses a duplicate model and specification, 2 asks whether to save anyway, and any
  // other value skips this check.
  const QString mode = SysParas.DuplicateProductMode;
  if (mode == QLatin1String("1") || mode == QLatin1String("2")) {
    const QString found = ReadFirstValue(KrxQ1,
                                         QStringLiteral("select Upper(FXinghao+FGuige) as FMODEL from cqproduct where ") +
                                             self + QStringLiteral("Upper(FXinghao+FGuige)=") + SqlQuoted(key),
                                         "FMODEL");
    // The value read back goes through UpperAZ as the key did, so the two are compared alike.
    if (UpperAZ(found) == key) {
      if (mode == QLatin1String("1"))
        return Refuse(QStringLiteral("【型号规格】已经使用，系统不允许有重复的型号规格存在，请重新输入！"), edXinghao);
      // Answering no keeps the dialog open at the model field; yes goes on to the barcode check.
      if (!velmor::AskYesNo(this, QStringLiteral("【型号规格】已经使用，是否继续保存？"))) {
        edXinghao->setFocus();
        return false;
      }
    }
  }
  // Barcodes are unique whatever the mode; an empty one is never compared.
  const QString barcode = UpperAZ(edtiaoma->text().trimmed());
  if (!barcode.isEmpty()) {
    const QString found = ReadFirstValue(KrxQ1,
                                         QStringLiteral("select Upper(ftiaoma) as tiaoma from cqproduct where ") + self +
                                             QStringLiteral("Upper(ftiaoma)=") + SqlQuoted(barcode),
                                         "tiaoma");
    if (UpperAZ(found) == barcode)
      return Refuse(QStringLiteral("【条形码】已经使用，系统不允许有重复的条形码存在，请重新输入！"), edtiaoma);
  }
  return true;
}

void TfrmAddGuige::Store() {
  auto text = [](const QLineEdit* edit) { return edit->text().trimmed(); };
  const QString unit = edUnit->currentText().trimmed();
  // FHide and FIndex are left as they are too; every field is written, an empty one as empty text.
  if (!AddMode) {
    // The product keeps its class.
    QString sql = QStringLiteral(" update cqproduct set \r FName=") + SqlQuoted(text(edname));
    const QList<QPair<const char*, QString>> assignments = {
        {" FXinghao=", text(edXinghao)},           {" FGuige=", text(edGuige)},
        {" FBianma=", text(edBianma)},             {" FUnit=", unit},
        {" FFactoryPrice=", text(edFactoryPrice)}, {" FHongbenPrice=", text(edHongbenPrice)},
        {" FWeight=", text(edWeight)},             {" ftiaoma=", text(edtiaoma)},
        {" FSalePrice1=", text(edSalePrice[0])},   {" FSalePrice2=", text(edSalePrice[1])},
        {" FSalePrice3=", text(edSalePrice[2])},   {" FSalePrice4=", text(edSalePrice[3])},
        {" FSalePrice5=", text(edSalePrice[4])},
    };
    // Each assignment is joined by a comma and line break, its value quoted by SqlQuoted.
    for (const auto& [column, value] : assignments)
      sql += QStringLiteral(",\r") + QString::fromLatin1(column) + SqlQuoted(value);
    ExecStatement(KrxQ1, sql + QStringLiteral("\r where FModelID=") + QString::number(ModelID));
    return;
  }
  const QString classId = QString::number(ClassID);
  // A new product takes the next FModelID over the whole table and the next FIndex within its
  // class, both read on KrxQ2 and written on KrxQ1 inside one transaction.
  RunInTransaction(KrxQ1, [&] {
    const QString id = GetNextNumber(KrxQ2, QStringLiteral("cqproduct"), QStringLiteral("FModelID"), QString());
    const QString index = GetNextNumber(KrxQ2, QStringLiteral("cqproduct"), QStringLiteral("FIndex"),
                                        QStringLiteral(" where FClassID=") + classId);
    // The values must stay in the order of the column list below; FHide is stored as 0.
    const QStringList values = {id,
                                classId,
                                text(edBianma),
                                text(edname),
                                text(edXinghao),
                                text(edGuige),
                                unit,
                                text(edFactoryPrice),
                                text(edHongbenPrice),
                                text(edWeight),
                                text(edtiaoma),
                                text(edSalePrice[0]),
                                text(edSalePrice[1]),
                                text(edSalePrice[2]),
                                text(edSalePrice[3]),
                                text(edSalePrice[4]),
                                QStringLiteral("0"),
                                index};
    ExecStatement(KrxQ1, QStringLiteral(" Insert into cqproduct(FModelID,FClassID,FBianma,FName,FXinghao,FGuige,FUnit,\r"
                                        " FFactoryPrice,FHongbenPrice,FWeight,ftiaoma,FSalePrice1,FSalePrice2,FSalePrice3,\r"
                                        " FSalePrice4,FSalePrice5,FHide,FIndex)values(\r") +
                             SqlValueList(values) + QStringLiteral("\r)"));
  });
}

void TfrmAddGuige::btnYESClick() {
  // Field checks need no database and run first; the duplicate checks read the database, so they
  // run inside Save, where an engine error is shown and the dialog stays open.
  if (!CheckInput()) return;
  Save([this] {
    // A refused or declined duplicate answers false and nothing is written.
    if (!CheckDuplicates()) return false;
    Store();
    return true;
  });
}
