// The message boxes a database component needs while it connects: the
// question whether to repair a file that was not closed correctly, and the
// notices of an old-format conversion or a failed repair. The engine knows no
// windows; it calls OnQuestion and OnMessage, which KrxUseDatabaseQuestions
// fills in with the program's message boxes.
#pragma once

namespace krx {
class TKrxDatabase;
}

namespace velmor {

// Yes/No question box for OnQuestion (Yes repairs); information or warning
// box for OnMessage. A silent database asks nothing, so nothing is shown.
void KrxUseDatabaseQuestions(krx::TKrxDatabase& database);

}  // namespace velmor
