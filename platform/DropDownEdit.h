// An editable drop-down: a line edit with a list of items that drops down
// below it, completes what is typed from the items, and never takes the
// keyboard away from the text.
//
// The list is a separate window that accepts no focus and grabs nothing, so
// every key, typed at any speed or committed by an input method, lands in
// the line edit. The edit steers the list: Up and Down pick from it, the
// first Escape closes it (an open list swallows the key), a mouse click picks
// an item. Enter and Tab are left to whoever owns the editor.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class QListWidget;

namespace velmor {

class DropDownEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit DropDownEdit(QWidget* parent = nullptr);
  ~DropDownEdit() override;

  void setItems(const QStringList& items);
  const QStringList& items() const { return items_; }
  // Completing fills in the rest of the first item that starts with the
  // typed text (letter case ignored) and selects the part filled in.
  void setAutoComplete(bool on) { autoComplete_ = on; }
  bool autoComplete() const { return autoComplete_; }

  void showList();
  void hideList();
  bool isListVisible() const;
  // The row highlighted in the list, -1 for none.
  int currentIndex() const;

  // Completes the text as it stands, as if its last character had just
  // been typed; the grid calls it for the key that opened the editor.
  void completeTyped();

  // The list window, for tests and for the probe that finds its items.
  QListWidget* listView() const { return list_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onTextEdited(const QString& text);
  void highlightMatch(const QString& text);
  void stepList(int rows);
  void pickRow(int row);
  void placeList();
  int firstMatch(const QString& prefix) const;

  QStringList items_;
  bool autoComplete_ = false;
  bool deleting_ = false;  // the key being handled deletes text
  QListWidget* list_ = nullptr;  // a top-level window, owned here
  QPointer<QWidget> watchedWindow_;
};

}  // namespace velmor
