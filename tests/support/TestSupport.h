// Helpers shared by the window tests.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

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
