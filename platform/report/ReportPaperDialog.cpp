/*
 * A form dialog that edits a template's paper and default report font, read back through
 * PaperChosen and FontChosen once the dialog is closed. Picking a named paper from PaperNames
 * fills in its width and height. Changing the width or height moves the combo to the own-size
 * entry, so a named paper is not returned with a size the user changed. Lengths use spin boxes
 * built by Length, and orientation index 1 means landscape. Font fields other than family and size
 * pass through unchanged from the style given to the constructor.
 */
#include "ReportPaperDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPushButton>

namespace velmor::report {

namespace {

// The own-size entry: PaperChosen turns it into an empty name, and an empty paper name selects it
// on opening.
const char* const kOwnSize = "自定义";

// Every length shares the upper bound of 2000, one decimal and a step of 0.5; only the lower bound
// differs per field.
QDoubleSpinBox* Length(QWidget* parent, const char* name, double value, double minimum, const QString& suffix) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(minimum, 2000);
  box->setDecimals(1);
  box->setSingleStep(0.5);
  box->setSuffix(suffix);
  box->setValue(value);
  return box;
}

}  // namespace

TReportPaperDialog::TReportPaperDialog(const Paper& paper, const FontStyle& font, QWidget* parent) : QDialog(parent), font_(font) {
  setObjectName(QStringLiteral("dlgPaper"));
  setWindowTitle(QStringLiteral("纸张设置"));
  auto* form = new QFormLayout(this);
  const QString mm = QStringLiteral(" mm");
  cbPaper = new QComboBox(this);
  cbPaper->setObjectName(QStringLiteral("cbPaper"));
  for (const PaperSize& size : PaperNames()) cbPaper->addItem(QString::fromUtf8(size.name));
  cbPaper->addItem(QString::fromUtf8(kOwnSize));
  // A name that is not in the list leaves the combo on its first entry. This runs before the
  // connections below, so the stored width and height are not overwritten on opening.
  cbPaper->setCurrentText(paper.name.isEmpty() ? QString::fromUtf8(kOwnSize) : paper.name);
  form->addRow(QStringLiteral("纸张:"), cbPaper);
  edPaperWidth = Length(this, "edPaperWidth", paper.width, 10, mm);
  form->addRow(QStringLiteral("宽度:"), edPaperWidth);
  edPaperHeight = Length(this, "edPaperHeight", paper.height, 10, mm);
  form->addRow(QStringLiteral("高度:"), edPaperHeight);
  cbOrientation = new QComboBox(this);
  cbOrientation->setObjectName(QStringLiteral("cbOrientation"));
  cbOrientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
  cbOrientation->setCurrentIndex(paper.landscape ? 1 : 0);
  form->addRow(QStringLiteral("方向:"), cbOrientation);
  edMarginLeft = Length(this, "edMarginLeft", paper.left, 0, mm);
  form->addRow(QStringLiteral("左边距:"), edMarginLeft);
  edMarginTop = Length(this, "edMarginTop", paper.top, 0, mm);
  form->addRow(QStringLiteral("上边距:"), edMarginTop);
  edMarginRight = Length(this, "edMarginRight", paper.right, 0, mm);
  form->addRow(QStringLiteral("右边距:"), edMarginRight);
  edMarginBottom = Length(this, "edMarginBottom", paper.bottom, 0, mm);
  form->addRow(QStringLiteral("下边距:"), edMarginBottom);
  edReportFont = new QFontComboBox(this);
  edReportFont->setObjectName(QStringLiteral("edReportFont"));
  edReportFont->setCurrentFont(QFont(font.family));
  form->addRow(QStringLiteral("默认字体:"), edReportFont);
  // The font size uses the length spin box with a floor of 4 and a point suffix.
  edReportFontSize = Length(this, "edReportFontSize", font.size, 4, QStringLiteral(" 磅"));
  form->addRow(QStringLiteral("默认字号:"), edReportFontSize);

  // A named paper fixes the size; changing the size makes it the user's own.
  connect(cbPaper, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    for (const PaperSize& size : PaperNames()) {
      if (name != QString::fromUtf8(size.name)) continue;
      // Blocking the spin boxes keeps their valueChanged from running ownSize, which would switch
      // the combo back to the own size while a named paper is being chosen.
      const QSignalBlocker w(edPaperWidth);
      const QSignalBlocker h(edPaperHeight);
      edPaperWidth->setValue(size.width);
      edPaperHeight->setValue(size.height);
    }
  });
  auto ownSize = [this] { cbPaper->setCurrentText(QString::fromUtf8(kOwnSize)); };
  // Any change not blocked above, typed or stepped, turns the paper into the user's own size.
  connect(edPaperWidth, &QDoubleSpinBox::valueChanged, this, ownSize);
  connect(edPaperHeight, &QDoubleSpinBox::valueChanged, this, ownSize);

  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(box);
}

Paper TReportPaperDialog::PaperChosen() const {
  Paper paper;
  // The own-size entry is returned as an empty name, matching how the constructor reads it.
  paper.name = cbPaper->currentText() == QString::fromUtf8(kOwnSize) ? QString() : cbPaper->currentText();
  paper.width = edPaperWidth->value();
  paper.height = edPaperHeight->value();
  paper.landscape = cbOrientation->currentIndex() == 1;
  paper.left = edMarginLeft->value();
  paper.top = edMarginTop->value();
  paper.right = edMarginRight->value();
  paper.bottom = edMarginBottom->value();
  return paper;
}

FontStyle TReportPaperDialog::FontChosen() const {
  // Starting from the copy given to the constructor keeps every font field this dialog does not
  // edit.
  FontStyle font = font_;
  font.family = edReportFont->currentFont().family();
  font.size = edReportFontSize->value();
  return font;
}

}  // namespace velmor::report
