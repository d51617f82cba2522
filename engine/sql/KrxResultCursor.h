// The rows a query hands to its query component, over the statement's
// open operator tree: a row is made when it is first asked for, and kept
// (TKrxRowSpill: packed, past the temporary database's memory share in its
// file), so that a reader going back, to the last row or asking for the
// count finds the rows it went past without the tree running again over
// tables that may have changed since.
//
// Rows are presented in the in-memory record layout of the field
// definitions, without the bytes of BLOB columns (the record holds their
// NULL bit; BlobBytes gives the bytes).
//
// While rows are still to be made, the tree's tables stay open; a table
// that is to be changed, opened exclusively, dropped or renamed meanwhile
// has every row made first, so the rows are those of the tables when the
// statement ran.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KrxAO.h"
#include "KrxFieldDef.h"
#include "KrxVariant.h"

namespace krx {

class TKrxExecSession;
class TKrxRowSpill;

class TKrxResultCursor : private IKrxLingeringReader {
 public:
  // Takes the tree, opens it and makes the first row; `session` and whatever
  // `keepAlive` holds live at least as long as the result. A text column
  // whose size the tree cannot tell before its rows are made is given room
  // for its longest value: such a result makes (and keeps) every row at
  // once.
  TKrxResultCursor(std::unique_ptr<TKrxAO> tree, TKrxExecSession& session, std::shared_ptr<void> keepAlive);
  ~TKrxResultCursor() override;
  TKrxResultCursor(const TKrxResultCursor&) = delete;
  TKrxResultCursor& operator=(const TKrxResultCursor&) = delete;

  const TKrxFieldDefs& FieldDefs() const { return defs_; }
  size_t RecordSize() const { return defs_.MemoryRecordSize(); }
  // Makes and keeps every row now (a statement that holds table locks
  // while it runs hands out no rows later).
  void MakeAll();
  // Something more that must live as long as the result.
  void KeepAlive(std::shared_ptr<void> owner);

  // Row `row` (0-based) into `record`; false when there is no such row.
  bool ReadRecord(int64_t row, uint8_t* record);
  // Makes every row; their number.
  int64_t RowCount();
  TKrxVariant Value(int64_t row, int column);
  // The value of a column by name (any case); "Field '%s' not found".
  TKrxVariant Value(int64_t row, const std::string& column);
  // The bytes of a BLOB column's value (empty for NULL and other columns).
  std::string BlobBytes(int64_t row, int column);

  // Presented for reading only (always for computed results).
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

 private:
  // A table the tree reads is to be dropped or renamed: every row is made
  // now, and the tables let go.
  void LetGo() override { MakeAll(); }
  // Makes the next row; false after the last (the tree is closed then).
  bool MakeRow();
  // Puts row `row` into row_; false when there is no such row.
  bool Position(int64_t row);

  std::vector<std::shared_ptr<void>> keepAlive_;
  TKrxExecSession& session_;
  std::unique_ptr<TKrxAO> tree_;
  std::vector<int> output_;
  TKrxFieldDefs defs_;
  std::unique_ptr<TKrxRowSpill> kept_;
  int64_t made_ = 0;       // rows made so far
  bool finished_ = false;  // the tree made its last row
  TKrxAORow row_;          // the output values of row rowAt_
  int64_t rowAt_ = -1;
  std::vector<int> rowColumns_;  // every column of row_
  std::vector<size_t> longest_;  // per output column, its longest text so far
  bool measuring_ = false;
  bool readOnly_ = true;
};

// The output columns of a tree as field definitions: names made unique,
// computed texts as long as `longest` says when the tree cannot tell.
TKrxFieldDefs KrxResultFieldDefs(const TKrxAO& top, const std::vector<size_t>& longest);
// Whether a text output column has no size before its values are known.
bool KrxResultNeedsLongest(const TKrxAO& top);
// Widens `longest` (one per output column) to the texts of a row.
void KrxNoteLongest(const TKrxAO& top, const TKrxAORow& row, std::vector<size_t>& longest);

}  // namespace krx
