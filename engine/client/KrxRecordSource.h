// What a local cursor walks: the records of a table or the rows of a query
// result. A source reads one record at a time into a record buffer in the
// in-memory record layout of its field definitions, relative to a position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KrxFieldDef.h"
#include "KrxFormatSettings.h"
#include "KrxRecordPage.h"
#include "KrxStreamCompressedBLOB.h"

namespace krx {

// A record's place in its table or result (TKrxRecordID) is the dataset's
// 6-byte bookmark.
// Bookmarks compare by their 32-bit part first, then their 16-bit part.
int KrxCompareBookmarks(const TKrxRecordID& a, const TKrxRecordID& b);

enum class TKrxFetchMode : uint8_t { Current, Next, Prior, First, Last };

// The answer of a row fetch.
enum class TKrxFetchResult : uint8_t { Ok = 0, BeforeFirst = 1, AfterLast = 2, Error = 3 };

// A BLOB value as it is stored: the bytes of its compressed stream and the
// stream's settings (algorithm 0: the bytes are the value).
struct TKrxStoredBlob {
  TKrxCompressedStreamSettings settings;
  std::vector<uint8_t> bytes;
};

// The changes a source lets a dataset make to its records, through one edit
// buffer in the in-memory record layout. Only stored tables have one.
class TKrxRecordEditor {
 public:
  virtual ~TKrxRecordEditor() = default;

  // Takes the record as the dataset showed it (`shown`, read at `position`)
  // into the edit buffer under the edit protocol: in multi-user mode the
  // edit and record locks, and the stored record compared with the shown
  // one. 0, or one of the protocol's negative results (nothing stays
  // locked then); a record that is gone gives the "gone" result in every
  // mode. On success the buffer holds the record as stored now.
  virtual int BeginEdit(const uint8_t* shown, const TKrxRecordID& position, bool inTransaction) = 0;
  // A new record in the edit buffer: every field NULL, then the defaults.
  virtual void BeginInsert(bool inTransaction) = 0;
  virtual const uint8_t* EditRecord() const = 0;
  // A value into the edit buffer, converted to the field's type; text is
  // read with the settings' decimal separator and short date format.
  virtual void SetField(int fieldNo, const TKrxVariant& value, const TKrxFormatSettings& settings) = 0;
  // The bytes a BLOB field of the edit buffer holds now (set or stored).
  virtual std::string ReadEditBlob(int fieldNo) = 0;
  // The same in stored form, and setting a BLOB field of the edit buffer
  // from its stored form.
  virtual TKrxStoredBlob ReadEditStoredBlob(int fieldNo) = 0;
  virtual void SetEditStoredBlob(int fieldNo, TKrxStoredBlob blob) = 0;
  // Writes the edit buffer (insert or update, with the table's constraints,
  // autoincrement values and BLOBs) and lets the edit locks go. Returns the
  // record's position. On failure the buffer and the locks stay.
  virtual TKrxRecordID Post(bool inserting, bool inTransaction) = 0;
  // Drops the edit buffer's changes and lets the edit locks go.
  virtual void Cancel(bool editing) = 0;
  // Deletes the record taken by BeginEdit and lets the locks go; true with
  // the neighbour the table moved to (next, else prior), false when none.
  virtual bool Delete(bool inTransaction, TKrxRecordID& neighbour) = 0;
};

class TKrxRecordSource {
 public:
  virtual ~TKrxRecordSource() = default;

  virtual const TKrxFieldDefs& FieldDefs() const = 0;
  // Reads the record that `mode` names: the one at position (Current), after
  // or before it (Next, Prior), or the first or last one (position ignored).
  // On Ok the record is in `record` and position is its place. Next past
  // the last record answers AfterLast, Prior before the first BeforeFirst.
  virtual TKrxFetchResult Read(TKrxFetchMode mode, TKrxRecordID& position, uint8_t* record) = 0;
  virtual int64_t RecordCount() = 0;
  // The bytes of BLOB field fieldNo of the record at position.
  virtual std::string ReadBlob(const TKrxRecordID& position, int fieldNo) = 0;
  // The value in stored form; a source that keeps its values plain gives
  // them as they are.
  virtual TKrxStoredBlob ReadStoredBlob(const TKrxRecordID& position, int fieldNo);
  // Null for a source whose records cannot be changed.
  virtual TKrxRecordEditor* Editor() { return nullptr; }
};

}  // namespace krx
