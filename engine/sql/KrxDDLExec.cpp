// Running the data definition statements against the table layer. A change
// of a table's columns rebuilds the table: a new table in the new layout
// receives every record (values converted by column name) and replaces the
// old one in the same commit, so a failure or a crash leaves the table as it
// was.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KrxDDLStatements.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxExecExternal.h"
#include "KrxExecSession.h"
#include "KrxExecValue.h"
#include "KrxParserErrors.h"
#include "KrxExecTable.h"
#include "KrxTableDataDisk.h"

namespace krx {

namespace {

// The session of the statement's table: the query's, or one over the
// database file the statement names, held in `external` until it ends.
TKrxExecSession& StoredTableSession(TKrxExecSession& session, const TKrxTargetTable& table, bool queryInMemory,
                                    std::unique_ptr<TKrxExecSession>& external,
                                    TKrxExternalUse use = TKrxExternalUse::Table) {
  return KrxTableSession(session, table.databaseName, table.password, table.tableName, table.inMemory || queryInMemory,
                         external, use);
}

// Emptying a stored table, altering it and adding or dropping an index end
// by committing the session, which would make the transaction's pending
// changes permanent behind the user's back (a later ROLLBACK could no
// longer undo them): refused until the transaction ends. An in-memory
// table's index and names may change; its rows may not (RefuseRowChanges),
// as no ROLLBACK could undo that.
void RefuseInTransaction(const TKrxExecSession& querySession, const TKrxExecSession& session,
                         const std::string& table) {
  if (querySession.InTransaction() && !session.InMemoryStore())
    throw EKrxException(KrxError::StructureChangeInTransaction, table);
}

// Emptying and rebuilding a table change its rows: refused inside a
// transaction for both stores.
void RefuseRowChangesInTransaction(const TKrxExecSession& querySession, const TKrxExecSession& session,
                                   const std::string& table) {
  RefuseInTransaction(querySession, session, table);
  KrxRefuseInMemoryChangeInTransaction(querySession, session.InMemoryStore(), table);
}

// Copies the settings a column definition gives onto a field.
void ApplyColumn(const TSQLFieldDef& d, TKrxFieldDef& f) {
  if (d.hasFieldType) {
    f.advancedType = d.fieldType;
    f.storageType = KrxStorageTypeOf(d.fieldType);
  }
  if (d.hasSize) f.size = d.size;
  if (d.hasBlobBlockSize) f.blobBlockSize = d.blobBlockSize;
  // A mode written outside 1..9 is kept as one the table refuses, never cut
  // to a byte that happens to be valid.
  if (d.hasBlobCompressionMode)
    f.blobCompressionMode = d.blobCompressionMode >= 1 && d.blobCompressionMode <= 9
                                ? static_cast<uint8_t>(d.blobCompressionMode)
                                : kKrxInvalidCompressionMode;
  if (d.hasBlobCompressionAlgorithm) f.blobCompressionAlgorithm = d.blobCompressionAlgorithm;
  if (d.hasAutoIncIncrement) f.autoincStep = d.autoIncIncrement;
  if (d.hasAutoIncInitialValue) f.autoincInitial = d.autoIncInitialValue;
  if (d.hasAutoIncMinValue) f.autoincMinimum = d.autoIncMinValue;
  if (d.hasAutoIncMaxValue) f.autoincMaximum = d.autoIncMaxValue;
  if (d.hasAutoIncCycled) f.autoincCycle = d.autoIncCycled;
  if (d.hasDefaultValue) f.defaultValue = d.defaultValue;
}

TKrxFieldDef NewField(const TSQLFieldDef& d) {
  TKrxFieldDef f;
  f.name = d.name;
  ApplyColumn(d, f);
  return f;
}

std::vector<std::string> ConstraintNames(const std::vector<std::unique_ptr<TKrxConstraintDef>>& constraints) {
  std::vector<std::string> names;
  for (const auto& c : constraints) names.push_back(c->name);
  return names;
}

// NOT NULL and MINVALUE / MAXVALUE of a column as constraints.
void AddColumnConstraints(const std::string& table, const TSQLFieldDef& d,
                          std::vector<std::unique_ptr<TKrxConstraintDef>>& constraints) {
  if (d.hasNotNull && d.notNull) {
    auto c = std::make_unique<TKrxConstraintDefNotNull>();
    c->name = KrxConstraintName(TKrxConstraintType::NotNull, table, d.name, ConstraintNames(constraints));
    c->references[1].name = table;
    c->references[2].name = d.name;
    constraints.push_back(std::move(c));
  }
  if (d.hasMinValue || d.hasMaxValue) {
    auto c = std::make_unique<TKrxConstraintDefCheck>();
    c->name = KrxConstraintName(TKrxConstraintType::Check, table, d.name, ConstraintNames(constraints));
    c->references[1].name = table;
    c->references[2].name = d.name;
    if (d.hasMinValue) c->minimum = d.minValue;
    if (d.hasMaxValue) c->maximum = d.maxValue;
    constraints.push_back(std::move(c));
  }
}

TKrxIndexDef IndexDefOf(const TKrxDDLIndexDef& d) {
  TKrxIndexDef def;
  def.name = d.name.empty() ? KrxGeneratedIndexName(d) : d.name;
  def.unique = d.unique || d.primary;
  def.primary = d.primary;
  for (const TKrxIndexField& column : d.columns) {
    TKrxIndexColumnDef c;
    c.fieldName = column.name;
    c.descending = column.descending;
    c.caseInsensitive = column.caseInsensitive;
    def.columns.push_back(std::move(c));
  }
  return def;
}

std::unique_ptr<TKrxConstraintDef> CloneConstraint(const TKrxConstraintDef& c) {
  std::vector<uint8_t> stored;
  c.Write(stored);
  size_t offset = 0;
  return TKrxConstraintDef::Read(stored.data(), stored.size(), offset);
}

bool IndexUsesOnly(const TKrxIndexDef& index, const TKrxFieldDefs& fields) {
  for (const TKrxIndexColumnDef& c : index.columns)
    if (fields.IndexOf(c.fieldName) < 0) return false;
  return true;
}

// Fills `to` with every record of `from`: each field takes the value of
// the field of the same name, converted as a column value is; BLOB values
// are read from where `from` keeps them. The caller commits.
void CopyRecords(TKrxExecTable& from, TKrxExecTable& to, int32_t session, const TKrxValueFormat& format) {
  TKrxCursor source(session), target(session);
  from.Attach(source);
  try {
    to.Attach(target);
  } catch (...) {
    from.Detach(source);
    throw;
  }
  target.inTransaction = !to.InMemory();  // one commit for the whole copy
  try {
    std::vector<int> sourceFields(to.Fields().Count());
    for (size_t i = 0; i < sourceFields.size(); ++i) sourceFields[i] = from.Fields().IndexOf(to.Fields()[i].name);
    TKrxVariant value;
    for (int found = from.Data().ReadRecord(source, TKrxReadMode::First); found == kKrxRecordFound;
         found = from.Data().ReadRecord(source, TKrxReadMode::Next)) {
      to.Data().PrepareNewRecord(target);
      for (size_t i = 0; i < sourceFields.size(); ++i) {
        if (sourceFields[i] < 0) continue;
        from.ReadValue(source, sourceFields[i], value);
        KrxStoreColumnValue(to.Data(), target, static_cast<int>(i), value, format);
      }
      to.Data().InsertRecord(target);
    }
  } catch (...) {
    from.Detach(source);
    to.Detach(target);
    throw;
  }
  from.Detach(source);
  to.Detach(target);
}

// The definition of `name` rebuilt with `fields` (each taking the values of
// the old field of the same name, when there is one): the old table's
// indexes and constraints whose columns remain, `extra` constraints and the
// statement's own new indexes.
TKrxTableDefinition RebuiltDefinition(TKrxExecTable& old, TKrxFieldDefs fields,
                                      std::vector<std::unique_ptr<TKrxConstraintDef>> extra,
                                      const std::vector<TKrxIndexDef>& newIndexes) {
  fields.Layout();
  TKrxTableDefinition definition;
  definition.fields = fields;
  for (TKrxIndexDef index : old.IndexDefs()) {
    if (index.temporary || !IndexUsesOnly(index, fields)) continue;
    index.objectID = -1;
    index.rootPageNo = -1;
    definition.indexes.push_back(std::move(index));
  }
  for (const TKrxIndexDef& index : newIndexes) definition.indexes.push_back(index);
  for (const auto& c : old.Constraints()) {
    if (!c->FieldName().empty() && fields.IndexOf(c->FieldName()) < 0) continue;
    if (auto* unique = dynamic_cast<const TKrxConstraintDefUnique*>(c.get())) {
      bool kept = true;
      for (const TKrxConstraintColumn& column : unique->columns) kept = kept && fields.IndexOf(column.name) >= 0;
      if (!kept) continue;
    }
    definition.constraints.push_back(CloneConstraint(*c));
  }
  for (auto& c : extra) definition.constraints.push_back(std::move(c));
  return definition;
}

// A table of the file is rebuilt in one commit (TKrxDiskTableData::
// RestructureTable): after any interruption the file holds the old table
// or the new one. Autoincrement fields go on from where the old ones stood.
void RestructureStored(TKrxExecSession& session, const std::string& name, const TKrxTableDefinition& definition) {
  TKrxDiskTableData::RestructureTable(
      session.Database(), name, definition, session.SessionID(),
      [&](const std::shared_ptr<TKrxDiskTableData>& from, const std::shared_ptr<TKrxDiskTableData>& to,
          int32_t engine) {
        TKrxExecTable source(from), target(to);
        CopyRecords(source, target, engine, session.ValueFormat());
        std::vector<int64_t> values(to->Fields().Count());
        for (size_t i = 0; i < values.size(); ++i) {
          values[i] = to->AutoIncCurrentValue(static_cast<int>(i));
          const int old = from->Fields().IndexOf(to->Fields()[i].name);
          if (to->Fields()[i].IsAutoInc() && old >= 0 && from->Fields()[static_cast<size_t>(old)].IsAutoInc())
            values[i] = std::max(values[i], from->AutoIncCurrentValue(old));
        }
        to->RestoreAutoIncValues(engine, values);
      });
}

// An in-memory table is rebuilt beside the old one, which it then replaces.
void RestructureInMemory(TKrxExecSession& session, const std::string& name, const TKrxTableDefinition& definition) {
  const std::string building = name + "$restructure";
  if (KrxExecTableExists(session, building)) KrxDropExecTable(session, building);
  KrxCreateExecTable(session, building, definition);
  try {
    auto old = KrxOpenExecTable(session, name);
    auto fresh = KrxOpenExecTable(session, building);
    CopyRecords(*old, *fresh, session.SessionID(), session.ValueFormat());
    old.reset();
    KrxDropExecTable(session, name);
  } catch (...) {
    try {
      KrxDropExecTable(session, building);
    } catch (...) {
    }
    throw;
  }
  KrxRenameExecTable(session, building, name);
}

// Rebuilds `name` with the fields of `fields` (see RebuiltDefinition).
void Restructure(TKrxExecSession& session, const std::string& name, const TKrxFieldDefs& fields,
                 std::vector<std::unique_ptr<TKrxConstraintDef>> extra, const std::vector<TKrxIndexDef>& newIndexes) {
  try {
    auto old = KrxOpenExecTable(session, name);
    const TKrxTableDefinition definition = RebuiltDefinition(*old, fields, std::move(extra), newIndexes);
    old.reset();
    if (session.InMemoryStore()) RestructureInMemory(session, name, definition);
    else RestructureStored(session, name, definition);
  } catch (const EKrxException& e) {
    throw EKrxException(KrxError::RestructureError, e.Message());
  }
}

}  // namespace

// ---- CREATE / DROP / TRUNCATE TABLE ----

void TKrxDDLCreateTable::Execute(TKrxExecSession& querySession) {
  std::unique_ptr<TKrxExecSession> external;
  TKrxExecSession& session = StoredTableSession(querySession, table_, inMemory_, external);
  if (KrxExecTableExists(session, table_.tableName)) {
    if (ifNotExists_) return;
    KrxRaiseAt(KrxError::TableAlreadyExists, 30247, table_.tableName);
  }
  try {
    TKrxTableDefinition definition;
    for (const TSQLFieldDef& d : fieldDefs_) {
      definition.fields.Add(NewField(d));
      AddColumnConstraints(table_.tableName, d, definition.constraints);
    }
    definition.fields.Layout();
    for (const TKrxDDLIndexDef& index : indexDefs_) definition.indexes.push_back(IndexDefOf(index));
    KrxCreateExecTable(session, table_.tableName, definition);
  } catch (const EKrxException& e) {
    KrxRaiseAt(KrxError::ErrorCreatingTable, 30248, e.Message());
  }
}

void TKrxDDLDropTable::Execute(TKrxExecSession& querySession) {
  std::unique_ptr<TKrxExecSession> external;
  TKrxExecSession& session = StoredTableSession(querySession, table_, inMemory_, external);
  try {
    if (KrxExecTableExists(session, table_.tableName)) KrxDropExecTable(session, table_.tableName);
  } catch (const EKrxException& e) {
    KrxRaiseAt(KrxError::ErrorDroppingTable, 30250, e.Message());
  }
}

void TKrxDDLTruncateTable::Execute(TKrxExecSession& querySession) {
  std::unique_ptr<TKrxExecSession> external;
  TKrxExecSession& session = StoredTableSession(querySession, table_, inMemory_, external);
  RefuseRowChangesInTransaction(querySession, session, table_.tableName);
  try {
    KrxOpenExecTable(session, table_.tableName)->Empty(session.SessionID());
  } catch (const EKrxException& e) {
    KrxRaiseAt(KrxError::ErrorTruncatingTable, 30491, e.Message());
  }
}

// ---- ALTER / RENAME TABLE ----

void TKrxDDLAlterTable::Execute(TKrxExecSession& querySession) {
  std::unique_ptr<TKrxExecSession> external;
  TKrxExecSession& session = StoredTableSession(querySession, table_, inMemory_, external);
  const std::string& name = table_.tableName;
  // Renaming the table goes through the engine's own session; a rebuild
  // changes the rows.
  if (action_ == aaAdd || action_ == aaDrop || action_ == aaModify)
    RefuseRowChangesInTransaction(querySession, session, name);
  else if (action_ == aaRenameColumn)
    RefuseInTransaction(querySession, session, name);
  try {
    auto table = KrxOpenExecTable(session, name);
    TKrxFieldDefs fields = table->Fields();
    std::vector<std::unique_ptr<TKrxConstraintDef>> extra;
    switch (action_) {
      case aaRenameColumn:
        table->RenameField(session.SessionID(), oldColumnName_, newColumnName_);
        return;
      case aaRenameTo:
        table.reset();
        KrxRenameExecTable(session, name, newTableName_);
        return;
      case aaAdd:
        for (const TSQLFieldDef& d : fieldDefs_) {
          if (fields.IndexOf(d.name) >= 0) {
            if (d.ifNotExists) continue;
            KrxRaiseAt(KrxError::FieldByNameExists, 30351, d.name);
          }
          fields.Add(NewField(d));
          AddColumnConstraints(name, d, extra);
        }
        break;
      case aaDrop: {
        TKrxFieldDefs kept;
        for (const std::string& column : dropColumns_)
          if (fields.IndexOf(column) < 0) KrxRaiseAt(KrxError::FieldNotFound, 30259, column);
        for (const TKrxFieldDef& f : fields) {
          bool dropped = false;
          for (const std::string& column : dropColumns_) dropped = dropped || KrxSameName(column, f.name);
          if (!dropped) kept.Add(f);
        }
        fields = kept;
        break;
      }
      case aaModify:
        for (const TSQLFieldDef& d : fieldDefs_) {
          const int no = fields.IndexOf(d.name);
          if (no < 0) KrxRaiseAt(KrxError::FieldNotFound, 30259, d.name);
          ApplyColumn(d, fields[static_cast<size_t>(no)]);
          AddColumnConstraints(name, d, extra);
        }
        break;
    }
    table.reset();
    // The statement's new indexes are built with the rebuilt table, in the
    // same commit.
    std::vector<TKrxIndexDef> newIndexes;
    for (const TKrxDDLIndexDef& index : indexDefs_) newIndexes.push_back(IndexDefOf(index));
    Restructure(session, name, fields, std::move(extra), newIndexes);
  } catch (const EKrxException& e) {
    KrxRaiseAt(KrxError::ErrorAlteringTable, 30265, e.Message());
  }
}

// ---- CREATE / DROP INDEX ----

void TKrxDDLCreateIndex::Execute(TKrxExecSession& querySession) {
  std::unique_ptr<TKrxExecSession> external;
  TKrxExecSession& session = StoredTableSession(querySession, table_, inMemory_, external, TKrxExternalUse::Index);
  RefuseInTransaction(querySession, session, table_.tableName);
  KrxOpenExecTable(session, table_.tableName)->AddIndex(session.SessionID(), IndexDefOf(index_));
}

void TKrxDDLDropIndex::Execute(TKrxExecSession& querySession) {
  std::unique_ptr<TKrxExecSession> external;
  TKrxExecSession& session = StoredTableSession(querySession, table_, inMemory_, external, TKrxExternalUse::Index);
  RefuseInTransaction(querySession, session, table_.tableName);
  KrxOpenExecTable(session, table_.tableName)->DropIndex(session.SessionID(), indexName_);
}

}  // namespace krx
