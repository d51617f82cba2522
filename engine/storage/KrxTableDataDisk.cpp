/*
 * Keeps a table in the database file. A metadata file holds the field, index and constraint
 * definitions and the index roots. A most-updated file holds the autoinc values, change counter
 * and record count. Records sit in fixed slots on record pages, which the record page index lists
 * with their occupied counts. A process-wide registry shares one object per database and name and
 * keeps recent and uncommitted tables alive. Static functions create, open, drop, rename and
 * restructure tables under the tables lock. Record writes take the write lock, check constraints,
 * change slots and index trees, then commit or keep the table for the transaction.
 */
#include "KrxTableDataDisk.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include "KrxCompression.h"
#include "KrxStreamCompressedBLOB.h"
#include "KrxException.h"
#include "KrxRecordIndexSearch.h"
#include "KrxTableMetadataCache.h"

namespace krx {
namespace {

constexpr uint16_t kRecordPageType = kKrxRecordPageType;
// Structural work (creating, dropping, renaming, restructuring, loading at open) runs in this
// session rather than the caller's.
constexpr int32_t kEngine = kKrxEngineSession;

// The table data objects alive in this process, by database and name.
struct Registry {
  // Guards every map of the registry.
  std::mutex mutex;
  // Weak references, so the registry alone never keeps a table alive. The key is the database's
  // address and the name's KrxNameKey form.
  std::map<std::pair<const TKrxDiskDatabaseData*, std::string>, std::weak_ptr<TKrxDiskTableData>> tables;

  static Registry& Instance() {
    static Registry registry;
    return registry;
  }
  std::shared_ptr<TKrxDiskTableData> Find(const TKrxDiskDatabaseData& db, const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex);
    auto it = tables.find({&db, KrxNameKey(name)});
    if (it == tables.end()) return nullptr;
    // An expired entry is erased when looked up, so a table whose last owner let go is loaded
    // afresh next time.
    auto table = it->second.lock();
    if (!table) tables.erase(it);
    return table;
  }
  void Put(const TKrxDiskDatabaseData& db, const std::string& name, const std::shared_ptr<TKrxDiskTableData>& t) {
    std::lock_guard<std::mutex> guard(mutex);
    tables[{&db, KrxNameKey(name)}] = t;
  }
  void Remove(const TKrxDiskDatabaseData& db, const std::string& name) {
    // Declared before the guard, so it is destroyed after the guard has unlocked: a table's
    // destructor never runs while the registry mutex is held.
    std::shared_ptr<TKrxDiskTableData> removed;  // let go of outside the lock
    std::lock_guard<std::mutex> guard(mutex);
    auto it = tables.find({&db, KrxNameKey(name)});
    if (it == tables.end()) return;
    removed = it->second.lock();
    tables.erase(it);
    auto list = recent.find(&db);
    // The object also leaves the recent list, which would otherwise keep a dropped or renamed
    // table alive.
    if (removed && list != recent.end()) std::erase(list->second, removed);
  }

  // The tables a database used last stay loaded between its statements:
  // loading one (its field list, its index objects, its record manager)
  // costs more than a short statement's own work. A table found again is
  // checked against the file as before, where other processes write it.
  static constexpr size_t kRecentTables = 16;
  // Per database, with the most recently used table at the front.
  std::map<const TKrxDiskDatabaseData*, std::deque<std::shared_ptr<TKrxDiskTableData>>> recent;

  void Touch(const TKrxDiskDatabaseData& db, const std::shared_ptr<TKrxDiskTableData>& table) {
    std::shared_ptr<TKrxDiskTableData> evicted;  // let go of outside the lock
    std::lock_guard<std::mutex> guard(mutex);
    auto& list = recent[&db];
    // A table already at the front needs no move; this is the common case of one table opened
    // statement after statement.
    if (!list.empty() && list.front() == table) return;
    // Example: with 16 entries, a newly touched table goes to the front and makes 17, so the one
    // at the back moves into evicted and is destroyed after the lock is released.
    std::erase(list, table);
    list.push_front(table);
    if (list.size() <= kRecentTables) return;
    evicted = std::move(list.back());
    list.pop_back();
  }
  // The table objects of a database alive now.
  std::vector<std::shared_ptr<TKrxDiskTableData>> Loaded(const TKrxDiskDatabaseData& db) {
    // Returns only tables some owner still holds; expired entries are left for Find to erase.
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<std::shared_ptr<TKrxDiskTableData>> loaded;
    for (const auto& [key, weak] : tables)
      if (key.first == &db)
        if (auto table = weak.lock()) loaded.push_back(std::move(table));
    return loaded;
  }

  // A table a session changed but has not committed must outlive the
  // statement: its record count, change counter and autoinc values are only
  // in memory and in the session's private pages, and a table loaded afresh
  // reads the committed ones.
  std::map<std::pair<const TKrxDiskDatabaseData*, int32_t>, std::vector<std::shared_ptr<TKrxDiskTableData>>> kept;

  void Keep(const TKrxDiskDatabaseData& db, int32_t session, std::shared_ptr<TKrxDiskTableData> table) {
    std::lock_guard<std::mutex> guard(mutex);
    // A table is kept at most once per database and session, compared by pointer.
    auto& list = kept[{&db, session}];
    for (const auto& t : list)
      if (t == table) return;
    list.push_back(std::move(table));
  }
  void Release(const TKrxDiskDatabaseData& db, int32_t session) {
    std::vector<std::shared_ptr<TKrxDiskTableData>> released;
    {
      std::lock_guard<std::mutex> guard(mutex);
      auto it = kept.find({&db, session});
      if (it == kept.end()) return;
      // The kept tables move out under the lock and are destroyed when the function returns, after
      // the guard's block has closed.
      released.swap(it->second);
      kept.erase(it);
    }
  }
  void ReleaseAll(const TKrxDiskDatabaseData& db) {
    // Both the recent list and every session's kept tables of this database move into released,
    // which outlives the guard.
    std::vector<std::shared_ptr<TKrxDiskTableData>> released;  // let go of outside the lock
    std::lock_guard<std::mutex> guard(mutex);
    if (auto list = recent.find(&db); list != recent.end()) {
      for (auto& t : list->second) released.push_back(std::move(t));
      recent.erase(list);
    }
    for (auto it = kept.begin(); it != kept.end();) {
      if (it->first.first != &db) {
        ++it;
        continue;
      }
      for (auto& t : it->second) released.push_back(std::move(t));
      it = kept.erase(it);
    }
  }
};

// Holds the database's tables lock for a scope (always, or only where other
// processes write the file). Where they do, the table list is read again
// under it: they create, drop and rename tables.
class TableListScope {
 public:
  // Shared means the database's table locks are active; that is also the case where the list is
  // reread.
  TableListScope(TKrxDiskDatabaseData& db, bool always) : db_(db), locked_(always || Shared(db)) {
    if (locked_) db_.DiskPageManager().LockTables();
    try {
      // A throwing constructor gets no destructor call, so the lock is released here before
      // rethrowing.
      if (Shared(db_)) db_.TableList().Load(kEngine);
    } catch (...) {
      Unlock();
      throw;
    }
  }
  ~TableListScope() { Unlock(); }
  TableListScope(const TableListScope&) = delete;
  TableListScope& operator=(const TableListScope&) = delete;

  static bool Shared(TKrxDiskDatabaseData& db) { return db.TableLocks().Active(); }

 private:
  void Unlock() {
    // locked_ is cleared first so a second call does nothing. An unlock failure is swallowed
    // because this runs from the destructor.
    if (!locked_) return;
    locked_ = false;
    try {
      db_.DiskPageManager().UnlockTables();
    } catch (...) {
    }
  }

  TKrxDiskDatabaseData& db_;
  bool locked_;
};

// After a failed change of the table list the list is read again: the
// cached copy may hold what was rolled back.
void ReloadTableList(TKrxDiskDatabaseData& db) {
  // Errors are swallowed: this runs inside catch blocks that rethrow the original exception.
  try {
    db.TableList().Load(kEngine);
  } catch (...) {
  }
}

// Another session of any process that has the table open or locked would
// be left with pages that are no longer the table's: the session that drops
// or renames it must get the table's exclusive lock. It is let go at once;
// the tables lock, held until the change is committed, keeps the table from
// being opened meanwhile.
void RefuseWhileUsedElsewhere(TKrxDiskDatabaseData& db, int32_t session, int32_t lockKey, KrxError refused,
                              const std::string& name) {
  TKrxDatabaseTableLockManager& locks = db.TableLocks();
  // When the exclusive lock cannot be had within the given pause and attempts, the caller's error
  // is raised with the table's name.
  if (!locks.LockTable(session, lockKey, kKrxLockExclusive, 100, 50)) throw EKrxException(refused, name);
  locks.UnlockTable(session, lockKey, kKrxLockExclusive);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

TKrxDiskTableData::TKrxDiskTableData(TKrxDiskDatabaseData& db, std::string name)
    : TKrxTableData(std::move(name)),
      db_(db),
      pm_(db.PageManager()),
      metaFile_(db.PageManager(), 8),
      mostUpdatedFile_(db.PageManager(), 9),
      lockFile_(db.DiskPageManager(), 7) {}

TKrxDiskTableData::~TKrxDiskTableData() = default;

bool TKrxDiskTableData::TableExists(TKrxDiskDatabaseData& db, const std::string& name) {
  // The database's critical section is taken before the tables lock, the same order used by every
  // entry point here.
  std::lock_guard<std::recursive_mutex> guard(db.CriticalSection());
  TableListScope list(db, false);
  return db.TableList().Exists(name);
}

std::vector<std::string> TKrxDiskTableData::TableNames(TKrxDiskDatabaseData& db) {
  std::lock_guard<std::recursive_mutex> guard(db.CriticalSection());
  TableListScope list(db, false);
  return db.TableList().TableNames();
}

void TKrxDiskTableData::SetUpRecordManager() {
  // The number of slots per page follows from the page data size and the disk record size. Zero
  // means a single record does not fit on a page.
  recordsPerPage_ = KrxRecordsPerPage(pm_.PageDataSize(), fields_.DiskRecordSize());
  if (recordsPerPage_ <= 0) throw EKrxException(KrxError::RecordTooLarge);
  // readBuffer_ is shared by the index key reader, HasDuplicate and LocateByKey, each of which
  // sets it before use.
  diskBuffer_.assign(fields_.DiskRecordSize(), 0);
  readBuffer_.assign(fields_.MemoryRecordSize(), 0);
  // An existing page index is told the new slot count.
  if (pageIndex_) pageIndex_->SetRecordsPerPage(recordsPerPage_);
}

void TKrxDiskTableData::Define(const TKrxTableDefinition& def) {
  if (def.fields.Count() == 0) throw EKrxException(KrxError::NoFieldsSpecified);
  def.fields.CheckBlobCompressionModes(name_);
  // Fields are copied and laid out before SetUpRecordManager, which needs their disk size.
  fields_ = def.fields;
  fields_.Layout();
  SetUpRecordManager();
  indexDefs_ = def.indexes;
  // Constraints are copied through their stored form.
  std::vector<uint8_t> stored;
  // Writing each constraint and reading the bytes back gives this table its own objects, since the
  // definition holds them in unique_ptrs that cannot be copied.
  for (const auto& c : def.constraints) c->Write(stored);
  for (size_t offset = 0; offset < stored.size();)
    constraints_.push_back(TKrxConstraintDef::Read(stored.data(), stored.size(), offset));
  // A constraint whose second reference has no name gets this table's name.
  for (const auto& c : constraints_)
    if (c->references[1].name.empty()) c->references[1].name = name_;
  // The BLOB fields are examined up to the first with a block size.
  for (const TKrxFieldDef& f : fields_) {
    if (!f.IsBlob()) continue;
    if (f.blobBlockSize > 0) break;
    throw EKrxException(KrxError::BlobBlockSizeZeroForField, f.name);
  }
}

// Builds every page structure of a new table in the engine session without committing; the caller
// adds the returned entry to the list and commits both together.
TKrxTableListEntry TKrxDiskTableData::WriteNewTable(int32_t tableID) {
  TKrxTableListEntry entry;
  entry.name = name_;
  entry.tableID = tableID;
  // The lock file is sized from the database's connection limit, and is never below 1.
  entry.locksPageNo = lockFile_.Create(std::max<int32_t>(1, 12 * db_.MaxConnections()));
  entry.metaDataPageNo = metaFile_.Create(kEngine);
  entry.mostUpdatedPageNo = mostUpdatedFile_.Create(kEngine);
  tableID_ = tableID;
  // Autoinc values are seeded and written before any record exists, so the most-updated file
  // starts with the initial values.
  SeedAutoIncValues();
  WriteMostUpdated(kEngine);
  // A root of -1 means no tree yet; Create makes one.
  pageIndex_ = std::make_unique<TKrxBTreeRecordPageIndex>(pm_, -1, recordsPerPage_);
  pageIndex_->Create(kEngine);
  if (fields_.HasBlobs()) {
    TKrxBTreeBlobPageIndex blobIndex(pm_, -1);
    blobPageIndexRoot_ = blobIndex.Create(kEngine);
    blobs_ = std::make_unique<TKrxDiskBlobManager>(pm_, blobPageIndexRoot_);
  }
  // Each index object is built before its tree, because CreateIndexTree needs its key layout.
  // There is nothing to fill yet, since the table has no records.
  for (size_t i = 0; i < indexDefs_.size(); ++i) {
    BuildIndex(i);
    CreateIndexTree(kEngine, i, false);
  }
  // Metadata is written last because it records the root page numbers just created.
  WriteMetadata(kEngine);
  return entry;
}

void TKrxDiskTableData::DeleteTablePages(int32_t session) {
  // Order matters. BLOBs are found through records, so they go first; record pages are found
  // through the page index, so they go before the index is dropped.
  if (blobs_) DeleteAllBlobs(session);
  DeleteAllRecords(session);
  pageIndex_->Drop(session);
  for (auto& index : indexes_) index->tree->Drop(session);
  if (blobs_) blobs_->Index().Drop(session);
  metaFile_.Delete(session);
  mostUpdatedFile_.Delete(session);
  lockFile_.Delete(session);
}

void TKrxDiskTableData::CreateTable(TKrxDiskDatabaseData& db, const std::string& name, const TKrxTableDefinition& def) {
  std::lock_guard<std::recursive_mutex> dbGuard(db.CriticalSection());
  if (def.fields.Count() == 0) throw EKrxException(KrxError::NoFieldsSpecified);
  // Checked against the cached list before any page is written; checked again under the tables
  // lock below.
  if (db.TableList().Exists(name)) throw EKrxException(KrxError::TableAlreadyExists, name);
  // A local object: the created table is not registered, and OpenTable loads it from the list.
  TKrxDiskTableData t(db, name);
  t.Define(def);
  // The object ID is taken before the tables lock is held.
  const int32_t tableID = db.GetNextObjectID();
  TableListScope list(db, true);
  try {
    // Another process may have made the table since this one last looked.
    if (db.TableList().Exists(name)) throw EKrxException(KrxError::TableAlreadyExists, name);
    db.TableList().Add(kEngine, t.WriteNewTable(tableID));
    db.Commit(kEngine, false);
  } catch (...) {
    // Rolling back undoes the pages and the list entry; the list is then reread, since its cached
    // copy may hold the rolled-back entry.
    db.Rollback(kEngine);
    ReloadTableList(db);
    throw;
  }
}

std::shared_ptr<TKrxDiskTableData> TKrxDiskTableData::OpenTable(TKrxDiskDatabaseData& db, const std::string& name,
                                                                 bool repair) {
  std::lock_guard<std::recursive_mutex> dbGuard(db.CriticalSection());
  auto existing = Registry::Instance().Find(db, name);
  // In a file no other process writes, a registered object is current and is returned without
  // touching the list.
  if (existing && !TableListScope::Shared(db)) {
    Registry::Instance().Touch(db, existing);
    return existing;
  }
  // Where other processes write the file, the table is looked up in the
  // list as it stands, and a table object loaded before is checked against
  // what they may have changed since.
  TableListScope list(db, false);
  TKrxTableListEntry entry;
  if (!db.TableList().Find(name, entry)) {
    // A registered object whose table is no longer listed leaves the registry before the error is
    // raised.
    if (existing) Registry::Instance().Remove(db, name);
    throw EKrxException(KrxError::TableNotExists, name);
  }
  if (existing) {
    // Refresh compares the loaded table with the list entry and reloads what another process
    // changed.
    existing->Refresh(entry);
    Registry::Instance().Touch(db, existing);
    return existing;
  }
  auto table = std::make_shared<TKrxDiskTableData>(db, entry.name);
  table->Load(kEngine, entry, repair);
  // listed_ marks the object as reached through the list, so RefreshFromList acts on it later.
  table->listed_ = true;
  Registry::Instance().Put(db, name, table);
  Registry::Instance().Touch(db, table);
  return table;
}

// Metadata is read before the most-updated file, whose field count must match the fields just
// loaded.
void TKrxDiskTableData::Load(int32_t session, const TKrxTableListEntry& entry, bool repair) {
  tableID_ = entry.tableID;
  metaFile_.Open(entry.metaDataPageNo);
  mostUpdatedFile_.Open(entry.mostUpdatedPageNo);
  lockFile_.Open(entry.locksPageNo);
  ReadMetadata(session);
  try {
    ReadMostUpdated(session);
  } catch (const EKrxException&) {
    // With repair, a most-updated file that cannot be read or does not match is replaced by
    // rebuilding the record page index from the pages themselves.
    if (!repair) throw;
    RebuildRecordPageIndex(session);
  }
}

void TKrxDiskTableData::Refresh(const TKrxTableListEntry& entry) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // While a cursor is attached the table's open lock keeps every other
  // process's change of it out: nothing to look for.
  if (!cursors_.empty()) return;
  // The entry names the same table only when the ID and the start pages of all three files match.
  const bool sameTable = entry.tableID == tableID_ && entry.metaDataPageNo == metaFile_.StartPageNo() &&
                         entry.mostUpdatedPageNo == mostUpdatedFile_.StartPageNo() &&
                         entry.locksPageNo == lockFile_.StartPageNo();
  if (sameTable) {
    // The stored metadata bytes are compared with those last loaded or written; equal bytes mean
    // the definition is unchanged.
    if (metaFile_.ReadAll(kEngine, true) == loadedMetadata_) return;
    // Another process added or dropped an index or renamed a field: the
    // indexes maintained from now on are those of the stored definition.
    ReadMetadata(kEngine);
    ReadMostUpdated(kEngine);
    return;
  }
  // The name stands for another table now (dropped and made again, or
  // rebuilt by a restructure): everything is loaded afresh.
  indexes_.clear();
  temporaryPages_.reset();
  pagesSerial_ = TKrxDiskTablePagesCacheManager::NewTableSerial();
  metaFile_.Close();
  mostUpdatedFile_.Close();
  lockFile_.Close();
  Load(kEngine, entry, false);
}

void TKrxDiskTableData::RefreshFromList() {
  // Does nothing for an object not reached through the list, or where no other process shares the
  // file. The callers here hold the tables lock, so the list read is current.
  if (!listed_ || !TableListScope::Shared(db_)) return;
  TKrxTableListEntry entry;
  if (!db_.TableList().Find(name_, entry)) throw EKrxException(KrxError::TableNotExists, name_);
  Refresh(entry);
}

void TKrxDiskTableData::RestoreAutoIncValues(int32_t session, const std::vector<int64_t>& values) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // Exactly one value per field is accepted; the values are written to the most-updated file at
  // once in the given session.
  if (values.size() != fields_.Count()) throw EKrxException(KrxError::InvalidTableHeaderData);
  autoincValues_ = values;
  WriteMostUpdated(session);
}

void TKrxDiskTableData::DropTable(TKrxDiskDatabaseData& db, const std::string& name, int32_t session) {
  std::lock_guard<std::recursive_mutex> dbGuard(db.CriticalSection());
  auto open = Registry::Instance().Find(db, name);
  // Lingering readers are told to let go first, so only cursors still attached after that block
  // the drop.
  if (open) open->LetLingeringReadersGo();
  if (open && open->AttachedCursors() > 0) throw EKrxException(KrxError::CannotDeleteOpenTable, name);
  TableListScope list(db, true);
  TKrxTableListEntry entry;
  if (!db.TableList().Find(name, entry)) throw EKrxException(KrxError::TableNotExists, name);
  RefuseWhileUsedElsewhere(db, session, entry.locksPageNo, KrxError::CannotDeleteOpenTable, name);
  try {
    // A fresh object loaded from the current entry supplies the pages to free, so they are those
    // the list names now.
    TKrxDiskTableData t(db, entry.name);
    t.Load(kEngine, entry, false);
    // The lock manager forgets the lock file before its pages are freed with the rest.
    db.TableLocks().ForgetFile(entry.locksPageNo);
    t.DeleteTablePages(kEngine);
    db.TableList().Delete(kEngine, entry.name);
    db.Commit(kEngine, false);
  } catch (...) {
    db.Rollback(kEngine);
    ReloadTableList(db);
    throw;
  }
  // The registry entry goes only after the commit; on failure the object stays registered.
  Registry::Instance().Remove(db, name);
}

void TKrxDiskTableData::RenameTable(TKrxDiskDatabaseData& db, const std::string& name, const std::string& newName,
                                    int32_t session) {
  std::lock_guard<std::recursive_mutex> dbGuard(db.CriticalSection());
  auto open = Registry::Instance().Find(db, name);
  if (open) open->LetLingeringReadersGo();
  if (open && open->AttachedCursors() > 0) throw EKrxException(KrxError::CannotRenameOpenTable, name);
  TableListScope list(db, true);
  TKrxTableListEntry entry;
  if (!db.TableList().Find(name, entry)) throw EKrxException(KrxError::TableNotExists, name);
  // Renaming to the same name in another case is allowed; any other existing name refuses.
  if (!KrxSameName(name, newName) && db.TableList().Exists(newName))
    throw EKrxException(KrxError::TableAlreadyExists, newName);
  RefuseWhileUsedElsewhere(db, session, entry.locksPageNo, KrxError::CannotRenameOpenTable, name);
  try {
    // The table's pages stay as they are; only its list entry changes.
    db.TableList().Rename(kEngine, name, newName);
    db.Commit(kEngine, false);
  } catch (...) {
    db.Rollback(kEngine);
    ReloadTableList(db);
    throw;
  }
  // The object registered under the old name leaves the registry, so opening by the new name loads
  // afresh.
  Registry::Instance().Remove(db, name);
}

void TKrxDiskTableData::RestructureTable(TKrxDiskDatabaseData& db, const std::string& name,
                                         const TKrxTableDefinition& def, int32_t session, const TKrxTableCopy& copy) {
  std::lock_guard<std::recursive_mutex> dbGuard(db.CriticalSection());
  auto open = Registry::Instance().Find(db, name);
  if (open && open->AttachedCursors() > 0) throw EKrxException(KrxError::CannotDeleteOpenTable, name);
  // The tables lock is held from the first page of the new table to the
  // commit: no process opens the table meanwhile.
  TableListScope list(db, true);
  TKrxTableListEntry oldEntry;
  if (!db.TableList().Find(name, oldEntry)) throw EKrxException(KrxError::TableNotExists, name);
  RefuseWhileUsedElsewhere(db, session, oldEntry.locksPageNo, KrxError::CannotDeleteOpenTable, name);
  // The new definition is checked before an object ID is taken, so an invalid definition raises
  // before anything is allocated.
  auto rebuilt = std::make_shared<TKrxDiskTableData>(db, oldEntry.name);
  rebuilt->Define(def);
  const int32_t tableID = db.GetNextObjectID();
  try {
    // One commit of the engine's session: the new table's pages, the list
    // entry that names them and the old table's pages freed. Until it is
    // durable the file holds the old table; afterwards the new one.
    TKrxTableListEntry entry = rebuilt->WriteNewTable(tableID);
    // The old table is read through a fresh object loaded from its list entry.
    auto old = std::make_shared<TKrxDiskTableData>(db, oldEntry.name);
    old->Load(kEngine, oldEntry, false);
    // Between BeginFill and EndFill, inserts append to pages in order; EndFill lists the last page
    // and writes the counts. The copy callback gets both tables and the engine session.
    rebuilt->BeginFill();
    copy(old, rebuilt, kEngine);
    rebuilt->EndFill(kEngine);
    db.TableLocks().ForgetFile(oldEntry.locksPageNo);
    old->DeleteTablePages(kEngine);
    // Replace keeps the name and points it at the new table's entry.
    db.TableList().Replace(kEngine, oldEntry.name, entry);
    db.Commit(kEngine, false);
  } catch (...) {
    db.Rollback(kEngine);
    ReloadTableList(db);
    throw;
  }
  Registry::Instance().Remove(db, name);
}

void TKrxDiskTableData::CleanupLoadedAfterRollback(const TKrxDiskDatabaseData& db, int32_t session) {
  // Covers every loaded table of the database, not only those the session touched.
  for (const auto& table : Registry::Instance().Loaded(db)) table->CleanupAfterRollback(session);
}

// ---------------------------------------------------------------- files

void TKrxDiskTableData::WriteMetadata(int32_t session) {
  fileBuffer_.clear();
  fields_.Write(fileBuffer_);
  int32_t persistent = 0;
  // Only persistent indexes are counted and written; temporary ones belong to a session and never
  // reach the file.
  for (const TKrxIndexDef& d : indexDefs_) persistent += d.temporary ? 0 : 1;
  KrxAppendI32(fileBuffer_, persistent);
  for (const TKrxIndexDef& d : indexDefs_)
    if (!d.temporary) d.Write(fileBuffer_);
  KrxAppendI32(fileBuffer_, static_cast<int32_t>(constraints_.size()));
  for (const auto& c : constraints_) c->Write(fileBuffer_);
  // -1 stands for no record page index.
  KrxAppendI32(fileBuffer_, pageIndex_ ? pageIndex_->RootPageNo() : -1);
  KrxAppendI32(fileBuffer_, blobPageIndexRoot_);
  // Written with zlib. loadedMetadata_ keeps the bytes for Refresh, which compares the stored file
  // against them.
  metaFile_.WriteFile(session, fileBuffer_.data(), 1, kKrxCompressZlib, static_cast<int32_t>(fileBuffer_.size()));
  loadedMetadata_ = fileBuffer_;
}

void TKrxDiskTableData::ReadMetadata(int32_t session) {
  // Fields and index definitions are copied from the parsed metadata. Constraints are parsed from
  // the content, starting at the offset where they are stored.
  std::shared_ptr<const TKrxTableMetadata> meta = KrxReadTableMetadata(metaFile_, session);
  fields_ = meta->fields;
  indexDefs_ = meta->indexDefs;
  constraints_.clear();
  const uint8_t* data = meta->content.data();
  const size_t size = meta->content.size();
  size_t offset = meta->constraintsOffset;
  const int32_t constraintCount = KrxReadI32(data, size, offset);
  for (int32_t i = 0; i < constraintCount; ++i) constraints_.push_back(TKrxConstraintDef::Read(data, size, offset));
  const int32_t pageIndexRoot = meta->pageIndexRoot;
  blobPageIndexRoot_ = meta->blobPageIndexRoot;
  // A BLOB manager exists only when the stored BLOB index root is not negative.
  blobs_.reset();
  if (blobPageIndexRoot_ >= 0) blobs_ = std::make_unique<TKrxDiskBlobManager>(pm_, blobPageIndexRoot_);
  SetUpRecordManager();
  // The page index is made after SetUpRecordManager, so the slot count is known.
  pageIndex_ = std::make_unique<TKrxBTreeRecordPageIndex>(pm_, pageIndexRoot, recordsPerPage_);
  // Resets autoinc values to their initial values; callers read the most-updated file next for the
  // stored ones.
  SeedAutoIncValues();
  indexes_.clear();
  // Incrementing the load count invalidates cursors' index places remembered before this load (see
  // IndexPlaceHolds).
  ++metadataLoads_;
  for (size_t i = 0; i < indexDefs_.size(); ++i) BuildIndex(i);
  loadedMetadata_ = meta->content;
}

void TKrxDiskTableData::WriteMostUpdated(int32_t session) {
  fileBuffer_.clear();
  // Layout read back by ReadMostUpdated in the same order: the field count, one 64-bit value per
  // field (0 for fields that are not autoinc), the change counter, then the record count.
  KrxAppendI32(fileBuffer_, static_cast<int32_t>(fields_.Count()));
  for (size_t i = 0; i < fields_.Count(); ++i)
    KrxAppendI64(fileBuffer_, fields_[i].IsAutoInc() ? autoincValues_[i] : 0);
  KrxAppendI32(fileBuffer_, changeCounter_);
  KrxAppendI32(fileBuffer_, static_cast<int32_t>(recordCount_));
  mostUpdatedFile_.WriteFile(session, fileBuffer_.data(), 0, 0, static_cast<int32_t>(fileBuffer_.size()));
}

void TKrxDiskTableData::ReadMostUpdated(int32_t session) {
  std::vector<uint8_t> content = mostUpdatedFile_.ReadAll(session);
  const uint8_t* data = content.data();
  size_t size = content.size(), offset = 0;
  int32_t count = KrxReadI32(data, size, offset);
  // A count differing from the loaded fields raises InvalidTableHeaderData, which Load's repair
  // path catches.
  if (count != static_cast<int32_t>(fields_.Count())) throw EKrxException(KrxError::InvalidTableHeaderData);
  autoincValues_.assign(fields_.Count(), 0);
  for (int32_t i = 0; i < count; ++i) autoincValues_[i] = KrxReadI64(data, size, offset);
  changeCounter_ = KrxReadI32(data, size, offset);
  recordCount_ = KrxReadI32(data, size, offset);
}

void TKrxDiskTableData::RebuildRecordPageIndex(int32_t session) {
  // Slot counts are only trustworthy when a page holds several records.
  if (recordsPerPage_ <= 1) throw EKrxException(KrxError::CannotRepairLargeRecordTable, name_);
  TKrxDiskPageManager& disk = db_.DiskPageManager();
  TKrxDatabaseFreeSpaceManager& space = disk.FreeSpace();
  // The table's record pages, found by their type and owner among the pages
  // in use, with their occupied slots.
  std::vector<std::pair<int32_t, int>> pages;
  int64_t records = 0;
  uint8_t header[kKrxPageHeaderSize];
  // Every page up to the last used one is examined. Map pages, free pages, pages of another type
  // or owner, and released pages are skipped using header fields read directly from disk.
  for (int32_t pageNo = 0; pageNo <= space.LastUsedPageNo(); ++pageNo) {
    if (space.IsMapPage(pageNo) || !space.IsPageUsed(pageNo)) continue;
    disk.ReadPageBytes(pageNo, 0, header, static_cast<int32_t>(kKrxPageHeaderSize));
    if (GetU16(header, KrxPageHeader::kPageType) != kRecordPageType ||
        GetI32(header, KrxPageHeader::kOwner) != tableID_ ||
        GetI32(header, KrxPageHeader::kWriteCounter) == kKrxReleasedWriteCounter)
      continue;
    TKrxHeldPage page(pm_.GetPage(session, pageNo, false, kRecordPageType));
    TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
    int occupied = 0;
    for (int slot = view.NextOccupied(-1); slot >= 0; slot = view.NextOccupied(slot)) ++occupied;
    // Pages with no occupied slot are left out of the index.
    if (occupied == 0) continue;
    pages.emplace_back(pageNo, occupied);
    records += occupied;
  }
  // A read-only file keeps the rebuilt index on the table's temporary pages:
  // enough to read every record, nothing written to the file.
  const bool writable = !db_.ReadOnly();
  pageIndex_ = std::make_unique<TKrxBTreeRecordPageIndex>(writable ? pm_ : TemporaryPages(), -1, recordsPerPage_);
  pageIndex_->Create(session);
  for (const auto& [pageNo, occupied] : pages) pageIndex_->Add(session, pageNo, occupied);
  recordCount_ = records;
  // The autoincrement values were in the lost file: go on after the largest
  // value stored.
  SeedAutoIncValues();
  std::vector<uint8_t> record(fields_.MemoryRecordSize());
  TKrxRecordID id;
  // Records are walked physically through the index just built.
  for (bool more = PhysicalFirst(session, id, false); more; more = PhysicalStep(session, id, true)) {
    if (!ReadSlot(session, id, record.data(), false)) continue;
    for (const TKrxFieldDef& f : fields_) {
      if (!f.IsAutoInc() || KrxRecordFieldIsNull(record.data(), f.fieldNo)) continue;
      autoincValues_[f.fieldNo] =
          std::max(autoincValues_[f.fieldNo], KrxGetRecordField(fields_, record.data(), f.fieldNo).AsInt64());
    }
  }
  // A read-only file commits only the temporary pages holding the rebuilt index.
  if (!writable) {
    CommitTemporary(session);
    return;
  }
  // The metadata records the new page index root, and the recomputed counts are written before the
  // commit.
  WriteMetadata(session);
  WriteMostUpdated(session);
  db_.Commit(session, false);
}

// ---------------------------------------------------------------- indexes

void TKrxDiskTableData::BuildIndex(size_t indexNo) {
  TKrxIndexDef& def = indexDefs_[indexNo];
  auto index = std::make_unique<Index>();
  // The key layout comes from the column specs, which raises for a column the table lacks.
  index->keys = std::make_unique<TKrxRecordKeyRef>(fields_, IndexColumnSpecs(def));
  index->key.resize(index->keys->KeyLength());
  index->full.resize(index->keys->FullKeyLength());
  index->readKey.resize(index->keys->KeyLength());
  Index* raw = index.get();
  // Lets the tree recover an entry's untruncated key from its record. It reads through
  // currentSession_, so tree work must follow setting that.
  index->keys->SetFullKeyReader([this, raw](const TKrxRecordID& id, uint8_t* full) {
    if (!ReadSlot(currentSession_, id, readBuffer_.data(), false)) return false;
    raw->keys->BuildKey(readBuffer_.data(), raw->readKey.data(), full);
    return true;
  });
  // Temporary indexes live on the table's temporary pages, persistent ones on the database's.
  index->pages = def.temporary ? &TemporaryPages() : &pm_;
  index->tree = std::make_unique<TKrxBTree>(*index->pages, *index->keys, def.rootPageNo);
  // Replaces the object at its position when rebuilding, or appends when it is new; the callers
  // here build in order, so indexNo is at most indexes_.size().
  if (indexNo < indexes_.size()) indexes_[indexNo] = std::move(index);
  else indexes_.push_back(std::move(index));
}

void TKrxDiskTableData::CreateIndexTree(int32_t session, size_t indexNo, bool fill) {
  Index& index = *indexes_[indexNo];
  int32_t root = TKrxBTree::CreateRoot(*index.pages, session, static_cast<uint16_t>(index.keys->KeyLength()));
  // The root is also stored in the definition, so a later WriteMetadata records it.
  indexDefs_[indexNo].rootPageNo = root;
  index.tree->SetRootPageNo(root);
  if (fill) FillIndex(session, index);
}

void TKrxDiskTableData::FillIndex(int32_t session, Index& index) {
  // An empty table has nothing to add; otherwise every record's key goes in with its record ID as
  // reference.
  if (recordCount_ == 0) return;
  currentSession_ = session;
  ForEachRecord(session, [&](const TKrxRecordID& id, const uint8_t* record) {
    BuildKeys(index, record, id);
    index.tree->Insert(session, {index.key.data(), index.full.data(), index.ref}, index.ref);
  });
}

void TKrxDiskTableData::ForEachRecord(int32_t session,
                                      const std::function<void(const TKrxRecordID&, const uint8_t*)>& visit) {
  std::vector<int32_t> pages;
  // Page index keys begin with the page number. All pages are gathered first, then each page's
  // occupied slots are converted to memory form and passed to visit with their record ID.
  pageIndex_->Tree().ForEach(session, [&](const uint8_t* key, const uint8_t*) {
    pages.push_back(GetI32(key, 0));
    return true;
  });
  std::vector<uint8_t> record(fields_.MemoryRecordSize());
  for (int32_t pageNo : pages) {
    TKrxHeldPage page(pm_.GetPage(session, pageNo, false, kRecordPageType));
    TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
    for (int slot = view.NextOccupied(-1); slot >= 0; slot = view.NextOccupied(slot)) {
      KrxRecordFromDisk(fields_, view.Slot(slot), record.data());
      visit({pageNo, static_cast<uint16_t>(slot)}, record.data());
    }
  }
}

TKrxPageManager& TKrxDiskTableData::TemporaryPages() {
  // Created on first use.
  if (!temporaryPages_) temporaryPages_ = std::make_unique<TKrxTemporaryPageManager>(false);
  return *temporaryPages_;
}

void TKrxDiskTableData::CommitTemporary(int32_t session) {
  // Commits only when the session changed something there.
  if (temporaryPages_ && temporaryPages_->HasChanges(session)) temporaryPages_->Commit(session);
}

std::string TKrxDiskTableData::AddTemporaryIndex(int32_t session, const std::vector<TKrxIndexColumnDef>& columns) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxIndexDef def;
  // Generated names are retried until none clashes with an existing index.
  do {
    def.name = KrxNewTemporaryIndexName();
  } while (IndexNoByName(def.name) >= 0);
  def.columns = columns;
  def.temporary = true;
  def.temporarySession = session;
  // Records the change counter the index reflects; RefreshTemporaryIndexes rebuilds the index once
  // the counter has moved.
  def.builtAtChangeCounter = changeCounter_;
  indexDefs_.push_back(def);
  try {
    BuildIndex(indexDefs_.size() - 1);
    CreateIndexTree(session, indexDefs_.size() - 1, true);
    CommitTemporary(session);
  } catch (...) {
    // The definition is removed, and the index object too if BuildIndex got as far as appending
    // it; then the temporary pages are rolled back.
    indexDefs_.pop_back();
    if (indexes_.size() > indexDefs_.size()) indexes_.pop_back();
    if (temporaryPages_) temporaryPages_->Rollback(session);
    throw;
  }
  return def.name;
}

void TKrxDiskTableData::RefreshTemporaryIndexes(int32_t session) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  for (size_t i = 0; i < indexDefs_.size(); ++i) {
    TKrxIndexDef& def = indexDefs_[i];
    // An index built at the current change counter is up to date; any other is cleared and
    // refilled from every record.
    if (!def.temporary || def.builtAtChangeCounter == changeCounter_) continue;
    indexes_[i]->tree->Clear(session);
    FillIndex(session, *indexes_[i]);
    def.builtAtChangeCounter = changeCounter_;
  }
  CommitTemporary(session);
}

void TKrxDiskTableData::BuildKeys(Index& index, const uint8_t* record, const TKrxRecordID& id) {
  index.keys->BuildKey(record, index.key.data(), index.full.data());
  // The reference is the record ID, so entries with equal keys stay distinct.
  KrxPutRecordID(index.ref, 0, id);
}

void TKrxDiskTableData::AddKeys(int32_t session, const uint8_t* record, const TKrxRecordID& id) {
  // Every index gets an entry, temporary ones included.
  for (auto& index : indexes_) {
    BuildKeys(*index, record, id);
    index->tree->Insert(session, {index->key.data(), index->full.data(), index->ref}, index->ref);
  }
}

void TKrxDiskTableData::RemoveKeys(int32_t session, const uint8_t* record, const TKrxRecordID& id) {
  for (auto& index : indexes_) {
    BuildKeys(*index, record, id);
    index->tree->Delete(session, {index->key.data(), index->full.data(), index->ref});
  }
}

bool TKrxDiskTableData::HasDuplicate(int32_t session, int indexNo, const uint8_t* record, const TKrxRecordID* selfID) {
  // Finds the first entry with the record's key and walks forward while stored keys compare equal.
  // A match with selfID (the record being updated) is skipped.
  Index& index = *indexes_.at(indexNo);
  // The full key reader used during the search reads through this session.
  currentSession_ = session;
  index.keys->BuildKey(record, index.key.data(), index.full.data());
  TKrxBTreeSearch s{index.key.data(), index.full.data(), nullptr};
  TKrxKeyPath path;
  if (!index.tree->Find(session, s, TKrxFindMode::First, path)) return false;
  std::vector<uint8_t> key(index.keys->KeyLength());
  uint8_t ref[kKrxRecordIDSize];
  for (;;) {
    index.tree->ReadEntry(session, path, key.data(), ref);
    if (index.keys->CompareStored(index.key.data(), key.data()) != 0) return false;
    TKrxRecordID other = KrxGetRecordID(ref, 0);
    bool equalFull = true;
    // With truncated key parts, equal stored keys may differ in full, so each candidate's record
    // is read and its full key compared. Once the new record's full key sorts below a candidate's,
    // no later entry can match.
    if (index.keys->HasTruncatedParts()) {
      std::vector<uint8_t> full(index.keys->FullKeyLength());
      if (!ReadSlot(session, other, readBuffer_.data())) throw EKrxException(KrxError::CannotRetrieveRecordForIndex);
      index.keys->BuildKey(readBuffer_.data(), key.data(), full.data());
      equalFull = index.keys->CompareFull(index.full.data(), full.data()) == 0;
      if (!equalFull && index.keys->CompareFull(index.full.data(), full.data()) < 0) return false;
    }
    if (equalFull && (!selfID || !(other == *selfID))) return true;
    if (!index.tree->Next(session, path)) return false;
  }
}

void TKrxDiskTableData::SetActiveIndex(TKrxCursor& cursor, const std::string& indexName) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // An empty name selects physical order.
  if (indexName.empty()) {
    cursor.activeIndex = -1;
    return;
  }
  int i = IndexNoByName(indexName);
  if (i < 0) throw EKrxException(KrxError::IndexNotFound);
  cursor.activeIndex = i;
}

// ---------------------------------------------------------------- record manager

bool TKrxDiskTableData::ReadSlot(int32_t session, const TKrxRecordID& id, uint8_t* record, bool verifyPage) {
  int count;
  // With verifyPage the page must be listed in the record page index, except the page being
  // filled, which is listed only when full or at EndFill.
  if (!id.IsValid() ||
      (verifyPage && id.pageNo != fillPage_ && !pageIndex_->FindPage(session, id.pageNo, count)))
    return false;
  TKrxHeldPage page(pm_.GetPage(session, id.pageNo, false, kRecordPageType));
  TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
  // A slot beyond the page's capacity, or one not occupied, reads as not found.
  if (id.slot >= recordsPerPage_ || !view.IsOccupied(id.slot)) return false;
  KrxRecordFromDisk(fields_, view.Slot(id.slot), record);
  return true;
}

TKrxRecordID TKrxDiskTableData::AppendSlot(int32_t session, const uint8_t* record) {
  TKrxHeldPage page;
  // Fill mode: records take consecutive slots of one page, and a full page is listed with its
  // count only when the next page starts. Example: with 4 slots per page, the fifth append lists
  // the first page with count 4 and starts a new page at slot 0.
  if (fillPage_ >= 0 && fillCount_ < recordsPerPage_) {
    page = TKrxHeldPage(pm_.GetPage(session, fillPage_, false, kRecordPageType));
  } else {
    if (fillPage_ >= 0) pageIndex_->Add(session, fillPage_, fillCount_);
    page = TKrxHeldPage(pm_.AllocatePage(session, kRecordPageType));
    page->SetOwnerID(tableID_);
    // The fresh page is zeroed so that no slot reads as occupied.
    std::memset(page->Data(), 0, page->DataSize());
    fillPage_ = page->PageNo();
    fillCount_ = 0;
  }
  TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
  const int slot = fillCount_++;
  KrxRecordToDisk(fields_, record, view.Slot(slot));
  view.SetOccupied(slot, true);
  page->MarkDirty();
  ++recordCount_;
  ++changeCounter_;
  return {fillPage_, static_cast<uint16_t>(slot)};
}

void TKrxDiskTableData::BeginFill() {
  filling_ = true;
  fillPage_ = -1;
  fillCount_ = 0;
}

void TKrxDiskTableData::EndFill(int32_t session) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (fillPage_ >= 0) pageIndex_->Add(session, fillPage_, fillCount_);
  filling_ = false;
  fillPage_ = -1;
  WriteMostUpdated(session);
}

TKrxRecordID TKrxDiskTableData::InsertSlot(int32_t session, const uint8_t* record) {
  if (filling_) return AppendSlot(session, record);
  // Asks the page index for a listed page with room for one record; a negative result means a
  // fresh page owned by this table.
  int32_t pageNo = pageIndex_->FindPageWithRoom(session, 1);
  TKrxHeldPage page;
  if (pageNo < 0) {
    page = TKrxHeldPage(pm_.AllocatePage(session, kRecordPageType));
    page->SetOwnerID(tableID_);
    std::memset(page->Data(), 0, page->DataSize());
    pageNo = page->PageNo();
  } else {
    page = TKrxHeldPage(pm_.GetPage(session, pageNo, false, kRecordPageType));
  }
  TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
  int slot = view.FirstFree();
  if (slot < 0) throw EKrxException(KrxError::RecordPageFull);
  KrxRecordToDisk(fields_, record, view.Slot(slot));
  view.SetOccupied(slot, true);
  page->MarkDirty();
  page.Reset();
  // Adding 1 to a page's count lists a new page or raises an existing page's count.
  pageIndex_->Add(session, pageNo, 1);
  ++recordCount_;
  ++changeCounter_;
  return {pageNo, static_cast<uint16_t>(slot)};
}

bool TKrxDiskTableData::WriteSlot(int32_t session, const TKrxRecordID& id, const uint8_t* record) {
  int count;
  // An unlisted page or an empty slot reports false. The record count is not changed; the change
  // counter still moves, so remembered pages and read-ahead become stale.
  if (!pageIndex_->FindPage(session, id.pageNo, count)) return false;
  TKrxHeldPage page(pm_.GetPage(session, id.pageNo, false, kRecordPageType));
  TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
  if (id.slot >= recordsPerPage_ || !view.IsOccupied(id.slot)) return false;
  KrxRecordToDisk(fields_, record, view.Slot(id.slot));
  page->MarkDirty();
  ++changeCounter_;
  return true;
}

bool TKrxDiskTableData::ClearSlot(int32_t session, const TKrxRecordID& id) {
  int count;
  if (!pageIndex_->FindPage(session, id.pageNo, count)) return false;
  {
    TKrxHeldPage page(pm_.GetPage(session, id.pageNo, false, kRecordPageType));
    TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
    if (id.slot >= recordsPerPage_ || !view.IsOccupied(id.slot)) return false;
    // A page whose slots disagree with its count in the record page index
    // must not be deleted for reaching 0 while it still holds records.
    if (view.OccupiedCount() != count) throw EKrxException(KrxError::InvalidRecordCountOnPage);
    view.SetOccupied(id.slot, false);
    // The slot's bytes are zeroed along with its occupied mark.
    std::memset(view.Slot(id.slot), 0, fields_.DiskRecordSize());
    page->MarkDirty();
  }
  // A page whose count drops to 0 is freed.
  if (pageIndex_->Subtract(session, id.pageNo, 1) == 0) pm_.DeletePage(session, id.pageNo);
  --recordCount_;
  ++changeCounter_;
  return true;
}

bool TKrxDiskTableData::PhysicalFirst(int32_t session, TKrxRecordID& id, bool last) {
  int32_t pageNo;
  int count;
  if (!(last ? pageIndex_->LastPage(session, pageNo, count) : pageIndex_->FirstPage(session, pageNo, count)))
    return false;
  TKrxHeldPage page(pm_.GetPage(session, pageNo, false, kRecordPageType));
  TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
  int slot = last ? view.PriorOccupied(recordsPerPage_) : view.NextOccupied(-1);
  // A listed page with no occupied slot contradicts its count and raises.
  if (slot < 0) throw EKrxException(KrxError::RecordNotFoundOnPage, pageNo, count);
  id = {pageNo, static_cast<uint16_t>(slot)};
  return true;
}

bool TKrxDiskTableData::PhysicalStep(int32_t session, TKrxRecordID& id, bool forward) {
  TKrxHeldPage page;
  return PhysicalStep(session, id, forward, TStepFrom::Lookup, page);
}

bool TKrxDiskTableData::PhysicalStep(int32_t session, TKrxRecordID& id, bool forward, TStepFrom from,
                                     TKrxHeldPage& page) {
  int count;
  // KnownPage trusts the current page without a lookup. Lookup first checks that the page is still
  // listed. Any other case, or a page with no further record in this direction, moves on to the
  // neighbouring listed page.
  if (from == TStepFrom::KnownPage || (from == TStepFrom::Lookup && pageIndex_->FindPage(session, id.pageNo, count))) {
    page = TKrxHeldPage(pm_.GetPage(session, id.pageNo, false, kRecordPageType));
    TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
    int slot = forward ? view.NextOccupied(id.slot) : view.PriorOccupied(id.slot);
    if (slot >= 0) {
      id.slot = static_cast<uint16_t>(slot);
      return true;
    }
    page.Reset();
  }
  int32_t pageNo;
  if (!(forward ? pageIndex_->NextPage(session, id.pageNo, pageNo, count)
                : pageIndex_->PriorPage(session, id.pageNo, pageNo, count)))
    return false;
  EnterPage(session, pageNo, count, forward, id, page);
  return true;
}

void TKrxDiskTableData::EnterPage(int32_t session, int32_t pageNo, int count, bool forward, TKrxRecordID& id,
                                  TKrxHeldPage& page) {
  // A pass over a table larger than the cache must not push out the rest.
  const bool passing = recordCount_ / std::max(1, recordsPerPage_) > static_cast<int64_t>(pm_.CacheCapacity());
  page = TKrxHeldPage(passing ? pm_.GetPassingPage(session, pageNo, kRecordPageType)
                              : pm_.GetPage(session, pageNo, false, kRecordPageType));
  TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
  int slot = forward ? view.NextOccupied(-1) : view.PriorOccupied(recordsPerPage_);
  if (slot < 0) throw EKrxException(KrxError::RecordNotFoundOnPage, pageNo, count);
  id = {pageNo, static_cast<uint16_t>(slot)};
}

void TKrxDiskTableData::DeleteAllRecords(int32_t session) {
  std::vector<int32_t> pages;
  // Page numbers are gathered before any page is deleted, then the index is cleared and the counts
  // reset.
  pageIndex_->Tree().ForEach(session, [&](const uint8_t* key, const uint8_t*) {
    pages.push_back(GetI32(key, 0));
    return true;
  });
  for (int32_t p : pages) pm_.DeletePage(session, p);
  pageIndex_->Clear(session);
  recordCount_ = 0;
  ++changeCounter_;
}

// ---------------------------------------------------------------- cursors

void TKrxDiskTableData::Attach(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // An exclusive open first asks lingering readers to let go, so their cursors do not block it.
  if (cursor.exclusive) LetLingeringReadersGo();
  // Opening takes the tables lock, so that no process drops, renames or
  // changes the table halfway; where others write the file, the table is
  // first brought to what they may have changed since it was loaded.
  TableListScope list(db_, false);
  RefreshFromList();
  bool exclusiveOpen = false;
  // An exclusive cursor may join other cursors of this object only if one of them is already
  // exclusive.
  for (const TKrxCursor* c : cursors_) exclusiveOpen = exclusiveOpen || c->exclusive;
  if (!cursors_.empty() && cursor.exclusive && !exclusiveOpen)
    throw EKrxException(KrxError::CannotOpenExclusiveByCursors, name_);
  if (!db_.TableLocks().LockTable(cursor.session, LockKey(), cursor.exclusive ? kKrxLockExclusive : kKrxLockOpen, 100,
                                  50)) {
    if (cursor.exclusive) throw EKrxException(KrxError::CannotOpenExclusiveByUser, name_);
    throw EKrxException(KrxError::CannotOpenTableLocked, name_);
  }
  cursors_.push_back(&cursor);
  // Clearing the known page means nothing remembered from an earlier use of the cursor is trusted.
  cursor.knownPage = {};
  cursor.record.assign(fields_.MemoryRecordSize(), 0);
  KrxClearRecordBuffer(fields_, cursor.record.data());
  cursor.position = TKrxCursorPosition::BeforeFirst;
  cursor.recordID = {};
}

void TKrxDiskTableData::Detach(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // The record's BLOB cache entries are released, modified ones included.
  if (blobs_ && cursor.record.size() == fields_.MemoryRecordSize()) ReleaseBufferCaches(cursor.record.data(), true);
  auto attached = std::find(cursors_.begin(), cursors_.end(), &cursor);
  // A cursor that is not attached is ignored and no lock is released.
  if (attached == cursors_.end()) return;
  cursors_.erase(attached);
  db_.TableLocks().UnlockTable(cursor.session, LockKey(), cursor.exclusive ? kKrxLockExclusive : kKrxLockOpen);
}

void TKrxDiskTableData::ReleaseSessionTables(const TKrxDiskDatabaseData& db, int32_t session) {
  Registry::Instance().Release(db, session);
}

void TKrxDiskTableData::ReleaseAllSessionTables(const TKrxDiskDatabaseData& db) {
  Registry::Instance().ReleaseAll(db);
}

void TKrxDiskTableData::AutoCommit(TKrxCursor& cursor) {
  // Temporary index pages are private work and are kept up to date at once.
  CommitTemporary(cursor.session);
  // Temporary indexes already received this change through the key updates, so they are marked
  // current.
  for (TKrxIndexDef& def : indexDefs_)
    if (def.temporary) def.builtAtChangeCounter = changeCounter_;
  // Outside a transaction every change commits at once. Inside one, the table is kept so its
  // in-memory counts survive until the commit.
  if (!cursor.inTransaction) {
    db_.Commit(cursor.session, false);
    return;
  }
  try {
    Registry::Instance().Keep(db_, cursor.session, shared_from_this());
  } catch (const std::bad_weak_ptr&) {
    // Not owned by a shared pointer (a test's own object): nothing reloads it.
  }
}

void TKrxDiskTableData::FailAndRollBack(TKrxCursor& cursor) {
  // Temporary pages are rolled back in every case. The session is rolled back only outside a
  // transaction, and the most-updated file is reread so the counts match. Errors are swallowed so
  // the original exception propagates.
  if (temporaryPages_ && temporaryPages_->HasChanges(cursor.session)) temporaryPages_->Rollback(cursor.session);
  if (cursor.inTransaction) return;
  try {
    db_.Rollback(cursor.session);
    ReadMostUpdated(cursor.session);
  } catch (...) {
  }
}

TKrxTableLockScope TKrxDiskTableData::ReadLock(int32_t session) {
  TKrxDatabaseTableLockManager& locks = db_.TableLocks();
  // No lock is taken where table locks are inactive or for a negative session; an empty scope is
  // returned.
  if (!locks.Active() || session < 0) return {};
  if (!locks.LockTable(session, LockKey(), kKrxLockRead, 40, 2250)) throw EKrxException(KrxError::TableIsLocked);
  TKrxTableLockScope scope(locks, session, LockKey(), kKrxLockRead);
  // Taking the lock also rereads the counts and refreshes temporary indexes (see EnterLocked).
  EnterLocked(scope, session, false);
  return scope;
}

void TKrxDiskTableData::EnterLocked(TKrxTableLockScope& scope, int32_t session, bool write) {
  TKrxDiskPageManager& disk = db_.DiskPageManager();
  // A commit whose process died holding the lock is undone first.
  disk.SettleHotJournal();
  TKrxDiskTablePagesCacheManager& cache = disk.TablePagesCache();
  // The pages scope is held inside the lock scope, so it lasts as long as the lock.
  scope.Hold(TKrxTablePagesScope(cache, session, pagesSerial_, tableID_, write));
  // Read before the table counts as validated: the most-updated file itself
  // is always checked on disk, and names the version the table's pages are
  // stamped with while the lock lasts.
  ReadMostUpdated(session);
  cache.SetVersion(session, pagesSerial_, changeCounter_,
                   disk.CachedWriteCounter(session, mostUpdatedFile_.StartPageNo()));
  // Another session's changes are not in the temporary indexes.
  RefreshTemporaryIndexes(session);
}

void TKrxDiskTableData::LockForChanges(const TKrxCursor& cursor, int pauseMs, int attempts) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxDatabaseTableLockManager& locks = db_.TableLocks();
  if (!locks.Active() || cursor.session < 0) return;
  if (!locks.LockTable(cursor.session, LockKey(), kKrxLockTransactionWrite, pauseMs, attempts))
    throw EKrxException(KrxError::TableIsLocked);
  // Like EnterLocked, this settles a hot journal and rereads the counts once the lock is held.
  db_.DiskPageManager().SettleHotJournal();
  ReadMostUpdated(cursor.session);
}

void TKrxDiskTableData::UnlockForChanges(const TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  db_.TableLocks().UnlockTable(cursor.session, LockKey(), kKrxLockTransactionWrite, true);
}

TKrxTableLockScope TKrxDiskTableData::WriteLock(const TKrxCursor& cursor) {
  return WriteLock(cursor.session, cursor.inTransaction);
}

TKrxTableLockScope TKrxDiskTableData::WriteLock(int32_t session, bool inTransaction) {
  TKrxDatabaseTableLockManager& locks = db_.TableLocks();
  if (!locks.Active() || session < 0) return {};
  if (inTransaction) {
    // Released with the transaction by the lock manager.
    if (!locks.LockTable(session, LockKey(), kKrxLockTransactionWrite, 100, 900))
      throw EKrxException(KrxError::TableIsLocked);
    TKrxTableLockScope pagesOnly;
    EnterLocked(pagesOnly, session, true);
    // The returned scope carries only the pages scope; the lock itself stays with the transaction.
    return pagesOnly;
  }
  bool granted = false;
  // Outside a transaction the lock is tried once per attempt, with a pause between attempts taken
  // here rather than by the lock manager.
  for (int attempt = 0; attempt < 2250 && !granted; ++attempt) {
    if (attempt > 0) KrxTableLockPauseFor(40);
    granted = locks.LockTable(session, LockKey(), kKrxLockWrite, 0, 1);
  }
  if (!granted) throw EKrxException(KrxError::TableIsLocked);
  TKrxTableLockScope scope(locks, session, LockKey(), kKrxLockWrite);
  EnterLocked(scope, session, true);
  return scope;
}

bool TKrxDiskTableData::Position(TKrxCursor& cursor, const TKrxRecordID& id, bool verifyPage) {
  // BLOB cache entries of the buffer are released before it is overwritten, modified ones
  // included. A failed read leaves the position and ID unchanged.
  if (blobs_ && cursor.record.size() == fields_.MemoryRecordSize()) ReleaseBufferCaches(cursor.record.data(), true);
  if (!ReadSlot(cursor.session, id, cursor.record.data(), verifyPage)) return false;
  cursor.recordID = id;
  cursor.position = TKrxCursorPosition::OnRecord;
  return true;
}

void TKrxDiskTableData::PrepareNewRecord(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // The base class clears the buffer, which would lose the BLOB cache handles, so they are
  // released first.
  if (blobs_ && cursor.record.size() == fields_.MemoryRecordSize()) ReleaseBufferCaches(cursor.record.data(), true);
  TKrxTableData::PrepareNewRecord(cursor);
}

void TKrxDiskTableData::InsertRecord(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // Readers lingering on the table are let go before the write lock is requested.
  LetLingeringReadersGo();
  TKrxTableLockScope writeLock = WriteLock(cursor);
  const int32_t session = cursor.session;
  currentSession_ = session;
  // The buffer must have come from PrepareNewRecord or from reading a record.
  if (cursor.record.size() != fields_.MemoryRecordSize()) throw EKrxException(KrxError::InvalidTableHeaderData);
  // Counters are saved so that a failed insert leaves no gap in the values handed out: the catch
  // restores them along with the rolled-back pages.
  std::vector<int64_t> savedAutoinc = autoincValues_;
  auto savedLast = lastAutoinc_;
  TKrxRecordID id;
  try {
    // Order: autoinc values come first so the assigned keys are checked; constraints are checked
    // before any page is written; BLOBs are flushed before the slot so the record carries their
    // references.
    AssignAutoIncValues(session, cursor.record.data());
    CheckConstraints(session, cursor.record.data(), nullptr);
    FlushBlobs(session, cursor.record.data());
    id = InsertSlot(session, cursor.record.data());
    AddKeys(session, cursor.record.data(), id);
    // In fill mode the counts are written once at EndFill.
    if (!filling_) WriteMostUpdated(session);
  } catch (...) {
    autoincValues_ = savedAutoinc;
    lastAutoinc_ = savedLast;
    FailAndRollBack(cursor);
    throw;
  }
  cursor.recordID = id;
  cursor.position = TKrxCursorPosition::OnRecord;
  AutoCommit(cursor);
}

void TKrxDiskTableData::UpdateRecord(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  LetLingeringReadersGo();
  TKrxTableLockScope writeLock = WriteLock(cursor);
  const int32_t session = cursor.session;
  currentSession_ = session;
  const TKrxRecordID id = cursor.recordID;
  oldRecord_.resize(fields_.MemoryRecordSize());
  // The cursor must be on a record that still exists; its stored form goes to oldRecord_.
  if (cursor.position != TKrxCursorPosition::OnRecord || !ReadSlot(session, id, oldRecord_.data()))
    throw EKrxException(KrxError::RecordNotFound);
  std::vector<int64_t> savedAutoinc = autoincValues_;
  try {
    // Given autoinc values only raise the counters; a NULL autoinc field gets no value on update.
    for (const TKrxFieldDef& f : fields_) {
      if (!f.IsAutoInc() || KrxRecordFieldIsNull(cursor.record.data(), f.fieldNo)) continue;
      int64_t given = KrxGetRecordField(fields_, cursor.record.data(), f.fieldNo).AsInt64();
      if (given > autoincValues_[f.fieldNo]) autoincValues_[f.fieldNo] = given;
    }
    // Passing the record's own ID keeps its existing index entry from counting as a duplicate.
    CheckConstraints(session, cursor.record.data(), &id);
    // Only the indexes whose keys change get new entries.
    std::vector<bool> changed(indexes_.size());
    for (size_t i = 0; i < indexes_.size(); ++i) {
      Index& index = *indexes_[i];
      // Old and new full keys are compared. BuildKeys leaves the new record's key in the index
      // buffers, so the old key is built again before its entry is deleted.
      std::vector<uint8_t> oldFull(index.keys->FullKeyLength());
      BuildKeys(index, oldRecord_.data(), id);
      oldFull = index.full;
      BuildKeys(index, cursor.record.data(), id);
      changed[i] = oldFull != index.full;
      if (changed[i]) {
        BuildKeys(index, oldRecord_.data(), id);
        index.tree->Delete(session, {index.key.data(), index.full.data(), index.ref});
      }
    }
    FlushBlobs(session, cursor.record.data());
    // The slot is written after the old entries are removed and before the new ones are added.
    if (!WriteSlot(session, id, cursor.record.data())) throw EKrxException(KrxError::RecordNotFound);
    for (size_t i = 0; i < indexes_.size(); ++i) {
      if (!changed[i]) continue;
      Index& index = *indexes_[i];
      BuildKeys(index, cursor.record.data(), id);
      index.tree->Insert(session, {index.key.data(), index.full.data(), index.ref}, index.ref);
    }
    WriteMostUpdated(session);
  } catch (...) {
    autoincValues_ = savedAutoinc;
    FailAndRollBack(cursor);
    throw;
  }
  AutoCommit(cursor);
}

void TKrxDiskTableData::DeleteRecord(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  LetLingeringReadersGo();
  TKrxTableLockScope writeLock = WriteLock(cursor);
  const int32_t session = cursor.session;
  currentSession_ = session;
  const TKrxRecordID id = cursor.recordID;
  oldRecord_.resize(fields_.MemoryRecordSize());
  if (cursor.position != TKrxCursorPosition::OnRecord || !ReadSlot(session, id, oldRecord_.data()))
    throw EKrxException(KrxError::RecordNotFound);
  // The neighbour the cursor stays on: the next record, else the prior.
  if (blobs_ && cursor.record.size() == fields_.MemoryRecordSize()) ReleaseBufferCaches(cursor.record.data(), true);
  // The buffer is set to the stored record, so an index step starts from that record's key rather
  // than from unsaved edits.
  std::memcpy(cursor.record.data(), oldRecord_.data(), oldRecord_.size());
  TKrxRecordID neighbour = id;
  bool hasNeighbour = cursor.activeIndex >= 0 ? IndexStep(cursor, true, neighbour) : PhysicalStep(session, neighbour, true);
  if (!hasNeighbour) {
    neighbour = id;
    hasNeighbour = cursor.activeIndex >= 0 ? IndexStep(cursor, false, neighbour) : PhysicalStep(session, neighbour, false);
  }
  try {
    // BLOBs go first because they are found through the record, then the index entries, then the
    // slot.
    DeleteRecordBlobs(session, oldRecord_.data());
    RemoveKeys(session, oldRecord_.data(), id);
    if (!ClearSlot(session, id)) throw EKrxException(KrxError::RecordNotFound);
    WriteMostUpdated(session);
  } catch (...) {
    FailAndRollBack(cursor);
    throw;
  }
  AutoCommit(cursor);
  // After the commit the cursor moves to its neighbour. Without one, or if the neighbour cannot be
  // read, it stands before the first record when the table is empty, otherwise after the last.
  if (!hasNeighbour || !Position(cursor, neighbour)) {
    cursor.position = recordCount_ == 0 ? TKrxCursorPosition::BeforeFirst : TKrxCursorPosition::AfterLast;
    cursor.recordID = {};
  }
}

bool TKrxDiskTableData::IndexPath(TKrxCursor& cursor, TKrxKeyPath& path, bool& exact) {
  // Searches for the cursor's key, full key and ID. exact tells whether that entry was found; the
  // path points where it is or would be.
  Index& index = *indexes_.at(cursor.activeIndex);
  BuildKeys(index, cursor.record.data(), cursor.recordID);
  exact = index.tree->Find(cursor.session, {index.key.data(), index.full.data(), index.ref}, TKrxFindMode::First, path);
  return path.IsValid();
}

bool TKrxDiskTableData::IndexStep(TKrxCursor& cursor, bool forward, TKrxRecordID& id) {
  TKrxCursor::IndexPlace& place = cursor.indexPlace;
  TKrxKeyPath path;
  bool exact = true;
  bool valid = true;
  // A remembered place saves a search while it still holds; otherwise the path is searched from
  // the record.
  if (IndexPlaceHolds(cursor)) path = place.path;
  else valid = IndexPath(cursor, path, exact);
  if (!KrxIndexNeighbourRecord(*indexes_.at(cursor.activeIndex)->tree, cursor.session, path, valid, exact, forward,
                               id))
    return false;
  // The place is stored with the table state and the metadata load count, which IndexPlaceHolds
  // compares next time.
  place = {cursor.activeIndex, id, StateOf(cursor, -1), metadataLoads_, path};
  return true;
}

bool TKrxDiskTableData::IndexPlaceHolds(const TKrxCursor& cursor) const {
  const TKrxCursor::IndexPlace& place = cursor.indexPlace;
  // A temporary index may be built again for another session.
  return place.activeIndex == cursor.activeIndex && place.recordID == cursor.recordID &&
         cursor.position == TKrxCursorPosition::OnRecord && place.state == StateOf(cursor, -1) &&
         place.metadataLoads == metadataLoads_ && !indexDefs_.at(static_cast<size_t>(cursor.activeIndex)).temporary;
}

int TKrxDiskTableData::ReadRecord(TKrxCursor& cursor, TKrxReadMode mode) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxTableLockScope readLock = ReadLock(cursor.session);
  const int32_t session = cursor.session;
  currentSession_ = session;
  // The buffer is resized to the in-memory record size when it does not match.
  if (cursor.record.size() != fields_.MemoryRecordSize()) cursor.record.assign(fields_.MemoryRecordSize(), 0);
  // An empty table returns TableEmpty and moves before the first record, whatever the mode.
  if (recordCount_ == 0) {
    cursor.position = TKrxCursorPosition::BeforeFirst;
    cursor.recordID = {};
    return kKrxTableEmpty;
  }
  // Next from before the first record acts as First; Prior from after the last acts as Last.
  if (mode == TKrxReadMode::Next && cursor.position == TKrxCursorPosition::BeforeFirst) mode = TKrxReadMode::First;
  if (mode == TKrxReadMode::Prior && cursor.position == TKrxCursorPosition::AfterLast) mode = TKrxReadMode::Last;
  TKrxRecordID id = cursor.recordID;
  bool found = false;
  switch (mode) {
    case TKrxReadMode::First:
    case TKrxReadMode::Last: {
      bool last = mode == TKrxReadMode::Last;
      if (cursor.activeIndex < 0) {
        found = PhysicalFirst(session, id, last);
      } else {
        found = KrxIndexEdgeRecord(*indexes_.at(cursor.activeIndex)->tree, session, last, id);
      }
      break;
    }
    case TKrxReadMode::Next:
    case TKrxReadMode::Prior: {
      bool forward = mode == TKrxReadMode::Next;
      // Next or Prior from any place other than a record returns not found without moving.
      if (cursor.position != TKrxCursorPosition::OnRecord) break;
      if (cursor.activeIndex < 0) {
        found = ReadPhysicalStep(cursor, forward);
        // The physical step has already filled the buffer and remembered the page.
        if (found) return kKrxRecordFound;
      } else {
        found = IndexStep(cursor, forward, id);
      }
      if (!found) {
        cursor.position = forward ? TKrxCursorPosition::AfterLast : TKrxCursorPosition::BeforeFirst;
        cursor.recordID = {};
        return kKrxRecordNotFound;
      }
      break;
    }
    case TKrxReadMode::Current:
      if (cursor.position != TKrxCursorPosition::OnRecord) return kKrxRecordNotFound;
      found = true;
      break;
  }
  if (!found) return kKrxRecordNotFound;
  // Only Current checks the page against the record page index; the other modes took their IDs
  // from an index.
  if (!Position(cursor, id, mode == TKrxReadMode::Current)) return kKrxRecordNotFound;
  // The page came from the record page index, or was checked against it.
  if (cursor.activeIndex < 0) RememberRecordPage(cursor);
  return kKrxRecordFound;
}

bool TKrxDiskTableData::ReadPhysicalStep(TKrxCursor& cursor, bool forward) {
  TStepFrom from = TStepFrom::Lookup;
  // The read-ahead buffers are tried first. Otherwise StepReadAhead reports where to go on: look
  // the page up, trust the known page, or, when the page is used up, take the next page from the
  // prefetched page list.
  if (StepReadAhead(cursor, forward, from)) return true;
  TKrxRecordID id = cursor.recordID;
  TKrxHeldPage page;
  if (from == TStepFrom::PageDone) {
    const std::pair<int32_t, int>* next = NextPageAhead(cursor, forward);
    if (next == nullptr) return false;
    EnterPage(cursor.session, next->first, next->second, forward, id, page);
  } else if (!PhysicalStep(cursor.session, id, forward, from, page)) {
    return false;
  }
  TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
  CopyToCursor(cursor, view.Slot(id.slot));
  cursor.recordID = id;
  cursor.position = TKrxCursorPosition::OnRecord;
  RememberRecordPage(cursor);
  // The page just entered refills the read-ahead for the next steps.
  ReadAhead(cursor, view, forward);
  return true;
}

void TKrxDiskTableData::CopyToCursor(TKrxCursor& cursor, const uint8_t* slot) {
  // With BLOBs the full conversion runs after cache handles are released. Without them the disk
  // bytes are copied as they are: the whole record, or only the cursor's read runs.
  if (blobs_) {
    ReleaseBufferCaches(cursor.record.data(), true);
    KrxRecordFromDisk(fields_, slot, cursor.record.data());
  } else if (cursor.readRuns.empty()) {
    std::memcpy(cursor.record.data(), slot, fields_.DiskRecordSize());
  } else {
    KrxCopyRecordRuns(cursor.readRuns, slot, cursor.record.data());
  }
}

void TKrxDiskTableData::ReadAhead(TKrxCursor& cursor, const TKrxRecordPageView& view, bool forward) const {
  // Copies every following occupied slot of the page, in the step direction, into reusable
  // buffers. With BLOBs only the bookkeeping is reset, so no slot is read ahead.
  TKrxCursor::PageReadAhead& ahead = cursor.readAhead;
  ahead.slots.clear();
  ahead.next = 0;
  ahead.page = cursor.knownPage;
  ahead.forward = forward;
  ahead.after = cursor.recordID.slot;
  if (blobs_) return;
  for (int slot = cursor.recordID.slot;;) {
    slot = forward ? view.NextOccupied(slot) : view.PriorOccupied(slot);
    if (slot < 0) break;
    const size_t k = ahead.slots.size();
    // Buffers are grown on demand and kept for later pages.
    if (ahead.records.size() <= k) ahead.records.emplace_back(fields_.MemoryRecordSize(), 0);
    std::vector<uint8_t>& record = ahead.records[k];
    if (cursor.readRuns.empty()) std::memcpy(record.data(), view.Slot(slot), fields_.DiskRecordSize());
    else KrxCopyRecordRuns(cursor.readRuns, view.Slot(slot), record.data());
    ahead.slots.push_back(static_cast<uint16_t>(slot));
  }
}

bool TKrxDiskTableData::StepReadAhead(TKrxCursor& cursor, bool forward, TStepFrom& from) const {
  TKrxCursor::PageReadAhead& ahead = cursor.readAhead;
  // A page whose remembered state no longer matches must be looked up again.
  if (!IsKnownRecordPage(cursor, cursor.recordID.pageNo)) {
    from = TStepFrom::Lookup;
    return false;
  }
  // The page is still valid, but the read-ahead belongs to another direction, slot or page, so the
  // step reads the page directly.
  if (blobs_ || ahead.forward != forward || ahead.after != cursor.recordID.slot || ahead.page != cursor.knownPage) {
    from = TStepFrom::KnownPage;
    return false;
  }
  if (ahead.next >= ahead.slots.size()) {
    from = TStepFrom::PageDone;
    return false;
  }
  // The record buffers change places: the cursor's becomes a read-ahead
  // buffer, to be filled again on the next page.
  cursor.record.swap(ahead.records[ahead.next]);
  cursor.recordID.slot = ahead.slots[ahead.next++];
  ahead.after = cursor.recordID.slot;
  return true;
}

const std::pair<int32_t, int>* TKrxDiskTableData::NextPageAhead(TKrxCursor& cursor, bool forward) const {
  constexpr size_t kPagesAhead = 64;
  TKrxCursor::PagesAhead& ahead = cursor.pagesAhead;
  const TKrxCursor::KnownRecordPage state = StateOf(cursor, -1);
  const int32_t after = cursor.recordID.pageNo;
  // Fetches up to 64 following pages with their counts in one page index call and hands them out
  // one by one. The list is fetched again when the table state, direction or position changes, or
  // when it is used up.
  if (ahead.state != state || ahead.forward != forward || ahead.after != after || ahead.next >= ahead.pages.size()) {
    ahead.state = state;
    ahead.forward = forward;
    ahead.next = 0;
    pageIndex_->PagesFrom(cursor.session, after, forward, kPagesAhead, ahead.pages);
    if (ahead.pages.empty()) {
      ahead.after = -1;
      return nullptr;
    }
  }
  const std::pair<int32_t, int>* next = &ahead.pages[ahead.next++];
  ahead.after = next->first;
  return next;
}

uint64_t TKrxDiskTableData::PageSetEpoch() const {
  // Combines the epochs of the database's and the temporary page sets.
  return pm_.PageSetEpoch() + (temporaryPages_ ? temporaryPages_->PageSetEpoch() : 0);
}

TKrxCursor::KnownRecordPage TKrxDiskTableData::StateOf(const TKrxCursor& cursor, int32_t pageNo) const {
  // A page is remembered together with the session, page set epoch and change counter; any
  // difference makes the remembered page and its read-ahead stale.
  return {pageNo, cursor.session, PageSetEpoch(), changeCounter_};
}

bool TKrxDiskTableData::IsKnownRecordPage(const TKrxCursor& cursor, int32_t pageNo) const {
  return cursor.knownPage == StateOf(cursor, pageNo);
}

void TKrxDiskTableData::RememberRecordPage(TKrxCursor& cursor) const {
  cursor.knownPage = StateOf(cursor, cursor.recordID.pageNo);
}

int64_t TKrxDiskTableData::RecordCount(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // Where locks are active, ReadLock rereads the most-updated file, so the count includes other
  // processes' committed changes.
  TKrxTableLockScope readLock = ReadLock(cursor.session);
  return recordCount_;
}

void TKrxDiskTableData::Commit(int32_t session, bool inTransaction) {
  // Inside a transaction the commit is left to the transaction.
  if (!inTransaction) db_.Commit(session, false);
}

void TKrxDiskTableData::Rollback(int32_t session, bool inTransaction) {
  if (inTransaction) return;
  db_.Rollback(session);
  CleanupAfterRollback(session);
}

void TKrxDiskTableData::CleanupAfterRollback(int32_t session) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  // The session's last autoinc values are forgotten, and the counts are reread from the
  // rolled-back file.
  lastAutoinc_.erase(session);
  ReadMostUpdated(session);
  // The temporary indexes may hold entries of the rolled back records.
  for (TKrxIndexDef& def : indexDefs_)
    if (def.temporary) def.builtAtChangeCounter = changeCounter_ - 1;
  RefreshTemporaryIndexes(session);
}

bool TKrxDiskTableData::LocateByKey(TKrxCursor& cursor, const std::vector<TKrxVariant>& values,
                                    TKrxLocateMode mode) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxTableLockScope readLock = ReadLock(cursor.session);
  if (cursor.activeIndex < 0) throw EKrxException(KrxError::NoActiveIndexForKeySearch);
  currentSession_ = cursor.session;
  const Index& index = *indexes_.at(cursor.activeIndex);
  const int32_t session = cursor.session;
  // Lets the index search read records for comparing full keys.
  const auto read = [&](const TKrxRecordID& id, uint8_t* record) { return ReadSlot(session, id, record); };
  TKrxRecordID id;
  if (!KrxSearchRecordIndex(pm_, session, *index.keys, index.tree->RootPageNo(), values, mode, read,
                            readBuffer_.data(), id))
    return false;
  return Position(cursor, id);
}

void TKrxDiskTableData::GoToRecordNumber(TKrxCursor& cursor, int64_t k) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxTableLockScope readLock = ReadLock(cursor.session);
  currentSession_ = cursor.session;
  if (recordCount_ == 0) {
    cursor.position = TKrxCursorPosition::BeforeFirst;
    cursor.recordID = {};
    return;
  }
  // k is clamped to 1 through recordCount, so 0 goes to the first record and too large a number to
  // the last.
  k = std::clamp<int64_t>(k, 1, recordCount_);
  TKrxRecordID id;
  if (cursor.activeIndex < 0) {
    int32_t pageNo;
    int occurrence;
    // In physical order the page index gives the page holding entry k-1 and its occurrence on that
    // page, which the page view turns into a slot.
    if (!pageIndex_->PageOfNumber(cursor.session, k - 1, pageNo, occurrence))
      throw EKrxException(KrxError::CannotSetRecNoGreater);
    TKrxHeldPage page(pm_.GetPage(cursor.session, pageNo, false, kRecordPageType));
    TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
    int slot = view.SlotOfOccurrence(occurrence);
    if (slot < 0) throw EKrxException(KrxError::RecordNotFoundOnPage, pageNo, occurrence);
    id = {pageNo, static_cast<uint16_t>(slot)};
  } else {
    Index& index = *indexes_.at(cursor.activeIndex);
    TKrxKeyPath path;
    index.tree->PathOfEntryNumber(cursor.session, k - 1, path);
    uint8_t ref[kKrxRecordIDSize];
    index.tree->ReadEntry(cursor.session, path, nullptr, ref);
    id = KrxGetRecordID(ref, 0);
  }
  if (!Position(cursor, id)) throw EKrxException(KrxError::RecordNotFound);
}

int64_t TKrxDiskTableData::GetRecordNumber(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxTableLockScope readLock = ReadLock(cursor.session);
  currentSession_ = cursor.session;
  if (cursor.position != TKrxCursorPosition::OnRecord) return -1;
  if (cursor.activeIndex < 0) {
    TKrxHeldPage page(pm_.GetPage(cursor.session, cursor.recordID.pageNo, false, kRecordPageType));
    TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
    // 1-based: records on earlier pages, plus the slot's occurrence among this page's occupied
    // slots, plus 1.
    return pageIndex_->CountBefore(cursor.session, cursor.recordID.pageNo) + view.Occurrence(cursor.recordID.slot) + 1;
  }
  Index& index = *indexes_.at(cursor.activeIndex);
  TKrxKeyPath path;
  bool exact = false;
  // In index order the record's own entry must be found exactly; its entry number plus 1 is the
  // result.
  if (!IndexPath(cursor, path, exact) || !exact)
    throw EKrxException(KrxError::CannotFindRecordPositionInIndex, cursor.activeIndex, cursor.recordID.pageNo,
                        cursor.recordID.slot);
  return index.tree->EntryNumber(cursor.session, path) + 1;
}

int64_t TKrxDiskTableData::RecordPositionUpperBound(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxTableLockScope readLock = ReadLock(cursor.session);
  currentSession_ = cursor.session;
  int32_t pageNo;
  int count;
  if (!pageIndex_->LastPage(cursor.session, pageNo, count)) return 0;
  // The bound is the last listed page number plus 1, times the slots per page. Example: last page
  // 9 with 4 slots per page gives 40, and RecordPosition of page 9, slot 3 is 39.
  return (static_cast<int64_t>(pageNo) + 1) * recordsPerPage_;
}

int64_t TKrxDiskTableData::RecordPosition(const TKrxRecordID& id) const {
  return static_cast<int64_t>(id.pageNo) * recordsPerPage_ + id.slot;
}

// ---------------------------------------------------------------- definition changes

void TKrxDiskTableData::Empty(int32_t session) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  LetLingeringReadersGo();
  // Emptying commits at its end, so it holds the write lock for the
  // operation and its commit: no other session reads or writes the table
  // half emptied.
  TKrxTableLockScope writeLock = WriteLock(session, false);
  currentSession_ = session;
  try {
    // Same order as when dropping pages: BLOBs through records first, then records, then index
    // trees.
    if (blobs_) DeleteAllBlobs(session);
    DeleteAllRecords(session);
    for (auto& index : indexes_) index->tree->Clear(session);
    CommitTemporary(session);
    WriteMostUpdated(session);
    db_.Commit(session, false);
  } catch (...) {
    db_.Rollback(session);
    ReadMostUpdated(session);
    throw;
  }
  // Every attached cursor moves before the first record.
  for (TKrxCursor* c : cursors_) {
    c->position = TKrxCursorPosition::BeforeFirst;
    c->recordID = {};
  }
}

void TKrxDiskTableData::BeginDefinitionChange(int32_t session, KrxError refused) {
  RefreshFromList();
  // A process that has the table open keeps its own copy of the
  // definition: it would go on writing indexes that are gone, or miss new
  // ones.
  RefuseWhileUsedElsewhere(db_, session, LockKey(), refused, name_);
}

void TKrxDiskTableData::RenameField(int32_t session, const std::string& oldName, const std::string& newName) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TableListScope list(db_, true);
  BeginDefinitionChange(session, KrxError::CannotRenameFieldOpenTable);
  int f = fields_.FieldNoByName(oldName);
  int other = fields_.IndexOf(newName);
  // Renaming a field to its own name in another case is allowed.
  if (other >= 0 && other != f) throw EKrxException(KrxError::CannotRenameFieldExists, oldName, newName);
  const std::string previous = fields_[f].name;
  fields_[f].name = newName;
  // Index columns, constraints' third references and unique columns naming the field follow it.
  for (TKrxIndexDef& d : indexDefs_)
    for (TKrxIndexColumnDef& c : d.columns)
      if (KrxSameName(c.fieldName, previous)) c.fieldName = newName;
  for (auto& c : constraints_) {
    if (KrxSameName(c->references[2].name, previous)) c->references[2].name = newName;
    if (auto* u = dynamic_cast<TKrxConstraintDefUnique*>(c.get()))
      for (auto& col : u->columns)
        if (KrxSameName(col.name, previous)) col.name = newName;
  }
  try {
    WriteMetadata(session);
    db_.Commit(session, false);
  } catch (...) {
    db_.Rollback(session);
    // On failure the definition and counts are reread from the file, undoing the in-memory rename.
    ReadMetadata(session);
    ReadMostUpdated(session);
    throw;
  }
}

void TKrxDiskTableData::AddIndex(int32_t session, const TKrxIndexDef& def) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  std::optional<TableListScope> list;
  // A temporary index changes no stored definition, so it skips the tables lock and the check for
  // other processes' use.
  if (!def.temporary) {
    list.emplace(db_, true);
    BeginDefinitionChange(session, KrxError::CannotAddIndexOpenTable);
  }
  currentSession_ = session;
  indexDefs_.push_back(def);
  size_t i = indexDefs_.size() - 1;
  try {
    BuildIndex(i);
    CreateIndexTree(session, i, true);
    if (!def.temporary) WriteMetadata(session);
    db_.Commit(session, false);
  } catch (...) {
    // The definition is removed, and the index object too if it was appended.
    indexDefs_.pop_back();
    if (indexes_.size() > indexDefs_.size()) indexes_.pop_back();
    db_.Rollback(session);
    throw;
  }
}

void TKrxDiskTableData::DropIndex(int32_t session, const std::string& name) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  std::optional<TableListScope> list;
  int i = IndexNoByName(name);
  if (i >= 0 && !indexDefs_[i].temporary) {
    list.emplace(db_, true);
    BeginDefinitionChange(session, KrxError::CannotDropIndexOpenTable);
    // Looked up again because the refresh may have reloaded the definitions.
    i = IndexNoByName(name);
  }
  if (i < 0) throw EKrxException(KrxError::IndexNotFound);
  try {
    bool temporary = indexDefs_[i].temporary;
    indexes_[i]->tree->Drop(session);
    if (temporary) CommitTemporary(session);
    indexDefs_.erase(indexDefs_.begin() + i);
    indexes_.erase(indexes_.begin() + i);
    if (!temporary) WriteMetadata(session);
    db_.Commit(session, false);
  } catch (...) {
    db_.Rollback(session);
    ReadMetadata(session);
    ReadMostUpdated(session);
    throw;
  }
  // Cursors on the dropped index fall back to physical order; those on later indexes follow their
  // index's new number.
  for (TKrxCursor* c : cursors_) {
    if (c->activeIndex == i) c->activeIndex = -1;
    else if (c->activeIndex > i) --c->activeIndex;
  }
}

void TKrxDiskTableData::CheckRecordPageIndex(int32_t session) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  int64_t sum = pageIndex_->SumCounts(session);
  // The counts in the page index must add up to the table's record count.
  if (sum != recordCount_) throw EKrxException(KrxError::InvalidRecordPageIndex, sum, recordCount_);
}

void TKrxDiskTableData::CheckIndexes(int32_t session) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  pageIndex_->Tree().Check(session);
  for (auto& index : indexes_) index->tree->Check(session);
}

void TKrxDiskTableData::CollectPages(int32_t session, std::vector<int32_t>& pages) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  for (int32_t p : metaFile_.Pages(session)) pages.push_back(p);
  for (int32_t p : mostUpdatedFile_.Pages(session)) pages.push_back(p);
  for (int32_t p : lockFile_.PageNumbers()) pages.push_back(p);
  const auto addKeyPages = [&](TKrxBTree& tree) {
    tree.CollectPages(session, pages);
    tree.ForEach(session, [&](const uint8_t* key, const uint8_t*) {
      pages.push_back(GetI32(key, 0));
      return true;
    });
  };
  addKeyPages(pageIndex_->Tree());  // its tree and the record pages it lists
  for (auto& index : indexes_)
    if (index->pages == &pm_) index->tree->CollectPages(session, pages);
  if (!blobs_) return;
  addKeyPages(blobs_->Index().Tree());  // its tree and the shared BLOB pages
  // Large values are found from the records that refer to them (a shared
  // page may be named twice).
  ForEachRecord(session, [&](const TKrxRecordID&, const uint8_t* record) {
    for (const TKrxFieldDef& f : fields_) {
      if (!f.IsBlob() || KrxRecordFieldIsNull(record, f.fieldNo)) continue;
      for (int32_t p : blobs_->ValuePages(session, KrxGetBlobRef(record + f.memoryOffset, 0))) pages.push_back(p);
    }
  });
}

std::vector<TKrxRecordID> TKrxDiskTableData::IndexOrder(int32_t session, int indexNo) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  std::vector<TKrxRecordID> ids;
  indexes_.at(indexNo)->tree->ForEach(session, [&](const uint8_t*, const uint8_t* ref) {
    ids.push_back(KrxGetRecordID(ref, 0));
    return true;
  });
  return ids;
}

int TKrxDiskTableData::IndexHeight(int32_t session, int indexNo) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  return indexes_.at(indexNo)->tree->Height(session);
}

// ---------------------------------------------------------------- BLOBs

void TKrxDiskTableData::ReleaseBufferCaches(uint8_t* record, bool force) {
  for (const TKrxFieldDef& f : fields_) {
    if (!f.IsBlob()) continue;
    uint8_t* at = record + f.memoryOffset;
    // The bytes after the stored reference hold a cache handle, 0 for none. A modified entry is
    // kept unless force, so unsaved BLOB edits survive a release that is not forced.
    uint32_t handle = GetU32(at, kKrxBlobDiskSize);
    if (handle == 0) continue;
    TKrxBlobCacheEntry* entry = blobs_->CacheEntry(handle);
    if (entry && entry->modified && !force) continue;
    blobs_->ReleaseCacheEntry(handle, true);
    PutU32(at, kKrxBlobDiskSize, 0);
  }
}

void TKrxDiskTableData::ReleaseBlobCaches(TKrxCursor& cursor, bool force) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  if (blobs_ && cursor.record.size() == fields_.MemoryRecordSize()) ReleaseBufferCaches(cursor.record.data(), force);
}

void TKrxDiskTableData::FlushBlobs(int32_t session, uint8_t* record) {
  if (!blobs_) return;
  for (const TKrxFieldDef& f : fields_) {
    if (!f.IsBlob()) continue;
    uint8_t* at = record + f.memoryOffset;
    uint32_t handle = GetU32(at, kKrxBlobDiskSize);
    TKrxBlobCacheEntry* entry = blobs_->CacheEntry(handle);
    // Only modified cache entries are written. The old stored value is deleted, the new one
    // written (or the field set NULL when empty), the reference stored, and the cache entry
    // released.
    if (!entry || !entry->modified) continue;
    TKrxBlobRef old = KrxGetBlobRef(at, 0);
    if (old.HasValue()) blobs_->Delete(session, old);
    TKrxBlobRef ref;
    if (entry->uncompressedSize > 0) {
      TKrxBlobValue value;
      value.blockCount = entry->blockCount;
      value.uncompressedSize = entry->uncompressedSize;
      value.stored = entry->stored;
      ref = blobs_->Write(session, value);
      KrxRecordSetFieldNull(record, f.fieldNo, false);
    } else {
      KrxRecordSetFieldNull(record, f.fieldNo, true);
    }
    KrxPutBlobRef(at, 0, ref);
    entry->modified = false;
    blobs_->ReleaseCacheEntry(handle, true);
    PutU32(at, kKrxBlobDiskSize, 0);
  }
}

void TKrxDiskTableData::DeleteRecordBlobs(int32_t session, const uint8_t* record) {
  if (!blobs_) return;
  for (const TKrxFieldDef& f : fields_) {
    if (!f.IsBlob() || KrxRecordFieldIsNull(record, f.fieldNo)) continue;
    TKrxBlobRef ref = KrxGetBlobRef(record + f.memoryOffset, 0);
    if (ref.HasValue()) blobs_->Delete(session, ref);
  }
}

void TKrxDiskTableData::DeleteAllBlobs(int32_t session) {
  // Visits every record and deletes the values its BLOB fields refer to.
  ForEachRecord(session, [&](const TKrxRecordID&, const uint8_t* record) { DeleteRecordBlobs(session, record); });
}

std::vector<uint8_t> TKrxDiskTableData::GetBlobData(TKrxCursor& cursor, int fieldNo) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  const TKrxFieldDef& f = fields_.Field(fieldNo);
  if (!f.IsBlob() || !blobs_) throw EKrxException(KrxError::CannotReadBlobFieldValue);
  uint8_t* at = cursor.record.data() + f.memoryOffset;
  TKrxBlobCacheEntry* entry = blobs_->CacheEntry(GetU32(at, kKrxBlobDiskSize));
  // A value not yet cached is read from its reference into a new cache entry. A NULL field or an
  // empty reference returns no bytes.
  if (!entry) {
    if (KrxRecordFieldIsNull(cursor.record.data(), fieldNo)) return {};
    TKrxBlobRef ref = KrxGetBlobRef(at, 0);
    if (!ref.HasValue()) return {};
    TKrxBlobValue value = blobs_->Read(cursor.session, ref);
    uint32_t handle = blobs_->NewCacheEntry();
    entry = blobs_->CacheEntry(handle);
    entry->blockCount = value.blockCount;
    entry->uncompressedSize = value.uncompressedSize;
    entry->stored = std::move(value.stored);
    PutU32(at, kKrxBlobDiskSize, handle);
  }
  if (entry->uncompressedSize < 0) throw EKrxException(KrxError::InvalidBlobFieldSize);
  // An uncompressed field, or a value with no blocks, returns the stored bytes as they are;
  // otherwise the blocks are decompressed to uncompressedSize bytes.
  if (f.blobCompressionAlgorithm == kKrxCompressNone || entry->blockCount == 0) return entry->stored;
  TKrxMemoryStream underlying;
  underlying.Bytes() = entry->stored;
  TKrxCompressedStreamSettings settings;
  settings.blockSize = f.blobBlockSize;
  settings.blockCount = entry->blockCount;
  settings.uncompressedSize = entry->uncompressedSize;
  settings.algorithm = f.blobCompressionAlgorithm;
  settings.mode = f.blobCompressionMode;
  TKrxCompressedBLOBStream stream(underlying, settings, false);
  std::vector<uint8_t> out(static_cast<size_t>(entry->uncompressedSize));
  if (stream.Read(out.data(), static_cast<int64_t>(out.size())) != static_cast<int64_t>(out.size()))
    throw EKrxException(KrxError::CannotReadBlobFieldValue);
  return out;
}

TKrxBlobCacheEntry& TKrxDiskTableData::ModifiedBlobEntry(TKrxCursor& cursor, int fieldNo) {
  const TKrxFieldDef& f = fields_.Field(fieldNo);
  if (!f.IsBlob() || !blobs_) throw EKrxException(KrxError::CannotReadBlobFieldValue);
  // Readers cut the value into blocks of the field's own size.
  if (f.blobBlockSize == 0) throw EKrxException(KrxError::StreamBlockSizeZero);
  // The field's existing cache entry is reused, or a new one is made and its handle stored in the
  // record; either way it is marked modified for FlushBlobs.
  uint8_t* at = cursor.record.data() + f.memoryOffset;
  uint32_t handle = GetU32(at, kKrxBlobDiskSize);
  TKrxBlobCacheEntry* entry = blobs_->CacheEntry(handle);
  if (!entry) {
    handle = blobs_->NewCacheEntry();
    entry = blobs_->CacheEntry(handle);
    PutU32(at, kKrxBlobDiskSize, handle);
  }
  entry->modified = true;
  return *entry;
}

void TKrxDiskTableData::SetBlobData(TKrxCursor& cursor, int fieldNo, const uint8_t* data, size_t size) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxBlobCacheEntry* entry = &ModifiedBlobEntry(cursor, fieldNo);
  const TKrxFieldDef& f = fields_.Field(fieldNo);
  entry->uncompressedSize = static_cast<int64_t>(size);
  entry->blockCount = 0;
  entry->stored.clear();
  // An empty value makes the field NULL; FlushBlobs then deletes the stored value.
  if (size == 0) {
    KrxRecordSetFieldNull(cursor.record.data(), fieldNo, true);
    return;
  }
  if (f.blobCompressionAlgorithm == kKrxCompressNone) {
    entry->stored.assign(data, data + size);
  } else {
    TKrxMemoryStream underlying;
    TKrxCompressedStreamSettings settings;
    settings.blockSize = f.blobBlockSize;
    settings.algorithm = f.blobCompressionAlgorithm;
    settings.mode = f.blobCompressionMode;
    // The value is compressed in blocks of the field's size, and the resulting block count and
    // sizes are kept for reading back.
    TKrxCompressedBLOBStream stream(underlying, settings, true);
    stream.Write(data, static_cast<int64_t>(size));
    TKrxCompressedStreamSettings result = stream.Settings();
    entry->blockCount = static_cast<int32_t>(result.blockCount);
    entry->uncompressedSize = result.uncompressedSize;
    entry->stored = underlying.Bytes();
  }
  KrxRecordSetFieldNull(cursor.record.data(), fieldNo, false);
}

}  // namespace krx
