// Keeps a field from taking more text than its column keeps. The engine
// cuts a text at the column's width, counted in bytes of the file's
// national text (GB18030: two bytes for most Chinese characters), and
// would lose the rest silently; an edit refuses the keystroke instead.
#pragma once

#include <QString>
#include <utility>
#include <vector>

class QWidget;

// The controls (line edits, editable combo boxes, memos) named after the
// columns of `table` whose widths limit them; read from the table's own
// field definitions through the window's query.
void LimitToColumnWidths(const QString& table, const std::vector<std::pair<QString, QWidget*>>& controls);

// The bytes `text` takes in the database file.
int StoredTextBytes(const QString& text);
