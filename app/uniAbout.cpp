/*
 * Shows a fixed-size About dialog with a white background and placement in absolute pixels. The
 * top panel holds a logo and an info text, followed by an introduction and some contact lines, and
 * an OK button that accepts the dialog. Each show requested by the program fills the info text
 * from SysParas and loads the logo file from the program directory when it exists.
 */
#include "uniAbout.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

#include "uniType.h"

TFRMABOUT::TFRMABOUT(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FRMABOUT"));
  setWindowTitle(QStringLiteral("关于"));
  setFixedSize(332, 324);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  QFont small = font();
  small.setPixelSize(12);
  setFont(small);

  auto* pTop = new QFrame(this);
  pTop->setObjectName(QStringLiteral("pTop"));
  pTop->setFrameShape(QFrame::Panel);
  pTop->setFrameShadow(QFrame::Sunken);
  // Geometry is absolute. The top panel spans 0 to 81, the introduction 86 to 226, the contact
  // panel 226 to 295, and the button starts at 296, inside the 324-pixel height.
  pTop->setGeometry(0, 0, 332, 81);
  ilogo = new QLabel(pTop);
  ilogo->setObjectName(QStringLiteral("ilogo"));
  ilogo->setGeometry(1, 1, 95, 79);
  ilogo->setScaledContents(true);
  linfo = new QLabel(pTop);
  linfo->setObjectName(QStringLiteral("linfo"));
  linfo->setGeometry(96, 3, 234, 77);
  linfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont infoFont = linfo->font();
  infoFont.setPixelSize(11);  // five lines in the 81-pixel panel
  linfo->setFont(infoFont);

  auto* lintro = new QLabel(this);
  lintro->setObjectName(QStringLiteral("lintro"));
  lintro->setGeometry(10, 86, 312, 140);
  lintro->setWordWrap(true);
  lintro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lintro->setText(QStringLiteral(
      "    本系统为电线电缆生产厂家和经销商量身定做：按型号、规格和颜色开出送货单，"
      "金额自动计算并显示大写，单据可打印、查找和统计；产品库、客户和联系人资料一处维护，"
      "随时可导出到电子表格。\n\n"
      "    适合还未开展信息化、仍在用EXCEL或手写开单的厂家和贸易部，装上即可开单，"
      "数据存放在一个文件中，备份与恢复只需一步。"));

  auto* pContact = new QFrame(this);
  pContact->setObjectName(QStringLiteral("pContact"));
  pContact->setGeometry(0, 226, 332, 69);
  const QString kLines[] = {
      QStringLiteral("下载网站: <a href=\"%1\">%1</a>").arg(kMakerWebSite),
      QStringLiteral("交流群: Velmor电缆开单用户群 316 208 451"),
      QStringLiteral("邮箱: support@velmor.example  sales@velmor.example"),
      QStringLiteral("合作电话: 0571-8816 2040"),
  };
  int top = 2;
  // Lines stack 16 pixels apart from y = 2, at 2, 18, 34 and 50. The last one ends at 66, inside
  // the 69-pixel contact panel.
  for (const QString& line : kLines) {
    auto* label = new QLabel(line, pContact);
    label->setGeometry(10, top, 312, 16);
    // Only the line holding an anchor opens its link in the system browser and shows a hand
    // cursor; the others stay plain text.
    if (line.contains(QLatin1String("<a "))) {
      label->setObjectName(QStringLiteral("lwebsite"));
      label->setOpenExternalLinks(true);
      label->setCursor(Qt::PointingHandCursor);
    }
    top += 16;
  }

  btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(246, 296, 78, 24);
  // As the default button, OK also answers Enter.
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &TFRMABOUT::btnOKClick);
}

void TFRMABOUT::showEvent(QShowEvent* event) {
  // Only shows requested by the program refresh the text and logo; a restore by the window system
  // skips FormShow.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

void TFRMABOUT::FormShow() {
  linfo->setText(QStringLiteral("  系统名称: ") + SysParas.CompanyTitle + QLatin1Char('\n') +
                 QStringLiteral("  系统版本: ") + SysParas.VersionText + QLatin1Char('\n') +
                 QStringLiteral("  使用用户: ") + SysParas.UserName + QLatin1Char('\n') +
                 QStringLiteral("  使用范围: 还未开展信息化,仍沿用EXCEL") + QLatin1Char('\n') +
                 QStringLiteral("                     或手写开单的厂家和贸易部") + QLatin1Char('\n'));
  const QString picture = QDir(SysParas.AppDir).filePath(QStringLiteral("about.jpg"));
  // Without the file the label keeps whatever it showed before, which is empty on the first show.
  if (QFile::exists(picture)) ilogo->setPixmap(QPixmap(picture));
}

void TFRMABOUT::btnOKClick() { accept(); }
