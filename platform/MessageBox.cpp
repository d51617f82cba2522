/*
 * Shows all message boxes under one title through ShowMessage, which ShowInfo, ShowError and
 * AskYesNo wrap. A responder set with SetMessageResponder replaces the dialog for every box: it
 * gets the title, text, icon and buttons and returns the answer.
 */
#include "MessageBox.h"

#include <QAbstractButton>
#include <utility>

namespace velmor {

const QString kMessageTitle = QStringLiteral("Velmor科技");

namespace {
MessageResponder& Responder() {
  // The function-local static is built on first use, so a responder can be set before any box is
  // shown.
  static MessageResponder responder;
  return responder;
}

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
  }
  // MsgIcon::None, and any value outside the enum, shows no icon.
  return QMessageBox::NoIcon;
}
}  // namespace

void SetMessageResponder(MessageResponder responder) { Responder() = std::move(responder); }

QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& text, MsgIcon icon,
                                        QMessageBox::StandardButtons buttons) {
  if (Responder()) return Responder()({kMessageTitle, text, icon, buttons});
  QMessageBox box(ToQtIcon(icon), kMessageTitle, text, buttons, parent);
  // The buttons speak the program's language whatever translations are installed.
  const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
      {QMessageBox::Ok, "确定"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}};
  for (const auto& [standard, caption] : captions)
    if (QAbstractButton* button = box.button(standard)) button->setText(QString::fromUtf8(caption));
  // The box has only standard buttons, so exec returns the clicked one's value.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowInfo(QWidget* parent, const QString& text) { ShowMessage(parent, text, MsgIcon::Information); }

void ShowError(QWidget* parent, const QString& text) { ShowMessage(parent, text, MsgIcon::Error); }

bool AskYesNo(QWidget* parent, const QString& text, MsgIcon icon) {
  // Any answer other than Yes gives false.
  return ShowMessage(parent, text, icon, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace velmor
