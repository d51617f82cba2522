// Helpers of the register tests: filling and reading the editors, the
// class tree and the list of a register.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "ClassRegister.h"
#include "StringGrid.h"

#include "ShellWindowsDatabase.h"

namespace registertest {

// Sets the text of an edit, a combo box or a memo named `name` under `parent`.
inline void SetText(QWidget* parent, const QString& name, const QString& text) {
  QWidget* control = parent->findChild<QWidget*>(name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->setText(text);
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->setEditText(text);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->setPlainText(text);
  qFatal("no field %s", qPrintable(name));
}

// The captions of a tree's top-level nodes.
inline QStringList TreeCaptions(const QTreeWidget* tree) {
  QStringList captions;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) captions << tree->topLevelItem(i)->text(0);
  return captions;
}

// The text of the label that names the control `name`.
inline QString LabelOf(QWidget* parent, const QString& name) {
  QWidget* control = parent->findChild<QWidget*>(name);
  for (QLabel* label : parent->findChildren<QLabel*>())
    if (control && label->buddy() == control) return label->text();
  return QString();
}

// The next control that Tab reaches after `from`.
inline QWidget* NextTabStop(QWidget* from) {
  for (QWidget* next = from->nextInFocusChain(); next != from; next = next->nextInFocusChain()) {
    if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() && !from->isAncestorOf(next))
      return next;
  }
  return nullptr;
}

// Shows a new register of class W in `slot`, as the active window.
template <class W>
W& ShowRegister(std::unique_ptr<W>& slot) {
  slot = std::make_unique<W>();
  slot->resize(1000, 600);
  slot->show();
  slot->activateWindow();
  if (!QTest::qWaitForWindowActive(slot.get())) qWarning("the register is not the active window");
  return *slot;
}

// The names the register's list shows, top to bottom.
inline QStringList ListedNames(const velmor::StringGrid* grid) {
  QStringList names;
  for (int row = 1; row < grid->rowCount(); ++row)
    if (!grid->cell(TClassRegister::kColItemID, row).isEmpty()) names << grid->cell(TClassRegister::kColName, row);
  return names;
}

// Selects the class named `caption` in the tree as a click does.
inline void SelectClass(QTreeWidget* tree, const QString& caption) {
  const auto hits = tree->findItems(caption, Qt::MatchExactly);
  if (hits.isEmpty()) qFatal("no class %s", qPrintable(caption));
  tree->setCurrentItem(hits.first());
}

}  // namespace registertest
