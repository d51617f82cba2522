// The look the working windows share: the colours of their bars and the
// few ways they paint and make their controls.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

namespace look {

inline const QColor kTitleBar(255, 202, 149);       // a window's title bar
inline const QColor kTitleText(0, 0, 128);          // navy
inline const QColor kFunctionBar(187, 187, 255);    // the bars of buttons
inline const QColor kLightYellow(255, 255, 225);    // fields to fill first

// The widget's background in `colour`.
inline void Paint(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

// An edit's or a list's field in `colour`.
inline void PaintBase(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

// A title in bold navy.
inline QLabel* MakeTitle(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kTitleText);
  label->setPalette(palette);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// A flat button of a bar, with its hint.
inline QToolButton* MakeToolButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace look
