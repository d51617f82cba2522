/*
 * Implements the line edit with its floating list. The list is a frameless tool-tip window whose
 * rows mirror items_; placeList puts it under or above the edit, and onTextEdited and stepList
 * move its highlight. keyPressEvent steers the list while the edit keeps the keyboard; deleting_
 * is set only while the base key handler runs, so onTextEdited can tell deleting from typing. An
 * event filter on the edit's top-level window hides the list when that window moves, resizes,
 * hides or loses activation, because the separate list window would not follow it.
 */
#include "DropDownEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>

namespace velmor {

namespace {

// Caps the list's height at twelve rows; the page step of PageUp and PageDown is one less, eleven
// rows.
constexpr int kVisibleRows = 12;
// Keeps the list readable under a very narrow edit.
constexpr int kMinListWidth = 120;

}  // namespace

DropDownEdit::DropDownEdit(QWidget* parent) : QLineEdit(parent) {
  // A tool-tip window is never activated by the window manager or by a click,
  // and unlike a popup it grabs neither keyboard nor mouse.
  list_ = new QListWidget(nullptr);
  list_->setObjectName(QStringLiteral("dropdownlist"));
  list_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  list_->setAttribute(Qt::WA_ShowWithoutActivating);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click on a row is the only way the mouse picks an item, because the list takes no focus.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pickRow(list_->row(item)); });
  connect(this, &QLineEdit::textEdited, this, &DropDownEdit::onTextEdited);
}

// The list has no parent, so nothing else frees it; it is deleted with the edit.
DropDownEdit::~DropDownEdit() { delete list_; }

void DropDownEdit::setItems(const QStringList& items) {
  items_ = items;
  list_->clear();
  list_->addItems(items);
}

bool DropDownEdit::isListVisible() const { return list_->isVisible(); }

int DropDownEdit::currentIndex() const { return list_->currentRow(); }

void DropDownEdit::showList() {
  if (items_.isEmpty()) return;
  // The filter follows the edit into whichever top-level window it now belongs to, and only one
  // window is watched at a time.
  if (QWidget* window = this->window(); window != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    window->installEventFilter(this);
  }
  highlightMatch(text());
  placeList();
  list_->show();
  list_->raise();
}

void DropDownEdit::hideList() { list_->hide(); }

void DropDownEdit::placeList() {
  // Example: 30 items, rows 20 pixels high and a frame of 1 give 12 * 20 + 2 = 242 pixels; 3 items
  // give 62.
  const int rows = std::min<int>(kVisibleRows, static_cast<int>(items_.size()));
  // The font height plus two is the least row height used when the row's size hint is smaller.
  const int rowHeight = std::max(list_->sizeHintForRow(0), fontMetrics().height() + 2);
  const int height = rows * rowHeight + 2 * list_->frameWidth();
  const int width = std::max(this->width(), kMinListWidth);
  QPoint at = mapToGlobal(QPoint(0, this->height()));
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // When the list would run past the bottom of the screen's available area, it opens above the
    // edit instead.
    if (at.y() + height > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - height);
    // The outer max keeps clamp's upper bound no lower than its lower bound when the list is wider
    // than the screen.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width)));
  }
  list_->setGeometry(QRect(at, QSize(width, height)));
  if (list_->currentRow() >= 0) list_->scrollToItem(list_->currentItem(), QAbstractItemView::PositionAtCenter);
}

int DropDownEdit::firstMatch(const QString& prefix) const {
  // An empty text matches nothing, so clearing the edit leaves no row highlighted.
  if (prefix.isEmpty()) return -1;
  for (int i = 0; i < items_.size(); ++i)
    if (items_.at(i).startsWith(prefix, Qt::CaseInsensitive)) return i;
  return -1;
}

void DropDownEdit::highlightMatch(const QString& text) {
  // An exact match wins over the first case-insensitive prefix match.
  int row = items_.indexOf(text);
  if (row < 0) row = firstMatch(text);
  list_->setCurrentRow(row);
  if (row >= 0) list_->scrollToItem(list_->item(row), QAbstractItemView::PositionAtCenter);
}

void DropDownEdit::onTextEdited(const QString& text) {
  // Only typing at the end is completed; deleting never brings the
  // completion back, so the user can always type less than an item.
  const bool typedAtEnd = !deleting_ && cursorPosition() == text.size();
  const int match = firstMatch(text);
  if (autoComplete_ && typedAtEnd && match >= 0) {
    const QString& item = items_.at(match);
    setText(item);
    // Example: typing "ab" with the item "Abc" sets the text to "Abc" and selects from 2 for 1
    // character. The next key typed replaces the filled-in "c".
    setSelection(static_cast<int>(text.size()), static_cast<int>(item.size() - text.size()));
  }
  // Any edit opens the list; a match of -1 clears the highlight.
  if (!isListVisible()) showList();
  list_->setCurrentRow(match);
  if (match >= 0) list_->scrollToItem(list_->item(match), QAbstractItemView::PositionAtCenter);
}

void DropDownEdit::completeTyped() { onTextEdited(text()); }

void DropDownEdit::stepList(int rows) {
  if (items_.isEmpty()) return;
  const int last = static_cast<int>(items_.size()) - 1;
  const int from = list_->currentRow();
  // With no row highlighted, Down starts at the first item and Up at the last. Otherwise the step
  // stops at the ends: 5 items, row 3 and PageDown give clamp(14, 0, 4) = 4.
  const int to = from < 0 ? (rows > 0 ? 0 : last) : std::clamp(from + rows, 0, last);
  list_->setCurrentRow(to);
  list_->scrollToItem(list_->item(to));
  // The text follows the highlight and is all selected, so the next typed key replaces it.
  setText(items_.at(to));
  selectAll();
}

void DropDownEdit::pickRow(int row) {
  if (row < 0 || row >= items_.size()) return;
  setText(items_.at(row));
  hideList();
  // Focus goes back to the edit after a click in the list.
  setFocus(Qt::OtherFocusReason);
}

void DropDownEdit::keyPressEvent(QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  const int page = kVisibleRows - 1;
  switch (event->key()) {
    case Qt::Key_Down:
      // Alt+Down only opens the list and never steps.
      if (alt || !isListVisible()) showList();
      else stepList(1);
      return;
    case Qt::Key_Up:
      if (isListVisible()) stepList(-1);
      return;
    case Qt::Key_PageDown:
      if (isListVisible()) stepList(page);
      return;
    case Qt::Key_PageUp:
      if (isListVisible()) stepList(-page);
      return;
    case Qt::Key_F4:
      if (isListVisible()) hideList();
      else showList();
      return;
    case Qt::Key_Escape:
      // The first Escape closes the list; with the list closed the key goes on.
      if (isListVisible()) {
        hideList();
        return;
      }
      // An ignored Escape goes on to the parent widgets, such as a dialog that closes on it.
      event->ignore();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter closes the list but still reaches QLineEdit below.
      hideList();
      break;
    default:
      break;
  }
  // Deleting keys and shortcuts are marked before the base handler runs, because textEdited fires
  // from inside it and onTextEdited must not complete text the user is removing.
  deleting_ = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
              event->matches(QKeySequence::Cut) || event->matches(QKeySequence::DeleteEndOfWord) ||
              event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfLine);
  QLineEdit::keyPressEvent(event);
  deleting_ = false;
}

void DropDownEdit::focusOutEvent(QFocusEvent* event) {
  hideList();
  QLineEdit::focusOutEvent(event);
}

void DropDownEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  if (isListVisible()) placeList();
}

void DropDownEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  if (isListVisible()) placeList();
}

void DropDownEdit::hideEvent(QHideEvent* event) {
  hideList();
  QLineEdit::hideEvent(event);
}

bool DropDownEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Hide:
      case QEvent::WindowDeactivate:
      case QEvent::WindowStateChange:
        hideList();
        break;
      default:
        break;
    }
  }
  // The base result is returned, so the watched window's events are never swallowed here.
  return QLineEdit::eventFilter(watched, event);
}

}  // namespace velmor
