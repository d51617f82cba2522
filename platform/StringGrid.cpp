/*
 * A scrolling grid of text cells kept as a vector of rows, each a vector of Cell, with fixed
 * leading rows and columns that never scroll, rectangles of merged cells, and a cursor plus an
 * anchor that together form the selection. An optional footer is the last row; it holds sums of
 * the scrolling data rows, written through a NumberPattern and recomputed lazily from footerDirty_
 * when cell() reads it or endUpdate() runs. Changes of shape end in geometryChanged() and changes
 * of content in changed(); beginUpdate()/endUpdate() hold both back until the outermost end.
 * Editing opens a single editor over the cursor cell, watches it through eventFilter(), and closes
 * it with commitEdit() or cancelEdit().
 */
#include "StringGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "StringGridEditors.h"

namespace velmor {

namespace {

// sizingBorderAt() accepts a press when |x − border| <= 3, so the grip is 7 pixels wide and
// centred on the border.
constexpr int kSizingGrip = 3;  // pixels either side of a caption border

// Reads a cell as a number the way sums and sorting see it: trimmed, by the
// locale's rules or with "." as the separator.
bool ReadNumber(const QString& text, double& value) {
  // Blank or whitespace-only text is not a number, so the footer sums and sorting treat it as
  // empty and add nothing for it.
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return false;
  bool ok = false;
  // The current locale is tried first, so "1,5" reads as 1.5 under a comma-decimal locale. Text
  // the locale rejects gets a second try with the C locale, so "1.5" still reads there. Infinite
  // and NaN results are rejected.
  value = QLocale().toDouble(trimmed, &ok);
  if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
  return ok && std::isfinite(value);
}

// The width of a text as the sum of its characters' advances, each
// character measured once: a long list is sized without shaping every cell.
// Chinese characters and digits do not kern, so the sum is their width; a
// Latin text may come out a pixel or two wider than drawn.
class TextWidths {
 public:
  // One slot per UTF-16 code unit (65536 entries of int16_t, about 128 KiB) is allocated for each
  // instance. autoSizeColumns() builds two of them per call, one for plain and one for bold text.
  explicit TextWidths(const QFont& font) : metrics_(font), advances_(0x10000, -1) {}

  // Sums the cached advance of each code unit, measuring a unit only the first time it is met.
  int Of(const QString& text) {
    int width = 0;
    for (QChar c : text) {
      // A surrogate half has no advance of its own. A text holding one is therefore measured whole
      // by QFontMetrics, and the cache is bypassed for it.
      if (c.isSurrogate()) return metrics_.horizontalAdvance(text);
      int16_t& advance = advances_[c.unicode()];
      if (advance < 0) advance = static_cast<int16_t>(metrics_.horizontalAdvance(c));
      width += advance;
    }
    return width;
  }

 private:
  QFontMetrics metrics_;
  std::vector<int16_t> advances_;  // by UTF-16 code unit, -1 not measured yet
};

}  // namespace

// Counts every character after the first '.': "0.00" gives 2, "#,##0.000" gives 3, and "0" or ""
// gives 0.
int PatternDecimals(const QString& pattern) {
  const qsizetype point = pattern.indexOf(QLatin1Char('.'));
  return point < 0 ? 0 : static_cast<int>(pattern.size() - point - 1);
}

// Builds a throwaway NumberPattern on each call; callers that format many values can keep one
// NumberPattern instead.
double RoundToPattern(double value, const QString& pattern) { return NumberPattern(pattern).round(value); }

QString FormatNumberPattern(double value, const QString& pattern) { return NumberPattern(pattern).format(value); }

// scale_ is 10^decimals, for example 100 when the pattern has two decimals; round() and
// formatRounded() both multiply by it.
NumberPattern::NumberPattern(const QString& pattern)
    : decimals_(PatternDecimals(pattern)), scale_(std::pow(10.0, decimals_)) {}

double NumberPattern::round(double value) const {
  // Halves round away from zero, as on paper; printf would round them to even.
  double rounded = value;
  // Beyond 1e15 scaled units a double has no fraction left to round, so such values and non-finite
  // ones pass through unchanged. Example: 0.125 with two decimals becomes 12.5, std::round gives
  // 13, and the result is 0.13, where printf would print 0.12.
  if (std::isfinite(value) && std::fabs(value * scale_) < 1e15) rounded = std::round(value * scale_) / scale_;
  // A small negative value such as −0.001 rounds to −0. −0 compares equal to 0 and is replaced by
  // +0 here.
  return rounded == 0 ? 0 : rounded;  // no "-0.00"
}

QString NumberPattern::format(double value) const { return formatRounded(round(value)); }

QString NumberPattern::formatRounded(double rounded) const {
  // A rounded value of up to 15 digits is its integer of hundredths (or
  // whatever the decimals make) written out: the digits QString::number
  // would give, without its general conversion.
  const double scaled = rounded * scale_;
  // Huge values, non-finite values and more than 15 decimals do not fit the digit buffer, so they
  // use Qt's fixed-point conversion instead.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 1e15 || decimals_ > 15)
    return QString::number(rounded, 'f', decimals_);
  // The digits come from the integer count of units. For 12.5 with two decimals, units is 1250.
  const long long units = std::llround(scaled);
  // The magnitude is taken in unsigned arithmetic, so negating a negative units value cannot
  // overflow.
  unsigned long long magnitude = units < 0 ? 0ULL - static_cast<unsigned long long>(units) : units;
  char16_t digits[40];  // at most 16 digits, the point and the sign
  int at = static_cast<int>(std::size(digits));
  // Digits are written right to left, and the point goes in after `decimals_` digits. The loop
  // runs at least decimals_+1 times, which keeps a leading zero. Examples: 1250 becomes "12.50", 5
  // with two decimals becomes "0.05", and 0 with no decimals becomes "0".
  for (int written = 0; written <= decimals_ || magnitude > 0; ++written) {
    if (written == decimals_ && decimals_ > 0) digits[--at] = u'.';
    digits[--at] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  }
  // A value whose units round to zero carries no sign.
  if (units < 0) digits[--at] = u'-';
  // QChar holds a single UTF-16 unit, just as char16_t does, so the filled tail of the buffer
  // becomes the string without conversion.
  return QString(reinterpret_cast<const QChar*>(digits + at), static_cast<qsizetype>(std::size(digits)) - at);
}

StringGrid::StringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Mouse tracking delivers moves with no button held. mouseMoveEvent() needs them to switch to
  // the split cursor over caption borders.
  viewport()->setMouseTracking(true);
  fixedColor_ = palette().color(QPalette::Button);
  footerColor_ = QColor(255, 255, 225);
  horizontalScrollBar()->setSingleStep(20);
  setColCount(5);
  setRowCount(5);
}

StringGrid::~StringGrid() = default;

// ---- shape -------------------------------------------------------------------

void StringGrid::setColCount(int count) {
  count = std::max(0, count);
  if (count == colCount_) return;
  // Any open editor is dropped first, because its column may be about to disappear.
  cancelEdit();
  colCount_ = count;
  for (Row& r : rows_) r.resize(count);
  colWidths_.resize(count, defaultColWidth_);
  footerPatterns_.resize(count);
  // A merge that reaches past the new last column is dropped whole rather than trimmed.
  std::erase_if(merges_, [count](const QRect& m) { return m.right() >= count; });
  if (sortCol_ >= count) sortCol_ = -1;
  // The lower bound is min(fixedCols_, last), so when every column is fixed the cursor rests on
  // the last one. With no columns at all it clamps to 0. The anchor follows, which collapses the
  // selection.
  curCol_ = std::clamp(curCol_, std::min(fixedCols_, std::max(0, count - 1)), std::max(0, count - 1));
  anchorCol_ = curCol_;
  geometryChanged();
}

void StringGrid::setRowCount(int count) {
  count = std::max(0, count);
  if (count == rowCount()) return;
  cancelEdit();
  // With a footer, the last row is set aside, the data rows are resized to count−1, and the footer
  // is appended back. Shrinking 10 rows to 5 therefore keeps 4 data rows plus the footer. count
  // must be positive for count−1.
  if (footerVisible_ && !rows_.empty() && count > 0) {
    // The footer stays the last row.
    Row footer = std::move(rows_.back());
    rows_.pop_back();
    rows_.resize(count - 1, Row(colCount_));
    rows_.push_back(std::move(footer));
  } else {
    rows_.resize(count, Row(colCount_));
  }
  std::erase_if(merges_, [count](const QRect& m) { return m.bottom() >= count; });
  // lastDataRow() excludes the footer, so the cursor never lands on it.
  const int last = std::max(0, lastDataRow());
  curRow_ = std::clamp(curRow_, std::min(fixedRows_, last), last);
  anchorRow_ = curRow_;
  footerDirty_ = true;
  geometryChanged();
}

void StringGrid::setFixedRows(int count) {
  fixedRows_ = std::max(0, count);
  // A cursor now inside the fixed rows moves to the first scrolling row, or to the last row if
  // every row is fixed.
  if (curRow_ < fixedRows_) curRow_ = anchorRow_ = std::min(fixedRows_, std::max(0, rowCount() - 1));
  footerDirty_ = true;
  geometryChanged();
}

void StringGrid::setFixedCols(int count) {
  fixedCols_ = std::max(0, count);
  if (curCol_ < fixedCols_) curCol_ = anchorCol_ = std::min(fixedCols_, std::max(0, colCount_ - 1));
  geometryChanged();
}

int StringGrid::colWidth(int col) const {
  if (col < 0 || col >= colCount_) return 0;
  return colWidths_[static_cast<size_t>(col)];
}

void StringGrid::setColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  // A width of 0 hides the column from hit testing: colAtX() skips it, and cellRect() returns an
  // empty rectangle for it.
  colWidths_[static_cast<size_t>(col)] = std::max(0, width);
  geometryChanged();
}

void StringGrid::setDefaultColWidth(int width) {
  defaultColWidth_ = std::max(0, width);
  // Every existing column is reset, not only the columns added later by setColCount().
  std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
  geometryChanged();
}

void StringGrid::autoSizeColumns(bool growOnly) {
  constexpr int kMargins = 6 + 4;  // the text's inset on both sides and a little air
  constexpr int kEmptyWidth = 24;
  QFont boldFont = font();
  boldFont.setBold(true);
  TextWidths plain(font());
  TextWidths bold(boldFont);
  const int footer = footerRow();
  for (int c = 0; c < colCount_; ++c) {
    int& width = colWidths_[static_cast<size_t>(c)];
    // In grow-only mode a zero-width column stays hidden, and the other columns are only ever
    // widened.
    if (growOnly && width == 0) continue;
    int widest = 0;
    QString lastPlain;  // a long list shares its repeated texts: measured once in a run
    for (int r = 0; r < rowCount(); ++r) {
      const Cell& cell = rows_[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (cell.text.isEmpty()) continue;
      // The footer and bold cells are painted bold, and a bold text is wider.
      const bool isBold = cell.bold || r == footer;
      // isSharedWith is true only for copies of the same string data, so a run of repeated,
      // implicitly shared texts is measured once. Equal texts held in separate buffers are still
      // measured.
      if (!isBold && cell.text.isSharedWith(lastPlain)) continue;
      widest = std::max(widest, (isBold ? bold : plain).Of(cell.text));
      if (!isBold) lastPlain = cell.text;
    }
    // The fitted width is the widest text plus 10 pixels, so 50 becomes 60. A column with no text
    // gets 24.
    const int fitting = widest > 0 ? widest + kMargins : kEmptyWidth;
    width = growOnly ? std::max(width, fitting) : fitting;
  }
  geometryChanged();
}

void StringGrid::setRowHeight(int height) {
  rowHeight_ = std::max(1, height);
  // Vertical scrolling moves by one row per step.
  verticalScrollBar()->setSingleStep(rowHeight_);
  geometryChanged();
}

// ---- cells ---------------------------------------------------------------------

bool StringGrid::validCell(int col, int row) const {
  return col >= 0 && row >= 0 && col < colCount_ && row < rowCount();
}

StringGrid::Cell* StringGrid::cellPtr(int col, int row) {
  // Both overloads return null for coordinates outside the grid. Every reader and setter below
  // relies on this to ignore bad coordinates.
  return validCell(col, row) ? &rows_[static_cast<size_t>(row)][static_cast<size_t>(col)] : nullptr;
}

const StringGrid::Cell* StringGrid::cellPtr(int col, int row) const {
  return validCell(col, row) ? &rows_[static_cast<size_t>(row)][static_cast<size_t>(col)] : nullptr;
}

QString StringGrid::cell(int col, int row) const {
  // Reading the footer row first recomputes stale sums, so callers always see current totals.
  if (footerVisible_ && row == rowCount() - 1) ensureFooter();
  const Cell* c = cellPtr(col, row);
  return c ? c->text : QString();
}

void StringGrid::setCell(int col, int row, const QString& text) {
  Cell* c = cellPtr(col, row);
  if (!c) return;
  c->text = text;
  // Only an edit in a summed column marks the footer as stale.
  if (footerVisible_ && !footerPatterns_[static_cast<size_t>(col)].isEmpty()) footerDirty_ = true;
  changed();
}

Qt::Alignment StringGrid::cellAlignment(int col, int row) const {
  const Cell* c = cellPtr(col, row);
  return c ? c->alignment : Qt::Alignment();
}

void StringGrid::setCellAlignment(int col, int row, Qt::Alignment alignment) {
  if (Cell* c = cellPtr(col, row)) {
    c->alignment = alignment;
    changed();
  }
}

bool StringGrid::cellBold(int col, int row) const {
  const Cell* c = cellPtr(col, row);
  return c && c->bold;
}

void StringGrid::setCellBold(int col, int row, bool bold) {
  if (Cell* c = cellPtr(col, row)) {
    c->bold = bold;
    changed();
  }
}

QColor StringGrid::cellColor(int col, int row) const {
  const Cell* c = cellPtr(col, row);
  return c ? c->color : QColor();
}

void StringGrid::setCellColor(int col, int row, const QColor& color) {
  if (Cell* c = cellPtr(col, row)) {
    c->color = color;
    changed();
  }
}

void StringGrid::setColAlignment(int col, Qt::Alignment alignment) {
  if (col < 0 || col >= colCount_) return;
  // Every row gets the alignment, including the fixed rows and the footer.
  for (Row& r : rows_) r[static_cast<size_t>(col)].alignment = alignment;
  changed();
}

// The GetAlignment callback decides first. The cell's own horizontal alignment fills in only if
// the callback gave none; the cell's vertical bits are ignored. Defaults are Left and VCenter.
// Example: a callback returning AlignTop with a cell set to AlignRight yields AlignTop|AlignRight.
Qt::Alignment StringGrid::effectiveAlignment(int col, int row) const {
  Qt::Alignment alignment;
  if (GetAlignment) alignment = GetAlignment(col, row);
  if (!(alignment & Qt::AlignHorizontal_Mask)) alignment |= cellAlignment(col, row) & Qt::AlignHorizontal_Mask;
  if (!(alignment & Qt::AlignHorizontal_Mask)) alignment |= Qt::AlignLeft;
  if (!(alignment & Qt::AlignVertical_Mask)) alignment |= Qt::AlignVCenter;
  return alignment;
}

void StringGrid::clear() {
  cancelEdit();
  for (Row& r : rows_)
    for (Cell& c : r) c = Cell();
  sortCol_ = -1;  // the new contents are in no column's order
  footerDirty_ = true;
  changed();
}

void StringGrid::clearRows(int fromRow, int toRow) {
  // The range is clamped to existing rows, and an empty range (from > to) clears nothing. The
  // editor is cancelled only when its row lies inside the range.
  fromRow = std::max(0, fromRow);
  toRow = std::min(rowCount() - 1, toRow);
  if (isEditing() && editRow_ >= fromRow && editRow_ <= toRow) cancelEdit();
  for (int r = fromRow; r <= toRow; ++r)
    for (Cell& c : rows_[static_cast<size_t>(r)]) c = Cell();
  footerDirty_ = true;
  changed();
}

// ---- rows -------------------------------------------------------------------------

int StringGrid::lastDataRow() const { return (footerVisible_ ? rowCount() - 2 : rowCount() - 1); }

int StringGrid::scrollRowsEnd() const {
  // Gives one past the last scrolling row: the footer is excluded, and the result is never below
  // the fixed rows. Example: 10 rows with 1 fixed row and a footer gives 9, so rows 1 to 8 scroll.
  return std::max(std::min(fixedRows_, rowCount()), footerVisible_ ? rowCount() - 1 : rowCount());
}

void StringGrid::addRow() {
  // New rows go in before the footer, so the footer stays last.
  insertRows(footerVisible_ && rowCount() > 0 ? rowCount() - 1 : rowCount(), 1);
}

void StringGrid::insertRows(int row, int count) {
  if (count <= 0) return;
  row = std::clamp(row, 0, rowCount());
  cancelEdit();
  // Inserted rows are blank and as wide as the grid. Merges starting at or below `row` move down;
  // a merge that starts above `row` keeps its size.
  rows_.insert(rows_.begin() + row, static_cast<size_t>(count), Row(colCount_));
  shiftMerges(row, count);
  if (curRow_ >= row && curRow_ < rowCount() - count && row > fixedRows_) {
    // the cursor stays on its row
  }
  afterRowsChanged();
}

void StringGrid::removeRows(int row, int count) {
  if (row < 0 || row >= rowCount() || count <= 0) return;
  count = std::min(count, rowCount() - row);
  cancelEdit();
  rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
  // A merge touching any removed row is dropped. Merges below the removed range move up by count.
  std::erase_if(merges_, [row, count](const QRect& m) { return m.bottom() >= row && m.top() < row + count; });
  shiftMerges(row + count, -count);
  afterRowsChanged();
}

void StringGrid::removeCols(int col, int count) {
  if (col < 0 || col >= colCount_ || count <= 0) return;
  count = std::min(count, colCount_ - col);
  cancelEdit();
  for (Row& r : rows_) r.erase(r.begin() + col, r.begin() + col + count);
  colWidths_.erase(colWidths_.begin() + col, colWidths_.begin() + col + count);
  footerPatterns_.erase(footerPatterns_.begin() + col, footerPatterns_.begin() + col + count);
  colCount_ -= count;
  // Merges touching the removed columns are dropped, and those to the right shift left.
  std::erase_if(merges_, [col, count](const QRect& m) { return m.right() >= col && m.left() < col + count; });
  for (QRect& m : merges_)
    if (m.left() >= col + count) m.translate(-count, 0);
  // If the sort column was removed, the grid forgets its sort column. If it lay to the right, its
  // index shifts: with a sort column of 5, removing columns 2 and 3 makes it 3.
  if (sortCol_ >= col) sortCol_ = sortCol_ < col + count ? -1 : sortCol_ - count;
  const int last = std::max(0, colCount_ - 1);
  curCol_ = std::clamp(curCol_, std::min(fixedCols_, last), last);
  anchorCol_ = std::clamp(anchorCol_, std::min(fixedCols_, last), last);
  footerDirty_ = true;
  geometryChanged();
}

void StringGrid::moveRow(int from, int to) {
  if (from < 0 || to < 0 || from >= rowCount() || to >= rowCount() || from == to) return;
  cancelEdit();
  auto first = rows_.begin();
  // Moving from 2 to 5 rotates rows 2..5: rows 3, 4 and 5 move up one place and the old row 2
  // lands at 5. Moving from 5 to 2 shifts rows 2..4 down instead.
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else
    std::rotate(first + to, first + from, first + from + 1);
  afterRowsChanged();
}

void StringGrid::autoNumberCol(int col) {
  if (col < 0 || col >= colCount_) return;
  int number = 1;
  // Numbers the scrolling rows 1, 2, 3 and so on. Fixed rows and the footer are left as they are.
  for (int r = fixedRows_; r < scrollRowsEnd(); ++r)
    rows_[static_cast<size_t>(r)][static_cast<size_t>(col)].text = QString::number(number++);
  changed();
}

// Common tail of every row change. It keeps cursor and anchor inside the data rows, renumbers
// column 0 when auto-numbering is on and a fixed column exists, and marks the footer stale.
void StringGrid::afterRowsChanged() {
  const int last = lastDataRow();
  curRow_ = std::clamp(curRow_, std::min(fixedRows_, std::max(0, last)), std::max(0, last));
  anchorRow_ = std::clamp(anchorRow_, std::min(fixedRows_, std::max(0, last)), std::max(0, last));
  if (autoNumbering_ && fixedCols_ > 0) autoNumberCol(0);
  footerDirty_ = true;
  geometryChanged();
}

// Moves every merge whose top row is at or below fromRow by delta rows.
void StringGrid::shiftMerges(int fromRow, int delta) {
  for (QRect& m : merges_)
    if (m.top() >= fromRow) m.translate(0, delta);
}

// ---- merged cells -------------------------------------------------------------------

void StringGrid::mergeCells(int col, int row, int colSpan, int rowSpan) {
  if (colSpan < 1 || rowSpan < 1 || !validCell(col, row)) return;
  // The block is clipped to the grid, so merging 3 columns from column 1 in a 3-column grid spans
  // 2. Every merge that intersects the block is removed first, so merges never overlap. A 1×1
  // request therefore only clears overlapping merges.
  const QRect block(col, row, std::min(colSpan, colCount_ - col), std::min(rowSpan, rowCount() - row));
  std::erase_if(merges_, [&block](const QRect& m) { return m.intersects(block); });
  if (block.width() > 1 || block.height() > 1) merges_.push_back(block);
  changed();
}

void StringGrid::splitCells(int col, int row) {
  // Any cell inside a merged block identifies that block.
  const int index = mergeIndexAt(col, row);
  if (index < 0) return;
  merges_.erase(merges_.begin() + index);
  changed();
}

void StringGrid::clearMerges() {
  merges_.clear();
  changed();
}

int StringGrid::mergeIndexAt(int col, int row) const {
  // A linear scan. Because mergeCells() removes every intersecting merge before adding one, at
  // most one merge contains a given cell.
  for (size_t i = 0; i < merges_.size(); ++i)
    if (merges_[i].contains(col, row)) return static_cast<int>(i);
  return -1;
}

bool StringGrid::isMerged(int col, int row) const { return mergeIndexAt(col, row) >= 0; }

QPoint StringGrid::mergeBase(int col, int row) const {
  const int index = mergeIndexAt(col, row);
  // Gives the top-left cell of the merge holding (col, row), which owns the block; mouse hits are
  // mapped to it.
  return index < 0 ? QPoint(col, row) : merges_[static_cast<size_t>(index)].topLeft();
}

QRect StringGrid::mergeBlock(int col, int row) const {
  const int index = mergeIndexAt(col, row);
  return index < 0 ? QRect(col, row, 1, 1) : merges_[static_cast<size_t>(index)];
}

// ---- cursor and selection ---------------------------------------------------------------

void StringGrid::setCurrentCell(int col, int row) {
  const int lastCol = colCount_ - 1;
  const int lastRow = lastDataRow();
  // A grid with no scrolling row or column takes no cursor.
  if (lastCol < fixedCols_ || lastRow < fixedRows_) return;
  col = std::clamp(col, fixedCols_, lastCol);
  row = std::clamp(row, fixedRows_, lastRow);
  if (col != curCol_ || row != curRow_) {
    // A real move can be vetoed by CellChanging, or stopped by a refused edit. Either way the
    // cursor stays where it was.
    if (CellChanging && !CellChanging(curCol_, curRow_, col, row)) return;
    if (isEditing() && !commitEdit()) return;
  }
  // Even without a move, the anchor is collapsed onto the cursor and the cell is scrolled into
  // view. The signal fires only on a real move.
  const bool moved = col != curCol_ || row != curRow_;
  curCol_ = anchorCol_ = col;
  curRow_ = anchorRow_ = row;
  scrollToCell(col, row);
  changed();
  if (moved) emit currentCellChanged(col, row);
}

void StringGrid::moveCursorTo(int col, int row, bool extend) {
  const int keepAnchorCol = anchorCol_;
  const int keepAnchorRow = anchorRow_;
  const int oldCol = curCol_;
  const int oldRow = curRow_;
  setCurrentCell(col, row);
  // Extending restores the anchor that setCurrentCell() collapsed, so the selection runs from the
  // old anchor to the new cursor. A vetoed move leaves the selection untouched.
  if (extend && (curCol_ != oldCol || curRow_ != oldRow)) {
    anchorCol_ = keepAnchorCol;
    anchorRow_ = keepAnchorRow;
    changed();
  }
}

void StringGrid::moveCursorBy(int dCol, int dRow, bool extend) {
  int col = curCol_;
  if (dCol != 0) {
    int next = col + dCol;
    while (next >= fixedCols_ && next < colCount_ && !isVisibleCol(next)) next += dCol;
    if (next >= fixedCols_ && next < colCount_) col = next;
  }
  moveCursorTo(col, curRow_ + dRow, extend);
}

void StringGrid::setRowSelect(bool on) {
  rowSelect_ = on;
  changed();
}

QRect StringGrid::selection() const {
  // Gives the normalised rectangle between anchor and cursor: anchor (3,7) with cursor (1,4) gives
  // columns 1..3 and rows 4..7. Row selection widens it to every scrolling column.
  QRect cells = QRect(QPoint(std::min(anchorCol_, curCol_), std::min(anchorRow_, curRow_)),
                      QPoint(std::max(anchorCol_, curCol_), std::max(anchorRow_, curRow_)));
  if (rowSelect_) {
    cells.setLeft(fixedCols_);
    cells.setRight(colCount_ - 1);
  }
  return cells;
}

void StringGrid::selectRows(int top, int bottom) {
  if (top > bottom) std::swap(top, bottom);
  // The cursor visits the bottom row first and then the top one, so the scroll leaves the top row
  // in view. If either move is vetoed, the selection is left as it is.
  setCurrentCell(curCol_, bottom);
  const int wantedTop = std::max(fixedRows_, top);
  setCurrentCell(curCol_, wantedTop);
  if (curRow_ != wantedTop) return;
  anchorRow_ = std::clamp(bottom, fixedRows_, std::max(fixedRows_, lastDataRow()));
  anchorCol_ = curCol_;
  if (!rowSelect_) {
    // A block of whole rows in range selection spans every scrolling column.
    anchorCol_ = colCount_ - 1;
    curCol_ = fixedCols_;
  }
  changed();
}

void StringGrid::selectWhole(WholeSelect what, int index, bool extend) {
  const int lastRow = std::max(fixedRows_, lastDataRow());
  const int lastCol = std::max(fixedCols_, colCount_ - 1);
  if (what == WholeSelect::Rows) {
    // When extending, the anchor row is read before setCurrentCell() collapses it. An anchor at
    // row 3 followed by a shift-click on row 8 selects rows 3..8 across all scrolling columns.
    const int from = extend ? anchorRow_ : index;
    setCurrentCell(fixedCols_, index);
    anchorRow_ = std::clamp(from, fixedRows_, lastRow);
    anchorCol_ = lastCol;
  } else {
    // Columns work the same way: the cursor goes to the caption-side first scrolling row of the
    // column, and the anchor to the last data row.
    const int from = extend ? anchorCol_ : index;
    setCurrentCell(index, fixedRows_);
    anchorCol_ = std::clamp(from, fixedCols_, lastCol);
    anchorRow_ = lastRow;
  }
  changed();
}

void StringGrid::setSelection(const QRect& cells) {
  // The cursor goes to the top-left of the rectangle and the anchor to its bottom-right, clamped
  // into the scrolling data area.
  setCurrentCell(cells.left(), cells.top());
  anchorCol_ = std::clamp(cells.right(), fixedCols_, std::max(fixedCols_, colCount_ - 1));
  anchorRow_ = std::clamp(cells.bottom(), fixedRows_, std::max(fixedRows_, lastDataRow()));
  changed();
}

// ---- look ----------------------------------------------------------------------------------

void StringGrid::setActiveCellBold(bool on) {
  activeCellBold_ = on;
  changed();
}

void StringGrid::setFixedColor(const QColor& color) {
  fixedColor_ = color;
  changed();
}

void StringGrid::setFooterColor(const QColor& color) {
  footerColor_ = color;
  changed();
}

void StringGrid::beginUpdate() {
  // Calls nest. Only the outermost beginUpdate() turns viewport painting off.
  if (updateLock_++ == 0) viewport()->setUpdatesEnabled(false);
}

void StringGrid::endUpdate() {
  // An unbalanced endUpdate() is ignored. The outermost one turns painting back on and performs
  // the footer and geometry work skipped while locked.
  if (updateLock_ == 0) return;
  if (--updateLock_ > 0) return;
  viewport()->setUpdatesEnabled(true);
  ensureFooter();
  geometryChanged();
}

void StringGrid::changed() {
  // While locked, no repaint is requested; endUpdate() repaints once at the end.
  if (updateLock_ == 0) viewport()->update();
}

// ---- footer ---------------------------------------------------------------------------------

void StringGrid::setFooterVisible(bool on) {
  if (on == footerVisible_) return;
  // No row is added or removed. The existing last row becomes the footer, or stops being one, and
  // the cursor is re-clamped off it.
  footerVisible_ = on;
  footerDirty_ = true;
  afterRowsChanged();
}

void StringGrid::setFooterSum(int col, const QString& pattern) {
  if (col < 0 || col >= colCount_) return;
  // An empty pattern takes the column out of the footer sums, so its footer text is no longer
  // rewritten.
  footerPatterns_[static_cast<size_t>(col)] = pattern;
  footerDirty_ = true;
  changed();
}

void StringGrid::updateFooter() {
  // The flag clears first, so a grid with no footer or no scrolling row simply stops asking.
  footerDirty_ = false;
  if (!footerVisible_ || rowCount() <= fixedRows_) return;
  Row& footer = rows_.back();
  for (int c = 0; c < colCount_; ++c) {
    const QString& pattern = footerPatterns_[static_cast<size_t>(c)];
    if (pattern.isEmpty()) continue;
    double sum = 0;
    // Only the scrolling data rows are summed, and unreadable cells add nothing. Example: "2",
    // "abc" and "3.5" with pattern "0.00" give "5.50". Columns without a pattern keep whatever
    // footer text they have.
    for (int r = fixedRows_; r < rowCount() - 1; ++r) {
      double value = 0;
      if (ReadNumber(rows_[static_cast<size_t>(r)][static_cast<size_t>(c)].text, value)) sum += value;
    }
    footer[static_cast<size_t>(c)].text = FormatNumberPattern(sum, pattern);
  }
  changed();
}

void StringGrid::ensureFooter() const {
  // The footer is a cache of the data, so a const reader may refresh it.
  if (footerDirty_) const_cast<StringGrid*>(this)->updateFooter();
}

// ---- search ----------------------------------------------------------------------------------

bool StringGrid::findNext(const QString& text, bool backwards) {
  if (text.isEmpty()) return false;
  // Scrolling cells are numbered row by row from the cursor and the search wraps. With 3 shown
  // columns and the cursor at the first column of the second row, start is 3 and the next index is
  // 4. The start cell comes last, at step == total.
  const int firstRow = fixedRows_;
  const int rowsShown = scrollRowsEnd() - firstRow;
  const int colsShown = colCount_ - fixedCols_;
  if (rowsShown <= 0 || colsShown <= 0) return false;
  const int total = rowsShown * colsShown;
  const int start = (curRow_ - firstRow) * colsShown + (curCol_ - fixedCols_);
  for (int step = 1; step <= total; ++step) {
    // Adding total before the second modulo keeps backward indices non-negative: −1 becomes
    // total−1.
    const int index = ((start + (backwards ? -step : step)) % total + total) % total;
    const int r = firstRow + index / colsShown;
    const int c = fixedCols_ + index % colsShown;
    if (!isVisibleCol(c)) continue;
    if (rows_[static_cast<size_t>(r)][static_cast<size_t>(c)].text.contains(text, Qt::CaseInsensitive)) {
      setCurrentCell(c, r);
      // Returns false when the cursor could not move to the match, because of a veto or a refused
      // edit.
      return curCol_ == c && curRow_ == r;
    }
  }
  return false;
}

void StringGrid::setHighlightText(const QString& text) {
  // Stores the text and requests a repaint.
  highlight_ = text;
  changed();
}

// ---- sorting -----------------------------------------------------------------------------------

void StringGrid::resetSort() {
  // Only the remembered sort column and order are forgotten; the rows stay as they are.
  sortCol_ = -1;
  sortOrder_ = Qt::AscendingOrder;
  changed();
}

void StringGrid::sortByColumn(int col, Qt::SortOrder order) {
  if (col < 0 || col >= colCount_) return;
  // An open edit is committed first, so its value takes part in the sort. A refused value cancels
  // the sort.
  if (isEditing() && !commitEdit()) return;
  const int first = std::min(fixedRows_, rowCount());
  const int end = scrollRowsEnd();
  const int count = end - first;
  sortCol_ = col;
  sortOrder_ = order;
  // Keys are read once per row before sorting: trimmed text, plus its number where ReadNumber
  // accepts it.
  if (count > 1) {
    struct Key {
      bool isNumber;
      double number;
      QString text;
    };
    std::vector<Key> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Key& k = keys[static_cast<size_t>(i)];
      k.text = rows_[static_cast<size_t>(first + i)][static_cast<size_t>(col)].text.trimmed();
      k.isNumber = ReadNumber(k.text, k.number);
    }
    // Empty cells first, then numbers by value, then texts in the locale's order.
    auto less = [&keys](int a, int b) {
      // Rank 0 is empty, 1 is a number and 2 is text. Ascending order gives "", "9", "10", "a",
      // "b". Descending order flips the ranks too, so empty cells come last. stable_sort keeps
      // equal keys in their previous order.
      const Key& x = keys[static_cast<size_t>(a)];
      const Key& y = keys[static_cast<size_t>(b)];
      const int xr = x.text.isEmpty() ? 0 : (x.isNumber ? 1 : 2);
      const int yr = y.text.isEmpty() ? 0 : (y.isNumber ? 1 : 2);
      if (xr != yr) return xr < yr;
      if (xr == 1) return x.number < y.number;
      if (xr == 2) return QString::localeAwareCompare(x.text, y.text) < 0;
      return false;
    };
    std::vector<int> order_(static_cast<size_t>(count));
    std::iota(order_.begin(), order_.end(), 0);
    if (order == Qt::AscendingOrder)
      std::stable_sort(order_.begin(), order_.end(), less);
    else
      std::stable_sort(order_.begin(), order_.end(), [&less](int a, int b) { return less(b, a); });

    // The fixed columns (row numbers) stay where they are.
    const int keep = std::min(fixedCols_, colCount_);
    // Fixed-column cells are taken out by position before the rows move, and written back by
    // position afterwards. A row-number column therefore keeps reading 1, 2, 3.
    std::vector<Cell> fixedCells;
    fixedCells.reserve(static_cast<size_t>(count * keep));
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < keep; ++c) fixedCells.push_back(std::move(rows_[static_cast<size_t>(first + i)][static_cast<size_t>(c)]));
    std::vector<Row> sorted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      sorted[static_cast<size_t>(i)] = std::move(rows_[static_cast<size_t>(first + order_[static_cast<size_t>(i)])]);
    for (int i = 0; i < count; ++i) {
      Row& row = rows_[static_cast<size_t>(first + i)];
      row = std::move(sorted[static_cast<size_t>(i)]);
      for (int c = 0; c < keep; ++c) row[static_cast<size_t>(c)] = std::move(fixedCells[static_cast<size_t>(i * keep + c)]);
    }
  }
  if (autoNumbering_ && fixedCols_ > 0) autoNumberCol(0);
  changed();
  // The signal fires even when fewer than two rows were sorted.
  emit sorted(col, order);
}

// ---- editing ------------------------------------------------------------------------------------

void StringGrid::setEditable(bool on) {
  if (!on) cancelEdit();
  editable_ = on;
  // With input-method input enabled, text committed by an IME arrives in inputMethodEvent().
  setAttribute(Qt::WA_InputMethodEnabled, on);
}

EditorType StringGrid::editorTypeOf(int col, int row) const {
  // Fixed cells, the footer and a non-editable grid get no editor. Without a GetEditorType
  // callback, every other cell gets a plain line edit.
  if (!editable_ || col < fixedCols_ || row < fixedRows_ || !validCell(col, row)) return EditorType::None;
  if (footerVisible_ && row == rowCount() - 1) return EditorType::None;
  if (!GetEditorType) return EditorType::Edit;
  return GetEditorType(col, row);
}

bool StringGrid::startEdit(const QString* initialText) {
  // An editor that is already open is kept rather than reopened.
  if (isEditing()) return true;
  const int col = curCol_;
  const int row = curRow_;
  if (!validCell(col, row) || !isVisibleCol(col)) return false;
  // comboItems_ is emptied before editorTypeOf() runs, so only what it holds when that call
  // returns reaches the editor.
  comboItems_.clear();
  const EditorType type = editorTypeOf(col, row);
  CellEditorOptions options;
  options.items = comboItems_;
  options.autoComplete = comboAutoComplete_;
  QWidget* editor = CreateCellEditor(type, options, viewport());
  // A null editor means the cell cannot be edited; the grid's state is left unchanged.
  if (!editor) return false;
  editor_ = editor;
  editCol_ = col;
  editRow_ = row;
  QFont font = editor->font();
  font.setBold(cellBold(col, row) || activeCellBold_);
  editor->setFont(font);
  SetCellEditorText(editor, initialText ? *initialText : cell(col, row), initialText == nullptr);
  // The filter routes the editor's keys and focus loss through eventFilter().
  editor->installEventFilter(this);
  scrollToCell(col, row);
  placeEditor();
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
  // The list drops at once and the key that opened the editor is completed
  // like every key after it; the keyboard stays with the editor throughout.
  if (type == EditorType::ComboEdit && comboAutoDropDown_) DropDownCellEditor(editor);
  if (initialText && comboAutoComplete_) CompleteCellEditor(editor);
  return true;
}

QString StringGrid::editorText() const { return CellEditorText(editor_.data()); }

bool StringGrid::commitEdit() {
  if (!isEditing()) return true;
  // committing_ blocks re-entry, for example a focus-out arriving while CellValidate is running.
  // Such a nested call reports failure.
  if (committing_) return false;
  committing_ = true;
  const int col = editCol_;
  const int row = editRow_;
  QString value = editorText();
  const QString old = cell(col, row);
  // The validation sees the cell at its new value, so sums over the row or
  // column it computes count the edit.
  setCell(col, row, value);
  if (CellValidate) {
    bool valid = false;
    // If the validator throws, the editor is closed and the exception passes on to the caller,
    // while the cell keeps the new text.
    try {
      valid = CellValidate(col, row, value);
    } catch (...) {
      committing_ = false;
      closeEditor();
      throw;
    }
    if (!valid) {
      // A refused value restores the old text and leaves the editor open for correction.
      setCell(col, row, old);
      committing_ = false;
      return false;
    }
  }
  // Writing the value again makes the editor's text the final content even if the validator
  // changed the cell. The write also marks the footer stale again.
  setCell(col, row, value);
  committing_ = false;
  closeEditor();
  emit cellEdited(col, row);
  return true;
}

void StringGrid::cancelEdit() {
  if (isEditing()) closeEditor();
}

void StringGrid::closeEditor() {
  QWidget* editor = editor_.data();
  // The pointer and indices are cleared before the widget is hidden, so focus-out events raised by
  // hiding already see no edit in progress.
  editor_.clear();
  editCol_ = editRow_ = -1;
  if (!editor) return;
  const bool hadFocus = editor->isAncestorOf(QApplication::focusWidget()) || editor->hasFocus();
  editor->removeEventFilter(this);
  editor->hide();
  // deleteLater, because this may run inside one of the editor's own event handlers.
  editor->deleteLater();
  // Focus returns to the grid only if the editor or one of its children had it.
  if (hadFocus) setFocus(Qt::OtherFocusReason);
  changed();
}

void StringGrid::placeEditor() {
  if (!isEditing()) return;
  const QRect rect = cellRect(editCol_, editRow_);
  if (rect.isEmpty()) {
    // A hidden or zero-width cell puts the editor off-screen rather than closing it.
    editor_->setGeometry(-1000, -1000, 10, 10);
    return;
  }
  // The editor covers the cell, less one pixel at the right and bottom.
  editor_->setGeometry(rect.adjusted(0, 0, -1, -1));
}

// ---- geometry ------------------------------------------------------------------------------------

int StringGrid::colLeft(int col) const {
  int x = 0;
  // Adds up the widths of all earlier columns, giving a content x coordinate that is not adjusted
  // for scrolling.
  for (int c = 0; c < col && c < colCount_; ++c) x += colWidths_[static_cast<size_t>(c)];
  return x;
}

int StringGrid::rowTop(int row) const { return row * rowHeight_; }

// Fixed parts are measured in content coordinates, clamped to the existing columns and rows.
int StringGrid::fixedWidth() const { return colLeft(std::min(fixedCols_, colCount_)); }

int StringGrid::fixedHeight() const { return rowTop(std::min(fixedRows_, rowCount())); }

// With no scrolling row there is no footer band.
int StringGrid::footerHeight() const { return footerVisible_ && rowCount() > fixedRows_ ? rowHeight_ : 0; }

int StringGrid::viewX(int contentX, int col) const {
  // Fixed columns ignore the horizontal scroll position.
  return col < fixedCols_ ? contentX : contentX - horizontalScrollBar()->value();
}

int StringGrid::viewY(int contentY, int row) const {
  if (row < fixedRows_) return contentY;
  if (footerVisible_ && row == rowCount() - 1 && row >= fixedRows_) {
    // The footer sits right after the last data row but never below the viewport. Example: with a
    // row height of 20, one fixed row, 3 data rows and a 300-pixel viewport, it sits at 80. With
    // 100 data rows it pins to 280.
    const int afterData = fixedHeight() + (scrollRowsEnd() - fixedRows_) * rowHeight_ - verticalScrollBar()->value();
    return std::min(viewport()->height() - rowHeight_, afterData);
  }
  return contentY - verticalScrollBar()->value();
}

QRect StringGrid::cellRect(int col, int row) const {
  if (!validCell(col, row)) return QRect();
  // Any cell of a merged block gives the whole block's rectangle, placed by its top-left cell and
  // as wide as its columns together.
  const QRect block = mergeBlock(col, row);
  int width = 0;
  for (int c = block.left(); c <= block.right(); ++c) width += colWidth(c);
  if (width <= 0) return QRect();
  const int x = viewX(colLeft(block.left()), block.left());
  const int y = viewY(rowTop(block.top()), block.top());
  return QRect(x, y, width, block.height() * rowHeight_);
}

int StringGrid::colAtX(int x) const {
  if (x < 0) return -1;
  const int fixedW = fixedWidth();
  int left = 0;
  int from = 0;
  int to = std::min(fixedCols_, colCount_);
  // Positions left of the fixed width match only fixed columns, so scrolling columns hidden under
  // the fixed part cannot be hit. Further right, the search uses scrolled positions.
  if (x >= fixedW) {
    left = fixedW - horizontalScrollBar()->value();
    from = to;
    to = colCount_;
  }
  for (int c = from; c < to; ++c) {
    const int w = colWidths_[static_cast<size_t>(c)];
    if (w > 0 && x >= left && x < left + w) return c;
    left += w;
  }
  return -1;
}

int StringGrid::rowAtY(int y) const {
  if (y < 0) return -1;
  const int fixedH = fixedHeight();
  // Fixed rows never scroll, so they are found by plain division.
  if (y < fixedH) return y / rowHeight_;
  // The pinned footer is tested before the data rows. Space below it, or below the last data row,
  // hits nothing.
  if (footerHeight() > 0) {
    const int footerTop = viewY(0, rowCount() - 1);
    if (y >= footerTop && y < footerTop + rowHeight_) return rowCount() - 1;
    if (y >= footerTop) return -1;
  }
  const int row = (y + verticalScrollBar()->value()) / rowHeight_;
  return row >= fixedRows_ && row < scrollRowsEnd() ? row : -1;
}

QPoint StringGrid::cellAt(const QPoint& pos) const {
  const int col = colAtX(pos.x());
  const int row = rowAtY(pos.y());
  if (col < 0 || row < 0) return QPoint(-1, -1);
  // A hit on any cell of a merge reports the block's top-left cell.
  return mergeBase(col, row);
}

void StringGrid::scrollToCell(int col, int row) {
  // Scrolls the least amount that brings the row fully into view. Example: with a row height of
  // 20, one fixed row, 100 pixels available and the scroll at 0, row 10 has top 180 and the scroll
  // moves to 100. Fixed rows and the footer never scroll.
  if (row >= fixedRows_ && row < scrollRowsEnd()) {
    const int avail = viewport()->height() - fixedHeight() - footerHeight();
    const int top = rowTop(row) - fixedHeight();
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
      bar->setValue(top);
    else if (top + rowHeight_ > bar->value() + avail)
      bar->setValue(top + rowHeight_ - avail);
  }
  if (col >= fixedCols_ && col < colCount_) {
    const int avail = viewport()->width() - fixedWidth();
    const int left = colLeft(col) - fixedWidth();
    const int width = colWidth(col);
    QScrollBar* bar = horizontalScrollBar();
    if (left < bar->value())
      bar->setValue(left);
    else if (left + width > bar->value() + avail)
      bar->setValue(std::min(left, left + width - avail));
  }
}

void StringGrid::geometryChanged() {
  // While an update lock is held, nothing happens; endUpdate() calls this again once unlocked.
  if (updateLock_ > 0) return;
  updateScrollBars();
  placeEditor();
  viewport()->update();
}

void StringGrid::updateScrollBars() {
  // Ranges are in pixels. 800 pixels of scrolling columns in 500 available give a range of 0..300,
  // with a page of 500.
  const int scrollWidth = colLeft(colCount_) - fixedWidth();
  const int availWidth = std::max(0, viewport()->width() - fixedWidth());
  horizontalScrollBar()->setRange(0, std::max(0, scrollWidth - availWidth));
  horizontalScrollBar()->setPageStep(std::max(1, availWidth));
  const int scrollHeight = (scrollRowsEnd() - std::min(fixedRows_, rowCount())) * rowHeight_;
  const int availHeight = std::max(0, viewport()->height() - fixedHeight() - footerHeight());
  verticalScrollBar()->setRange(0, std::max(0, scrollHeight - availHeight));
  verticalScrollBar()->setPageStep(std::max(1, availHeight));
  verticalScrollBar()->setSingleStep(rowHeight_);
}

void StringGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Resizing changes the visible area, so the scroll ranges and the editor position must follow.
  updateScrollBars();
  placeEditor();
}

void StringGrid::scrollContentsBy(int, int) {
  // The viewport is redrawn whole rather than scrolled, because its fixed parts stay put. The
  // editor is moved along with its cell.
  placeEditor();
  viewport()->update();
}

// ---- mouse ----------------------------------------------------------------------------------------

int StringGrid::sizingBorderAt(const QPoint& pos) const {
  // Borders are grabbed only within the fixed caption rows. The scan runs right to left, so where
  // two borders lie within the grip, the rightmost column wins.
  if (!columnSizing_ || pos.y() < 0 || pos.y() >= fixedHeight()) return -1;
  for (int c = colCount_ - 1; c >= 0; --c) {
    const int w = colWidth(c);
    if (w <= 0) continue;
    const int right = viewX(colLeft(c), c) + w;
    if (c >= fixedCols_ && right <= fixedWidth()) continue;  // scrolled under the fixed part
    if (std::abs(pos.x() - right) <= kSizingGrip) return c;
  }
  return -1;
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = event->position().toPoint();
  // A press on a caption border starts a column resize and nothing else.
  if (const int border = sizingBorderAt(pos); border >= 0) {
    sizingCol_ = border;
    sizingStartX_ = pos.x();
    sizingStartWidth_ = colWidth(border);
    return;
  }
  const QPoint at = cellAt(pos);
  if (at.x() < 0) return;
  const int col = at.x();
  const int row = at.y();
  // A refused edit stops the click, and ClickCell is not called.
  if (isEditing() && !commitEdit()) return;
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const bool wholeSelect = headerSelect_ && !rowSelect_;
  if (row < fixedRows_) {
    // Clicking a caption sorts by that column. A second click on the current ascending column
    // turns it descending; otherwise the sort is ascending.
    if (sortOnClick_ && col >= fixedCols_)
      sortByColumn(col, sortCol_ == col && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else if (wholeSelect && col >= fixedCols_) {
      selectWhole(WholeSelect::Cols, col, extend);
      selectingWhole_ = WholeSelect::Cols;
    }
  } else if (footerVisible_ && row == rowCount() - 1) {
    // the footer takes no cursor
  } else if (col < fixedCols_ && wholeSelect) {
    selectWhole(WholeSelect::Rows, row, extend);
    selectingWhole_ = WholeSelect::Rows;
  } else if (col < fixedCols_) {
    // Clicking a fixed column moves the cursor to that row but keeps its column.
    moveCursorTo(curCol_, row, event->modifiers() & Qt::ShiftModifier);
    selecting_ = true;
  } else {
    moveCursorTo(col, row, event->modifiers() & Qt::ShiftModifier);
    selecting_ = true;
  }
  // ClickCell also fires for caption, fixed and footer clicks, with the top-left cell of a merge.
  if (ClickCell) ClickCell(col, row);
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (sizingCol_ >= 0) {
    // The new width is the starting width plus the horizontal drag distance, and never below 0.
    setColWidth(sizingCol_, std::max(0, sizingStartWidth_ + pos.x() - sizingStartX_));
    return;
  }
  if (selectingWhole_ != WholeSelect::None && (event->buttons() & Qt::LeftButton)) {
    const int col = colAtX(pos.x());
    const int row = rowAtY(pos.y());
    if (selectingWhole_ == WholeSelect::Rows && row >= fixedRows_ && row <= lastDataRow())
      selectWhole(WholeSelect::Rows, row, true);
    else if (selectingWhole_ == WholeSelect::Cols && col >= fixedCols_)
      selectWhole(WholeSelect::Cols, col, true);
    return;
  }
  if (selecting_ && (event->buttons() & Qt::LeftButton)) {
    const int col = colAtX(pos.x());
    const int row = rowAtY(pos.y());
    // A drag over the fixed columns keeps the cursor's column. Drags beyond the data rows are
    // ignored.
    if (row >= fixedRows_ && row <= lastDataRow())
      moveCursorTo(col >= fixedCols_ ? col : curCol_, row, true);
    return;
  }
  // Without a drag, the pointer shape shows whether a press would start a resize.
  viewport()->setCursor(sizingBorderAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void StringGrid::mouseReleaseEvent(QMouseEvent*) {
  // Releasing any button ends every kind of drag.
  sizingCol_ = -1;
  selecting_ = false;
  selectingWhole_ = WholeSelect::None;
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  if (sizingBorderAt(pos) >= 0) return;
  const QPoint at = cellAt(pos);
  if (at.x() < 0) return;
  if (DblClickCell) DblClickCell(at.x(), at.y());
  // The press before a double click already moved the cursor, so only the cursor cell opens for
  // editing, and only outside the fixed rows.
  if (at.x() == curCol_ && at.y() == curRow_ && at.y() >= fixedRows_) startEdit();
}

// ---- keyboard --------------------------------------------------------------------------------------

bool StringGrid::event(QEvent* event) {
  // Tab moves between cells instead of leaving the grid.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // QWidget::event would use Tab to move focus to another widget, so Tab is handed to
    // keyPressEvent() before that happens.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // A page is the number of whole rows between the fixed rows and the footer, at least 1.
  const int pageRows = std::max(1, (viewport()->height() - fixedHeight() - footerHeight()) / rowHeight_);
  // Alt+Down and F4 open a drop-down cell with its list, as on a combo box.
  const bool dropKey = (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) ||
                       event->key() == Qt::Key_F4;
  // If no editor opens, the key falls through: Alt+Down then moves the cursor down.
  if (dropKey && startEdit()) {
    DropDownCellEditor(editor_.data());
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // An ignored event propagates to the parent widget.
      event->ignore();  // the window decides
      return;
    case Qt::Key_Up: moveCursorBy(0, -1, shift); return;
    case Qt::Key_Down: moveCursorBy(0, 1, shift); return;
    case Qt::Key_Left: moveCursorBy(-1, 0, shift); return;
    case Qt::Key_Right: moveCursorBy(1, 0, shift); return;
    // Tab and Backtab move the cursor without extending the selection, even with Shift.
    case Qt::Key_Tab: moveCursorBy(1, 0, false); return;
    case Qt::Key_Backtab: moveCursorBy(-1, 0, false); return;
    case Qt::Key_PageUp: moveCursorBy(0, -pageRows, shift); return;
    case Qt::Key_PageDown: moveCursorBy(0, pageRows, shift); return;
    case Qt::Key_Home:
      if (ctrl) moveCursorTo(curCol_, fixedRows_, shift);
      else moveCursorTo(fixedCols_, curRow_, shift);
      return;
    case Qt::Key_End:
      if (ctrl) moveCursorTo(curCol_, lastDataRow(), shift);
      else moveCursorTo(colCount_ - 1, curRow_, shift);
      return;
    case Qt::Key_F2:
      startEdit();
      return;
    default:
      break;
  }
  // A typed character opens the cell's editor with it (the editor's lists
  // are read once, as it opens).
  const QString text = event->text();
  // A printable character typed without Ctrl opens the editor with that character as its starting
  // text.
  if (!ctrl && !text.isEmpty() && text.at(0).isPrint() && startEdit(&text)) return;
  QAbstractScrollArea::keyPressEvent(event);
}

void StringGrid::inputMethodEvent(QInputMethodEvent* event) {
  // Text committed by an input method opens the editor with it, as a typed
  // key does; composing happens in the input method's own window.
  const QString text = event->commitString();
  // Committed IME text is handled the same way as a typed key.
  if (!text.isEmpty() && startEdit(&text)) {
    event->accept();
    return;
  }
  QAbstractScrollArea::inputMethodEvent(event);
}

bool StringGrid::eventFilter(QObject* watched, QEvent* event) {
  // Only the open editor's events are handled here; all others go to the base class.
  if (!isEditing() || watched != editor_.data()) return QAbstractScrollArea::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      // Returning false lets the editor's own list handle the first Escape.
      case Qt::Key_Escape:
        // An open drop-down list closes first; the next Escape cancels.
        if (IsCellEditorDroppedDown(editor_.data())) return false;
        cancelEdit();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
      case Qt::Key_Backtab: {
        // A refused value swallows the key and keeps the editor open.
        if (!commitEdit()) return true;
        // After the value is stored the key goes on as if the grid had it,
        // so Enter reaches the window.
        QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text());
        // The key is resent to the grid once the value is stored. Tab moves the cursor; Enter is
        // ignored by keyPressEvent() and reaches the window.
        QApplication::sendEvent(this, &forwarded);
        return true;
      }
      case Qt::Key_Up:
      case Qt::Key_Down:
        // A drop-down editor picks from its list with the arrows.
        if (IsDropDownCellEditor(editor_.data())) return false;
        // Without a drop-down list, Up and Down store the value and move one row. A refused value
        // keeps the editor open.
        if (commitEdit()) moveCursorBy(0, key->key() == Qt::Key_Up ? -1 : 1, false);
        return true;
      default:
        return false;
    }
  }
  if (event->type() == QEvent::FocusOut) {
    if (committing_) return false;
    // Focus that moved to the editor or one of its children is not a departure.
    QWidget* now = QApplication::focusWidget();
    if (now && editor_ && (now == editor_.data() || editor_->isAncestorOf(now))) return false;
    // Leaving the editor stores its value; a refused value stays open.
    QTimer::singleShot(0, this, [this] {
      // The check waits one event-loop turn, so focus is judged after it settles. The editor may
      // be gone by then, or focus may be back inside it.
      if (!isEditing()) return;
      QWidget* focused = QApplication::focusWidget();
      if (focused && (focused == editor_.data() || editor_->isAncestorOf(focused))) return;
      commitEdit();
    });
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace velmor
