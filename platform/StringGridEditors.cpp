/*
 * Builds the grid's in-cell editor widget for an EditorType, then reads, writes, drops down and
 * completes it through plain QWidget pointers. Each helper casts to QLineEdit or DropDownEdit and
 * does nothing, or returns an empty or false result, when the cast fails. Numeric kinds are line
 * edits whose regular-expression validator limits what can be typed.
 */
#include "StringGridEditors.h"

#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "DropDownEdit.h"

namespace velmor {

namespace {

// A decimal number as it is typed: an optional sign, digits and one decimal
// separator (the locale's, and "." which every keyboard offers).
QRegularExpression DecimalPattern() {
  // The locale's separator is escaped because it lands inside a character class. With a ","
  // locale, "-12,5", "+.5", "7." and "" all match, but "1.2.3" does not; the empty match lets the
  // cell be cleared.
  const QString point = QRegularExpression::escape(QLocale().decimalPoint());
  return QRegularExpression(QStringLiteral("^[-+]?\\d*(?:[\\.%1]\\d*)?$").arg(point));
}

QLineEdit* NewLineEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  return edit;
}

}  // namespace

QWidget* CreateCellEditor(EditorType type, const CellEditorOptions& options, QWidget* parent) {
  switch (type) {
    case EditorType::None:
      return nullptr;
    case EditorType::Edit:
      return NewLineEdit(parent);
    case EditorType::Numeric: {
      auto* edit = NewLineEdit(parent);
      // The validator is parented to the edit, so it is deleted with it.
      edit->setValidator(new QRegularExpressionValidator(DecimalPattern(), edit));
      return edit;
    }
    case EditorType::PositiveNumber: {
      auto* edit = NewLineEdit(parent);
      // Digits only, with no sign or separator; empty text is accepted.
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*$")), edit));
      return edit;
    }
    case EditorType::ComboEdit: {
      auto* combo = new DropDownEdit(parent);
      combo->setFrame(false);
      combo->setItems(options.items);
      combo->setAutoComplete(options.autoComplete);
      return combo;
    }
  }
  // Reached only for a value outside the listed kinds.
  return nullptr;
}

QString CellEditorText(const QWidget* editor) {
  if (auto* edit = qobject_cast<const QLineEdit*>(editor)) return edit->text();
  return QString();
}

void SetCellEditorText(QWidget* editor, const QString& text, bool selectAll) {
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit) return;
  edit->setText(text);
  // With everything selected, the first key typed replaces the whole text; otherwise text "12"
  // leaves the caret at position 2.
  if (selectAll) {
    edit->selectAll();
  } else {
    edit->deselect();
    edit->setCursorPosition(text.size());
  }
}

bool IsDropDownCellEditor(const QWidget* editor) { return qobject_cast<const DropDownEdit*>(editor) != nullptr; }

void DropDownCellEditor(QWidget* editor) {
  if (auto* combo = qobject_cast<DropDownEdit*>(editor)) combo->showList();
}

void CompleteCellEditor(QWidget* editor) {
  if (auto* combo = qobject_cast<DropDownEdit*>(editor)) combo->completeTyped();
}

bool IsCellEditorDroppedDown(const QWidget* editor) {
  auto* combo = qobject_cast<const DropDownEdit*>(editor);
  // False for any editor that is not a DropDownEdit.
  return combo && combo->isListVisible();
}

}  // namespace velmor
