// Helpers shared by the window tests.
#pragma once

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

#include "MessageBox.h"

class QWidget;

namespace velmor {
class StringGrid;
}

namespace velmor::test {

// The child control of that object name; the test program stops when the
// window lacks it, since every later step would only fail less clearly.
template <typename T>
T* ChildNamed(const QObject* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

// Types `text` into the widget one character at a time, as key presses that
// carry the character (QTest's key clicks know only ASCII).
inline void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Acts on the next modal dialog of class T as soon as it runs (opened by a
// button the test is about to press); Ran() tells whether it did. The script
// stops looking when it goes out of scope.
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

// A list as LoadGridFromQuery leaves it: row numbers in column 0, the
// captions in row 0, the data rows below.
void FillList(StringGrid& grid, const QStringList& captions, const QList<QStringList>& rows);

// Saves a PNG of the widget into $SCREENSHOT_DIR (when set), named after the
// widget's class: "TfrmMain.png", or "TfrmSaleBill-filled.png" with a suffix.
void SaveScreenshot(QWidget* widget, const QString& suffix = QString());

// The script of the initial database in the source tree (CTest names the
// tree in VELMOR_SOURCE_DIR).
QString SeedScriptPath();

// Puts a fresh copy of the program directory's initial database at
// data/cpbill beside the test program, where the main window opens it.
// Returns false when the build laid out none.
bool InstallInitialDatabase();

// Answers every message box with the given buttons in turn (the last one
// repeats) and remembers the texts asked, while it lives.
class MessageAnswers {
 public:
  explicit MessageAnswers(QList<QMessageBox::StandardButton> answers = {QMessageBox::Ok});
  ~MessageAnswers();
  const QList<MessageRequest>& Asked() const { return asked_; }
  QStringList Texts() const;

 private:
  QList<QMessageBox::StandardButton> answers_;
  QList<MessageRequest> asked_;
};

}  // namespace velmor::test
