// The main window: its menus, navigation and status bar, how working
// windows open into the content pane, the keys it previews and the exit
// question.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <stdexcept>

#include "ComServer.h"
#include "NavBar.h"
#include "StartupSeams.h"
#include "StringGrid.h"
#include "TestSupport.h"
#include "uniData.h"
#include "uniLogin.h"
#include "uniMain.h"
#include "uniType.h"

using velmor::test::MessageAnswers;

// Receives the addresses the program hands to the browser.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Addresses in the order they were received.
  QList<QUrl> opened;
 public slots:
  // The name Open is what setUrlHandler is given as the method to call.
  void Open(const QUrl& url) { opened.append(url); }
};

// Each test gets a new data module and main window with default SysParas; cleanup releases main_
// before data_ and then flushes deferred deletes, so windows released with deleteLater are gone
// before the next test.
class TestMain : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TfrmData> data_;
  std::unique_ptr<TfrmMain> main_;

  // A window that does not become active only logs a warning, so tests that need activation wait
  // for it again themselves.
  TfrmMain& ShowMain() {
    main_->show();
    main_->activateWindow();
    if (!QTest::qWaitForWindowActive(main_.get())) qWarning("main window not active");
    return *main_;
  }

  // The working window in front at the middle of the content pane.
  QWidget* FrontWorkingWindow() const {
    // childAt returns the deepest widget at the pane's centre; walking up until the parent is
    // pContent yields the top working window there, or null when nothing covers the centre.
    QWidget* hit = main_->pContent->childAt(main_->pContent->rect().center());
    while (hit && hit->parentWidget() != main_->pContent) hit = hit->parentWidget();
    return hit;
  }

  // A grid in a working window of its own, with focus, so that keys reach
  // it through the main window.
  velmor::StringGrid* MakeFocusedGrid(const QList<int>& widths, int rows) {
    // The window fills the pane and is raised to the front, and its grid takes the focus; pContent
    // owns both, so they are destroyed with main_.
    auto* window = new QWidget(main_->pContent);
    window->setGeometry(main_->pContent->rect());
    auto* grid = new velmor::StringGrid(window);
    grid->setGeometry(0, 0, 600, 300);
    // Each entry in widths gives one column; for example, six widths make columns 0 to 5.
    grid->setColCount(static_cast<int>(widths.size()));
    grid->setRowCount(rows);
    for (int c = 0; c < widths.size(); ++c) grid->setColWidth(c, widths[c]);
    window->show();
    window->raise();
    grid->setFocus();
    return grid;
  }

 private slots:
  void initTestCase() {
    // The initial database is installed once for all tests in this file.
    QVERIFY(velmor::test::InstallInitialDatabase());
    SetLoginRunner([](QWidget*) { return true; });  // no person types the password here
  }

  void init() {
    // Resetting SysParas keeps a UserName or SystemName set by one test out of the next.
    SysParas = TSysParas();
    data_ = std::make_unique<TfrmData>();
    main_ = std::make_unique<TfrmMain>();
  }

  void cleanup() {
    main_.reset();
    data_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void menusHoldEveryItemSeparatorAndCaption() {
    // "-" stands for a separator.
    const QList<QPair<QString, QStringList>> expected = {
        {"系统", {"nsyssetting=系统设置", "-", "nbackup=数据备份", "nrestore=数据还原", "-", "nexit=退出系统"}},
        {"工具", {"nproduct=电缆产品", "ncustomer=客户资料", "nlinker=联系人资料", "-", "ncable=线缆资料", "-",
                  "ncalc=计算器"}},
        {"关于", {"nhelp=帮助", "nonline=在线讨论", "-", "nABOUT=关于"}},
    };
    QCOMPARE(main_->mm->objectName(), QStringLiteral("mm"));
    const QList<QAction*> menus = main_->mm->actions();
    QCOMPARE(menus.size(), expected.size());
    for (int m = 0; m < menus.size(); ++m) {
      QCOMPARE(menus[m]->text(), expected[m].first);
      QStringList items;
      for (QAction* item : menus[m]->menu()->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->objectName() + "=" + item->text());
      QCOMPARE(items, expected[m].second);
    }
  }

  void navigationBarHoldsTwoPanelsOfButtons() {
    struct Button {
      const char* name;
      const char* caption;
      const char* hint;
    };
    const QList<QPair<QString, QList<Button>>> expected = {
        {"基础资料",
         {{"spproduct", "产品资料", "产品资料"},
          {"spcustomer", "客户资料", "客户资料"},
          {"splinker", "联  系  人", "联系人"},
          {"spcable", "线缆资料", ""}}},
        {"销售开单",
         {{"spsalebill", "开        单", "开销售单"},
          {"sbsearchbill", "查        单", "查找以往销售单"},
          {"spsalereport", "报        表", "报表统计"}}},
    };
    velmor::NavBar* nav = main_->NB;
    QCOMPARE(nav->objectName(), QStringLiteral("NB"));
    QCOMPARE(nav->parentWidget(), main_->PLNAVI);
    QCOMPARE(nav->PanelCount(), expected.size());
    for (int p = 0; p < nav->PanelCount(); ++p) {
      QCOMPARE(nav->Panel(p)->Caption(), expected[p].first);
      const QList<QToolButton*> buttons = nav->Panel(p)->Buttons();
      QCOMPARE(buttons.size(), expected[p].second.size());
      for (int b = 0; b < buttons.size(); ++b) {
        const Button& want = expected[p].second[b];
        QCOMPARE(buttons[b]->objectName(), QString::fromLatin1(want.name));
        QCOMPARE(buttons[b]->text(), QString::fromUtf8(want.caption));
        QCOMPARE(buttons[b]->toolTip(), QString::fromUtf8(want.hint));
        // Every button has the same 150 by 33 size and a hand cursor; spcable is the only one with
        // no hint.
        QCOMPARE(buttons[b]->size(), QSize(150, 33));
        QCOMPARE(buttons[b]->cursor().shape(), Qt::PointingHandCursor);
      }
    }
  }

  void aPanelHeaderFoldsAndOpensItsPanel() {
    ShowMain();
    velmor::NavBar* nav = main_->NB;
    auto stackedTightly = [nav] {
      // Each panel starts right below the one above: a folded panel is no
      // higher than its header.
      const QRect first = nav->Panel(0)->geometry();
      // Panel 1 may begin at most 2 pixels below the bottom of panel 0.
      return first.top() == 0 && nav->Panel(1)->geometry().top() <= first.bottom() + 2;
    };
    // Panel 1 starts active while both panels show their buttons.
    QCOMPARE(nav->ActivePanel(), 1);
    for (int p = 0; p < 2; ++p) {
      for (QToolButton* button : nav->Panel(p)->Buttons()) QVERIFY(button->isVisible());
    }
    // QTRY waits because the layout may settle only after events are processed.
    QTRY_VERIFY(stackedTightly());

    // Folding panel 0 hides its buttons and shrinks it to its header, while panel 1 stays active.
    QTest::mouseClick(nav->Panel(0)->Header(), Qt::LeftButton);
    QVERIFY(!nav->Panel(0)->IsOpen());
    QVERIFY(!nav->Panel(0)->Buttons().first()->isVisible());
    QVERIFY(nav->Panel(1)->Buttons().first()->isVisible());
    QTRY_COMPARE(nav->Panel(0)->height(), nav->Panel(0)->Header()->height());
    QTRY_VERIFY(stackedTightly());
    QCOMPARE(nav->ActivePanel(), 1);

    // Opening panel 0 again makes it the active panel.
    QTest::mouseClick(nav->Panel(0)->Header(), Qt::LeftButton);
    QVERIFY(nav->Panel(0)->Buttons().first()->isVisible());
    QCOMPARE(nav->ActivePanel(), 0);
    QTRY_VERIFY(stackedTightly());
  }

  void layoutHasItsSizes() {
    ShowMain();
    QCOMPARE(main_->pllll->height(), 25);
    QCOMPARE(main_->lad2->width(), 107);
    QCOMPARE(main_->lad1->width(), 238);
    QCOMPARE(main_->lad2->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(main_->lad1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(main_->PLNAVI->width(), 152);
    QCOMPARE(main_->Splitter1->handleWidth(), 2);
    QCOMPARE(main_->SB->height(), 18);
    QCOMPARE(main_->StatusPanel(0)->width(), 185);
    QCOMPARE(main_->StatusPanel(2)->width(), 450);
    QCOMPARE(main_->StatusPanel(3)->width(), 50);
    QCOMPARE(main_->StatusPanel(2)->text(), kFirstFriendlyHint);
    QVERIFY(main_->TimerHint->isActive());
    // 60000 ms is one minute between hints.
    QCOMPARE(main_->TimerHint->interval(), 60000);
    velmor::test::SaveScreenshot(main_.get());
  }

  void showingSetsCaptionStatusAndOpensTheSaleBill_data() {
    QTest::addColumn<QString>("userName");
    QTest::addColumn<int>("panelWidth");
    // The expected widths come to 16 pixels per Chinese character and 8 per Latin letter: 3 × 16 =
    // 48, 5 × 8 = 40, 16 + 8 = 24, and 0 for no name.
    QTest::newRow("three Chinese characters") << QStringLiteral("张三丰") << 48;
    QTest::newRow("latin letters") << QStringLiteral("Admin") << 40;
    QTest::newRow("mixed") << QStringLiteral("王a") << 24;
    QTest::newRow("empty") << QString() << 0;
  }

  void showingSetsCaptionStatusAndOpensTheSaleBill() {
    QFETCH(QString, userName);
    QFETCH(int, panelWidth);
    SysParas.UserName = userName;
    ShowMain();
    // The user name sits between the fixed parts of the title, so an empty name leaves two dashes
    // next to each other.
    QCOMPARE(main_->windowTitle(), "Velmor科技 - 电缆销售开单系统 - " + userName + " - VELMOR SALE PRINT");
    QCOMPARE(main_->StatusPanel(1)->text(), userName);
    QCOMPARE(main_->StatusPanel(1)->width(), panelWidth);
    QCOMPARE(main_->NB->ActivePanel(), 1);
    // Showing the main window opens the sale bill by itself, filling the pane with a BillInterID
    // of 0.
    QWidget* bill = WindowSlot(WindowKind::SaleBill);
    QVERIFY(bill);
    QCOMPARE(bill->parentWidget(), main_->pContent);
    QVERIFY(bill->isVisible());
    QCOMPARE(bill->geometry(), main_->pContent->rect());
    QCOMPARE(bill->property("BillInterID").toString(), QStringLiteral("0"));
    QCOMPARE(FrontWorkingWindow(), bill);
  }

  void navigationAndMenuOpenTheirWindowsInFront_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("spproduct") << "spproduct" << int(WindowKind::Product) << "电缆产品库";
    QTest::newRow("spcustomer") << "spcustomer" << int(WindowKind::Customer) << "客户资料";
    QTest::newRow("splinker") << "splinker" << int(WindowKind::Linker) << "联系人资料";
    QTest::newRow("sbsearchbill") << "sbsearchbill" << int(WindowKind::SaleBillManagement) << "查找销售单";
    QTest::newRow("spsalereport") << "spsalereport" << int(WindowKind::SaleReport) << "统计报表";
    QTest::newRow("nproduct") << "nproduct" << int(WindowKind::Product) << "电缆产品库";
    QTest::newRow("ncustomer") << "ncustomer" << int(WindowKind::Customer) << "客户资料";
    QTest::newRow("nlinker") << "nlinker" << int(WindowKind::Linker) << "联系人资料";
  }

  void navigationAndMenuOpenTheirWindowsInFront() {
    QFETCH(QString, opener);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    ShowMain();
    // An opener is a navigation button when one has that name; otherwise it is a menu action.
    if (auto* button = main_->findChild<QToolButton*>(opener)) {
      button->click();
    } else {
      main_->findChild<QAction*>(opener)->trigger();
    }
    QWidget* window = WindowSlot(static_cast<WindowKind>(kind));
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->parentWidget(), main_->pContent);
    QCOMPARE(FrontWorkingWindow(), window);
    // The sale bill opened at show is still there, behind it.
    QVERIFY(WindowSlot(WindowKind::SaleBill)->isVisible());
  }

  void openingAShowingWindowBringsTheSameOneForward() {
    ShowMain();
    main_->nproduct->trigger();
    QPointer<QWidget> product = WindowSlot(WindowKind::Product);
    // Opening the sale bill puts it in front of the product window.
    main_->spsalebillClick();
    QCOMPARE(FrontWorkingWindow(), WindowSlot(WindowKind::SaleBill).data());
    main_->nproduct->trigger();
    // Triggering again reuses the same product window and raises it instead of creating another.
    QCOMPARE(WindowSlot(WindowKind::Product).data(), product.data());
    QCOMPARE(FrontWorkingWindow(), product.data());
  }

  void aShowingFloatingPickerInTheProductSlotIsBroughtForward() {
    ShowMain();
    QWidget picker;  // the sale bill's floating product picker
    picker.setWindowTitle(QStringLiteral("电缆产品库"));
    picker.resize(300, 200);
    picker.show();
    // WindowSlot gives an assignable slot; placing the top-level picker in it makes nproduct find
    // a showing window there.
    WindowSlot(WindowKind::Product) = &picker;
    main_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_.get()));
    main_->nproduct->trigger();
    // No frmProduct is made in the pane; the picker itself becomes active.
    QCOMPARE(WindowSlot(WindowKind::Product).data(), &picker);
    QVERIFY(main_->pContent->findChildren<QWidget*>("frmProduct").isEmpty());
    QTRY_VERIFY(picker.isActiveWindow());
    // The slot is cleared before the local picker goes out of scope at the end of the test.
    WindowSlot(WindowKind::Product) = nullptr;
  }

  void aClosedWorkingWindowReopensFresh() {
    ShowMain();
    main_->ncustomer->trigger();
    QPointer<QWidget> first = WindowSlot(WindowKind::Customer);
    // A property marks this instance so that a reopened window can be told apart from it.
    first->setProperty("touched", true);
    first->findChild<QPushButton*>("sbclose")->click();
    // Clicking sbclose hides the window, and the sale bill behind it comes to the front.
    QVERIFY(first->isHidden());
    QCOMPARE(FrontWorkingWindow(), WindowSlot(WindowKind::SaleBill).data());

    main_->ncustomer->trigger();
    QWidget* second = WindowSlot(WindowKind::Customer);
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QVERIFY(!second->property("touched").isValid());
    QCOMPARE(FrontWorkingWindow(), second);
    // Flushing deferred deletes shows the closed window was released with deleteLater, leaving
    // exactly one frmCustomer in the pane.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());  // the closed one is released
    QCOMPARE(main_->pContent->findChildren<QWidget*>("frmCustomer", Qt::FindDirectChildrenOnly).size(), 1);
  }

  void workingWindowsFollowTheContentPaneSize() {
    ShowMain();
    main_->resize(main_->width() + 100, main_->height() + 80);
    // QTRY waits for the resize to reach the pane and its working windows.
    QTRY_COMPARE(WindowSlot(WindowKind::SaleBill)->geometry(), main_->pContent->rect());
  }

  void functionKeysActOnTheSaleBillBehindAnotherWindow_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::newRow("F2 new bill") << int(Qt::Key_F2) << "spnewbill";
    QTest::newRow("F3 save") << int(Qt::Key_F3) << "spsavebill";
    QTest::newRow("F7 preview") << int(Qt::Key_F7) << "sppreviewbill";
    QTest::newRow("F8 print") << int(Qt::Key_F8) << "sbprintbill";
  }

  void functionKeysActOnTheSaleBillBehindAnotherWindow() {
    QFETCH(int, key);
    QFETCH(QString, button);
    MessageAnswers answers;  // saving an empty bill says so in a message box
    ShowMain();
    QWidget* bill = WindowSlot(WindowKind::SaleBill);
    QSignalSpy clicked(bill->findChild<QAbstractButton*>(button), &QAbstractButton::clicked);
    main_->nproduct->trigger();
    QWidget* product = WindowSlot(WindowKind::Product);
    QCOMPARE(FrontWorkingWindow(), product);
    QWidget* focused = product->findChild<QLineEdit*>("edsearch");
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused);
    // The key arrives with Shift held and the focus in the product window's search box, yet the
    // bill's button is clicked once and the product window stays shown.
    QTest::keyClick(focused, static_cast<Qt::Key>(key), Qt::ShiftModifier);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(product->isVisible());
  }

  void f9PutsTheFocusIntoTheBillSearch() {
    ShowMain();
    QWidget* bill = WindowSlot(WindowKind::SaleBill);
    main_->ncustomer->trigger();
    QWidget* focused = WindowSlot(WindowKind::Customer)->findChild<QPushButton*>("sbclose");
    focused->setFocus();
    // F9 pulls the focus across windows into the bill's edsearch.
    QTest::keyClick(focused, Qt::Key_F9);
    QCOMPARE(QApplication::focusWidget(), bill->findChild<QLineEdit*>("edsearch"));
  }

  void functionKeysDoNothingWithoutASaleBill() {
    ShowMain();
    QWidget* bill = WindowSlot(WindowKind::SaleBill);
    QSignalSpy clicked(bill->findChild<QAbstractButton*>("spnewbill"), &QAbstractButton::clicked);
    // With the sale bill closed, F2 pressed in another window clicks nothing.
    bill->close();
    main_->nlinker->trigger();
    QWidget* focused = WindowSlot(WindowKind::Linker)->findChild<QPushButton*>("sbclose");
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key_F2);
    QCOMPARE(clicked.count(), 0);
  }

  void enterOutsideAGridMovesOnAndStillReachesTheControl() {
    ShowMain();
    auto* search = WindowSlot(WindowKind::SaleBill)->findChild<QLineEdit*>("edsearch");
    search->setFocus();
    QSignalSpy returned(search, &QLineEdit::returnPressed);
    // Enter both fires returnPressed once and moves the focus to another widget.
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(returned.count(), 1);
    QVERIFY(QApplication::focusWidget() != search);
    QVERIFY(QApplication::focusWidget());
  }

  void enterInAGridMovesRightOverHiddenColumns_data() {
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("startCol");
    QTest::addColumn<int>("expectedCol");
    // Columns narrower than 5 pixels count as hidden: starting at column 1 in {30, 60, 0, 4, 60,
    // 60}, Enter passes columns 2 and 3 and lands on 4; in the last row, columns 3 to 5 are all
    // hidden, so Enter from column 2 stops on the last column, 5.
    QTest::newRow("next visible") << QList<int>{30, 60, 60, 60, 60, 60} << 1 << 2;
    QTest::newRow("skips width 0 and 4") << QList<int>{30, 60, 0, 4, 60, 60} << 1 << 4;
    QTest::newRow("width 5 is visible") << QList<int>{30, 60, 5, 60, 60, 60} << 1 << 2;
    QTest::newRow("hidden to the end stops on the last") << QList<int>{30, 60, 60, 0, 3, 0} << 2 << 5;
  }

  void enterInAGridMovesRightOverHiddenColumns() {
    QFETCH(QList<int>, widths);
    QFETCH(int, startCol);
    QFETCH(int, expectedCol);
    ShowMain();
    velmor::StringGrid* grid = MakeFocusedGrid(widths, 4);
    grid->setCurrentCell(startCol, 2);
    // The key goes to whatever has the focus, which MakeFocusedGrid gave to the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(grid->col(), expectedCol);
    // Moving right changes neither the row nor the row count.
    QCOMPARE(grid->row(), 2);
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(QApplication::focusWidget(), grid);  // consumed: the focus stays
  }

  void enterOnTheLastColumnGoesToTheNextRow() {
    ShowMain();
    velmor::StringGrid* grid = MakeFocusedGrid({30, 60, 60, 60, 60, 60, 60}, 4);
    // Enter on column 6, the last, of row 1 moves to row 2 at column 4 without adding a row.
    grid->setCurrentCell(6, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->row(), 2);
    QCOMPARE(grid->col(), 4);
    QCOMPARE(grid->rowCount(), 4);
  }

  void enterOnTheLastCellAddsANumberedRow() {
    ShowMain();
    velmor::StringGrid* grid = MakeFocusedGrid({30, 60, 60, 60, 60, 60, 60}, 3);
    // Column 0 starts with a wrong number and an empty cell, which the renumbering after the added
    // row replaces with 1 and 2.
    grid->setCell(0, 1, "7");
    grid->setCell(0, 2, "");
    grid->setCell(3, 2, "kept");
    // Row 2 is the last of three rows, so Enter on its last column adds row 3, numbers column 0
    // afresh from 1 and keeps the other cells.
    grid->setCurrentCell(6, 2);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->row(), 3);
    QCOMPARE(grid->col(), 4);
    QCOMPARE(grid->cell(0, 1), QStringLiteral("1"));
    QCOMPARE(grid->cell(0, 2), QStringLiteral("2"));
    QCOMPARE(grid->cell(0, 3), QStringLiteral("3"));
    QCOMPARE(grid->cell(3, 2), QStringLiteral("kept"));
  }

  void enterOnTheLastCellAddsTheRowAboveTheFooter() {
    ShowMain();
    velmor::StringGrid* grid = MakeFocusedGrid({30, 60, 60, 60, 60, 60}, 4);
    // With the footer shown, the new row goes in above it; the footer stays the last row and the
    // new row gets the number lastLine + 1.
    grid->setFooterVisible(true);
    const int rowsBefore = grid->rowCount();
    const int lastLine = grid->lastDataRow();
    grid->setCurrentCell(5, lastLine);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->rowCount(), rowsBefore + 1);
    QCOMPARE(grid->row(), lastLine + 1);
    QCOMPARE(grid->footerRow(), grid->rowCount() - 1);
    QCOMPARE(grid->cell(0, lastLine + 1), QString::number(lastLine + 1));
  }

  void enterInAnOpenCellEditorCommitsAndMoves() {
    ShowMain();
    velmor::StringGrid* grid = MakeFocusedGrid({30, 60, 60, 60, 60, 60}, 3);
    grid->setEditable(true);
    // Every cell uses a line edit, so startEdit has an editor to open.
    grid->GetEditorType = [](int, int) { return velmor::EditorType::Edit; };
    grid->setCurrentCell(2, 1);
    QVERIFY(grid->startEdit());
    auto* editor = qobject_cast<QLineEdit*>(grid->editor());
    QVERIFY(editor);
    editor->setFocus();
    editor->setText("typed");
    // Enter in the editor commits its text to the cell and moves one column right.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(grid->cell(2, 1), QStringLiteral("typed"));
    QCOMPARE(grid->col(), 3);
  }

  void exitQuestionNoKeepsTheProgramYesCloses() {
    ShowMain();
    // SystemName is set so that the question's whole text can be compared.
    SysParas.SystemName = QStringLiteral("Velmor电缆销售开单系统");
    {
      // No keeps the window open; this scope ends the first set of answers before a second set
      // answers Yes.
      MessageAnswers answers({QMessageBox::No});
      main_->nexit->trigger();
      QVERIFY(main_->isVisible());
      QCOMPARE(answers.Asked().size(), 1);
      const velmor::MessageRequest& asked = answers.Asked().first();
      QCOMPARE(asked.text, QStringLiteral("确实要退出【Velmor电缆销售开单系统】吗？"));
      QCOMPARE(asked.title, QStringLiteral("Velmor科技"));
      QCOMPARE(asked.icon, velmor::MsgIcon::None);
      QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    MessageAnswers answers({QMessageBox::Yes});
    // Closing the window directly asks the same question once and closes on Yes.
    QVERIFY(main_->close());
    QVERIFY(!main_->isVisible());
    QCOMPARE(answers.Asked().size(), 1);
  }

  void doubleClickOnTheTopStripTogglesTheNavigation() {
    ShowMain();
    // A single click on the strip changes nothing; each double-click toggles the navigation panel.
    QTest::mouseClick(main_->pllll, Qt::LeftButton, {}, QPoint(300, 10));
    QVERIFY(main_->PLNAVI->isVisible());
    QTest::mouseDClick(main_->pllll, Qt::LeftButton, {}, QPoint(300, 10));
    QVERIFY(main_->PLNAVI->isHidden());
    QTest::mouseDClick(main_->pllll, Qt::LeftButton, {}, QPoint(300, 10));
    QVERIFY(main_->PLNAVI->isVisible());
  }

  void bannerAdvertAndDiscussionOpenTheBrowser() {
    ShowMain();
    UrlRecorder browser;
    // Https links go to the recorder's Open slot instead of a browser until the handler is
    // removed.
    QDesktopServices::setUrlHandler("https", &browser, "Open");
    QTest::mouseClick(main_->lad2, Qt::LeftButton);
    QTest::mouseClick(main_->lad1, Qt::LeftButton);
    main_->nonline->trigger();
    main_->nhelp->trigger();  // no action
    QDesktopServices::unsetUrlHandler("https");
    // Two banner clicks and nonline each open kMakerWebSite once; nhelp adds nothing, so there are
    // three entries.
    QCOMPARE(browser.opened, (QList<QUrl>{QUrl(kMakerWebSite), QUrl(kMakerWebSite), QUrl(kMakerWebSite)}));
  }

  // The desktop's calculator is the first of the known ones found on PATH;
  // with none installed the user is told so.
  void calculatorStartsTheDesktopCalculator() {
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString marker = bin.filePath("calc-ran");
    const QByteArray oldPath = qgetenv("PATH");
    // With PATH holding only the empty temporary directory, no known calculator can be found.
    qputenv("PATH", bin.path().toLocal8Bit());
    MessageAnswers answers;
    main_->ncalc->trigger();  // none installed
    QCOMPARE(answers.Texts(),
             QStringList{"没有找到计算器。请安装 gnome-calculator、kcalc、galculator 或 qalculate-gtk 中的一个。"});
    // galculator comes before qalculate-gtk, kcalc before both.
    for (const char* name : {"qalculate-gtk", "galculator"}) {
      QFile calc(bin.filePath(name));
      QVERIFY(calc.open(QIODevice::WriteOnly));
      // Each script writes its own name into the marker file, so the file tells which one ran.
      calc.write(QStringLiteral("#!/bin/sh\necho %1 > '%2'\n").arg(name, marker).toUtf8());
      calc.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    main_->ncalc->trigger();
    qputenv("PATH", oldPath);
    auto started = [&marker] {
      QFile ran(marker);
      return ran.open(QIODevice::ReadOnly) ? ran.readAll().trimmed() : QByteArray();
    };
    // The marker is polled for up to 10000 ms, since the started script writes it from its own
    // process.
    QTRY_COMPARE_WITH_TIMEOUT(started(), QByteArray("galculator"), 10000);
    // Only the first, failed attempt raised a message.
    QCOMPARE(answers.Asked().size(), 1);
  }

  void modalWindowsOpenWithTheirCaption_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("nsyssetting") << "nsyssetting" << "系统设置";
    QTest::newRow("ncable") << "ncable" << "线缆知识";
    QTest::newRow("spcable") << "spcable" << "线缆知识";
    QTest::newRow("nABOUT") << "nABOUT" << "关于";
  }

  void modalWindowsOpenWithTheirCaption() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    ShowMain();
    QString shown;
    bool modal = false;
    // A zero-delay timer runs inside the modal dialog's event loop, reads its title and modality,
    // then accepts it so that the click returns.
    QTimer::singleShot(0, this, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        shown = dialog->windowTitle();
        modal = dialog->isModal();
        dialog->accept();
      }
    });
    if (auto* button = main_->findChild<QToolButton*>(action)) {
      button->click();
    } else {
      main_->findChild<QAction*>(action)->trigger();
    }
    QCOMPARE(shown, caption);
    QVERIFY(modal);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(main_->findChildren<QDialog*>().isEmpty());  // created anew per use
  }

  void reportEngineIsRegisteredWhenItCanBeCreated() {
    // A null factory leaves the engine unregistered.
    SetReportEngineFactory(nullptr);
    QVERIFY(!IsReportEngineRegistered());
    int created = 0;
    SetReportEngineFactory([&created] {
      ++created;
      return std::make_unique<QObject>();
    });
    // The check creates the engine through the factory once.
    QVERIFY(IsReportEngineRegistered());
    QCOMPARE(created, 1);
    // A factory that throws counts as unregistered, and the exception does not reach the test.
    SetReportEngineFactory([]() -> std::unique_ptr<QObject> { throw std::runtime_error("no engine"); });
    QVERIFY(!IsReportEngineRegistered());
    // The factory is cleared so no later test sees these lambdas, one of which captures a local
    // variable.
    SetReportEngineFactory(nullptr);
  }

  void registeringALibraryWithoutItsEntryFails() {
    // An empty path and a missing file both fail.
    QVERIFY(!RegisterComServer(QString(), true));
    QVERIFY(!RegisterComServer("/nonexistent/rpteng.so", true));
    // A real library that loads but has no registration entries.
    const QString zlib = "libz.so.1";
    // libz.so.1 loads but has no registration entries, so the call fails with either value of the
    // flag.
    QVERIFY(!RegisterComServer(zlib, true));
    QVERIFY(!RegisterComServer(zlib, false));
  }
};

QTEST_MAIN(TestMain)
#include "test_main.moc"
