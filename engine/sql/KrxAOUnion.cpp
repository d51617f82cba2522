/*
 * Implements the set operators and a row-window operator. The union constructor pairs left and
 * right columns by position or by name. Each result column takes the left column's description
 * with the promoted type and the larger size. INTERSECT and EXCEPT read the whole right side into
 * per-key counts when opened, then stream the left side against them. UNION streams the left side
 * and then the right, dropping repeated keys when distinct. TKrxAOSQLTopRowCount skips rows up to
 * firstRow and then passes at most rowLimit rows.
 */
#include "KrxAOUnion.h"

#include <unordered_map>
#include <unordered_set>

#include "KrxException.h"
#include "KrxFieldDef.h"

namespace krx {

TKrxAOUnion::TKrxAOUnion(std::unique_ptr<TKrxAO> left, std::unique_ptr<TKrxAO> right, TKrxUnionKind kind,
                         bool distinct, bool corresponding, const std::vector<std::string>& correspondingColumns)
    : kind_(kind), distinct_(distinct) {
  left_ = std::move(left);
  right_ = std::move(right);
  const std::vector<int> leftOut = left_->OutputColumns();
  const std::vector<int> rightOut = right_->OutputColumns();
  // Returns the index into the side's Columns(), not the position within out, or -1 when no output
  // column has the name.
  auto findOut = [](const TKrxAO& side, const std::vector<int>& out, const std::string& name) {
    for (int c : out)
      if (KrxSameName(side.Columns()[static_cast<size_t>(c)].name, name)) return c;
    return -1;
  };
  if (!corresponding) {
    // Positional matching needs equal output counts; 3 against 2 raises with both counts.
    if (leftOut.size() != rightOut.size())
      throw EKrxException(KrxError::UnionFieldCount, static_cast<int64_t>(leftOut.size()),
                          static_cast<int64_t>(rightOut.size()));
    leftColumns_ = leftOut;
    rightColumns_ = rightOut;
  } else {
    std::vector<std::string> names = correspondingColumns;
    // Without a name list, the left side's output names are tried; names the right side lacks are
    // skipped, whereas a name the statement lists must exist on both sides.
    if (names.empty())
      for (int c : leftOut) names.push_back(left_->Columns()[static_cast<size_t>(c)].name);
    for (const std::string& name : names) {
      int l = findOut(*left_, leftOut, name), r = findOut(*right_, rightOut, name);
      if (l < 0 || r < 0) {
        if (!correspondingColumns.empty()) throw EKrxException(KrxError::FieldNotFound, name);
        continue;
      }
      leftColumns_.push_back(l);
      rightColumns_.push_back(r);
    }
    // No shared name at all is reported as a field-count error of 0 and 0.
    if (leftColumns_.empty())
      throw EKrxException(KrxError::UnionFieldCount, static_cast<int64_t>(0), static_cast<int64_t>(0));
  }
  for (size_t i = 0; i < leftColumns_.size(); ++i) {
    TKrxAOColumn column = left_->Columns()[static_cast<size_t>(leftColumns_[i])];
    const TKrxAOColumn& other = right_->Columns()[static_cast<size_t>(rightColumns_[i])];
    TKrxAdvancedType promoted = KrxPromoteAdvancedTypes(column.type, other.type);
    // If the two types do not promote, the left type stays.
    if (promoted != TKrxAdvancedType::Unknown) column.type = promoted;
    column.size = std::max(column.size, other.size);
    column.output = true;
    columns_.push_back(std::move(column));
  }
  // Rows are compared whole: every matched column is read.
  for (int c : leftColumns_) left_->NoteRead(c);
  for (int c : rightColumns_) right_->NoteRead(c);
}

bool TKrxAOUnion::NextOf(TKrxAO& input, const std::vector<int>& columns) {
  if (!input.Next()) return false;
  const TKrxAORow& source = *input.CurrentRow();
  // row_ holds one value per matched column, sized in DoOpen; result column i takes the input's
  // columns[i].
  for (size_t i = 0; i < columns.size(); ++i) row_[i] = source[static_cast<size_t>(columns[i])];
  return true;
}

std::string TKrxAOUnion::KeyOfRow() const {
  std::string key;
  // Two rows count as the same row when their appended value keys are equal, for both seen_ and
  // rightCounts_.
  for (const TKrxVariant& v : row_) KrxAppendValueKey(v, key);
  return key;
}

void TKrxAOUnion::DoOpen(TKrxExecSession& session) {
  session_ = &session;
  row_.assign(leftColumns_.size(), TKrxVariant());
  seen_.clear();
  rightCounts_.clear();
  onRight_ = false;
  // The right side is read to its end and closed before the left side opens, so only one input is
  // open at a time.
  if (kind_ != ukUnion) {
    // INTERSECT and EXCEPT: the right side's rows counted by value.
    right_->Open(session);
    while (NextOf(*right_, rightColumns_)) ++rightCounts_[KeyOfRow()];
    right_->Close();
  }
  left_->Open(session);
}

bool TKrxAOUnion::DoNext() {
  current_ = &row_;
  if (kind_ == ukUnion) {
    for (;;) {
      if (!onRight_) {
        if (!NextOf(*left_, leftColumns_)) {
          // The left input is closed as soon as it runs out; the right one is opened with the
          // session stored by DoOpen, so DoOpen must run first.
          left_->Close();
          onRight_ = true;
          right_->Open(*session_);
          continue;
        }
      } else if (!NextOf(*right_, rightColumns_)) {
        break;
      }
      // seen_ spans both sides, so a right row equal to an earlier left row is dropped too.
      if (distinct_ && !seen_.insert(KeyOfRow()).second) continue;
      return true;
    }
  } else {
    while (NextOf(*left_, leftColumns_)) {
      std::string key = KeyOfRow();
      auto it = rightCounts_.find(key);
      const bool inRight = it != rightCounts_.end() && it->second > 0;
      const bool keep = kind_ == ukIntersect ? inRight : !inRight;
      // Each matching left row uses up one right copy: with 'a' twice on the right and three times
      // on the left, INTERSECT ALL gives 2 rows and EXCEPT ALL gives 1.
      if (!distinct_ && inRight) --it->second;  // ALL: pair rows off one by one
      if (!keep) continue;
      // Without ALL the counts never drop, so every left copy of a matching row qualifies and
      // seen_ keeps only the first.
      if (distinct_ && !seen_.insert(std::move(key)).second) continue;
      return true;
    }
  }
  current_ = nullptr;
  return false;
}

void TKrxAOUnion::DoClose() {
  left_->Close();
  // Both inputs are closed whichever side was being read when the operator closes.
  right_->Close();
  seen_.clear();
  rightCounts_.clear();
}

TKrxAOSQLTopRowCount::TKrxAOSQLTopRowCount(std::unique_ptr<TKrxAO> input, int64_t rowLimit, int64_t firstRow)
    : rowLimit_(rowLimit), firstRow_(firstRow < 1 ? 1 : firstRow) {
  left_ = std::move(input);
  columns_ = left_->Columns();
}

void TKrxAOSQLTopRowCount::DoOpen(TKrxExecSession& session) {
  skipped_ = 0;
  passed_ = 0;
  left_->Open(session);
}

bool TKrxAOSQLTopRowCount::DoNext() {
  current_ = nullptr;
  // skipped_ persists, so skipping happens only on the first call; with firstRow 3, two input rows
  // are discarded.
  for (; skipped_ < firstRow_ - 1; ++skipped_)
    if (!left_->Next()) return false;
  // A negative rowLimit means no limit.
  if (rowLimit_ >= 0 && passed_ >= rowLimit_) return false;
  if (!left_->Next()) return false;
  ++passed_;
  current_ = left_->CurrentRow();
  return true;
}

}  // namespace krx
