/*
 * Copies the rows a query tree produces into a freshly created table of the session's temporary
 * database, and hands them back later in the order they were taken. One cursor, attached in the
 * constructor, is shared by TakeRow and ReadRows. The destructor detaches that cursor and drops
 * the table. KrxRunIntoTemporaryTable either streams rows while the tree opens and steps, or
 * executes the tree first so text columns get sized before the table is created.
 */
#include "KrxInsertTemporaryTable.h"

#include "KrxExecBuilder.h"
#include "KrxExecSession.h"
#include "KrxExecValue.h"
#include "KrxGuid.h"
#include "KrxResultCursor.h"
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
  // A constructor that throws runs no destructor, so the table just created is dropped here before
  // the error goes on.
  try {
    table_->Attach(cursor_);
  } catch (...) {
    TKrxStreamTableData::DropTable(database_, name_);
    throw;
  }
}

TKrxInsertTemporaryTable::~TKrxInsertTemporaryTable() {
  // Errors are swallowed because a destructor may run while another exception is already
  // unwinding.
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
  // Table column c takes the producer's value at columns_[c]: with columns {2, 0}, column 0 gets
  // row[2] and column 1 gets row[0].
  for (size_t c = 0; c < columns_.size(); ++c)
    KrxStoreColumnValue(data, cursor_, static_cast<int>(c), row[static_cast<size_t>(columns_[c])], format_);
  data.InsertRecord(cursor_);
}

void TKrxInsertTemporaryTable::ReadRows(const std::function<void(const TKrxAORow&)>& take) {
  // One row buffer is refilled for every record, so `take` must copy whatever it keeps.
  TKrxAORow row(columns_.size());
  for (int found = table_->Data().ReadRecord(cursor_, TKrxReadMode::First); found == kKrxRecordFound;
       found = table_->Data().ReadRecord(cursor_, TKrxReadMode::Next)) {
    for (size_t c = 0; c < row.size(); ++c) table_->ReadValue(cursor_, static_cast<int>(c), row[c]);
    take(row);
  }
}

std::unique_ptr<TKrxInsertTemporaryTable> KrxRunIntoTemporaryTable(TKrxAO& tree, TKrxExecSession& session) {
  if (!KrxResultNeedsLongest(tree)) {
    // The columns have their sizes before the rows are made: they stream
    // into the copy.
    auto copy = std::make_unique<TKrxInsertTemporaryTable>(session, KrxResultFieldDefs(tree, {}), tree.OutputColumns());
    // Closes the tree on every way out of this branch, also when Open or Next throws; a failure
    // while closing is ignored.
    struct Closing {
      ~Closing() {
        try {
          tree.Close();
        } catch (...) {
        }
      }
      TKrxAO& tree;
    } closing{tree};
    tree.Open(session);
    while (tree.Next()) copy->TakeRow(*tree.CurrentRow());
    return copy;
  }
  tree.Execute(session);
  std::vector<size_t> longest;
  for (const TKrxAORow& row : tree.Rows()) KrxNoteLongest(tree, row, longest);
  auto copy = std::make_unique<TKrxInsertTemporaryTable>(session, KrxResultFieldDefs(tree, longest), tree.OutputColumns());
  for (TKrxAORow& row : tree.Rows()) {
    copy->TakeRow(row);
    // Frees each row's memory as soon as it is copied, so the result is never held twice.
    TKrxAORow().swap(row);
  }
  tree.Rows().clear();
  return copy;
}

}  // namespace krx
