/*
 * Builds the result of a query over an operator tree. KrxResultFieldDefs turns the tree's output
 * columns into field definitions, widening computed texts by the lengths KrxNoteLongest gathers.
 * TKrxResultCursor pulls rows from the tree only as they are asked for, copies each into row_ and
 * appends it to a TKrxRowSpill, so Position can go back to any earlier row by reading the spill
 * rather than running the tree again. The constructor opens the tree and, when a text column's
 * size is unknown, makes every row before laying out the definitions; ReadRecord and Value then
 * convert row_ through those definitions.
 */
#include "KrxResultCursor.h"

#include <algorithm>

#include "KrxExecSession.h"
#include "KrxExecValue.h"
#include "KrxLocale.h"
#include "KrxRowSpill.h"
#include "KrxTemporaryDatabaseData.h"

namespace krx {

namespace {

bool IsWideText(TKrxAdvancedType type) {
  return type == TKrxAdvancedType::FixedWideChar || type == TKrxAdvancedType::WideString;
}

// A column of unknown type is presented as Integer; all three functions below go through this, so
// the field definitions and the measuring agree on which columns need a size.
TKrxAdvancedType ResultType(const TKrxAOColumn& column) {
  return column.type == TKrxAdvancedType::Unknown ? TKrxAdvancedType::Integer : column.type;
}

}  // namespace

TKrxFieldDefs KrxResultFieldDefs(const TKrxAO& top, const std::vector<size_t>& longest) {
  const std::vector<int> output = top.OutputColumns();
  TKrxFieldDefs defs;
  std::vector<std::string> names;
  for (size_t i = 0; i < output.size(); ++i) {
    const TKrxAOColumn& column = top.Columns()[static_cast<size_t>(output[i])];
    // Names must be unique in a record layout: repeats get "_1", "_2", ...
    std::string name = column.name;
    // k restarts at 1 for each column: for output columns ID, ID, ID the second becomes ID_1, and
    // the third tries ID_1 (taken), then ID_2.
    for (int k = 1; std::any_of(names.begin(), names.end(), [&](const std::string& n) { return KrxSameName(n, name); });
         ++k)
      name = column.name + "_" + std::to_string(k);
    names.push_back(name);
    const TKrxAdvancedType type = ResultType(column);
    int32_t size = column.size;
    if (KrxAdvancedTypeNeedsSize(type)) {
      // Computed texts are given room for their longest value.
      const size_t known = i < longest.size() ? std::max<size_t>(longest[i], 1) : 1;
      size = std::max<int32_t>(size, static_cast<int32_t>(known));
    }
    defs.Add(name, type, size);
  }
  return defs;
}

bool KrxResultNeedsLongest(const TKrxAO& top) {
  for (int c : top.OutputColumns()) {
    const TKrxAOColumn& column = top.Columns()[static_cast<size_t>(c)];
    // Only a sized type whose declared size is not positive needs measuring.
    if (KrxAdvancedTypeNeedsSize(ResultType(column)) && column.size <= 0) return true;
  }
  return false;
}

void KrxNoteLongest(const TKrxAO& top, const TKrxAORow& row, std::vector<size_t>& longest) {
  const std::vector<int> output = top.OutputColumns();
  // resize keeps the lengths already noted and sets new entries to 0, so repeated calls only
  // widen.
  longest.resize(output.size(), 0);
  for (size_t i = 0; i < output.size(); ++i) {
    const TKrxAOColumn& column = top.Columns()[static_cast<size_t>(output[i])];
    const TKrxAdvancedType type = ResultType(column);
    if (!KrxAdvancedTypeNeedsSize(type)) continue;
    const TKrxVariant& v = row[static_cast<size_t>(output[i])];
    if (v.IsNull()) continue;
    // Wide types are measured on their wide string, other types on their narrow string.
    longest[i] = std::max(longest[i], IsWideText(type) ? v.AsWideString().size() : v.AsString().size());
  }
}

TKrxResultCursor::TKrxResultCursor(std::unique_ptr<TKrxAO> tree, TKrxExecSession& session,
                                   std::shared_ptr<void> keepAlive)
    : session_(session), tree_(std::move(tree)), output_(tree_->OutputColumns()) {
  KeepAlive(std::move(keepAlive));
  // Registered before Open, so a table drop or rename arriving while rows remain to be made
  // reaches LetGo.
  tree_->SetLingeringReader(this);
  tree_->Open(session_);
  kept_ = std::make_unique<TKrxRowSpill>(session_.TemporaryDatabase());
  row_.resize(output_.size());
  // row_ holds only the output columns, so the spill keeps positions 0..n-1 of it.
  for (size_t i = 0; i < output_.size(); ++i) rowColumns_.push_back(static_cast<int>(i));
  // measuring_ is set only during this MakeAll, so every row is measured once; afterwards
  // finished_ is true, the tree is closed, and every row is read back from the spill.
  if (KrxResultNeedsLongest(*tree_)) {
    measuring_ = true;
    MakeAll();
    measuring_ = false;
  }
  // Built only after measuring, since the sizes of computed texts come from longest_.
  defs_ = KrxResultFieldDefs(*tree_, longest_);
  defs_.Layout();
  // The first row is made with the statement, so that what fails for it
  // fails the statement.
  Position(0);
}

TKrxResultCursor::~TKrxResultCursor() {
  // The tree goes before what it refers to.
  tree_.reset();
}

void TKrxResultCursor::KeepAlive(std::shared_ptr<void> owner) {
  // Null owners are dropped rather than kept.
  if (owner) keepAlive_.push_back(std::move(owner));
}

bool TKrxResultCursor::MakeRow() {
  if (finished_) return false;
  // Once finished_ is set the tree is never asked again, so Close runs only once.
  if (!tree_->Next()) {
    finished_ = true;
    // The tables it read are let go as soon as the last row is made.
    tree_->Close();
    return false;
  }
  const TKrxAORow& made = *tree_->CurrentRow();
  for (size_t i = 0; i < output_.size(); ++i) row_[i] = made[static_cast<size_t>(output_[i])];
  if (measuring_) KrxNoteLongest(*tree_, made, longest_);
  kept_->Append(row_, rowColumns_);
  // row_ now holds the new row: the first row gives rowAt_ 0 and made_ 1.
  rowAt_ = made_++;
  return true;
}

void TKrxResultCursor::MakeAll() {
  while (MakeRow()) {
  }
}

bool TKrxResultCursor::Position(int64_t row) {
  if (row < 0) return false;
  if (row == rowAt_) return true;
  // Rows already made are read back from the spill, whose indexes follow the order they were made
  // in.
  if (row < made_) {
    kept_->Read(row, row_);
    rowAt_ = row;
    return true;
  }
  // Each MakeRow overwrites row_ and rowAt_: with made_ 2 and row 4, rows 2, 3 and 4 are made and
  // the loop ends with rowAt_ 4.
  while (made_ <= row)
    if (!MakeRow()) return false;
  return rowAt_ == row;
}

bool TKrxResultCursor::ReadRecord(int64_t row, uint8_t* record) {
  if (!Position(row)) return false;
  // Cleared first, so the fields skipped below for NULL or BLOB values keep their cleared state.
  KrxClearRecordBuffer(defs_, record);
  for (size_t c = 0; c < defs_.Count(); ++c) {
    const TKrxVariant& value = row_[c];
    if (value.IsNull()) continue;
    if (defs_[c].IsBlob()) {
      // The bytes are BlobBytes' to give; the record tells the value is there.
      if (!KrxBlobBytesOf(value, defs_[c].storageType).empty()) KrxRecordSetFieldNull(record, static_cast<int>(c), false);
      continue;
    }
    KrxSetRecordField(defs_, record, static_cast<int>(c), value);
  }
  return true;
}

int64_t TKrxResultCursor::RowCount() {
  // Counting requires the tree to run to its end, which also closes it.
  if (!finished_) MakeAll();
  return made_;
}

TKrxVariant TKrxResultCursor::Value(int64_t row, int column) {
  // A missing row still yields a NULL typed as the column.
  if (!Position(row)) return TKrxVariant::Null(defs_.Field(column).storageType);
  const TKrxFieldDef& f = defs_.Field(column);
  TKrxVariant value(f.storageType);
  if (f.IsBlob()) {
    const std::string bytes = BlobBytes(row, column);
    if (!bytes.empty()) value.SetBytes(bytes, f.storageType);
    return value;
  }
  // As the record holds it: converted to the column's type and size.
  std::vector<uint8_t> record = KrxNewRecordBuffer(defs_);
  KrxSetRecordField(defs_, record.data(), column, row_[static_cast<size_t>(column)]);
  return KrxGetRecordField(defs_, record.data(), column);
}

TKrxVariant TKrxResultCursor::Value(int64_t row, const std::string& column) {
  return Value(row, defs_.FieldNoByName(column));
}

std::string TKrxResultCursor::BlobBytes(int64_t row, int column) {
  const TKrxFieldDef& f = defs_.Field(column);
  // The column is looked up before positioning, so a non-BLOB column returns empty without making
  // any rows.
  if (!f.IsBlob() || !Position(row)) return {};
  const TKrxVariant& value = row_[static_cast<size_t>(column)];
  return value.IsNull() ? std::string() : KrxBlobBytesOf(value, f.storageType);
}

}  // namespace krx
