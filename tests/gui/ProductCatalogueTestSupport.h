// What the tests of the product catalogue and its editors share: a fresh
// initial database (a test fails when it cannot be built).
#pragma once

#include "ShellWindowsDatabase.h"

#define OPEN_CATALOGUE_DATABASE(name)                                                          \
  shelltest::ShellDatabase name;                                                               \
  do {                                                                                         \
    QString why;                                                                               \
    if (!name.Make(&why)) QFAIL(qPrintable(QStringLiteral("no initial database: ") + why));    \
  } while (false)
