// Small pieces the register windows and their dialogs share: the query
// components they work on, and running a step whose engine error is shown
// to the user while the window stays as it is.
#pragma once

#include <QString>
#include <exception>

#include "MessageBox.h"
#include "uniData.h"

namespace masterdata {

// The window's own statements run on KrxQ1; the shared list routines on KrxQ2.
inline krx::TKrxQuery& WindowQuery() { return frmData->KrxQ1; }
inline krx::TKrxQuery& HelperQuery() { return frmData->KrxQ2; }

// Runs the step; an error is shown with its message (as the application
// shows any error that reaches it) and answers false.
template <typename Step>
bool Guarded(QWidget* window, Step step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    WindowQuery().Close();
    velmor::ShowError(window, QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace masterdata
