// The records of a stored table as a cursor's record source: a table
// cursor of the table layer attached to the table's shared data object
// under the dataset's session number. The same table cursor carries the
// edit buffer, so a dataset leaves browsing only to edit or insert.
#pragma once

#include <memory>
#include <string>

#include "KrxRecordSource.h"
#include "KrxTableCursor.h"
#include "KrxTableDataDisk.h"

namespace krx {

// The table cursor's read that serves a dataset's fetch.
TKrxReadMode KrxTableReadMode(TKrxFetchMode mode);

class TKrxTableSource : public TKrxRecordSource, public TKrxRecordEditor {
 public:
  TKrxTableSource(std::shared_ptr<TKrxDiskTableData> table, int32_t session, bool inTransaction);
  ~TKrxTableSource() override;

  const TKrxFieldDefs& FieldDefs() const override { return table_->Fields(); }
  TKrxFetchResult Read(TKrxFetchMode mode, TKrxRecordID& position, uint8_t* record) override;
  int64_t RecordCount() override { return table_->RecordCount(cursor_); }
  std::string ReadBlob(const TKrxRecordID& position, int fieldNo) override;
  TKrxStoredBlob ReadStoredBlob(const TKrxRecordID& position, int fieldNo) override;
  TKrxRecordEditor* Editor() override { return this; }

  int BeginEdit(const uint8_t* shown, const TKrxRecordID& position, bool inTransaction) override;
  void BeginInsert(bool inTransaction) override;
  const uint8_t* EditRecord() const override { return cursor_.record.data(); }
  void SetField(int fieldNo, const TKrxVariant& value, const TKrxFormatSettings& settings) override;
  std::string ReadEditBlob(int fieldNo) override;
  TKrxStoredBlob ReadEditStoredBlob(int fieldNo) override;
  void SetEditStoredBlob(int fieldNo, TKrxStoredBlob blob) override;
  TKrxRecordID Post(bool inserting, bool inTransaction) override;
  void Cancel(bool editing) override;
  bool Delete(bool inTransaction, TKrxRecordID& neighbour) override;

  TKrxDiskTableData& Table() { return *table_; }
  TKrxCursor& TableCursor() { return cursor_; }

 private:
  // Puts the table cursor on the record at position; false when it is gone.
  bool ReadAt(const TKrxRecordID& position);
  // Lets the edit protocol's locks go as they were taken.
  void EndEdit();

  std::shared_ptr<TKrxDiskTableData> table_;
  TKrxCursor cursor_;
  // The transaction state the edit locks were taken in.
  bool editInTransaction_ = false;
  bool editLocked_ = false;
};

}  // namespace krx
