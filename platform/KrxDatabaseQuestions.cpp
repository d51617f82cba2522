/*
 * Connects the engine's two callbacks to the program's message boxes, parented to whichever window
 * is active when the engine calls.
 */
#include "KrxDatabaseQuestions.h"

#include <QApplication>
#include <QString>

#include "KrxDatabase.h"
#include "MessageBox.h"

namespace velmor {

void KrxUseDatabaseQuestions(krx::TKrxDatabase& database) {
  database.OnQuestion = [](krx::TKrxDatabase&, const std::string& question) {
    return AskYesNo(QApplication::activeWindow(), QString::fromStdString(question));
  };
  database.OnMessage = [](krx::TKrxDatabase&, krx::TKrxDatabase::TKrxMessageKind kind, const std::string& text) {
    // Every message kind other than Warning is shown as information.
    const MsgIcon icon =
        kind == krx::TKrxDatabase::TKrxMessageKind::Warning ? MsgIcon::Warning : MsgIcon::Information;
    ShowMessage(QApplication::activeWindow(), QString::fromStdString(text), icon);
  };
}

}  // namespace velmor
