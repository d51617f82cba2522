/*
 * Builds the small widgets the windows share, each a new child of the given parent with its object
 * name set, so a window can later find it by name; PaintBackground recolours an existing widget in
 * place.
 */
#include "WindowParts.h"

#include <QDateEdit>
#include <QLabel>
#include <QToolButton>

#include "LocaleSettings.h"

void PaintBackground(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  // Base is set too, so edits and lists inside the widget take the same colour.
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

QToolButton* MakeToolButton(QWidget* parent, const char* objectName, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(true);  // flat
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QLabel* MakeBarCaption(QWidget* parent, const char* objectName, const QString& text, const QColor& colour) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(objectName));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QDateEdit* MakeDatePicker(QWidget* parent, const char* objectName) {
  auto* picker = new QDateEdit(parent);
  picker->setObjectName(QString::fromLatin1(objectName));
  picker->setCalendarPopup(true);
  // The format comes from the shared short date format, so every picker shows dates alike.
  picker->setDisplayFormat(velmor::GetShortDateFormat());
  return picker;
}
