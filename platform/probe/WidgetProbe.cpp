/*
 * Answers one-line text requests arriving on a local socket with one line of compact JSON each,
 * reporting widget positions, texts and state. StartFromEnvironment creates a QLocalServer owned
 * by the application, and for each connection Serve reads every complete line and passes it to
 * Answer. Answer splits the line into words and dispatches on the first word to a request
 * function. Most of those functions locate their widget with FindWidget, which scans all
 * application widgets through MatchesPath, and build the answer from Describe and RectJson. A
 * KeyLog event filter is installed on the application before listening starts and keeps the latest
 * key presses for the keys request.
 */
#include "WidgetProbe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include "StringGrid.h"

// Requests are single lines, answers single lines of JSON:
//   find PATH             the widget: class, screen rectangle, state, text
//   cell PATH COL ROW     a grid cell: screen rectangle and text
//   grid PATH             a grid's shape, current cell and all its texts
//   item PATH TEXT        the screen rectangle of an item of a list, tree, menu or
//                         tab bar (of a combo box: of its drop-down list)
//   property PATH NAME    a Qt property of the widget, as text
//   focus                 the widget with the keyboard and the active windows
//   windows               the visible top-level windows
//   keys                  the last key presses and which widget got them
// PATH is an object name, or names joined by "/" where each name is an
// ancestor of the next (frmSaleBill/advgrid). Of several matches the one in
// the active window wins, then any visible one.

namespace velmor::probe {

namespace {

// Takes the text from the first listed type the widget has, in this order. A window of none of
// these types answers its title, and any other widget answers an empty string.
QString WidgetText(const QWidget* widget) {
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* date = qobject_cast<const QDateTimeEdit*>(widget)) return date->text();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return spin->text();
  if (auto* text = qobject_cast<const QTextEdit*>(widget)) return text->toPlainText();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->toPlainText();
  if (widget->isWindow()) return widget->windowTitle();
  return QString();
}

// Callers map the rectangle to global screen coordinates first, so x, y, w and h are always screen
// pixels.
QJsonObject RectJson(const QRect& rect) {
  return {{"x", rect.x()}, {"y", rect.y()}, {"w", rect.width()}, {"h", rect.height()}};
}

// The rectangle covers the whole widget: its local origin is mapped to the screen and its size is
// kept. The checked and message fields appear only for buttons and message boxes. GridRequest
// extends this object with more fields.
QJsonObject Describe(const QWidget* widget) {
  QJsonObject out = RectJson(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
  out["found"] = true;
  out["name"] = widget->objectName();
  // Tells two instances of one window apart.
  out["id"] = QString::number(reinterpret_cast<quintptr>(widget), 16);
  out["class"] = QString::fromLatin1(widget->metaObject()->className());
  out["visible"] = widget->isVisible();
  out["enabled"] = widget->isEnabled();
  out["focus"] = widget->hasFocus();
  out["text"] = WidgetText(widget);
  out["window"] = widget->window()->windowTitle();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) out["checked"] = button->isChecked();
  if (auto* box = qobject_cast<const QMessageBox*>(widget)) out["message"] = box->text();
  return out;
}

// The widget's own name must equal the last name. The earlier names are matched against ancestors
// from the nearest outward, and any ancestors in between are skipped. Example: for
// frmSaleBill/advgrid, want starts at 0 and drops to -1 at the first ancestor named frmSaleBill,
// which is a match. With a single name, want starts at -1, so any widget of that name matches.
bool MatchesPath(const QWidget* widget, const QStringList& names) {
  if (widget->objectName() != names.last()) return false;
  int want = static_cast<int>(names.size()) - 2;
  for (const QWidget* up = widget->parentWidget(); up && want >= 0; up = up->parentWidget())
    if (up->objectName() == names.at(want)) --want;
  return want < 0;
}

QWidget* FindWidget(const QString& path) {
  // Empty segments are dropped, so a//b means a/b, and an empty or all-slash path finds nothing.
  const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (names.isEmpty()) return nullptr;
  QWidget* visible = nullptr;
  QWidget* any = nullptr;
  // Returns at once on a visible match in the active window. Otherwise it keeps the first visible
  // match, then the first match of any kind, in allWidgets order.
  for (QWidget* widget : QApplication::allWidgets()) {
    if (!MatchesPath(widget, names)) continue;
    if (widget->isVisible() && widget->window() == QApplication::activeWindow()) return widget;
    if (widget->isVisible() && !visible) visible = widget;
    if (!any) any = widget;
  }
  return visible ? visible : any;
}

// Echoes the lookup that failed, with the item or property text that some callers append.
QJsonObject NotFound(const QString& what) { return {{"found", false}, {"path", what}}; }

QJsonObject FindRequest(const QString& path) {
  QWidget* widget = FindWidget(path);
  return widget ? Describe(widget) : NotFound(path);
}

// A path that finds nothing, or finds a widget that is not a StringGrid, answers not found. Note
// that col comes before row, as in the request.
QJsonObject CellRequest(const QString& path, int col, int row) {
  auto* grid = qobject_cast<StringGrid*>(FindWidget(path));
  if (!grid) return NotFound(path);
  const QRect rect = grid->cellRect(col, row);
  // cellRect is relative to the viewport, so it is mapped through the viewport and not through the
  // grid.
  QJsonObject out = RectJson(QRect(grid->viewport()->mapToGlobal(rect.topLeft()), rect.size()));
  out["found"] = true;
  // An empty rectangle gives shown false, but the cell's text is still reported.
  out["shown"] = !rect.isEmpty();
  out["text"] = grid->cell(col, row);
  out["editing"] = grid->isEditing();
  return out;
}

QJsonObject GridRequest(const QString& path) {
  auto* grid = qobject_cast<StringGrid*>(FindWidget(path));
  if (!grid) return NotFound(path);
  QJsonArray widths;
  for (int col = 0; col < grid->colCount(); ++col) widths.append(grid->colWidth(col));
  QJsonArray rows;
  // rows holds one array per grid row, so rows[r][c] is cell(c, r), while the grid's own calls
  // take the column first.
  for (int row = 0; row < grid->rowCount(); ++row) {
    QJsonArray cells;
    for (int col = 0; col < grid->colCount(); ++col) cells.append(grid->cell(col, row));
    rows.append(cells);
  }
  QJsonObject out = Describe(grid);
  out["rows"] = rows;
  out["widths"] = widths;
  out["col"] = grid->col();
  out["row"] = grid->row();
  out["editing"] = grid->isEditing();
  return out;
}

// rect must be in owner's coordinates, as menu action geometry and tab rectangles are.
QJsonObject ItemAt(const QWidget* owner, const QRect& rect, const QString& text) {
  QJsonObject out = RectJson(QRect(owner->mapToGlobal(rect.topLeft()), rect.size()));
  out["found"] = true;
  out["text"] = text;
  return out;
}

// A menu's action or a tab, found by its text (an "&" shortcut mark ignored).
QJsonObject MenuOrTabItem(QWidget* widget, const QString& path, const QString& text) {
  // The caption is taken by value, so remove() strips the marks from a copy: Sa&ve matches Save.
  // Only captions lose their marks, so a requested text that contains & never matches.
  auto same = [&text](QString caption) { return caption.remove(QLatin1Char('&')) == text; };
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    for (QAction* action : menu->actions())
      if (same(action->text())) return ItemAt(menu, menu->actionGeometry(action), text);
  }
  // A tab widget is answered through its tab bar, whose tabRect values are in the bar's own
  // coordinates.
  if (auto* pages = qobject_cast<QTabWidget*>(widget)) widget = pages->tabBar();
  if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
    for (int i = 0; i < tabs->count(); ++i)
      if (same(tabs->tabText(i))) return ItemAt(tabs, tabs->tabRect(i), text);
  }
  // Also reached when a menu has no action with that caption.
  return NotFound(path + QStringLiteral(" item ") + text);
}

QJsonObject ItemRequest(const QString& path, const QString& text) {
  QWidget* found = FindWidget(path);
  if (qobject_cast<QMenu*>(found) || qobject_cast<QTabWidget*>(found) || qobject_cast<QTabBar*>(found))
    return MenuOrTabItem(found, path, text);
  // A combo box's items are those of its drop-down list.
  if (auto* combo = qobject_cast<QComboBox*>(found)) found = combo->view();
  auto* view = qobject_cast<QAbstractItemView*>(found);
  if (!view || !view->model()) return NotFound(path);
  // Searches for the first exact display-text match, starting from the model's first index and
  // descending into child rows. Only column 0 of each level is searched.
  const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                    Qt::MatchExactly | Qt::MatchRecursive);
  if (hits.isEmpty()) return NotFound(path + QStringLiteral(" item ") + text);
  // Scrolling first brings the item into the viewport, so visualRect gives its current place; this
  // moves the view's scroll position.
  view->scrollTo(hits.first());
  const QRect rect = view->visualRect(hits.first());
  QJsonObject out = RectJson(QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size()));
  out["found"] = true;
  out["text"] = text;
  return out;
}

QJsonObject PropertyRequest(const QString& path, const QString& name) {
  QWidget* widget = FindWidget(path);
  if (!widget) return NotFound(path);
  // An invalid QVariant means the widget has no property of that name. The value is turned into
  // text with toString, so a type without a text conversion answers an empty value.
  const QVariant value = widget->property(name.toLatin1().constData());
  if (!value.isValid()) return NotFound(path + QStringLiteral(" property ") + name);
  return {{"found", true}, {"value", value.toString()}};
}

QJsonObject FocusRequest() {
  QJsonObject out;
  QWidget* focus = QApplication::focusWidget();
  out["focus"] = focus ? Describe(focus) : QJsonObject{{"found", false}};
  QStringList chain;
  // Lists the names from the top-level window down to the focus widget, with unnamed widgets as
  // empty segments, for example frmSaleBill//advgrid. With no focus widget the chain is empty.
  for (QWidget* up = focus; up; up = up->parentWidget()) chain.prepend(up->objectName());
  out["chain"] = chain.join(QLatin1Char('/'));
  if (QWidget* active = QApplication::activeWindow()) out["activeWindow"] = Describe(active);
  if (QWidget* popup = QApplication::activePopupWidget()) out["activePopup"] = Describe(popup);
  if (QWidget* modal = QApplication::activeModalWidget()) out["activeModal"] = Describe(modal);
  return out;
}

// Only top-level widgets that are shown are listed.
QJsonObject WindowsRequest() {
  QJsonArray windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible()) windows.append(Describe(widget));
  return {{"windows", windows}};
}

// Remembers where the last key presses went, so that a failed scenario
// shows which widget took a key it meant for another.
class KeyLog : public QObject {
 public:
  // Logs every key press that reaches any widget, then returns false so the event is still
  // delivered as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
      auto* key = static_cast<QKeyEvent*>(event);
      auto* widget = static_cast<QWidget*>(watched);
      entries_.append(QJsonObject{{"key", key->key()},
                                  {"text", key->text()},
                                  {"receiver", widget->objectName()},
                                  {"class", QString::fromLatin1(widget->metaObject()->className())},
                                  {"window", widget->window()->windowTitle()}});
      // Entries are kept oldest first, and the oldest is dropped past kKept, so at most 40 remain.
      if (entries_.size() > kKept) entries_.removeFirst();
    }
    return false;
  }
  QJsonArray Entries() const { return entries_; }

 private:
  static constexpr int kKept = 40;
  QJsonArray entries_;
};

// Created on the first call, owned by qApp and installed as an application-wide filter; later
// calls return the same log. This needs qApp to exist.
KeyLog* TheKeyLog() {
  static KeyLog* log = nullptr;
  if (!log) {
    log = new KeyLog;
    log->setParent(qApp);
    qApp->installEventFilter(log);
  }
  return log;
}

// Most verbs need an exact word count, so a path or name containing spaces gives an unknown
// request. Non-numeric col and row values become 0 through toInt. focus, windows and keys ignore
// any extra words.
QJsonObject Answer(const QString& line) {
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return {{"error", "empty request"}};
  const QString& verb = words.first();
  if (verb == QLatin1String("find") && words.size() == 2) return FindRequest(words.at(1));
  if (verb == QLatin1String("cell") && words.size() == 4)
    return CellRequest(words.at(1), words.at(2).toInt(), words.at(3).toInt());
  if (verb == QLatin1String("grid") && words.size() == 2) return GridRequest(words.at(1));
  if (verb == QLatin1String("item") && words.size() >= 3)
    return ItemRequest(words.at(1), line.section(QLatin1Char(' '), 2));
  if (verb == QLatin1String("property") && words.size() == 3) return PropertyRequest(words.at(1), words.at(2));
  if (verb == QLatin1String("focus")) return FocusRequest();
  if (verb == QLatin1String("windows")) return WindowsRequest();
  if (verb == QLatin1String("keys")) return {{"keys", TheKeyLog()->Entries()}};
  return {{"error", QStringLiteral("unknown request: ") + line}};
}

void Serve(QLocalSocket* socket) {
  // Answers each complete line in order, one JSON line per request. A partial line waits in the
  // socket until a later readyRead completes it.
  while (socket->canReadLine()) {
    const QString line = QString::fromUtf8(socket->readLine()).trimmed();
    socket->write(QJsonDocument(Answer(line)).toJson(QJsonDocument::Compact) + '\n');
  }
}

}  // namespace

// Without the variable nothing happens. A leftover socket of that name is removed before
// listening.
void StartFromEnvironment() {
  const QString path = qEnvironmentVariable("VELMOR_WIDGET_PROBE");
  if (path.isEmpty()) return;
  QLocalServer::removeServer(path);
  // Installs the key log before any request, so key presses are recorded from the start.
  TheKeyLog();
  auto* server = new QLocalServer(qApp);
  if (!server->listen(path)) {
    qWarning("widget probe: cannot listen on %s", qPrintable(path));
    return;
  }
  QObject::connect(server, &QLocalServer::newConnection, server, [server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      // Each socket belongs to its own connections and deletes itself after it disconnects.
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { Serve(socket); });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

}  // namespace velmor::probe
