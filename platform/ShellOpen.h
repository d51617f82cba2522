// Opening a file or a web address with the program the desktop associates
// with it, the way a user double-clicks it.
#pragma once

#include <QString>

namespace velmor {

// An executable file is started on its own; any other file opens with its
// associated program. Answers false, quietly, when the file is missing or
// nothing could open it.
bool OpenWithProgram(const QString& path);

// Opens the address in the default browser; false when that failed.
bool OpenWebAddress(const QString& address);

// The desktop calculators looked for, in order of preference.
inline constexpr const char* kDesktopCalculators[] = {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk"};

// Starts the first installed desktop calculator; false when none is
// installed or it could not be started.
bool OpenDesktopCalculator();

}  // namespace velmor
