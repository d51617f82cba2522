/*
 * Holds a table whose records sit in one record stream rather than on record pages: slot k is the
 * fixed-size disk-form record at offset k times the record size. Record IDs map to slots as page
 * number times recordsPerPage_ plus slot, and occupied_, freeSlots_ and slotCount_ track which
 * slots hold records. Index B-trees live on the database's pages under the engine session, and
 * each change commits them at once through KeepPages or rolls them back on failure. BLOB values
 * live in blobValues_, keyed by the number stored in the field's reference. Numbers in
 * pendingBlobs_ belong to a cursor buffer that has not been posted; insert and update take them
 * over, and moving the cursor drops them. Each public method locks the database's critical section
 * before the table's.
 */
#include "KrxTableDataStream.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "KrxException.h"
#include "KrxRecordIndexSearch.h"
#include "KrxMemoryDatabaseData.h"

namespace krx {
namespace {

// All page and tree work in this file runs under this session, never under the cursor's session.
constexpr int32_t kEngine = kKrxEngineSession;

}  // namespace

// ---------------------------------------------------------------- lifecycle

TKrxStreamTableData::TKrxStreamTableData(TKrxStreamDatabaseData& db, std::string name)
    : TKrxTableData(std::move(name)), db_(db), pm_(db.PageManager()), records_(db.NewRecordStream()) {}

TKrxStreamTableData::~TKrxStreamTableData() = default;

// The concrete type is chosen from the database's dynamic type. The table is put in the database's
// map only after SetUp succeeds, and a failed SetUp rolls back the engine session to discard index
// roots already created.
std::shared_ptr<TKrxStreamTableData> TKrxStreamTableData::CreateTable(TKrxStreamDatabaseData& db,
                                                                      const std::string& name,
                                                                      const TKrxTableDefinition& def) {
  std::lock_guard<std::recursive_mutex> dbGuard(db.CriticalSection());
  if (def.fields.Count() == 0) throw EKrxException(KrxError::NoFieldsSpecified);
  def.fields.CheckBlobCompressionModes(name);
  // Names are compared through KrxNameKey, so any two names with the same key clash.
  if (db.Tables().count(KrxNameKey(name))) throw EKrxException(KrxError::TableAlreadyExists, name);
  std::shared_ptr<TKrxStreamTableData> t;
  if (dynamic_cast<TKrxMemoryDatabaseData*>(&db)) t = std::make_shared<TKrxMemoryTableData>(db, name);
  else t = std::make_shared<TKrxTemporaryTableData>(db, name);
  try {
    t->SetUp(def);
  } catch (...) {
    db.Rollback(kEngine);  // the roots of the indexes set up so far
    throw;
  }
  db.Tables()[KrxNameKey(name)] = t;
  return t;
}

void TKrxStreamTableData::SetUp(const TKrxTableDefinition& def) {
  fields_ = def.fields;
  fields_.Layout();
  // The records live in a stream, not on pages: a record larger than a page
  // (a joined row of wide tables) gets a record ID of its own.
  recordsPerPage_ = std::max(1, KrxRecordsPerPage(pm_.PageDataSize(), fields_.DiskRecordSize()));
  diskBuffer_.assign(fields_.DiskRecordSize(), 0);
  readBuffer_.assign(fields_.MemoryRecordSize(), 0);
  oldRecord_.assign(fields_.MemoryRecordSize(), 0);
  // Constraints are copied through their stored form.
  std::vector<uint8_t> stored;
  // Each Write appends one constraint to stored, and each Read advances offset past one. The round
  // trip gives the table its own constraint objects, independent of def.
  for (const auto& c : def.constraints) c->Write(stored);
  for (size_t offset = 0; offset < stored.size();)
    constraints_.push_back(TKrxConstraintDef::Read(stored.data(), stored.size(), offset));
  // An empty name in the second reference of a constraint is filled with this table's name;
  // RenameTable later rewrites that same reference.
  for (const auto& c : constraints_)
    if (c->references[1].name.empty()) c->references[1].name = name_;
  SeedAutoIncValues();
  indexDefs_ = def.indexes;
  // Every index gets a new root page; a root page number carried in def is replaced.
  for (size_t i = 0; i < indexDefs_.size(); ++i) {
    BuildIndex(i);
    const int32_t root = TKrxBTree::CreateRoot(pm_, kEngine, static_cast<uint16_t>(indexes_[i]->keys->KeyLength()));
    indexDefs_[i].rootPageNo = root;
    indexes_[i]->tree->SetRootPageNo(root);
  }
  // Commits the new root pages so a later rollback of the engine session does not undo them.
  KeepPages();
}

// Every open returns the same shared object, so all cursors of one table see the same slots,
// indexes and BLOB values.
std::shared_ptr<TKrxStreamTableData> TKrxStreamTableData::OpenTable(TKrxStreamDatabaseData& db,
                                                                    const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(db.CriticalSection());
  auto it = db.Tables().find(KrxNameKey(name));
  if (it == db.Tables().end()) throw EKrxException(KrxError::TableNotExists, name);
  return it->second;
}

bool TKrxStreamTableData::TableExists(TKrxStreamDatabaseData& db, const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(db.CriticalSection());
  return db.Tables().count(KrxNameKey(name)) > 0;
}

// Lingering readers are let go first so that only real attached cursors block the drop. If
// DropPages throws, the table stays registered.
void TKrxStreamTableData::DropTable(TKrxStreamDatabaseData& db, const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(db.CriticalSection());
  std::shared_ptr<TKrxStreamTableData> t = OpenTable(db, name);
  t->LetLingeringReadersGo();
  if (t->AttachedCursors() > 0) throw EKrxException(KrxError::CannotDeleteOpenTable, name);
  t->DropPages();
  db.Tables().erase(KrxNameKey(name));
}

// Renaming to a name with the same key, such as a different case, is allowed. The old key is
// erased before the new one is inserted, so that case works too.
void TKrxStreamTableData::RenameTable(TKrxStreamDatabaseData& db, const std::string& name,
                                      const std::string& newName) {
  std::lock_guard<std::recursive_mutex> guard(db.CriticalSection());
  std::shared_ptr<TKrxStreamTableData> t = OpenTable(db, name);
  t->LetLingeringReadersGo();
  if (t->AttachedCursors() > 0) throw EKrxException(KrxError::CannotRenameOpenTable, name);
  if (KrxNameKey(name) != KrxNameKey(newName) && db.Tables().count(KrxNameKey(newName)))
    throw EKrxException(KrxError::TableAlreadyExists, newName);
  db.Tables().erase(KrxNameKey(name));
  t->name_ = newName;
  for (auto& c : t->constraints_) c->references[1].name = newName;
  db.Tables()[KrxNameKey(newName)] = t;
}

// Only trees that have a root (page number at least 0) are dropped; any failure rolls back the
// engine session.
void TKrxStreamTableData::DropPages() {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  try {
    for (auto& index : indexes_)
      if (index->tree->RootPageNo() >= 0) index->tree->Drop(kEngine);
    KeepPages();
  } catch (...) {
    db_.Rollback(kEngine);
    throw;
  }
}

void TKrxStreamTableData::KeepPages() { db_.Commit(kEngine, false); }

// An exclusive cursor is refused when other cursors are attached and none of them is exclusive. A
// non-exclusive cursor is not checked here. The cursor starts before the first record with a
// cleared buffer of the memory record size.
void TKrxStreamTableData::Attach(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (cursor.exclusive) LetLingeringReadersGo();
  if (!cursors_.empty() && cursor.exclusive) {
    bool exclusivelyOpen = std::any_of(cursors_.begin(), cursors_.end(), [](TKrxCursor* c) { return c->exclusive; });
    if (!exclusivelyOpen) throw EKrxException(KrxError::CannotOpenExclusiveByCursors, name_);
  }
  cursor.record.assign(fields_.MemoryRecordSize(), 0);
  KrxClearRecordBuffer(fields_, cursor.record.data());
  cursor.position = TKrxCursorPosition::BeforeFirst;
  cursor.recordID = {};
  cursors_.push_back(&cursor);
}

// Pending BLOB values in the cursor's buffer are freed before the cursor leaves the list.
void TKrxStreamTableData::Detach(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  ReleasePending(cursor);
  cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), &cursor), cursors_.end());
}

// An empty index name selects physical (slot) order.
void TKrxStreamTableData::SetActiveIndex(TKrxCursor& cursor, const std::string& indexName) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (indexName.empty()) {
    cursor.activeIndex = -1;
    return;
  }
  int i = IndexNoByName(indexName);
  if (i < 0) throw EKrxException(KrxError::IndexNotFound);
  cursor.activeIndex = i;
}

// Both are empty because every change commits its pages under the engine session as it happens.
void TKrxStreamTableData::Commit(int32_t /*session*/, bool /*inTransaction*/) {}
void TKrxStreamTableData::Rollback(int32_t /*session*/, bool /*inTransaction*/) {}

// ---------------------------------------------------------------- indexes

void TKrxStreamTableData::BuildIndex(size_t indexNo) {
  TKrxIndexDef& def = indexDefs_[indexNo];
  auto index = std::make_unique<Index>();
  index->keys = std::make_unique<TKrxRecordKeyRef>(fields_, IndexColumnSpecs(def));
  index->key.resize(index->keys->KeyLength());
  index->full.resize(index->keys->FullKeyLength());
  index->readKey.resize(index->keys->KeyLength());
  Index* raw = index.get();
  // The tree calls this to rebuild a full key from a record ID. It reads into the shared
  // readBuffer_, so anything held there by the caller is overwritten during tree calls.
  index->keys->SetFullKeyReader([this, raw](const TKrxRecordID& id, uint8_t* full) {
    if (!ReadSlot(id, readBuffer_.data())) return false;
    raw->keys->BuildKey(readBuffer_.data(), raw->readKey.data(), full);
    return true;
  });
  index->tree = std::make_unique<TKrxBTree>(pm_, *index->keys, def.rootPageNo);
  if (indexNo < indexes_.size()) indexes_[indexNo] = std::move(index);
  else indexes_.push_back(std::move(index));
}

// Leaves the key, the full key and the record reference for id in the Index's own buffers, ready
// for one tree call.
void TKrxStreamTableData::BuildKeys(Index& index, const uint8_t* record, const TKrxRecordID& id) {
  index.keys->BuildKey(record, index.key.data(), index.full.data());
  KrxPutRecordID(index.ref, 0, id);
}

// Walks slots in ascending order and inserts one entry for each occupied slot. It reads into its
// own buffer because the full-key reader uses readBuffer_.
void TKrxStreamTableData::FillIndex(Index& index) {
  std::vector<uint8_t> record(fields_.MemoryRecordSize());
  for (int64_t slot = 0; slot < slotCount_; ++slot) {
    if (!occupied_[slot]) continue;
    const TKrxRecordID id = IdOf(slot);
    if (!ReadSlot(id, record.data())) throw EKrxException(KrxError::RecordNotFound);
    BuildKeys(index, record.data(), id);
    index.tree->Insert(kEngine, {index.key.data(), index.full.data(), index.ref}, index.ref);
  }
}

// A null oldRecord means insert and a null newRecord means delete; with both given, an index whose
// full key is unchanged is skipped. Otherwise the old entry is deleted and the new one inserted.
// The old keys are rebuilt before the delete because the compare left the new keys in the buffers.
void TKrxStreamTableData::ChangeKeys(const uint8_t* oldRecord, const uint8_t* newRecord, const TKrxRecordID& id) {
  for (auto& index : indexes_) {
    if (oldRecord) {
      BuildKeys(*index, oldRecord, id);
      if (newRecord) {
        // Copied because the next BuildKeys overwrites index->full.
        std::vector<uint8_t> oldFull = index->full;
        BuildKeys(*index, newRecord, id);
        if (oldFull == index->full) continue;  // the key stays
        BuildKeys(*index, oldRecord, id);
      }
      index->tree->Delete(kEngine, {index->key.data(), index->full.data(), index->ref});
    }
    if (newRecord) {
      BuildKeys(*index, newRecord, id);
      index->tree->Insert(kEngine, {index->key.data(), index->full.data(), index->ref}, index->ref);
    }
  }
}

// Finds the first entry whose key equals the record's key, then walks forward while stored keys
// stay equal. With truncated key parts, each candidate's full key is rebuilt from its record. A
// candidate greater than ours ends the search, since entries further on cannot be equal. An entry
// for selfID itself is not a duplicate, so an update does not clash with its own record.
bool TKrxStreamTableData::HasDuplicate(int32_t /*session*/, int indexNo, const uint8_t* record,
                                       const TKrxRecordID* selfID) {
  Index& index = *indexes_.at(indexNo);
  index.keys->BuildKey(record, index.key.data(), index.full.data());
  TKrxKeyPath path;
  if (!index.tree->Find(kEngine, {index.key.data(), index.full.data(), nullptr}, TKrxFindMode::First, path))
    return false;
  std::vector<uint8_t> key(index.keys->KeyLength()), full(index.keys->FullKeyLength());
  uint8_t ref[kKrxRecordIDSize];
  for (;;) {
    index.tree->ReadEntry(kEngine, path, key.data(), ref);
    if (index.keys->CompareStored(index.key.data(), key.data()) != 0) return false;
    const TKrxRecordID other = KrxGetRecordID(ref, 0);
    bool equalFull = true;
    if (index.keys->HasTruncatedParts()) {
      if (!ReadSlot(other, readBuffer_.data())) throw EKrxException(KrxError::CannotRetrieveRecordForIndex);
      index.keys->BuildKey(readBuffer_.data(), key.data(), full.data());
      const int c = index.keys->CompareFull(index.full.data(), full.data());
      if (c < 0) return false;
      equalFull = c == 0;
    }
    if (equalFull && (!selfID || !(other == *selfID))) return true;
    if (!index.tree->Next(kEngine, path)) return false;
  }
}

// On any failure the engine session is rolled back and the definition is removed. The Index is
// popped only if BuildIndex got as far as appending one.
void TKrxStreamTableData::AddIndex(const TKrxIndexDef& def) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (IndexNoByName(def.name) >= 0) throw EKrxException(KrxError::IndexInvalidParams);
  indexDefs_.push_back(def);
  const size_t i = indexDefs_.size() - 1;
  try {
    BuildIndex(i);
    const int32_t root = TKrxBTree::CreateRoot(pm_, kEngine, static_cast<uint16_t>(indexes_[i]->keys->KeyLength()));
    indexDefs_[i].rootPageNo = root;
    indexes_[i]->tree->SetRootPageNo(root);
    FillIndex(*indexes_[i]);
    KeepPages();
  } catch (...) {
    db_.Rollback(kEngine);
    indexDefs_.pop_back();
    if (indexes_.size() > indexDefs_.size()) indexes_.pop_back();
    throw;
  }
}

// The tree is dropped and committed before the definition goes. Cursors are then renumbered: when
// index 1 is dropped, a cursor on 1 falls back to physical order, one on 2 moves to 1, and one on
// 0 is unchanged.
void TKrxStreamTableData::DropIndex(const std::string& name) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  const int i = IndexNoByName(name);
  if (i < 0) throw EKrxException(KrxError::IndexNotFound);
  indexes_[i]->tree->Drop(kEngine);
  KeepPages();
  indexDefs_.erase(indexDefs_.begin() + i);
  indexes_.erase(indexes_.begin() + i);
  for (TKrxCursor* c : cursors_) {
    if (c->activeIndex == i) c->activeIndex = -1;
    else if (c->activeIndex > i) --c->activeIndex;
  }
}

// Renaming a field to its own current name is allowed, because other equals f. Index columns and
// constraint names that match the old name under KrxSameName are rewritten to the new one.
void TKrxStreamTableData::RenameField(const std::string& oldName, const std::string& newName) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  const int f = fields_.FieldNoByName(oldName);
  const int other = fields_.IndexOf(newName);
  if (other >= 0 && other != f) throw EKrxException(KrxError::CannotRenameFieldExists, oldName, newName);
  const std::string previous = fields_[f].name;
  fields_[f].name = newName;
  for (TKrxIndexDef& d : indexDefs_)
    for (TKrxIndexColumnDef& c : d.columns)
      if (KrxSameName(c.fieldName, previous)) c.fieldName = newName;
  for (auto& c : constraints_) {
    if (KrxSameName(c->references[2].name, previous)) c->references[2].name = newName;
    if (auto* u = dynamic_cast<TKrxConstraintDefUnique*>(c.get()))
      for (auto& col : u->columns)
        if (KrxSameName(col.name, previous)) col.name = newName;
  }
}

// Runs the tree check on every index under the engine session.
void TKrxStreamTableData::CheckIndexes() {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  for (auto& index : indexes_) index->tree->Check(kEngine);
}

// Returns the record IDs in the index's entry order, read from the stored references.
std::vector<TKrxRecordID> TKrxStreamTableData::IndexOrder(int indexNo) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  std::vector<TKrxRecordID> ids;
  indexes_.at(indexNo)->tree->ForEach(kEngine, [&](const uint8_t*, const uint8_t* ref) {
    ids.push_back(KrxGetRecordID(ref, 0));
    return true;
  });
  return ids;
}

// ---------------------------------------------------------------- records

int64_t TKrxStreamTableData::SlotOf(const TKrxRecordID& id) const {
  // Returns -1 for a negative page or a slot beyond the page. With recordsPerPage_ of 8, ID {3, 5}
  // gives slot 29, and IdOf(29) gives {3, 5} back.
  if (id.pageNo < 0 || id.slot >= recordsPerPage_) return -1;
  return static_cast<int64_t>(id.pageNo) * recordsPerPage_ + id.slot;
}

TKrxRecordID TKrxStreamTableData::IdOf(int64_t slot) const {
  return {static_cast<int32_t>(slot / recordsPerPage_), static_cast<uint16_t>(slot % recordsPerPage_)};
}

int64_t TKrxStreamTableData::RecordPosition(const TKrxRecordID& id) const { return SlotOf(id); }

// Returns false for a slot that holds no record, but throws when an occupied slot cannot be read
// in full. It shares diskBuffer_ with WriteSlot.
bool TKrxStreamTableData::ReadSlot(const TKrxRecordID& id, uint8_t* record) {
  const int64_t slot = SlotOf(id);
  if (!Occupied(slot)) return false;
  const int64_t r = static_cast<int64_t>(diskBuffer_.size());
  // With a 40-byte disk record, slot 29 starts at stream offset 1160.
  records_->SetPosition(slot * r);
  if (records_->Read(diskBuffer_.data(), r) != r) throw EKrxException(KrxError::RecordNotFound);
  KrxRecordFromDisk(fields_, diskBuffer_.data(), record);
  return true;
}

void TKrxStreamTableData::WriteSlot(int64_t slot, const uint8_t* record) {
  const int64_t r = static_cast<int64_t>(diskBuffer_.size());
  KrxRecordToDisk(fields_, record, diskBuffer_.data());
  records_->SetPosition(slot * r);
  if (records_->Write(diskBuffer_.data(), r) != r) throw EKrxException(KrxError::RecordNotFound);
}

// Scans occupied_ from the slot next to id and moves id only on success. It returns false past
// either end, leaving id unchanged.
bool TKrxStreamTableData::PhysicalStep(TKrxRecordID& id, bool forward) {
  int64_t slot = SlotOf(id);
  for (slot += forward ? 1 : -1; slot >= 0 && slot < slotCount_; slot += forward ? 1 : -1) {
    if (occupied_[slot]) {
      id = IdOf(slot);
      return true;
    }
  }
  return false;
}

// Pending BLOB values of the buffer about to be overwritten are freed first. On false the cursor
// keeps its position, but those values are already gone.
bool TKrxStreamTableData::Position(TKrxCursor& cursor, const TKrxRecordID& id) {
  ReleasePending(cursor);
  if (cursor.record.size() != fields_.MemoryRecordSize()) cursor.record.assign(fields_.MemoryRecordSize(), 0);
  if (!ReadSlot(id, cursor.record.data())) return false;
  cursor.recordID = id;
  cursor.position = TKrxCursorPosition::OnRecord;
  return true;
}

// Pending BLOB values must be freed before the base class clears the buffer, or their numbers
// would be lost.
void TKrxStreamTableData::PrepareNewRecord(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  ReleasePending(cursor);
  TKrxTableData::PrepareNewRecord(cursor);
}

// The autoinc values are saved so that a failed assignment or constraint check leaves them as they
// were. Counters and the cursor change only after the pages commit.
void TKrxStreamTableData::InsertRecord(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  LetLingeringReadersGo();
  const int32_t session = cursor.session;
  if (cursor.record.size() != fields_.MemoryRecordSize()) throw EKrxException(KrxError::InvalidTableHeaderData);
  const std::vector<int64_t> savedAutoinc = autoincValues_;
  const auto savedLast = lastAutoinc_;
  try {
    AssignAutoIncValues(session, cursor.record.data());
    CheckConstraints(session, cursor.record.data(), nullptr);
  } catch (...) {
    autoincValues_ = savedAutoinc;
    lastAutoinc_ = savedLast;
    throw;
  }
  int64_t slot = slotCount_;
  // Reuses the first free slot if there is one; otherwise the record goes at the end of the
  // stream.
  if (!freeSlots_.empty()) slot = *freeSlots_.begin();
  const TKrxRecordID id = IdOf(slot);
  try {
    // Runs before WriteSlot because it may rewrite BLOB references in the buffer, and the
    // rewritten ones must be what is written.
    DropValuesNotIn(nullptr, cursor.record.data());
    WriteSlot(slot, cursor.record.data());
    if (slot == slotCount_) {
      ++slotCount_;
      occupied_.push_back(true);
    } else {
      freeSlots_.erase(slot);
      occupied_[slot] = true;
    }
    // Comes after the slot is marked occupied, because the full-key reader reads records through
    // ReadSlot, which rejects unoccupied slots.
    ChangeKeys(nullptr, cursor.record.data(), id);
    KeepPages();
  } catch (...) {
    db_.Rollback(kEngine);
    throw;
  }
  ++recordCount_;
  ++changeCounter_;
  cursor.recordID = id;
  cursor.position = TKrxCursorPosition::OnRecord;
}

// Reads the stored record into oldRecord_. An explicit autoinc value larger than the counter
// raises the counter, so later inserts do not reuse it.
void TKrxStreamTableData::UpdateRecord(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  LetLingeringReadersGo();
  const TKrxRecordID id = cursor.recordID;
  if (cursor.position != TKrxCursorPosition::OnRecord || !ReadSlot(id, oldRecord_.data()))
    throw EKrxException(KrxError::RecordNotFound);
  const std::vector<int64_t> savedAutoinc = autoincValues_;
  try {
    for (const TKrxFieldDef& f : fields_) {
      if (!f.IsAutoInc() || KrxRecordFieldIsNull(cursor.record.data(), f.fieldNo)) continue;
      const int64_t given = KrxGetRecordField(fields_, cursor.record.data(), f.fieldNo).AsInt64();
      if (given > autoincValues_[f.fieldNo]) autoincValues_[f.fieldNo] = given;
    }
    CheckConstraints(cursor.session, cursor.record.data(), &id);
  } catch (...) {
    autoincValues_ = savedAutoinc;
    throw;
  }
  try {
    // Old keys are built from oldRecord_ while the slot still holds the old record. BLOB
    // references are settled before the new record is written.
    ChangeKeys(oldRecord_.data(), cursor.record.data(), id);
    DropValuesNotIn(oldRecord_.data(), cursor.record.data());
    WriteSlot(SlotOf(id), cursor.record.data());
    KeepPages();
  } catch (...) {
    db_.Rollback(kEngine);
    throw;
  }
  ++changeCounter_;
}

// The neighbour is found before the keys are removed, because the index step locates the cursor's
// own entry in the tree.
void TKrxStreamTableData::DeleteRecord(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  LetLingeringReadersGo();
  const TKrxRecordID id = cursor.recordID;
  if (cursor.position != TKrxCursorPosition::OnRecord || !ReadSlot(id, oldRecord_.data()))
    throw EKrxException(KrxError::RecordNotFound);
  // The neighbour the cursor stays on: the next record, else the prior.
  ReleasePending(cursor);
  // Restores the buffer to the stored record, so an edited buffer cannot make the index step miss
  // the entry.
  std::memcpy(cursor.record.data(), oldRecord_.data(), oldRecord_.size());
  TKrxRecordID neighbour = id;
  bool hasNeighbour = cursor.activeIndex >= 0 ? IndexStep(cursor, true, neighbour) : PhysicalStep(neighbour, true);
  if (!hasNeighbour) {
    neighbour = id;
    hasNeighbour = cursor.activeIndex >= 0 ? IndexStep(cursor, false, neighbour) : PhysicalStep(neighbour, false);
  }
  try {
    ChangeKeys(oldRecord_.data(), nullptr, id);
    KeepPages();
  } catch (...) {
    db_.Rollback(kEngine);
    throw;
  }
  // Passing no new record erases every BLOB value the old record held.
  DropValuesNotIn(oldRecord_.data(), nullptr);
  const int64_t slot = SlotOf(id);
  occupied_[slot] = false;
  // Trailing free slots are trimmed. With occupied_ as 1,0,1,0,1, deleting slot 4 also drops slot
  // 3 from freeSlots_, leaving slotCount_ at 3 and the stream three records long.
  if (slot == slotCount_ - 1) {
    // The stream ends at the last occupied slot.
    while (slotCount_ > 0 && !occupied_[slotCount_ - 1]) {
      --slotCount_;
      occupied_.pop_back();
      freeSlots_.erase(slotCount_);
    }
    records_->SetSize(slotCount_ * static_cast<int64_t>(diskBuffer_.size()));
  } else {
    freeSlots_.insert(slot);
  }
  --recordCount_;
  ++changeCounter_;
  // Without a neighbour the cursor goes after the last record while records remain, and before the
  // first when the table is now empty.
  if (!hasNeighbour || !Position(cursor, neighbour)) {
    cursor.position = recordCount_ == 0 ? TKrxCursorPosition::BeforeFirst : TKrxCursorPosition::AfterLast;
    cursor.recordID = {};
  }
}

// Values still pending in some cursor's buffer are kept, and all others are erased. Every cursor
// is moved before the first record, but its buffer is left as it was.
void TKrxStreamTableData::Empty() {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  LetLingeringReadersGo();
  try {
    for (auto& index : indexes_) index->tree->Clear(kEngine);
    KeepPages();
  } catch (...) {
    db_.Rollback(kEngine);
    throw;
  }
  for (auto it = blobValues_.begin(); it != blobValues_.end();)
    it = pendingBlobs_.count(it->first) ? std::next(it) : blobValues_.erase(it);
  slotCount_ = 0;
  occupied_.clear();
  freeSlots_.clear();
  records_->SetSize(0);
  recordCount_ = 0;
  ++changeCounter_;
  for (TKrxCursor* c : cursors_) {
    c->position = TKrxCursorPosition::BeforeFirst;
    c->recordID = {};
  }
}

// The cursor is ignored: the count is shared by all sessions.
int64_t TKrxStreamTableData::RecordCount(TKrxCursor& /*cursor*/) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  return recordCount_;
}

// ---------------------------------------------------------------- reading

bool TKrxStreamTableData::IndexPath(TKrxCursor& cursor, TKrxKeyPath& path, bool& exact) {
  Index& index = *indexes_.at(cursor.activeIndex);
  BuildKeys(index, cursor.record.data(), cursor.recordID);
  exact = index.tree->Find(kEngine, {index.key.data(), index.full.data(), index.ref}, TKrxFindMode::First, path);
  return path.IsValid();
}

// The neighbour routine receives whether the path is valid and exact, so it can start from a near
// position when the cursor's own entry is not found.
bool TKrxStreamTableData::IndexStep(TKrxCursor& cursor, bool forward, TKrxRecordID& id) {
  TKrxKeyPath path;
  bool exact = false;
  const bool valid = IndexPath(cursor, path, exact);
  return KrxIndexNeighbourRecord(*indexes_.at(cursor.activeIndex)->tree, kEngine, path, valid, exact, forward, id);
}

// An empty table returns kKrxTableEmpty. Next from before the first record becomes First, and
// Prior from after the last becomes Last. Next or Prior from any other non-record position finds
// nothing and leaves the position as it is.
int TKrxStreamTableData::ReadRecord(TKrxCursor& cursor, TKrxReadMode mode) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (cursor.record.size() != fields_.MemoryRecordSize()) cursor.record.assign(fields_.MemoryRecordSize(), 0);
  if (recordCount_ == 0) {
    cursor.position = TKrxCursorPosition::BeforeFirst;
    cursor.recordID = {};
    return kKrxTableEmpty;
  }
  if (mode == TKrxReadMode::Next && cursor.position == TKrxCursorPosition::BeforeFirst) mode = TKrxReadMode::First;
  if (mode == TKrxReadMode::Prior && cursor.position == TKrxCursorPosition::AfterLast) mode = TKrxReadMode::Last;
  TKrxRecordID id = cursor.recordID;
  bool found = false;
  switch (mode) {
    case TKrxReadMode::First:
    case TKrxReadMode::Last: {
      const bool last = mode == TKrxReadMode::Last;
      if (cursor.activeIndex < 0) {
        const int64_t edge = last ? slotCount_ - 1 : 0;
        id = IdOf(edge);
        // The last slot is always occupied, because deletes trim trailing free slots, but slot 0
        // may be free; then the scan steps forward from it.
        found = occupied_[edge] || PhysicalStep(id, !last);
      } else {
        found = KrxIndexEdgeRecord(*indexes_.at(cursor.activeIndex)->tree, kEngine, last, id);
      }
      break;
    }
    case TKrxReadMode::Next:
    case TKrxReadMode::Prior: {
      const bool forward = mode == TKrxReadMode::Next;
      if (cursor.position != TKrxCursorPosition::OnRecord) break;
      found = cursor.activeIndex < 0 ? PhysicalStep(id, forward) : IndexStep(cursor, forward, id);
      if (!found) {
        ReleasePending(cursor);
        // Stepping off the end places the cursor after the last record; stepping off the start
        // places it before the first.
        cursor.position = forward ? TKrxCursorPosition::AfterLast : TKrxCursorPosition::BeforeFirst;
        cursor.recordID = {};
        return kKrxRecordNotFound;
      }
      break;
    }
    case TKrxReadMode::Current:
      // Current re-reads the stored record over the buffer, dropping any unposted edits in it.
      if (cursor.position != TKrxCursorPosition::OnRecord) return kKrxRecordNotFound;
      found = true;
      break;
  }
  if (!found || !Position(cursor, id)) return kKrxRecordNotFound;
  return kKrxRecordFound;
}

// Needs an active index. readBuffer_ is passed as scratch space, and the read callback goes
// through ReadSlot, so only occupied slots match.
bool TKrxStreamTableData::LocateByKey(TKrxCursor& cursor, const std::vector<TKrxVariant>& values,
                                      TKrxLocateMode mode) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (cursor.activeIndex < 0) throw EKrxException(KrxError::NoActiveIndexForKeySearch);
  const Index& index = *indexes_.at(cursor.activeIndex);
  const auto read = [&](const TKrxRecordID& id, uint8_t* record) { return ReadSlot(id, record); };
  TKrxRecordID id;
  if (!KrxSearchRecordIndex(pm_, kEngine, *index.keys, index.tree->RootPageNo(), values, mode, read,
                            readBuffer_.data(), id))
    return false;
  return Position(cursor, id);
}

// Record numbers are 1-based and clamped: with 7 records, k of 0 goes to 1 and k of 100 goes to 7.
// Physical order counts occupied slots one by one; index order goes to entry k−1.
void TKrxStreamTableData::GoToRecordNumber(TKrxCursor& cursor, int64_t k) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (recordCount_ == 0) {
    cursor.position = TKrxCursorPosition::BeforeFirst;
    cursor.recordID = {};
    return;
  }
  k = std::clamp<int64_t>(k, 1, recordCount_);
  TKrxRecordID id;
  if (cursor.activeIndex < 0) {
    int64_t seen = 0, slot = 0;
    for (; slot < slotCount_; ++slot)
      if (occupied_[slot] && ++seen == k) break;
    if (slot == slotCount_) throw EKrxException(KrxError::CannotSetRecNoGreater);
    id = IdOf(slot);
  } else {
    Index& index = *indexes_.at(cursor.activeIndex);
    TKrxKeyPath path;
    index.tree->PathOfEntryNumber(kEngine, k - 1, path);
    uint8_t ref[kKrxRecordIDSize];
    index.tree->ReadEntry(kEngine, path, nullptr, ref);
    id = KrxGetRecordID(ref, 0);
  }
  if (!Position(cursor, id)) throw EKrxException(KrxError::RecordNotFound);
}

// In physical order the number is the count of occupied slots before this one, plus one: with
// occupied_ as 1,0,1,1, slot 3 is record 3.
int64_t TKrxStreamTableData::GetRecordNumber(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (cursor.position != TKrxCursorPosition::OnRecord) return -1;
  if (cursor.activeIndex < 0) {
    const int64_t slot = SlotOf(cursor.recordID);
    return std::count(occupied_.begin(), occupied_.begin() + slot, true) + 1;
  }
  TKrxKeyPath path;
  bool exact = false;
  if (!IndexPath(cursor, path, exact) || !exact)
    throw EKrxException(KrxError::CannotFindRecordPositionInIndex, cursor.activeIndex, cursor.recordID.pageNo,
                        cursor.recordID.slot);
  return indexes_.at(cursor.activeIndex)->tree->EntryNumber(kEngine, path) + 1;
}

double TKrxStreamTableData::GetRecordPosition(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (cursor.position != TKrxCursorPosition::OnRecord || slotCount_ == 0) return -1;
  // Slot over slot count: slot 3 of 4 gives 0.75. The last slot is slotCount_−1, so the result
  // never reaches 1.
  if (cursor.activeIndex < 0) return static_cast<double>(SlotOf(cursor.recordID)) / static_cast<double>(slotCount_);
  TKrxKeyPath path;
  bool exact = false;
  if (!IndexPath(cursor, path, exact) || !exact)
    throw EKrxException(KrxError::CannotFindRecordPositionInIndex, cursor.activeIndex, cursor.recordID.pageNo,
                        cursor.recordID.slot);
  return path.Fraction();
}

void TKrxStreamTableData::GoToRecordPosition(TKrxCursor& cursor, double fraction) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // NaN goes to 0 and other values are clamped to the range 0 to 1.
  fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  TKrxRecordID id;
  bool found = false;
  if (recordCount_ > 0 && cursor.activeIndex >= 0) {
    Index& index = *indexes_.at(cursor.activeIndex);
    TKrxKeyPath path;
    found = index.tree->PathOfFraction(kEngine, fraction, path);
    if (found) {
      uint8_t ref[kKrxRecordIDSize];
      index.tree->ReadEntry(kEngine, path, nullptr, ref);
      id = KrxGetRecordID(ref, 0);
    }
  } else if (recordCount_ > 0) {
    // The first record at or after the slot, else the last record.
    const int64_t target = std::min<int64_t>(static_cast<int64_t>(fraction * static_cast<double>(slotCount_)),
                                             slotCount_ - 1);
    id = IdOf(target);
    found = occupied_[target] || PhysicalStep(id, true);
    if (!found) {
      id = IdOf(target);
      found = PhysicalStep(id, false);
    }
  }
  // When nothing is found, the buffer's pending values are freed before the cursor goes before the
  // first record.
  if (!found) {
    ReleasePending(cursor);
    cursor.position = TKrxCursorPosition::BeforeFirst;
    cursor.recordID = {};
    return;
  }
  if (!Position(cursor, id)) throw EKrxException(KrxError::RecordNotFound);
}

// ---------------------------------------------------------------- BLOBs

void TKrxStreamTableData::BlobNumbers(const uint8_t* record, std::vector<int32_t>& numbers) const {
  numbers.clear();
  if (!record) return;
  for (const TKrxFieldDef& f : fields_)
    if (f.IsBlob() && !KrxRecordFieldIsNull(record, f.fieldNo))
      numbers.push_back(KrxGetBlobRef(record, f.memoryOffset).pageNo);
}

// Only numbers still in pendingBlobs_ are freed; values belonging to posted records stay.
void TKrxStreamTableData::ReleasePending(TKrxCursor& cursor) {
  if (pendingBlobs_.empty() || cursor.record.size() != fields_.MemoryRecordSize()) return;
  std::vector<int32_t> numbers;
  BlobNumbers(cursor.record.data(), numbers);
  for (int32_t n : numbers)
    if (pendingBlobs_.erase(n)) blobValues_.erase(n);
}

// Example: the old record holds 7, and the new buffer keeps 7 and refers to 9, which is owned by
// another record. Value 9 is copied under the next free number, say 12, and the buffer's reference
// is rewritten to 12. Any old number not among 7 and 12 is then erased.
void TKrxStreamTableData::DropValuesNotIn(const uint8_t* oldRecord, uint8_t* newRecord) {
  // The values of the new record become its own: those set in the buffer,
  // those it keeps from the old record; a value it shares with another
  // record (a copied buffer) is copied.
  std::vector<int32_t> oldNumbers, newNumbers;
  BlobNumbers(oldRecord, oldNumbers);
  if (newRecord) {
    uint8_t* record = newRecord;
    for (const TKrxFieldDef& f : fields_) {
      if (!f.IsBlob() || KrxRecordFieldIsNull(record, f.fieldNo)) continue;
      const int32_t n = KrxGetBlobRef(record, f.memoryOffset).pageNo;
      // A pending value becomes the record's own simply by leaving the pending set.
      if (pendingBlobs_.erase(n)) continue;
      if (std::find(oldNumbers.begin(), oldNumbers.end(), n) != oldNumbers.end()) continue;
      auto it = blobValues_.find(n);
      if (it == blobValues_.end()) throw EKrxException(KrxError::CannotReadBlobFieldValue);
      const int32_t copy = nextBlobNumber_++;
      blobValues_[copy] = it->second;
      KrxPutBlobRef(record, f.memoryOffset, {copy, kKrxLargeBlobID});
    }
    BlobNumbers(newRecord, newNumbers);
  }
  for (int32_t n : oldNumbers)
    if (std::find(newNumbers.begin(), newNumbers.end(), n) == newNumbers.end()) blobValues_.erase(n);
}

// Returns an empty vector for a non-BLOB field, a buffer of the wrong size or a null field. It
// throws when the number has no value, and the bytes come back as a copy.
std::vector<uint8_t> TKrxStreamTableData::GetBlobData(TKrxCursor& cursor, int fieldNo) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (fieldNo < 0 || fieldNo >= static_cast<int>(fields_.Count()))
    throw EKrxException(KrxError::InvalidFieldNumber, fieldNo, static_cast<int>(fields_.Count()));
  const TKrxFieldDef& f = fields_[fieldNo];
  if (!f.IsBlob() || cursor.record.size() != fields_.MemoryRecordSize() ||
      KrxRecordFieldIsNull(cursor.record.data(), fieldNo))
    return {};
  auto it = blobValues_.find(KrxGetBlobRef(cursor.record.data(), f.memoryOffset).pageNo);
  if (it == blobValues_.end()) throw EKrxException(KrxError::CannotReadBlobFieldValue);
  return it->second.stored;
}

// A previous value that was still pending is freed at once. A posted one stays until the record is
// updated and DropValuesNotIn drops it.
void TKrxStreamTableData::SetBlobData(TKrxCursor& cursor, int fieldNo, const uint8_t* data, size_t size) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (fieldNo < 0 || fieldNo >= static_cast<int>(fields_.Count()))
    throw EKrxException(KrxError::InvalidFieldNumber, fieldNo, static_cast<int>(fields_.Count()));
  const TKrxFieldDef& f = fields_[fieldNo];
  if (!f.IsBlob()) throw EKrxException(KrxError::FieldNumberNotFound, fieldNo);
  if (cursor.record.size() != fields_.MemoryRecordSize()) {
    cursor.record.assign(fields_.MemoryRecordSize(), 0);
    KrxClearRecordBuffer(fields_, cursor.record.data());
  }
  uint8_t* record = cursor.record.data();
  if (!KrxRecordFieldIsNull(record, fieldNo)) {
    const int32_t previous = KrxGetBlobRef(record, f.memoryOffset).pageNo;
    if (pendingBlobs_.erase(previous)) blobValues_.erase(previous);
  }
  // Zero bytes make the field null, with reference {-1, -1}, and add no value.
  if (size == 0) {
    KrxPutBlobRef(record, f.memoryOffset, {-1, -1});
    KrxRecordSetFieldNull(record, fieldNo, true);
    return;
  }
  // Every non-empty set takes a fresh number and marks it pending until the record is posted or
  // the cursor moves on.
  const int32_t n = nextBlobNumber_++;
  TKrxBlobValue& value = blobValues_[n];
  value.stored.assign(data, data + size);
  value.uncompressedSize = static_cast<int64_t>(size);
  pendingBlobs_.insert(n);
  KrxPutBlobRef(record, f.memoryOffset, {n, kKrxLargeBlobID});
  KrxRecordSetFieldNull(record, fieldNo, false);
}

}  // namespace krx
