// Tables of the in-memory database "MEMORY" (TKrxMemoryTableData, records in
// a memory stream) and of the temporary database "TEMP"
// (TKrxTemporaryTableData, records in a temporary stream that moves to a
// "Krx" temporary file beyond 1 MiB): query results and in-memory tables.
// They share the definition, autoincrement, defaults and constraints of
// TKrxTableData with disk tables and answer the same operations.
//
// Records are kept in the table's stream in disk layout, slot k at byte
// k × R (R = the disk record size); the record ID of slot k is
// {k div N, k mod N} with N records per page of the database's pages (1 for
// a record larger than a page), so record position numbers (page × N +
// slot) are slot numbers. Freed slots
// are taken again lowest first. Indexes are B+-trees on the database's
// pages. BLOB values are kept whole in memory by the table, referred to
// from the record by a value number.
//
// These tables are not part of transactions: every change is kept at once
// (commit and roll back of a session leave them alone).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KrxBTree.h"
#include "KrxBlobManager.h"
#include "KrxRecordKeyRef.h"
#include "KrxStreamDatabaseData.h"
#include "KrxTableData.h"

namespace krx {

class TKrxStreamTableData : public TKrxTableData {
 public:
  // ---- table-level operations on a database ----
  // "Error creating table - no fields were specified", "Cannot create
  // table. Table '%s' already exists", the record-size message.
  static std::shared_ptr<TKrxStreamTableData> CreateTable(TKrxStreamDatabaseData& db, const std::string& name,
                                                          const TKrxTableDefinition& def);
  // "Table '%s' not exists."
  static std::shared_ptr<TKrxStreamTableData> OpenTable(TKrxStreamDatabaseData& db, const std::string& name);
  // Refused while a cursor is attached ("Cannot delete table '%s'. Table
  // is open by another dataset", "Cannot rename table '%s'. Table is open
  // by another dataset").
  static void DropTable(TKrxStreamDatabaseData& db, const std::string& name);
  static void RenameTable(TKrxStreamDatabaseData& db, const std::string& name, const std::string& newName);
  static bool TableExists(TKrxStreamDatabaseData& db, const std::string& name);

  TKrxStreamTableData(TKrxStreamDatabaseData& db, std::string name);
  ~TKrxStreamTableData() override;

  int RecordsPerPage() const { return recordsPerPage_; }
  size_t DiskRecordSize() const { return fields_.DiskRecordSize(); }
  int32_t ChangeCounter() const { return changeCounter_; }
  int AttachedCursors() const { return static_cast<int>(cursors_.size()); }
  // Asks the readers that hold cursors open between their reads to let go:
  // before the table is dropped, renamed, opened exclusively or changed, so
  // that a query's rows are those the table held when it ran.
  void LetLingeringReadersGo() {
    if (KrxAnyLingeringReader(cursors_)) KrxLetLingeringReadersGo(std::vector<TKrxCursor*>(cursors_));
  }
  TKrxStream& RecordStream() { return *records_; }

  // Slots 11 and 12 ("Cannot access table '%s' in exclusive mode. Probably
  // the table is open by another cursors").
  void Attach(TKrxCursor& cursor);
  void Detach(TKrxCursor& cursor);
  // "" = physical order; "Index not found" for an unknown name.
  void SetActiveIndex(TKrxCursor& cursor, const std::string& indexName);

  void PrepareNewRecord(TKrxCursor& cursor) override;
  void InsertRecord(TKrxCursor& cursor) override;
  void UpdateRecord(TKrxCursor& cursor) override;
  void DeleteRecord(TKrxCursor& cursor) override;
  int ReadRecord(TKrxCursor& cursor, TKrxReadMode mode) override;
  int64_t RecordCount(TKrxCursor& cursor) override;
  void Commit(int32_t session, bool inTransaction) override;
  void Rollback(int32_t session, bool inTransaction) override;

  // Slot 21, as for a table of a file.
  bool LocateByKey(TKrxCursor& cursor, const std::vector<TKrxVariant>& values,
                   TKrxLocateMode mode = TKrxLocateMode::Equal);
  // Slots 33, 34: 1-based record numbers; -1 off the records.
  void GoToRecordNumber(TKrxCursor& cursor, int64_t k);
  int64_t GetRecordNumber(TKrxCursor& cursor);
  // Slots 16, 17.
  int64_t RecordPositionUpperBound() const { return slotCount_; }
  int64_t RecordPosition(const TKrxRecordID& id) const;
  // Slots 36, 35: approximate positions as a share in [0, 1).
  double GetRecordPosition(TKrxCursor& cursor);
  void GoToRecordPosition(TKrxCursor& cursor, double fraction);

  // Slots 27, 28: a BLOB field's value and setting it (a zero-length value
  // makes the field NULL); the value belongs to the record once it is
  // written.
  std::vector<uint8_t> GetBlobData(TKrxCursor& cursor, int fieldNo);
  void SetBlobData(TKrxCursor& cursor, int fieldNo, const uint8_t* data, size_t size);
  size_t LiveBlobValues() const { return blobValues_.size(); }

  // Slots 9, 13, 14, 15.
  void Empty();
  void RenameField(const std::string& oldName, const std::string& newName);
  void AddIndex(const TKrxIndexDef& def);
  void DropIndex(const std::string& name);

  // Checks every index's tree; record IDs of an index in its order.
  void CheckIndexes();
  std::vector<TKrxRecordID> IndexOrder(int indexNo);

 protected:
  bool HasDuplicate(int32_t session, int indexNo, const uint8_t* record, const TKrxRecordID* selfID) override;

 private:
  struct Index {
    std::unique_ptr<TKrxRecordKeyRef> keys;
    std::unique_ptr<TKrxBTree> tree;
    std::vector<uint8_t> key, full, readKey;
    uint8_t ref[kKrxRecordIDSize];
  };

  void SetUp(const TKrxTableDefinition& def);
  void BuildIndex(size_t indexNo);
  void FillIndex(Index& index);
  void BuildKeys(Index& index, const uint8_t* record, const TKrxRecordID& id);
  // Index page work runs as the engine's session and is kept at once.
  void KeepPages();
  void DropPages();

  int64_t SlotOf(const TKrxRecordID& id) const;
  TKrxRecordID IdOf(int64_t slot) const;
  bool Occupied(int64_t slot) const { return slot >= 0 && slot < slotCount_ && occupied_[slot]; }
  bool ReadSlot(const TKrxRecordID& id, uint8_t* record);
  void WriteSlot(int64_t slot, const uint8_t* record);
  bool PhysicalStep(TKrxRecordID& id, bool forward);
  bool IndexStep(TKrxCursor& cursor, bool forward, TKrxRecordID& id);
  bool IndexPath(TKrxCursor& cursor, TKrxKeyPath& path, bool& exact);
  bool Position(TKrxCursor& cursor, const TKrxRecordID& id);
  void ChangeKeys(const uint8_t* oldRecord, const uint8_t* newRecord, const TKrxRecordID& id);

  // BLOB values: the numbers a record refers to.
  void BlobNumbers(const uint8_t* record, std::vector<int32_t>& numbers) const;
  // Lets go of the values a cursor's buffer set but no record holds.
  void ReleasePending(TKrxCursor& cursor);
  void DropValuesNotIn(const uint8_t* oldRecord, uint8_t* newRecord);

  TKrxStreamDatabaseData& db_;
  TKrxPageManager& pm_;
  std::unique_ptr<TKrxStream> records_;
  std::vector<TKrxCursor*> cursors_;
  std::vector<std::unique_ptr<Index>> indexes_;
  int recordsPerPage_ = 0;
  int64_t slotCount_ = 0;
  std::vector<bool> occupied_;
  std::set<int64_t> freeSlots_;
  int64_t recordCount_ = 0;
  int32_t changeCounter_ = 0;
  std::map<int32_t, TKrxBlobValue> blobValues_;
  std::set<int32_t> pendingBlobs_;  // set in a buffer, held by no record yet
  int32_t nextBlobNumber_ = 1;
  std::vector<uint8_t> diskBuffer_, readBuffer_, oldRecord_;
};

// Tables of the in-memory database: records in a memory stream.
class TKrxMemoryTableData : public TKrxStreamTableData {
 public:
  using TKrxStreamTableData::TKrxStreamTableData;
};

// Tables of the temporary database: records in a temporary stream.
class TKrxTemporaryTableData : public TKrxStreamTableData {
 public:
  using TKrxStreamTableData::TKrxStreamTableData;
};

}  // namespace krx
