#include "KrxInsertTemporaryTable.h"

#include "KrxExecBuilder.h"
#include "KrxExecSession.h"
#include "KrxExecValue.h"
#include "KrxGuid.h"
#include "KrxTableDataStream.h"
#include "KrxTemporaryDatabaseData.h"

namespace krx {

TKrxInsertTemporaryTable::TKrxInsertTemporaryTable(TKrxExecSession& session, const TKrxFieldDefs& fields,
                                                   std::vector<int> columns)
    : database_(session.TemporaryDatabase()),
      name_("TmpTableForInsert" + KrxNewGuidText()),
      cursor_(session.SessionID()),
      columns_(std::move(columns)),
      format_(session.ValueFormat()) {
  TKrxTableDefinition definition;
  definition.fields = fields;
  table_ = std::make_shared<TKrxExecTable>(TKrxStreamTableData::CreateTable(database_, name_, definition));
  try {
    table_->Attach(cursor_);
  } catch (...) {
    TKrxStreamTableData::DropTable(database_, name_);
    throw;
  }
}

TKrxInsertTemporaryTable::~TKrxInsertTemporaryTable() {
  try {
    table_->Detach(cursor_);
    table_.reset();
    TKrxStreamTableData::DropTable(database_, name_);
  } catch (...) {
  }
}

void TKrxInsertTemporaryTable::TakeRow(const TKrxAORow& row) {
  TKrxTableData& data = table_->Data();
  data.PrepareNewRecord(cursor_);
  for (size_t c = 0; c < columns_.size(); ++c)
    KrxStoreColumnValue(data, cursor_, static_cast<int>(c), row[static_cast<size_t>(columns_[c])], format_);
  data.InsertRecord(cursor_);
}

void TKrxInsertTemporaryTable::ReadRows(const std::function<void(const TKrxAORow&)>& take) {
  TKrxAORow row(columns_.size());
  for (int found = table_->Data().ReadRecord(cursor_, TKrxReadMode::First); found == kKrxRecordFound;
       found = table_->Data().ReadRecord(cursor_, TKrxReadMode::Next)) {
    for (size_t c = 0; c < row.size(); ++c) table_->ReadValue(cursor_, static_cast<int>(c), row[c]);
    take(row);
  }
}

std::unique_ptr<TKrxInsertTemporaryTable> KrxRunIntoTemporaryTable(TKrxAO& tree, TKrxExecSession& session) {
  if (tree.IsTable() && tree.SortKeys().empty()) {
    // A table's columns have their sizes before it runs.
    auto copy = std::make_unique<TKrxInsertTemporaryTable>(session, KrxResultFieldDefs(tree), tree.OutputColumns());
    tree.Stream(session, *copy);
    return copy;
  }
  tree.Execute(session);
  auto copy = std::make_unique<TKrxInsertTemporaryTable>(session, KrxResultFieldDefs(tree), tree.OutputColumns());
  for (TKrxAORow& row : tree.Rows()) {
    copy->TakeRow(row);
    TKrxAORow().swap(row);
  }
  tree.Rows().clear();
  return copy;
}

}  // namespace krx
