/*
 * A table dataset component that holds the table name, the index choice and a master-detail link.
 * It reaches the table through a TKrxTableStore on the database's local session. Names cross
 * between UTF-8 for callers and the engine's national code page at every call into the store.
 * Structure operations need the dataset closed and run through WithDatabase, which acquires the
 * database only for that call when the table is not open. CreateCursor picks the index, derives
 * the detail fields and sets the master range as the table opens.
 */
#include "KrxTable.h"

#include <algorithm>

#include "KrxDatabase.h"
#include "KrxEngineError.h"
#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxTableStore.h"

namespace krx {

namespace {

// Index names and column names go between the national code page of the
// engine and the UTF-8 of the callers.
TKrxIndexDef IndexDefConverted(TKrxIndexDef def, std::string (*convert)(std::string_view)) {
  def.name = convert(def.name);
  // Only the index name and the column field names are converted; the other members of the
  // definition are kept.
  for (TKrxIndexColumnDef& column : def.columns) column.fieldName = convert(column.fieldName);
  return def;
}

}  // namespace

TKrxTable::TKrxTable(std::string name) : TKrxDataSet(std::move(name)) {}

TKrxTable::~TKrxTable() {
  try {
    Close();
  } catch (...) {
  }
}

void TKrxTable::SetTableName(std::string name) {
  CheckInactive();
  tableName_ = std::move(name);
}

void TKrxTable::SetIndexName(std::string name) {
  CheckInactive();
  indexName_ = std::move(name);
  // IndexName and IndexFieldNames exclude each other: a non-empty value clears the other one,
  // while an empty value leaves it alone.
  if (!indexName_.empty()) indexFieldNames_.clear();
}

void TKrxTable::SetIndexFieldNames(std::string names) {
  CheckInactive();
  indexFieldNames_ = std::move(names);
  if (!indexFieldNames_.empty()) indexName_.clear();
}

namespace {

// Emptying a stored table and adding or deleting an index end by committing
// the session, which would make a transaction's pending changes permanent
// behind the user's back (a later Rollback could no longer undo them): they
// wait until the transaction ends, as the SQL statements do. In-memory and
// temporary tables take no part in transactions.
void RefuseInTransaction(TKrxDatabase& database, const TKrxTableStore& store, const std::string& tableName) {
  if (database.InTransaction() && !store.InStore())
    throw EKrxException(KrxError::StructureChangeInTransaction, tableName);
}

}  // namespace

template <typename Operation>
void TKrxTable::WithDatabase(Operation&& operation) {
  // An open table holds its database already; a closed one resolves it for
  // the operation only.
  const bool held = Active();
  TKrxDatabase& database = AcquireDatabase();
  try {
    TKrxTableStore store(database.LocalSession());
    const std::string gbName = KrxUtf8ToGb(tableName_);
    // The operation decides what a missing table means, since existence is passed in rather than
    // checked here.
    operation(database, store, gbName, store.TableExists(gbName));
  } catch (...) {
    // The database is released on failure as well, and then the error is rethrown.
    if (!held) ReleaseDatabase();
    throw;
  }
  if (!held) ReleaseDatabase();
}

std::string TKrxTable::ChosenIndex(const TKrxTableData& table) const {
  // An index name takes precedence over index field names. An unknown name fails with the caller's
  // UTF-8 spelling.
  if (!indexName_.empty()) {
    std::string name = KrxUtf8ToGb(indexName_);
    if (table.IndexNoByName(name) < 0) throw EKrxException(KrxError::CannotFindIndex, indexName_);
    return name;
  }
  // With neither set, the empty name selects no index.
  if (indexFieldNames_.empty()) return {};
  std::vector<std::string> fields = KrxSplitFieldNames(indexFieldNames_);
  for (std::string& field : fields) field = KrxUtf8ToGb(field);
  for (const TKrxIndexDef& def : table.IndexDefs()) {
    // Takes the first non-temporary index whose leading columns match the fields in order. Fields
    // A, B match an index on A, B, C, but not one on B, A or one on A alone.
    if (def.temporary || def.columns.size() < fields.size()) continue;
    bool leads = true;
    for (size_t i = 0; i < fields.size() && leads; ++i) leads = KrxSameName(def.columns[i].fieldName, fields[i]);
    if (leads) return def.name;
  }
  throw EKrxException(KrxError::NoIndexForFields, indexFieldNames_);
}

std::unique_ptr<TKrxLocalCursor> TKrxTable::CreateCursor() {
  TKrxDatabase& database = AcquireDatabase();
  TKrxTableStore store(database.LocalSession());
  std::string gbName = KrxUtf8ToGb(tableName_);
  // A missing table fails before anything is opened.
  if (!store.TableExists(gbName)) throw EKrxException(KrxError::TableNotFoundOpen, tableName_);
  std::shared_ptr<TKrxTableData> table = store.OpenTable(gbName);
  std::string index = ChosenIndex(*table);
  auto source = store.NewSource(gbName, index, database.InTransaction());
  detailFields_.clear();
  if (masterSource_ != nullptr) {
    std::vector<std::string> masterNames = KrxSplitFieldNames(masterFields_);
    const TKrxIndexDef* def = nullptr;
    // The detail fields are the chosen index's leading columns, converted to UTF-8. With master
    // fields ID and an index on CustNo, the detail field is CustNo. Without a long enough index,
    // the master's own names are used.
    if (!index.empty()) def = &table->IndexDefs()[static_cast<size_t>(table->IndexNoByName(index))];
    if (def != nullptr && def->columns.size() >= masterNames.size()) {
      for (size_t i = 0; i < masterNames.size(); ++i) detailFields_.push_back(KrxGbToUtf8(def->columns[i].fieldName));
    } else {
      detailFields_ = masterNames;
    }
  }
  ApplyMasterRange();
  return std::make_unique<TKrxLocalCursor>(tableName_, std::move(source));
}

void TKrxTable::SetMasterSource(TKrxDataSet* master) {
  // Walks the chain of table masters, and any link back to this table is refused. A master that is
  // not a TKrxTable ends the walk. This check runs before CheckInactive.
  for (TKrxDataSet* link = master; link != nullptr;) {
    if (link == this) throw EKrxException(KrxError::CircularDataLink);
    auto* table = dynamic_cast<TKrxTable*>(link);
    link = table != nullptr ? table->MasterSource() : nullptr;
  }
  CheckInactive();
  masterSource_ = master;
}

void TKrxTable::SetMasterFields(std::string names) {
  CheckInactive();
  masterFields_ = std::move(names);
}

void TKrxTable::ApplyMasterRange() {
  if (masterSource_ == nullptr || masterFields_.empty()) {
    // No master, or no master fields, removes any range.
    SetRange(nullptr);
    return;
  }
  // The master's values are read once per change, not once per record.
  bool masterRow = masterSource_->Active() && masterSource_->CurrentRecord() != nullptr;
  std::vector<TKrxVariant> wanted;
  if (masterRow) {
    // The values are captured now; MasterChanged reapplies the range to pick up new ones.
    for (const std::string& name : KrxSplitFieldNames(masterFields_)) wanted.push_back(masterSource_->FieldByName(name).Value());
  }
  SetRange([this, masterRow, wanted = std::move(wanted)](TKrxDataSet& self) {
    if (!masterRow) return false;
    // Only pairs up to the shorter of the two lists are compared.
    for (size_t i = 0; i < wanted.size() && i < detailFields_.size(); ++i) {
      TKrxVariant actual = self.FieldByName(detailFields_[i]).Value();
      if (wanted[i].IsNull() || actual.IsNull()) {
        // Null matches only null, so a null on one side alone rejects the record.
        if (wanted[i].IsNull() != actual.IsNull()) return false;
        continue;
      }
      if (TKrxVariant::Compare(actual, wanted[i], false) != 0) return false;
    }
    return true;
  });
}

void TKrxTable::MasterChanged() {
  // A closed table gets its range on opening, through CreateCursor.
  if (Active()) ApplyMasterRange();
}

TKrxFieldDefs TKrxTable::FieldDefinitions() {
  TKrxFieldDefs fields;
  WithDatabase([&](TKrxDatabase&, TKrxTableStore& store, const std::string& name, bool found) {
    if (!found) throw EKrxException(KrxError::TableNotFoundOpen, tableName_);
    fields = store.OpenTable(name)->Fields();
  });
  // Field names are converted to UTF-8 after the database has been released.
  for (size_t i = 0; i < fields.Count(); ++i) fields[i].name = KrxGbToUtf8(fields[i].name);
  return fields;
}

std::vector<TKrxIndexDef> TKrxTable::IndexDefinitions() {
  std::vector<TKrxIndexDef> indexes;
  WithDatabase([&](TKrxDatabase& database, TKrxTableStore& store, const std::string& name, bool found) {
    if (!found) throw EKrxException(KrxError::TableNotFoundOpen, tableName_);
    RefuseInTransaction(database, store, tableName_);
    auto table = store.OpenTable(name);
    for (const TKrxIndexDef& def : table->IndexDefs()) {
      // Temporary indexes are left out of the list.
      if (!def.temporary) indexes.push_back(IndexDefConverted(def, KrxGbToUtf8));
    }
  });
  return indexes;
}

void TKrxTable::CreateTable(TKrxTableDefinition definition) {
  CheckInactive();
  // Field and index names are converted to the national code page before reaching the store.
  for (size_t i = 0; i < definition.fields.Count(); ++i) definition.fields[i].name = KrxUtf8ToGb(definition.fields[i].name);
  for (TKrxIndexDef& index : definition.indexes) index = IndexDefConverted(std::move(index), KrxUtf8ToGb);
  // Existence is ignored here; the store's CreateTable handles a table that already exists.
  WithDatabase([&](TKrxDatabase&, TKrxTableStore& store, const std::string& name, bool) {
    store.CreateTable(name, definition);
  });
}

void TKrxTable::DeleteTable() {
  CheckInactive();
  WithDatabase([&](TKrxDatabase&, TKrxTableStore& store, const std::string& name, bool found) {
    if (!found) throw EKrxException(KrxError::DeleteTableNotFound, tableName_);
    store.DropTable(name);
  });
}

void TKrxTable::EmptyTable() {
  CheckInactive();
  WithDatabase([&](TKrxDatabase& database, TKrxTableStore& store, const std::string& name, bool found) {
    if (!found) throw EKrxException(KrxError::EmptyTableNotFound, tableName_);
    RefuseInTransaction(database, store, tableName_);
    store.EmptyTable(name);
  });
}

void TKrxTable::RenameTable(const std::string& newName) {
  CheckInactive();
  WithDatabase([&](TKrxDatabase&, TKrxTableStore& store, const std::string& name, bool found) {
    if (!found) throw EKrxException(KrxError::RenameTableNotFound, tableName_);
    const std::string gbNewName = KrxUtf8ToGb(newName);
    // A new name equal under KrxSameName, such as one that differs only in case, is refused as
    // renaming into itself.
    if (KrxSameName(name, gbNewName)) throw EKrxException(KrxError::RenameTableIntoItself, tableName_);
    if (store.TableExists(gbNewName)) throw EKrxException(KrxError::RenameTableExists, newName);
    store.RenameTable(name, gbNewName);
  });
  // The name changes only after the store's rename returns, since an exception skips this line.
  tableName_ = newName;
}

bool TKrxTable::Exists() {
  bool exists = false;
  // Even a closed table acquires its database just to answer this.
  WithDatabase([&](TKrxDatabase&, TKrxTableStore&, const std::string&, bool found) { exists = found; });
  return exists;
}

void TKrxTable::AddIndex(TKrxIndexDef definition) {
  CheckInactive();
  // The UTF-8 name is kept for the error message, because the definition is converted below.
  const std::string shownName = definition.name;
  definition = IndexDefConverted(std::move(definition), KrxUtf8ToGb);
  // An added index is always stored as permanent.
  definition.temporary = false;
  WithDatabase([&](TKrxDatabase& database, TKrxTableStore& store, const std::string& name, bool found) {
    if (!found) throw EKrxException(KrxError::TableNotFoundOpen, tableName_);
    RefuseInTransaction(database, store, tableName_);
    if (store.OpenTable(name)->IndexNoByName(definition.name) >= 0)
      throw EKrxException(KrxError::AddIndexExists, shownName);
    store.AddIndex(name, definition);
  });
}

void TKrxTable::DeleteIndex(const std::string& indexName) {
  CheckInactive();
  WithDatabase([&](TKrxDatabase& database, TKrxTableStore& store, const std::string& name, bool found) {
    if (!found) throw EKrxException(KrxError::TableNotFoundOpen, tableName_);
    RefuseInTransaction(database, store, tableName_);
    auto table = store.OpenTable(name);
    const std::string gbIndex = KrxUtf8ToGb(indexName);
    const int indexNo = table->IndexNoByName(gbIndex);
    // A temporary index counts as not found, so it cannot be deleted here.
    if (indexNo < 0 || table->IndexDefs()[static_cast<size_t>(indexNo)].temporary) {
      throw EKrxException(KrxError::DeleteIndexNotFound, indexName);
    }
    store.DropIndex(name, gbIndex);
  });
}

void TKrxTable::AppendRecord(const std::vector<TKrxVariant>& values) {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  // A read-only table or database is refused before Insert begins.
  if (ReadOnly() || Database()->ReadOnly()) throw EKrxEngineError(KrxError::EngineErrorAddingRecord);
  Insert();
  try {
    // Extra values beyond FieldCount are ignored, fields without a value are left unset, and null
    // values are never assigned.
    const int count = std::min(static_cast<int>(values.size()), FieldCount());
    for (int i = 0; i < count; ++i) {
      if (!values[i].IsNull()) SetFieldValue(i, values[i]);
    }
    Post();
  } catch (...) {
    // On any failure the insert is cancelled before the error is rethrown.
    Cancel();
    throw;
  }
  // After a successful post the dataset moves to its first record.
  First();
}

}  // namespace krx
