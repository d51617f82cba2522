// The table component: a dataset over one stored table by name, in the
// order of an index chosen by name or by its fields, and the table
// operations (create, delete, empty, rename, add and delete an index,
// append a record). With DatabaseName "MEMORY" or "TEMP" the table is one
// of the process's in-memory or temporary tables, shared by every
// component of the process.
#pragma once

#include <string>
#include <vector>

#include "KrxDataSet.h"
#include "KrxIndexDef.h"
#include "KrxTableData.h"

namespace krx {

class TKrxTableStore;

class TKrxTable : public TKrxDataSet {
 public:
  explicit TKrxTable(std::string name = {});
  ~TKrxTable() override;

  // Table and index names are UTF-8.
  const std::string& TableName() const { return tableName_; }
  void SetTableName(std::string name);
  const std::string& IndexName() const { return indexName_; }
  // Setting one clears IndexFieldNames.
  void SetIndexName(std::string name);
  // The fields of the index to read in, separated by ';' (any case): the
  // first index whose leading columns are these fields ("No index for
  // fields '%s'" at opening when none is). Setting it clears IndexName.
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(std::string names);

  // A master dataset and its fields, separated by ';': the table shows only
  // the records whose leading fields of the active index (without an index
  // able to hold them, the fields of the master's names) equal the master's
  // values at its current row, and no record while the master has none.
  // There are no data events to tell the table that its master moved: the
  // master's user calls MasterChanged. "Circular datalinks are not allowed"
  // for a master that leads back to this table.
  TKrxDataSet* MasterSource() const { return masterSource_; }
  void SetMasterSource(TKrxDataSet* master);
  const std::string& MasterFields() const { return masterFields_; }
  void SetMasterFields(std::string names);
  void MasterChanged();

  // The stored definitions, names in UTF-8; the table need not be open.
  TKrxFieldDefs FieldDefinitions();
  std::vector<TKrxIndexDef> IndexDefinitions();

  // Names in the definitions (fields, indexes and their columns) are UTF-8.
  void CreateTable(TKrxTableDefinition definition);
  // "Table '%s' not found" (20132).
  void DeleteTable();
  // "Table '%s' not found" (20133).
  void EmptyTable();
  // "Table '%s' not found" (20134), "Table %s already exists" (30451),
  // "Cannot rename table '%s' into itself" (30452).
  void RenameTable(const std::string& newName);
  bool Exists();
  // Builds an index over the stored records ("Cannot create index '%s'.
  // Index already exists") or drops one ("Cannot delete index '%s'. Index
  // not found"); both need the table closed.
  void AddIndex(TKrxIndexDef definition);
  void DeleteIndex(const std::string& name);

  // Appends a record with the values in field order (missing and NULL ones
  // take the defaults; BLOB and memo values are stored too), commits it
  // unless a transaction is open, and shows the rows again from the first.
  void AppendRecord(const std::vector<TKrxVariant>& values);

 protected:
  std::unique_ptr<TKrxLocalCursor> CreateCursor() override;

 private:
  // Runs a table operation on the stored table with the database resolved
  // for its length; "found" is false when the table does not exist.
  template <typename Operation>
  void WithDatabase(Operation&& operation);
  // The index named by IndexName or IndexFieldNames (in the national code
  // page); empty for the physical order.
  std::string ChosenIndex(const TKrxTableData& table) const;
  // Takes the master's values of now into the table's range.
  void ApplyMasterRange();
  std::string tableName_;
  std::string indexName_;
  std::string indexFieldNames_;
  TKrxDataSet* masterSource_ = nullptr;
  std::string masterFields_;
  // UTF-8 names of the detail fields matched against the master's fields.
  std::vector<std::string> detailFields_;
};

}  // namespace krx
