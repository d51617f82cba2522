/*
 * Provides the login dialog and its helpers. RunLogin calls a replaceable runner installed through
 * SetLoginRunner, or else runs a frameless, fixed-size TFRMLOGIN modally. The dialog shows the
 * user name from SysParas read-only and accepts only when the MD5 digest of the typed password,
 * taken over its GB18030 bytes, equals the stored parameter read through frmData's first query.
 * TClickLabel is a label that behaves as a button: it emits clicked on a left release inside it or
 * on its Alt mnemonic.
 */
#include "uniLogin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QShowEvent>
#include <QStringEncoder>

#include "KrxException.h"
#include "MessageBox.h"
#include "uniData.h"
#include "uniSql.h"
#include "uniType.h"

// Encodes the text as GB18030 bytes and returns the lowercase hex MD5 of those bytes, always 32
// characters. An empty password therefore still yields a non-empty digest.
QString PasswordDigest(const QString& text) {
  QStringEncoder nationalCodePage("GB18030");
  const QByteArray bytes = nationalCodePage(text);
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

namespace {
// A function-local static, so it exists from its first use; while it is empty, RunLogin falls back
// to the real dialog.
LoginRunner& Runner() {
  static LoginRunner runner;
  return runner;
}
}  // namespace

void SetLoginRunner(LoginRunner runner) { Runner() = std::move(runner); }

bool RunLogin(QWidget* parent) {
  // A runner that has been set replaces the dialog entirely, and its answer is returned as is.
  if (Runner()) return Runner()(parent);
  TFRMLOGIN login(parent);
  return login.exec() == QDialog::Accepted;
}

TClickLabel::TClickLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  // A label shows its "&" mnemonic only for a buddy; this one underlines the
  // letter itself and answers Alt+letter like a button.
  QString shown = text.toHtmlEscaped();
  // After HTML escaping, the mnemonic '&' appears as the five-character '&amp;'. For example,
  // '登录(&L)' becomes '登录(<u>L</u>)'. Only the first '&' is handled, and an '&' at the very end has
  // no letter after it and stays unchanged.
  const qsizetype amp = shown.indexOf(QLatin1String("&amp;"));
  if (amp >= 0 && amp + 5 < shown.size())
    shown = shown.left(amp) + QStringLiteral("<u>") + shown.mid(amp + 5, 1) + QStringLiteral("</u>") + shown.mid(amp + 6);
  setTextFormat(Qt::RichText);
  setText(shown);
  const QKeySequence mnemonic = QKeySequence::mnemonic(text);
  if (!mnemonic.isEmpty()) {
    // The shortcut is owned by the parent window, so Alt+letter works while any control in that
    // window has focus and fires the same clicked signal as the mouse.
    auto* shortcut = new QShortcut(mnemonic, parent);
    connect(shortcut, &QShortcut::activated, this, &TClickLabel::clicked);
  }
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Only a left button released inside the label counts, so pressing and then dragging off the
  // label cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

namespace {

// Creates a label with a fixed position and a font set in pixels, so the layout does not depend on
// the screen's DPI setting.
QLabel* PlaceLabel(QWidget* parent, const QString& name, const QString& text, QRect where, int pixelSize = 12,
                   bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(where);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  return label;
}

}  // namespace

TFRMLOGIN::TFRMLOGIN(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FRMLOGIN"));
  setWindowTitle(QStringLiteral("登录  -  行业软件 专业品质"));
  setFixedSize(379, 212);

  ilogin = new QLabel(this);
  ilogin->setObjectName(QStringLiteral("ilogin"));
  ilogin->setGeometry(0, 0, 105, 55);
  ilogin->setScaledContents(true);

  PlaceLabel(this, QStringLiteral("Label1"), QStringLiteral("Velmor科技"), {12, 8, 110, 20}, 14, true);
  PlaceLabel(this, QStringLiteral("Label3"), QStringLiteral("电缆销售开单系统"), {120, 14, 250, 30}, 22, true);
  PlaceLabel(this, QStringLiteral("Label2"), QStringLiteral("快捷的销售开单工具"), {200, 46, 170, 18});

  auto* userLabel = PlaceLabel(this, QStringLiteral("lUser"), QStringLiteral("用户(&U):"), {86, 84, 60, 20});
  edUser = new QLineEdit(this);
  edUser->setObjectName(QStringLiteral("edUser"));
  edUser->setGeometry(150, 82, 150, 22);
  edUser->setFrame(false);
  // The user name is for display only; FormShow fills it from SysParas.
  edUser->setReadOnly(true);
  edUser->setEnabled(false);
  userLabel->setBuddy(edUser);

  auto* passwordLabel = PlaceLabel(this, QStringLiteral("lPassword"), QStringLiteral("密码(&P):"), {86, 114, 60, 20});
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setGeometry(150, 112, 150, 22);
  edPassword->setFrame(false);
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; }"));  // '#'
  passwordLabel->setBuddy(edPassword);

  // A hint label in a brown colour under the password field.
  Label4 = PlaceLabel(this, QStringLiteral("Label4"), QStringLiteral("初次使用无须密码"), {150, 138, 150, 16});
  Label4->setStyleSheet(QStringLiteral("color: #7a4a10;"));

  btnLogin = new TClickLabel(QStringLiteral("登录(&L)"), this);
  btnLogin->setObjectName(QStringLiteral("btnLogin"));
  btnLogin->setGeometry(150, 160, 60, 20);
  btnclose = new TClickLabel(QStringLiteral("退出(&E)"), this);
  btnclose->setObjectName(QStringLiteral("btnclose"));
  btnclose->setGeometry(240, 160, 60, 20);
  for (TClickLabel* button : {btnLogin, btnclose}) {
    QFont font = button->font();
    font.setBold(true);
    font.setUnderline(true);
    button->setFont(font);
  }

  PlaceLabel(this, QStringLiteral("Label6"), QStringLiteral("行业软件  专业品质  量体裁衣  贴身服务"), {8, 190, 260, 16}, 11);
  lver = PlaceLabel(this, QStringLiteral("lver"), QString(), {300, 190, 75, 16}, 11);
  // The link opens in the system's browser and needs no slot.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">交流社区</a>").arg(kMakerWebSite), this);
  link->setObjectName(QStringLiteral("lcommunity"));
  link->setGeometry(310, 66, 60, 16);
  link->setOpenExternalLinks(true);
  link->setCursor(Qt::PointingHandCursor);

  connect(btnLogin, &TClickLabel::clicked, this, &TFRMLOGIN::btnLoginClick);
  connect(btnclose, &TClickLabel::clicked, this, &TFRMLOGIN::btncloseClick);
  // Enter in the password field logs in.
  connect(edPassword, &QLineEdit::returnPressed, this, &TFRMLOGIN::btnLoginClick);
}

void TFRMLOGIN::showEvent(QShowEvent* event) {
  // FormShow runs before the base handler on every show, so the fields reflect SysParas each time
  // the dialog appears; focus goes to the password field last.
  FormShow();
  QDialog::showEvent(event);
  edPassword->setFocus();
}

void TFRMLOGIN::FormShow() {
  // No Chinese input method is forced on the password.
  edUser->setAttribute(Qt::WA_InputMethodEnabled, false);
  edPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
  edUser->setText(SysParas.UserName);
  lver->setText(SysParas.VersionText);
  const QString picture = QDir(SysParas.AppDir).filePath(QStringLiteral("login.jpg"));
  // A missing picture leaves the logo label empty without an error.
  if (QFile::exists(picture)) ilogin->setPixmap(QPixmap(picture));
}

void TFRMLOGIN::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient background(0, 0, 0, height());
  background.setColorAt(0.0, QColor(255, 236, 204));
  background.setColorAt(1.0, QColor(255, 202, 149));
  painter.fillRect(rect(), background);
  painter.setPen(QColor(180, 120, 60));
  // Shrinking by one pixel keeps the pen's one-pixel outline inside the widget, because drawRect
  // with a pen covers one pixel beyond the rectangle.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFRMLOGIN::btnLoginClick() {
  QString stored;
  try {
    // Reads the stored digest from the parameter row named 密码. On a database error the message is
    // shown and the dialog stays open for another try.
    stored = ReadFirstValue(frmData->KrxQ1, QStringLiteral("select fparameter from pisysparameter where fname='密码'"),
                        "fparameter");
  } catch (const krx::EKrxException& error) {
    velmor::ShowError(this, QString::fromStdString(error.what()));
    edPassword->setFocus();
    return;
  }
  // The digest of the password exactly as typed, blanks included.
  if (stored.isEmpty() || PasswordDigest(edPassword->text()) != stored) {
    // An empty stored value rejects every entry, including an empty password.
    velmor::ShowError(this, QStringLiteral(" 密码不正确. "));
    edPassword->setFocus();
    return;
  }
  // accept ends exec with Accepted, which RunLogin reports as true.
  accept();
}

void TFRMLOGIN::btncloseClick() { reject(); }
