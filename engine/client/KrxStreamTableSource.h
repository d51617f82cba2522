// The records of an in-memory or temporary table as a cursor's record
// source. Such a table is shared by every session of the process and has no
// locks and no transactions: an edit takes the record as it is stored now,
// and every change is kept at once.
#pragma once

#include <memory>
#include <string>

#include "KrxRecordSource.h"
#include "KrxTableCursor.h"
#include "KrxTableDataStream.h"

namespace krx {

class TKrxStreamTableSource : public TKrxRecordSource, public TKrxRecordEditor {
 public:
  TKrxStreamTableSource(std::shared_ptr<TKrxStreamTableData> table, int32_t session);
  ~TKrxStreamTableSource() override;

  const TKrxFieldDefs& FieldDefs() const override { return table_->Fields(); }
  TKrxFetchResult Read(TKrxFetchMode mode, TKrxRecordID& position, uint8_t* record) override;
  int64_t RecordCount() override { return table_->RecordCount(cursor_); }
  std::string ReadBlob(const TKrxRecordID& position, int fieldNo) override;
  TKrxRecordEditor* Editor() override { return this; }

  int BeginEdit(const uint8_t* shown, const TKrxRecordID& position, bool inTransaction) override;
  void BeginInsert(bool inTransaction) override;
  const uint8_t* EditRecord() const override { return cursor_.record.data(); }
  void SetField(int fieldNo, const TKrxVariant& value, const TKrxFormatSettings& settings) override;
  std::string ReadEditBlob(int fieldNo) override;
  // The table keeps its BLOB values plain: a compressed value is unpacked
  // before it is set.
  TKrxStoredBlob ReadEditStoredBlob(int fieldNo) override;
  void SetEditStoredBlob(int fieldNo, TKrxStoredBlob blob) override;
  TKrxRecordID Post(bool inserting, bool inTransaction) override;
  void Cancel(bool editing) override;
  bool Delete(bool inTransaction, TKrxRecordID& neighbour) override;

  TKrxStreamTableData& Table() { return *table_; }
  TKrxCursor& TableCursor() { return cursor_; }

 private:
  bool ReadAt(const TKrxRecordID& position);

  std::shared_ptr<TKrxStreamTableData> table_;
  TKrxCursor cursor_;
};

}  // namespace krx
