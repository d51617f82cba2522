// Helpers of the register tests: driving a modal dialog that a window opens
// with exec(), and reading rows of the fresh database.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "ClassRegister.h"
#include "StringGrid.h"

#include "ShellWindowsDatabase.h"

namespace registertest {

// Acts on the next modal dialog of class T as soon as it runs; Ran() tells
// whether it did. The script stops looking when it goes out of scope.
template <class T>
class OnModal {
 public:
  explicit OnModal(std::function<void(T*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
        timer_.stop();
        ran_ = true;
        act_(dialog);
        // A dialog the script left open (a refusal, a failed check) is
        // closed, so the test goes on.
        if (dialog->isVisible()) dialog->reject();
      }
    });
    timer_.start(5);
  }
  bool Ran() const { return ran_; }

 private:
  std::function<void(T*)> act_;
  QTimer timer_;
  bool ran_ = false;
};

// Types `text` into the widget one character at a time, as key presses that
// carry the character (QTest's key clicks know only ASCII).
inline void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// Sets the text of an edit, a combo box or a memo named `name` under `parent`.
inline void SetText(QWidget* parent, const QString& name, const QString& text) {
  QWidget* control = parent->findChild<QWidget*>(name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->setText(text);
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->setEditText(text);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->setPlainText(text);
  qFatal("no field %s", qPrintable(name));
}

// The rows of a statement, each row's fields joined by "|".
inline QStringList Rows(krx::TKrxQuery& query, const QString& sql) {
  query.Close();
  query.SetSQLText(sql.toUtf8().toStdString());
  query.Open();
  QStringList rows;
  for (query.First(); !query.Eof(); query.Next()) {
    QStringList fields;
    for (int i = 0; i < query.FieldCount(); ++i) fields << QString::fromStdString(query.Fields(i).AsString());
    rows << fields.join(QLatin1Char('|'));
  }
  query.Close();
  return rows;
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
