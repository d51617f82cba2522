/*
 * A modal settings dialog with three tabs: system parameters, login, and clearing and
 * initialisation. Each show made by the program (not by the window system) reloads every control
 * from the global SysParas through FormShow. Saving writes each parameter to the database through
 * frmData->KrxQ1 and copies it into SysParas only after that write succeeds. The password page
 * checks the old password's digest before it stores a new digest and the user name. The clearing
 * buttons share ClearData, which asks first and then runs fixed SQL statements on the same query
 * object.
 */
#include "UNISYSSETTING.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

#include "KrxException.h"
#include "LocaleSettings.h"
#include "MessageBox.h"
#include "uniData.h"
#include "uniLogin.h"
#include "uniSql.h"
#include "uniType.h"

namespace {

// A number pattern holds "0" or "0." and one "0" per decimal.
int DecimalsOf(const QString& format) {
  // Example: "0.00" has size 4, so 4 - 2 gives 2 decimals. An empty or too short pattern clamps to
  // 0, and anything past 9 decimals clamps to 9, the range of the digit spin boxes.
  if (format == QLatin1String("0")) return 0;
  return qBound(0, static_cast<int>(format.size()) - 2, 9);
}

QString PatternOf(int decimals) {
  // This is the inverse of DecimalsOf, so a saved value loads back to the same digit: 3 gives
  // "0.000", which reads back as 3.
  return decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

// FormShow compares these flag fields with "1", so the text written here must stay "1" or "0".
QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

QSpinBox* DigitEdit(const QString& name, QWidget* parent) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(name);
  // The range 0 to 9 matches the clamp in DecimalsOf and in the barcode length load.
  edit->setRange(0, 9);  // exactly one digit
  edit->setFixedWidth(44);
  return edit;
}

QRadioButton* Radio(const QString& name, const QString& caption, QWidget* parent) {
  auto* button = new QRadioButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// The buttons of one radio group side by side in a container of their own,
// the first one checked.
QWidget* RadioGroup(QWidget* parent, std::initializer_list<QRadioButton**> buttons,
                    std::initializer_list<std::pair<const char*, const char*>> names) {
  // Each group gets its own container. Qt makes radio buttons exclusive per parent widget, so two
  // groups sharing a parent would behave as one group.
  auto* group = new QWidget(parent);
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  // Names are paired with buttons by position, so the names list must have at least as many
  // entries as the buttons list. Each created button is stored through its pointer into the
  // dialog's field.
  auto name = names.begin();
  for (QRadioButton** button : buttons) {
    *button = Radio(QString::fromLatin1(name->first), QString::fromUtf8(name->second), group);
    layout->addWidget(*button);
    ++name;
  }
  layout->addStretch(1);
  (**buttons.begin())->setChecked(true);
  return group;
}

QLabel* RowLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// Spacing starts tight for the fixed-size dialog. The login and clearing pages widen the vertical
// spacing afterwards.
QGridLayout* CompactGrid(QWidget* page) {
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  return grid;
}

}  // namespace

TFRMSYSSETTING::TFRMSYSSETTING(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FRMSYSSETTING"));
  setWindowTitle(QStringLiteral("系统设置"));
  setFixedSize(430, 287);
  QFont small = font();
  small.setPixelSize(12);
  setFont(small);

  // The pages must be built before the connects below, because they create sbmodiftpassword,
  // btnsyssetdate and b1 to b5. Connecting earlier would use pointers that are still unset.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  pc = new QTabWidget(this);
  pc->setObjectName(QStringLiteral("pc"));
  pc->setDocumentMode(true);  // flat page headers
  layout->addWidget(pc, 1);
  BuildParameterPage();
  BuildLoginPage();
  BuildClearingPage();

  auto* bottom = new QHBoxLayout;
  lHINT = new QLabel(this);
  lHINT->setObjectName(QStringLiteral("lHINT"));
  lHINT->setStyleSheet(QStringLiteral("color: #b00000;"));
  bottom->addWidget(lHINT, 1);
  btnsave = new QPushButton(QStringLiteral("确定(&Y)"), this);
  btnsave->setObjectName(QStringLiteral("btnsave"));
  btnclose = new QPushButton(QStringLiteral("退出(&C)"), this);
  btnclose->setObjectName(QStringLiteral("btnclose"));
  // With autoDefault off, Enter typed in a line edit does not press Save or Exit.
  btnsave->setAutoDefault(false);
  btnclose->setAutoDefault(false);
  bottom->addWidget(btnsave);
  bottom->addWidget(btnclose);
  layout->addLayout(bottom);

  connect(btnsave, &QPushButton::clicked, this, &TFRMSYSSETTING::btnsaveClick);
  // Exit rejects the dialog without writing anything. Values saved earlier by the password button
  // stay saved.
  connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
  connect(sbmodiftpassword, &QPushButton::clicked, this, &TFRMSYSSETTING::sbmodiftpasswordClick);
  connect(btnsyssetdate, &QPushButton::clicked, this, &TFRMSYSSETTING::btnsyssetdateClick);
  connect(b1, &QPushButton::clicked, this, &TFRMSYSSETTING::b1Click);
  connect(b2, &QPushButton::clicked, this, &TFRMSYSSETTING::b2Click);
  connect(b3, &QPushButton::clicked, this, &TFRMSYSSETTING::b3Click);
  connect(b4, &QPushButton::clicked, this, &TFRMSYSSETTING::b4Click);
  connect(b5, &QPushButton::clicked, this, &TFRMSYSSETTING::b5Click);
}

void TFRMSYSSETTING::BuildParameterPage() {
  // The page is created without a parent; addTab reparents it to the tab widget.
  tssyspara = new QWidget;
  tssyspara->setObjectName(QStringLiteral("tssyspara"));
  pc->addTab(tssyspara, QStringLiteral("系统参数"));
  QGridLayout* grid = CompactGrid(tssyspara);
  int row = 0;

  auto* digits = new QWidget(tssyspara);
  auto* digitsLayout = new QHBoxLayout(digits);
  digitsLayout->setContentsMargins(0, 0, 0, 0);
  edqtyround = DigitEdit(QStringLiteral("edqtyround"), digits);
  edpriceround = DigitEdit(QStringLiteral("edpriceround"), digits);
  digitsLayout->addWidget(edqtyround);
  digitsLayout->addWidget(new QLabel(QStringLiteral("单价列的小数位数:"), digits));
  digitsLayout->addWidget(edpriceround);
  digitsLayout->addStretch(1);
  grid->addWidget(RowLabel(QStringLiteral("送货单中，数量列的小数位数:"), tssyspara), row, 0);
  // row++ moves to the next grid row only after the field is placed. The label and the field of
  // one setting share a row.
  grid->addWidget(digits, row++, 1);

  auto* barcode = new QWidget(tssyspara);
  auto* barcodeLayout = new QHBoxLayout(barcode);
  barcodeLayout->setContentsMargins(0, 0, 0, 0);
  edtiaomaqty = DigitEdit(QStringLiteral("edtiaomaqty"), barcode);
  cbtiaomastart = new QCheckBox(QStringLiteral("启用条码功能"), barcode);
  cbtiaomastart->setObjectName(QStringLiteral("cbtiaomastart"));
  barcodeLayout->addWidget(edtiaomaqty);
  barcodeLayout->addWidget(cbtiaomastart);
  barcodeLayout->addStretch(1);
  grid->addWidget(RowLabel(QStringLiteral("条形码：条形码的最小位数:"), tssyspara), row, 0);
  grid->addWidget(barcode, row++, 1);

  eddefaultcs = new QLineEdit(tssyspara);
  eddefaultcs->setObjectName(QStringLiteral("eddefaultcs"));
  grid->addWidget(RowLabel(QStringLiteral("开销售单时，默认的客户名称:"), tssyspara), row, 0);
  grid->addWidget(eddefaultcs, row++, 1);

  cbshowdaxie = new QCheckBox(QStringLiteral("显示大写金额"), tssyspara);
  cbshowdaxie->setObjectName(QStringLiteral("cbshowdaxie"));
  grid->addWidget(RowLabel(QStringLiteral("销售单界面是否显示大写金额:"), tssyspara), row, 0);
  grid->addWidget(cbshowdaxie, row++, 1);

  auto* source = new QWidget(tssyspara);
  auto* sourceLayout = new QHBoxLayout(source);
  sourceLayout->setContentsMargins(0, 0, 0, 0);
  sourceLayout->addWidget(new QLabel(QStringLiteral("销售单界面,产品名称、型号、规格列取数来源于:"), source));
  sourceLayout->addWidget(RadioGroup(source, {&rbcpk, &rbxsd}, {{"rbcpk", "产品库"}, {"rbxsd", "销售单"}}), 1);
  // Rows spanning both columns hold text too long for the label column.
  grid->addWidget(source, row++, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("产品库中,[型号+规格]重复时的处理方式:"), tssyspara), row++, 0, 1, 2);
  grid->addWidget(RadioGroup(tssyspara, {&rbnorepeat, &rballowrepeat},
                             {{"rbnorepeat", "不允许重复"}, {"rballowrepeat", "提示,但允许重复"}}),
                  row++, 1);
  grid->addWidget(new QLabel(QStringLiteral("保存时,名称型号规格录入选项:"), tssyspara), row++, 0, 1, 2);
  grid->addWidget(RadioGroup(tssyspara, {&rbxg1, &rbxg2, &rbxg3},
                             {{"rbxg1", "型号规格必录其一"}, {"rbxg2", "型号规格必录"}, {"rbxg3", "名称型号规格必录其一"}}),
                  row++, 0, 1, 2);
  grid->addWidget(RowLabel(QStringLiteral("单据打印前，是否自动保存单据内容:"), tssyspara), row, 0);
  grid->addWidget(RadioGroup(tssyspara, {&rbautosave, &rbnotautosave},
                             {{"rbautosave", "自动保存"}, {"rbnotautosave", "不自动保存"}}),
                  row++, 1);
  grid->addWidget(RowLabel(QStringLiteral("单据保存成功时，提示方式:"), tssyspara), row, 0);
  grid->addWidget(RadioGroup(tssyspara, {&rbsavehint, &rbnosavehint}, {{"rbsavehint", "提示"}, {"rbnosavehint", "不提示"}}),
                  row++, 1);
  // Giving the empty row after the last setting all the stretch keeps the settings packed at the
  // top of the page.
  grid->setRowStretch(row, 1);
}

void TFRMSYSSETTING::BuildLoginPage() {
  tslogin = new QWidget;
  tslogin->setObjectName(QStringLiteral("tslogin"));
  pc->addTab(tslogin, QStringLiteral("登录项"));
  QGridLayout* grid = CompactGrid(tslogin);
  grid->setVerticalSpacing(6);
  edusername = new QLineEdit(tslogin);
  edusername->setObjectName(QStringLiteral("edusername"));
  grid->addWidget(RowLabel(QStringLiteral("用户:"), tslogin), 0, 0);
  grid->addWidget(edusername, 0, 1);

  auto* gblogin = new QGroupBox(QStringLiteral("更改密码"), tslogin);
  gblogin->setObjectName(QStringLiteral("gblogin"));
  auto* box = new QGridLayout(gblogin);
  box->setVerticalSpacing(4);
  int row = 0;
  // Each tuple ties a dialog field to its object name and caption. Edits are stored through the
  // field pointers in the order old password, new password, repeat, one grid row each.
  for (auto [edit, name, caption] : {std::tuple{&foldpw, "foldpw", "原密码:"}, std::tuple{&fnewpw1, "fnewpw1", "新密码:"},
                                     std::tuple{&fnewpw2, "fnewpw2", "重输入:"}}) {
    *edit = new QLineEdit(gblogin);
    (*edit)->setObjectName(QString::fromLatin1(name));
    (*edit)->setEchoMode(QLineEdit::Password);
    (*edit)->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Input methods are turned off above, so passwords are typed as plain keys and not composed
    // into other characters.
    box->addWidget(RowLabel(QString::fromUtf8(caption), gblogin), row, 0);
    box->addWidget(*edit, row++, 1);
  }
  sbmodiftpassword = new QPushButton(QStringLiteral("应用(&A)"), gblogin);
  sbmodiftpassword->setObjectName(QStringLiteral("sbmodiftpassword"));
  sbmodiftpassword->setAutoDefault(false);
  // The Apply button sits under the edits in the field column, aligned right.
  box->addWidget(sbmodiftpassword, row, 1, Qt::AlignRight);
  grid->addWidget(gblogin, 1, 0, 1, 2);
  grid->setRowStretch(2, 1);
}

void TFRMSYSSETTING::BuildClearingPage() {
  tschushihua = new QWidget;
  tschushihua->setObjectName(QStringLiteral("tschushihua"));
  pc->addTab(tschushihua, QStringLiteral("初始化"));
  QGridLayout* grid = CompactGrid(tschushihua);
  grid->setVerticalSpacing(3);

  auto* buttons = new QWidget(tschushihua);
  auto* buttonGrid = new QGridLayout(buttons);
  buttonGrid->setContentsMargins(0, 0, 0, 0);
  buttonGrid->setSpacing(3);
  int index = 0;
  for (auto [button, name, caption] :
       {std::tuple{&b1, "b1", "清空 : 产品列表"}, std::tuple{&b2, "b2", "清空 : 客户列表"},
        std::tuple{&b3, "b3", "清空 : 联  系  人"}, std::tuple{&b4, "b4", "清空 : 销售单据"},
        std::tuple{&b5, "b5", "重置 : 销售单据编号"}}) {
    *button = new QPushButton(QString::fromUtf8(caption), buttons);
    (*button)->setObjectName(QString::fromLatin1(name));
    (*button)->setAutoDefault(false);
    // Three buttons per row: indexes 0 to 2 (b1 to b3) fill row 0, and 3 and 4 (b4, b5) go to row
    // 1 in columns 0 and 1.
    buttonGrid->addWidget(*button, index / 3, index % 3);
    ++index;
  }
  grid->addWidget(buttons, 0, 0, 1, 2);

  cbIfPrintSpace = new QCheckBox(QStringLiteral("是否空表格补齐"), tschushihua);
  cbIfPrintSpace->setObjectName(QStringLiteral("cbIfPrintSpace"));
  grid->addWidget(RowLabel(QStringLiteral("打印时,未满页时是否空表格补齐:"), tschushihua), 1, 0);
  grid->addWidget(cbIfPrintSpace, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("保存单据时，是否判断颜色数量之和必须等于总数量:"), tschushihua), 2, 0, 1, 2);
  grid->addWidget(RadioGroup(tschushihua, {&rbpd, &rbbpd}, {{"rbpd", "判断"}, {"rbbpd", "不判断"}}), 3, 1);

  ldateformathint = new QLabel(tschushihua);
  ldateformathint->setObjectName(QStringLiteral("ldateformathint"));
  grid->addWidget(ldateformathint, 4, 0, 1, 2);
  auto* dateRow = new QWidget(tschushihua);
  auto* dateLayout = new QHBoxLayout(dateRow);
  dateLayout->setContentsMargins(0, 0, 0, 0);
  eddateformat = new QLineEdit(QStringLiteral("yyyy-MM-dd"), dateRow);
  eddateformat->setObjectName(QStringLiteral("eddateformat"));
  // The format field is read-only with "yyyy-MM-dd", so the date button always applies that
  // format.
  eddateformat->setReadOnly(true);
  eddateformat->setFixedWidth(100);
  btnsyssetdate = new QPushButton(QStringLiteral("设置系统日期格式"), dateRow);
  btnsyssetdate->setObjectName(QStringLiteral("btnsyssetdate"));
  btnsyssetdate->setAutoDefault(false);
  dateLayout->addWidget(eddateformat);
  dateLayout->addWidget(btnsyssetdate);
  dateLayout->addStretch(1);
  grid->addWidget(RowLabel(QStringLiteral("设置日期格式为:"), tschushihua), 5, 0);
  grid->addWidget(dateRow, 5, 1);
  grid->setRowStretch(6, 1);
}

void TFRMSYSSETTING::showEvent(QShowEvent* event) {
  // Spontaneous shows, such as a restore by the window system, skip the reload, so unsaved edits
  // survive. Only shows requested by the program reload the controls from SysParas.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

void TFRMSYSSETTING::FormShow() {
  // Each program-requested show opens on the parameter tab.
  pc->setCurrentIndex(0);
  edqtyround->setValue(DecimalsOf(SysParas.QtyDecimals));
  edpriceround->setValue(DecimalsOf(SysParas.PriceDecimals));
  bool digitOk = false;
  // A value that is not a number loads as 0. " 12" trims and parses to 12, then clamps to 9.
  const int barcodeLength = SysParas.BarcodeMinLength.trimmed().toInt(&digitOk);
  edtiaomaqty->setValue(digitOk ? qBound(0, barcodeLength, 9) : 0);
  cbtiaomastart->setChecked(SysParas.BarcodeEnabled == QLatin1String("1"));
  eddefaultcs->setText(SysParas.DefaultCustomer);
  cbshowdaxie->setChecked(SysParas.ShowCapitals == QLatin1String("1"));
  cbIfPrintSpace->setChecked(SysParas.FillEmptyRows == QLatin1String("1"));
  // A field holding none of a group's values leaves the design state.
  auto pick = [](const QString& field, std::initializer_list<std::pair<const char*, QRadioButton*>> choices) {
    // Values inside one group are distinct, so at most one button of a group is checked here.
    for (const auto& [value, button] : choices)
      if (field == QLatin1String(value)) button->setChecked(true);
  };
  pick(SysParas.SaleColumnSource, {{"1", rbcpk}, {"2", rbxsd}});
  pick(SysParas.DuplicateProductMode, {{"1", rbnorepeat}, {"2", rballowrepeat}});
  pick(SysParas.NameModelSpec, {{"1", rbxg1}, {"2", rbxg2}, {"3", rbxg3}});
  pick(SysParas.AutoSaveOnPrint, {{"1", rbautosave}, {"0", rbnotautosave}});
  pick(SysParas.PromptOnSave, {{"1", rbsavehint}, {"0", rbnosavehint}});
  pick(SysParas.StrictColourSum, {{"1", rbpd}, {"0", rbbpd}});
  edusername->setText(SysParas.UserName);
  RefreshDateFormatLabel();
}

void TFRMSYSSETTING::RefreshDateFormatLabel() {
  // The label reads the format back from velmor::GetShortDateFormat, so it shows the format in
  // effect and not the text of the edit.
  ldateformathint->setText(QStringLiteral("现在日期格式为") + velmor::GetShortDateFormat());
}

void TFRMSYSSETTING::btnsaveClick() {
  struct Change {
    const char* name;
    QString value;
    QString* field;
  };
  // Each entry pairs the parameter's database name with the new value and the SysParas field it
  // updates. The array order is the write order.
  const Change changes[] = {
      {"单价精度", PatternOf(edpriceround->value()), &SysParas.PriceDecimals},
      {"数量精度", PatternOf(edqtyround->value()), &SysParas.QtyDecimals},
      {"默认客户", eddefaultcs->text().trimmed(), &SysParas.DefaultCustomer},
      {"显示大写", Flag(cbshowdaxie->isChecked()), &SysParas.ShowCapitals},
      {"启用条码功能", Flag(cbtiaomastart->isChecked()), &SysParas.BarcodeEnabled},
      {"销售单列取数来自", rbxsd->isChecked() ? QStringLiteral("2") : QStringLiteral("1"), &SysParas.SaleColumnSource},
      {"产品重复处理方式", rballowrepeat->isChecked() ? QStringLiteral("2") : QStringLiteral("1"),
       &SysParas.DuplicateProductMode},
      {"名称型号规格", rbxg3->isChecked()   ? QStringLiteral("3")
                       : rbxg2->isChecked() ? QStringLiteral("2")
                                            : QStringLiteral("1"),
       &SysParas.NameModelSpec},
      {"打印时自动保存", Flag(!rbnotautosave->isChecked()), &SysParas.AutoSaveOnPrint},
      {"保存成功是否提示", Flag(!rbnosavehint->isChecked()), &SysParas.PromptOnSave},
      {"条形码最短长度", edtiaomaqty->text().trimmed(), &SysParas.BarcodeMinLength},
      {"是否空表格补齐", Flag(cbIfPrintSpace->isChecked()), &SysParas.FillEmptyRows},
      {"是否严格要求颜色数量字段之和等于总数量", Flag(!rbbpd->isChecked()), &SysParas.StrictColourSum},
  };
  // Each write comes before its in-memory copy, so SysParas never holds a value that failed to
  // save. The entries after a failing one are neither written nor copied.
  for (const Change& change : changes) {
    try {
      WriteParameter(frmData->KrxQ1, QString::fromUtf8(change.name), change.value);
    } catch (const krx::EKrxException& error) {
      // The parameters before this one stay saved; the window stays open.
      velmor::ShowError(this, QString::fromStdString(error.what()));
      return;
    }
    *change.field = change.value;
  }
  // The dialog closes with accept only when every parameter was written.
  accept();
}

void TFRMSYSSETTING::sbmodiftpasswordClick() {
  const QString userName = edusername->text().trimmed();
  // Checks run in a fixed order: the user name, then matching new passwords, then the old
  // password. The first failure shows its message, moves the focus to the field at fault and
  // stops.
  if (userName.isEmpty()) {
    velmor::ShowError(this, QStringLiteral("必须输入用户名称。"));
    edusername->setFocus();
    return;
  }
  const QString newPassword = fnewpw1->text().trimmed();
  if (newPassword != fnewpw2->text().trimmed()) {
    velmor::ShowError(this, QStringLiteral("两次输入的密码不相同，请重新输入。"));
    fnewpw1->setFocus();
    return;
  }
  // Only digests are compared. SysParas.Password holds the digest of the current password, and the
  // typed old password is digested the same way.
  if (PasswordDigest(foldpw->text().trimmed()) != SysParas.Password) {
    velmor::ShowError(this, QStringLiteral("原密码有误，请正确输入原来的密码。"));
    foldpw->setFocus();
    return;
  }
  const QString digest = PasswordDigest(newPassword);
  try {
    // The password is written before the user name. If the user name write throws, the new
    // password digest is already stored both in the database and in SysParas.
    WriteParameter(frmData->KrxQ1, QStringLiteral("密码"), digest);
    SysParas.Password = digest;
    WriteParameter(frmData->KrxQ1, QStringLiteral("用户名"), userName);
    SysParas.UserName = userName;
  } catch (const krx::EKrxException& error) {
    velmor::ShowError(this, QString::fromStdString(error.what()));
    return;
  }
  // The success hint is set only after both writes; a failure leaves the hint as it was.
  lHINT->setText(QStringLiteral("更改【用户和密码】成功"));
}

void TFRMSYSSETTING::btnsyssetdateClick() {
  velmor::SetShortDateFormat(eddateformat->text().trimmed());  // a refusal leaves the label unchanged
  RefreshDateFormatLabel();
}

void TFRMSYSSETTING::ClearData(QPushButton* button, const QString& question, const QStringList& statements) {
  if (!velmor::AskYesNo(this, question, velmor::MsgIcon::None)) return;
  // The button is disabled while the statements run so a second click cannot start them again.
  // Both exit paths turn it back on.
  button->setEnabled(false);
  try {
    // Statements run in list order. When one throws, the ones before it have already run and the
    // rest are skipped.
    for (const QString& sql : statements) ExecStatement(frmData->KrxQ1, sql);
  } catch (const krx::EKrxException& error) {
    button->setEnabled(true);
    velmor::ShowError(this, QString::fromStdString(error.what()));
    return;
  }
  button->setEnabled(true);
}

void TFRMSYSSETTING::b1Click() {
  // Products are deleted before product classes. If the first delete fails, the classes are kept.
  ClearData(b1, QStringLiteral("确实要清空产品列表吗？\n注意：所有产品资料被删除后将不可恢复，谨慎操作，建议先备份！"),
            {QStringLiteral("delete from cqproduct"), QStringLiteral(" delete from cqproductclass")});
}

void TFRMSYSSETTING::b2Click() {
  ClearData(b2, QStringLiteral("确实要清空客户列表吗？\n注意：所有客户资料被删除后将不可恢复，谨慎操作，建议先备份！"),
            {QStringLiteral(" delete from picuslink")});
}

void TFRMSYSSETTING::b3Click() {
  ClearData(b3, QStringLiteral("确实要清空联系人列表吗？\n注意：所有联系人被删除后将不可恢复，谨慎操作，建议先备份！"),
            {QStringLiteral(" delete from piperlink")});
}

void TFRMSYSSETTING::b4Click() {
  ClearData(b4, QStringLiteral("确实要清空销售单据吗？\n注意：所有销售单据被删除后将不可恢复，谨慎操作，建议先备份！"),
            {QStringLiteral(" delete from cqsalebill")});
}

void TFRMSYSSETTING::b5Click() {
  // Resets the bill number parameter to '0'. The prompt says numbering then starts again from 1.
  ClearData(b5, QStringLiteral("确实要重置单据编号吗？\n注意：销售单据将从【1】重新开始编号，谨慎操作，建议先备份！"),
            {QStringLiteral(" update pisysparameter set fparameter='0' where fname='单据编号'")});
}
