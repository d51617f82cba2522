// Small pieces the working windows are built from: coloured bars, flat
// buttons and date pickers, made the same way in every window.
#pragma once

#include <QColor>
#include <QString>

class QDateEdit;
class QLabel;
class QToolButton;
class QWidget;

// Fills the widget's background (and the base of its edits) with a colour.
void PaintBackground(QWidget* widget, const QColor& colour);

// A flat button with its object name, caption and hint.
QToolButton* MakeToolButton(QWidget* parent, const char* objectName, const QString& caption, const QString& hint);

// A bar's bold caption.
QLabel* MakeBarCaption(QWidget* parent, const char* objectName, const QString& text, const QColor& colour);

// A date picker showing dates only, in the short date format, with a
// drop-down calendar.
QDateEdit* MakeDatePicker(QWidget* parent, const char* objectName);
