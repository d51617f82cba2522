// The names spreadsheet programs accept for sheets, shared by the .XLS and
// .xlsx writers.
#pragma once

#include <QString>
#include <QStringList>

namespace velmor {

constexpr int kMaxSheetNameLength = 31;

// The name a new sheet at `position` (0, 1, ...) is written under: the
// characters []:*?/\ and control characters become "_", as does an
// apostrophe at either end; an empty name becomes "Sheet<n>"; it is cut to
// 31 characters; a name already in `taken` (ignoring case) gets a " (2)",
// " (3)" ... suffix.
QString UniqueSheetName(const QString& wanted, int position, const QStringList& taken);

}  // namespace velmor
