// The drop-down cells of the string grid as a person types into them: the
// list fills anew and drops at once, completes what is typed while the
// keyboard stays with the text (typed at any speed or committed by an input
// method), the arrows and the mouse pick, the first Escape closes the list
// and the second cancels, Enter stores and travels on to the window.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include "DropDownEdit.h"
#include "StringGrid.h"
#include "TestSupport.h"

using velmor::DropDownEdit;
using velmor::EditorType;
using velmor::StringGrid;

namespace {

const QStringList kModels = {"BV-450/750V", "VV-0.6/1kV", "YJV-0.6/1kV", "YJV22-0.6/1kV", "电力电缆"};

// A window that keeps the keys the grid leaves to it, as the bill window does.
class KeyWindow : public QWidget {
 public:
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

}  // namespace

class TestDropDown : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<KeyWindow> window_;
  StringGrid* grid_ = nullptr;
  int listsFilled_ = 0;

  DropDownEdit* Editor() const { return qobject_cast<DropDownEdit*>(grid_->editor()); }
  QListWidget* List() const { return Editor() ? Editor()->listView() : nullptr; }
  void Type(const QString& text) {
    // Every key goes to whatever has the keyboard, as the X server sends it.
    for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }

 private slots:
  void init() {
    window_ = std::make_unique<KeyWindow>();
    auto* layout = new QVBoxLayout(window_.get());
    grid_ = new StringGrid(window_.get());
    layout->addWidget(grid_);
    grid_->setColCount(4);
    grid_->setRowCount(3);
    grid_->setEditable(true);
    grid_->setComboAutoDropDown(true);
    grid_->setComboAutoComplete(true);
    listsFilled_ = 0;
    grid_->GetEditorType = [this](int col, int) {
      if (col != 1) return EditorType::Edit;
      ++listsFilled_;
      grid_->setComboStrings(kModels);  // read afresh for every editor
      return EditorType::ComboEdit;
    };
    window_->resize(500, 300);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    grid_->setFocus();
    grid_->setCurrentCell(1, 1);
  }
  void cleanup() { window_.reset(); }

  void theFirstKeyOpensTheListAndIsCompleted() {
    QTest::keyClick(grid_, 'y');
    QVERIFY(Editor());
    QCOMPARE(listsFilled_, 1);
    QCOMPARE(List()->count(), kModels.size());
    QVERIFY(Editor()->isListVisible());
    QCOMPARE(Editor()->text(), QStringLiteral("YJV-0.6/1kV"));
    QCOMPARE(Editor()->selectedText(), QStringLiteral("JV-0.6/1kV"));
    QCOMPARE(List()->currentRow(), 2);
    // The list is no popup: nothing but the editor has the keyboard.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(QApplication::focusWidget(), Editor());
    QVERIFY(List()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  }

  void typingGoesOnIntoTheTextAtAnySpeed_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::newRow("completed") << "yjv2" << "YJV22-0.6/1kV" << "2-0.6/1kV";
    QTest::newRow("whole item") << "vv-0.6/1kv" << "VV-0.6/1kV" << "";
    QTest::newRow("no item starts so") << "yjx" << "YJx" << "";
  }
  void typingGoesOnIntoTheTextAtAnySpeed() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    Type(typed);
    QCOMPARE(Editor()->text(), text);
    QCOMPARE(Editor()->selectedText(), selected);
    QCOMPARE(QApplication::focusWidget(), Editor());
    QVERIFY(Editor()->isListVisible());
    QVERIFY(grid_->commitEdit());
    QCOMPARE(grid_->cell(1, 1), text);
  }

  void deletingNeverBringsTheCompletionBack() {
    Type("yjv");
    QCOMPARE(Editor()->text(), QStringLiteral("YJV-0.6/1kV"));
    QTest::keyClick(Editor(), Qt::Key_Delete);  // the completed part
    QCOMPARE(Editor()->text(), QStringLiteral("YJV"));
    QTest::keyClick(Editor(), Qt::Key_Backspace);
    QCOMPARE(Editor()->text(), QStringLiteral("YJ"));
    QVERIFY(grid_->commitEdit());
    QCOMPARE(grid_->cell(1, 1), QStringLiteral("YJ"));
  }

  void textFromAnInputMethodOpensAndFillsTheEditor() {
    QInputMethodEvent first(QString(), {});
    first.setCommitString(QStringLiteral("电力"));
    QApplication::sendEvent(grid_, &first);
    QVERIFY(Editor());
    QCOMPARE(Editor()->text(), QStringLiteral("电力电缆"));  // completed like typed keys
    QCOMPARE(Editor()->selectedText(), QStringLiteral("电缆"));
    QInputMethodEvent more(QString(), {});
    more.setCommitString(QStringLiteral("线"));
    QApplication::sendEvent(Editor(), &more);
    QCOMPARE(Editor()->text(), QStringLiteral("电力线"));
  }

  void arrowsPickFromTheListAndEnterStoresThePick() {
    QTest::keyClick(grid_, Qt::Key_Down, Qt::AltModifier);  // opens the cell with its list
    QVERIFY(Editor() && Editor()->isListVisible());
    QCOMPARE(List()->currentRow(), -1);
    QTest::keyClick(Editor(), Qt::Key_Down);
    QTest::keyClick(Editor(), Qt::Key_Down);
    QTest::keyClick(Editor(), Qt::Key_Down);
    QTest::keyClick(Editor(), Qt::Key_Up);
    QCOMPARE(List()->currentRow(), 1);
    QCOMPARE(Editor()->text(), kModels.at(1));
    QCOMPARE(grid_->row(), 1);  // the arrows never move the grid's cursor while the list is open
    QTest::keyClick(Editor(), Qt::Key_Return);
    QVERIFY(!grid_->isEditing());
    QCOMPARE(grid_->cell(1, 1), kModels.at(1));
    // Enter goes on to the window, which decides where the cursor goes; the
    // arrows never reach it.
    QCOMPARE(window_->keys.last(), int(Qt::Key_Return));
    QVERIFY(!window_->keys.contains(Qt::Key_Down) && !window_->keys.contains(Qt::Key_Up));
  }

  void aClickOnAnItemPicksItAndTheEditorKeepsTheKeyboard() {
    Type("b");
    QListWidget* list = List();
    const QRect item = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(Editor()->text(), kModels.at(3));
    QVERIFY(!Editor()->isListVisible());
    QCOMPARE(QApplication::focusWidget(), Editor());
    QTest::keyClick(Editor(), Qt::Key_Return);
    QCOMPARE(grid_->cell(1, 1), kModels.at(3));
  }

  void theFirstEscapeClosesTheListTheSecondCancels() {
    grid_->setCell(1, 1, QStringLiteral("KVV"));
    Type("y");
    QVERIFY(Editor()->isListVisible());
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QVERIFY(grid_->isEditing());
    QVERIFY(!Editor()->isListVisible());
    QCOMPARE(Editor()->text(), QStringLiteral("YJV-0.6/1kV"));
    // Down opens the list again without leaving the cell.
    QTest::keyClick(Editor(), Qt::Key_Down);
    QVERIFY(Editor()->isListVisible());
    QCOMPARE(grid_->row(), 1);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QVERIFY(!grid_->isEditing());
    QCOMPARE(grid_->cell(1, 1), QStringLiteral("KVV"));
    QVERIFY(window_->keys.isEmpty());
  }

  void theListGoesWithTheEditor() {
    Type("v");
    QPointer<QListWidget> list = List();
    QVERIFY(list->isVisible());
    QVERIFY(grid_->commitEdit());
    QVERIFY(list.isNull() || !list->isVisible());
    // A plain cell opens a plain line edit, as before.
    grid_->setCurrentCell(2, 1);
    QTest::keyClick(grid_, 'x');
    QVERIFY(grid_->isEditing());
    QVERIFY(!Editor());
    QVERIFY(qobject_cast<QLineEdit*>(grid_->editor()));
  }
};

QTEST_MAIN(TestDropDown)
#include "test_dropdown.moc"
