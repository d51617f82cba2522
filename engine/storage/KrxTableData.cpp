/*
 * Implements the part of a table's data object that does not depend on the store. It evaluates
 * default values for new records, reads and writes fields in a cursor's record buffer, and keeps
 * per-field autoincrement counters along with the last value each session received. It also checks
 * primary-key, unique, not-null and range constraints before a write. Duplicate checks reach the
 * store's HasDuplicate through the persistent index whose columns match a constraint; unique or
 * primary indexes that no constraint resolves to are checked afterwards on their own.
 * LocateByCondition scans with the store's ReadRecord and restores the cursor when nothing
 * matches.
 */
#include "KrxTableData.h"

#include <algorithm>
#include <cctype>

#include "KrxException.h"
#include "KrxRecordKeyRef.h"

namespace krx {
namespace {

// Strips one pair of matching single or double quotes, then uppercases byte by byte. For example
// 'now' becomes NOW, while 'now" keeps both quote characters because its two ends differ.
std::string UpperUnquoted(const std::string& text) {
  std::string s = text;
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool KrxIsDefaultWord(const TKrxVariant& value) {
  // Only a non-null narrow string can be a word; any other type, including a wide string, never
  // is.
  if (value.IsNull() || !KrxIsNarrowStringType(value.Type())) return false;
  std::string w = UpperUnquoted(value.StringValue());
  return w == "NOW" || w == "CURRENT_TIMESTAMP" || w == "CURRENT_TIME" || w == "CURRENT_DATE" || w == "SYSDATE";
}

TKrxVariant KrxEvaluateDefault(const TKrxVariant& value) {
  if (!KrxIsDefaultWord(value)) {
    // A string literal default is kept with its enclosing double quotes.
    if (!value.IsNull() && KrxIsNarrowStringType(value.Type())) {
      const std::string& s = value.StringValue();
      // Only double quotes are stripped here, so a value quoted with single quotes, or with a
      // double quote at one end only, comes back unchanged.
      if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return TKrxVariant::FromString(std::string_view(s).substr(1, s.size() - 2));
    }
    return value;
  }
  std::string w = UpperUnquoted(value.StringValue());
  // One clock reading serves every form, so a date and a time come from the same instant. NOW,
  // CURRENT_TIMESTAMP and SYSDATE all fall through to the full timestamp.
  TKrxTimeStamp now = KrxNow();
  if (w == "CURRENT_DATE") return TKrxVariant::FromDate(now.date);
  if (w == "CURRENT_TIME") return TKrxVariant::FromTime(now.time);
  return TKrxVariant::FromTimeStamp(now);
}

int TKrxTableData::IndexNoByName(const std::string& name) const {
  // Linear search over the definitions; the first name matching in any case wins.
  for (size_t i = 0; i < indexDefs_.size(); ++i)
    if (KrxSameName(indexDefs_[i].name, name)) return static_cast<int>(i);
  return -1;
}

void TKrxTableData::PrepareNewRecord(TKrxCursor& cursor) {
  // The buffer is sized to the in-memory record and zeroed before it is cleared, so nothing of the
  // cursor's previous record survives.
  cursor.record.assign(fields_.MemoryRecordSize(), 0);
  KrxClearRecordBuffer(fields_, cursor.record.data());
  for (const TKrxFieldDef& f : fields_) {
    // Fields without a default stay NULL, and BLOB fields never get a default here. Word defaults
    // are evaluated now, so a record prepared well before its insertion carries the time of
    // preparation.
    if (f.defaultValue.IsNull() || f.IsBlob()) continue;
    KrxSetRecordField(fields_, cursor.record.data(), f.fieldNo, KrxEvaluateDefault(f.defaultValue));
  }
}

bool TKrxTableData::LocateByCondition(TKrxCursor& cursor, const std::function<bool(const TKrxCursor&)>& condition) {
  // The scan below moves the cursor through every record, so its place is saved to be restored on
  // a miss.
  const TKrxRecordID savedID = cursor.recordID;
  const TKrxCursorPosition savedPosition = cursor.position;
  // Stops at the first record for which the condition holds, leaving the cursor there, or as soon
  // as ReadRecord returns anything but found.
  for (int r = ReadRecord(cursor, TKrxReadMode::First); r == kKrxRecordFound; r = ReadRecord(cursor, TKrxReadMode::Next))
    if (condition(cursor)) return true;
  cursor.recordID = savedID;
  cursor.position = savedPosition;
  // Restoring the ID alone would leave the last scanned record in the buffer, so a Current read
  // reloads the saved record. If that record has gone meanwhile, the cursor falls back to before
  // the first record.
  if (savedPosition == TKrxCursorPosition::OnRecord && ReadRecord(cursor, TKrxReadMode::Current) != kKrxRecordFound) {
    cursor.position = TKrxCursorPosition::BeforeFirst;
    cursor.recordID = {};
  }
  return false;
}

TKrxVariant TKrxTableData::GetField(const TKrxCursor& cursor, int fieldNo) const {
  return KrxGetRecordField(fields_, cursor.record.data(), fieldNo);
}

void TKrxTableData::SetField(TKrxCursor& cursor, int fieldNo, const TKrxVariant& value) const {
  // A cursor that was never attached or prepared has a buffer of the wrong size. It becomes an
  // all-NULL record first, so setting one field leaves the others NULL.
  if (cursor.record.size() != fields_.MemoryRecordSize()) {
    cursor.record.assign(fields_.MemoryRecordSize(), 0);
    KrxClearRecordBuffer(fields_, cursor.record.data());
  }
  KrxSetRecordField(fields_, cursor.record.data(), fieldNo, value);
}

void TKrxTableData::SeedAutoIncValues() {
  // One slot per field, indexed by field number; fields that are not autoinc hold 0. The initial
  // value is the value before the first one handed out: with initial 0 and step 1, the first
  // insert gets 1.
  autoincValues_.assign(fields_.Count(), 0);
  for (const TKrxFieldDef& f : fields_)
    if (f.IsAutoInc()) autoincValues_[f.fieldNo] = f.autoincInitial;
}

void TKrxTableData::AssignAutoIncValues(int32_t session, uint8_t* record) {
  for (const TKrxFieldDef& f : fields_) {
    if (!f.IsAutoInc()) continue;
    int64_t& current = autoincValues_[f.fieldNo];
    // A NULL field takes the next value. A value the caller gave only raises the counter, so later
    // automatic values continue above it.
    if (KrxRecordFieldIsNull(record, f.fieldNo)) {
      // A step of 0 is treated as 1, so the counter always moves.
      int64_t step = f.autoincStep == 0 ? 1 : f.autoincStep;
      int64_t next;
      // Overflow of 64 bits is handled like passing the maximum. Example: current 9, step 1,
      // maximum 10 gives 10, which is accepted; the next call gives 11, which raises, or with
      // cycling wraps to the minimum.
      bool overflow = __builtin_add_overflow(current, step, &next);
      if (overflow || next > f.autoincMaximum) {
        if (!f.autoincCycle) throw EKrxException(KrxError::AutoincMaxValueExceeded, f.name);
        next = f.autoincMinimum;
      }
      current = next;
      KrxSetRecordField(fields_, record, f.fieldNo, TKrxVariant::FromInt64(next));
      // Kept per session, so LastAutoIncValue reports what this session got, whatever other
      // sessions insert meanwhile.
      lastAutoinc_[session][f.fieldNo] = next;
    } else {
      int64_t given = KrxGetRecordField(fields_, record, f.fieldNo).AsInt64();
      // A given value at or below the counter leaves it unchanged.
      if (given > current) current = given;
    }
  }
}

int64_t TKrxTableData::LastAutoIncValue(int32_t session, int fieldNo) const {
  // The field is looked up first so its name is at hand for the error.
  const TKrxFieldDef& f = fields_.Field(fieldNo);
  auto s = lastAutoinc_.find(session);
  if (s != lastAutoinc_.end()) {
    auto v = s->second.find(fieldNo);
    if (v != s->second.end()) return v->second;
  }
  throw EKrxException(KrxError::NoSequenceLastValue, f.name);
}

std::vector<TKrxIndexColumnSpec> TKrxTableData::IndexColumnSpecs(const TKrxIndexDef& def) const {
  std::vector<TKrxIndexColumnSpec> specs;
  for (const TKrxIndexColumnDef& c : def.columns) {
    int f = fields_.IndexOf(c.fieldName);
    if (f < 0) throw EKrxException(KrxError::CannotFindIndexField, c.fieldName);
    specs.push_back({f, c.descending, c.caseInsensitive, c.keyLength});
  }
  return specs;
}

// Returns the first persistent index whose columns are exactly the given names, in the same order
// and number. An index on (A,B) does not match columns (B,A) or (A), and a temporary index never
// matches.
int TKrxTableData::IndexForColumns(const std::vector<TKrxConstraintColumn>& columns) const {
  for (size_t i = 0; i < indexDefs_.size(); ++i) {
    const TKrxIndexDef& d = indexDefs_[i];
    if (d.temporary || d.columns.size() != columns.size()) continue;
    bool same = true;
    for (size_t c = 0; c < columns.size() && same; ++c) same = KrxSameName(d.columns[c].fieldName, columns[c].name);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

void TKrxTableData::CheckOne(int32_t session, const TKrxConstraintDef& c, const uint8_t* record,
                             const TKrxRecordID* selfID) {
  switch (c.Type()) {
    case TKrxConstraintType::PrimaryKey:
    case TKrxConstraintType::Unique: {
      const auto& u = static_cast<const TKrxConstraintDefUnique&>(c);
      bool primary = c.Type() == TKrxConstraintType::PrimaryKey;
      if (primary) {
        // A primary key fails as not-null only when every key column is NULL; one non-null column
        // is enough. The names are joined with commas, e.g. "A,B", for the message.
        bool allNull = true;
        std::string names;
        for (const auto& col : u.columns) {
          int f = fields_.IndexOf(col.name);
          if (f >= 0 && !KrxRecordFieldIsNull(record, f)) allNull = false;
          names += (names.empty() ? "" : ",") + col.name;
        }
        if (allNull && !u.columns.empty()) throw EKrxException(KrxError::ConstraintNotNullViolated, c.name, names);
      }
      // When no index matches the columns, no duplicate check is made for this constraint.
      int index = IndexForColumns(u.columns);
      if (index >= 0 && HasDuplicate(session, index, record, selfID))
        throw EKrxException(primary ? KrxError::PrimaryKeyDuplicate : KrxError::UniqueDuplicate, c.name);
      return;
    }
    case TKrxConstraintType::NotNull: {
      int f = fields_.FieldNoByName(c.FieldName());
      if (KrxRecordFieldIsNull(record, f)) throw EKrxException(KrxError::ConstraintNotNullViolated, c.name, c.FieldName());
      return;
    }
    case TKrxConstraintType::Check: {
      const auto& k = static_cast<const TKrxConstraintDefCheck&>(c);
      int f = fields_.FieldNoByName(c.FieldName());
      // A NULL value passes. Both bounds are inclusive, and a NULL bound sets no limit on its
      // side.
      if (KrxRecordFieldIsNull(record, f)) return;
      TKrxVariant value = KrxGetRecordField(fields_, record, f);
      if (!k.minimum.IsNull() && TKrxVariant::Compare(k.minimum, value) > 0)
        throw EKrxException(KrxError::ConstraintCheckLower, c.name, c.FieldName(), k.minimum.AsString());
      if (!k.maximum.IsNull() && TKrxVariant::Compare(k.maximum, value) < 0)
        throw EKrxException(KrxError::ConstraintCheckGreater, c.name, c.FieldName(), k.maximum.AsString());
      return;
    }
    case TKrxConstraintType::Foreign: throw EKrxException(KrxError::NotImplementedYet);
  }
}

void TKrxTableData::CheckUniqueIndexes(int32_t session, const uint8_t* record, const TKrxRecordID* selfID) {
  // Unique and primary indexes not backed by a constraint definition check
  // their duplicates themselves.
  for (size_t i = 0; i < indexDefs_.size(); ++i) {
    const TKrxIndexDef& d = indexDefs_[i];
    if (d.temporary || !(d.unique || d.primary)) continue;
    bool covered = false;
    for (const auto& c : constraints_) {
      if (c->Type() != TKrxConstraintType::PrimaryKey && c->Type() != TKrxConstraintType::Unique) continue;
      // An index counts as covered when some primary or unique constraint resolves to it, since
      // CheckOne has then already checked it.
      if (IndexForColumns(static_cast<const TKrxConstraintDefUnique&>(*c).columns) == static_cast<int>(i))
        covered = true;
    }
    if (covered) continue;
    if (d.primary) {
      bool allNull = true;
      std::string names;
      for (const auto& col : d.columns) {
        int f = fields_.IndexOf(col.fieldName);
        if (f >= 0 && !KrxRecordFieldIsNull(record, f)) allNull = false;
        names += (names.empty() ? "" : ",") + col.fieldName;
      }
      if (allNull) throw EKrxException(KrxError::ConstraintNotNullViolated, d.name, names);
    }
    if (HasDuplicate(session, static_cast<int>(i), record, selfID))
      throw EKrxException(d.primary ? KrxError::PrimaryKeyDuplicate : KrxError::UniqueDuplicate, d.name);
  }
}

void TKrxTableData::CheckConstraints(int32_t session, const uint8_t* record, const TKrxRecordID* selfID) {
  // Constraint definitions are checked before the uncovered indexes; the first failure raises, so
  // later checks do not run.
  for (const auto& c : constraints_) CheckOne(session, *c, record, selfID);
  CheckUniqueIndexes(session, record, selfID);
}

bool TKrxTableData::ConstraintsHold(int32_t session, const uint8_t* record, const TKrxRecordID* selfID) {
  try {
    CheckConstraints(session, record, selfID);
    return true;
  } catch (const EKrxException&) {
    return false;
  }
}

void KrxLetLingeringReadersGo(const std::vector<TKrxCursor*>& cursors) {
  // Several cursors may share one reader, which must be told once. Distinct readers are therefore
  // collected first, in the order they are first seen.
  std::vector<IKrxLingeringReader*> readers;
  for (const TKrxCursor* c : cursors)
    if (c->lingering && std::find(readers.begin(), readers.end(), c->lingering) == readers.end())
      readers.push_back(c->lingering);
  for (IKrxLingeringReader* reader : readers) {
    try {
      reader->LetGo();
    } catch (...) {
      // The cursor stays attached and the table stays open.
    }
  }
}

}  // namespace krx
