// Record editing through a dataset: the browse, edit and insert states over
// the edit buffer of the cursor's source, and the edit protocol's results
// raised as engine errors.
#include <algorithm>

#include "KrxBLOBStream.h"
#include "KrxDataSet.h"
#include "KrxDatabase.h"
#include "KrxEngineError.h"
#include "KrxException.h"
#include "KrxTableDataDisk.h"

namespace krx {

namespace {

// The edit protocol's results as the component reports them; a delete
// names its own kind of failure.
[[noreturn]] void RaiseEditResult(int result, bool deleting) {
  // The engine's result code picks the error. A changed or vanished record gets the delete or the
  // update variant depending on deleting. Record and table locks raise the same error either way.
  // Any other code becomes the generic error of the operation.
  switch (result) {
    case kKrxEditRecordChanged:
      throw EKrxEngineError(deleting ? KrxError::EngineDeleteModifiedByOther : KrxError::EngineUpdateModifiedByOther);
    case kKrxEditRecordGone:
      throw EKrxEngineError(deleting ? KrxError::EngineDeleteDeletedByOther : KrxError::EngineUpdateDeletedByOther);
    case kKrxEditRecordLocked:
      throw EKrxEngineError(KrxError::EngineRecordLocked);
    case kKrxEditTableLocked:
      throw EKrxEngineError(KrxError::EngineTableLocked);
    default:
      throw EKrxEngineError(deleting ? KrxError::EngineErrorDeletingRecord : KrxError::EngineErrorUpdatingRecord);
  }
}

}  // namespace

// Inactive is derived from the cursor, not stored, so editState_ can still hold Browse after Close
// and the state reads Inactive.
TKrxDataSetState TKrxDataSet::State() const {
  return Active() ? editState_ : TKrxDataSetState::Inactive;
}

const uint8_t* TKrxDataSet::CurrentRecord() const {
  // While editing or inserting, fields read the editor's buffer, so values set with SetFieldValue
  // show before Post. The cursor test keeps a closed dataset away from a source.
  if (editState_ != TKrxDataSetState::Browse && cursor_) return cursor_->Source().Editor()->EditRecord();
  return currentRecord_;
}

bool TKrxDataSet::InTransaction() const { return database_ != nullptr && database_->InTransaction(); }

// The checks run in order: a closed dataset raises DatasetClosed first. Then a missing editor, the
// dataset's own read-only flag or a read-only database raise DataSetReadOnly.
TKrxRecordEditor& TKrxDataSet::WritableEditor() {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  TKrxRecordEditor* editor = cursor_->Source().Editor();
  if (editor == nullptr || readOnly_ || (database_ != nullptr && database_->ReadOnly()))
    throw EKrxException(KrxError::DataSetReadOnly);
  return *editor;
}

void TKrxDataSet::Edit() {
  // Calling Edit again while editing or inserting keeps the current buffer and the modified flag.
  if (Active() && editState_ != TKrxDataSetState::Browse) return;
  TKrxRecordEditor& editor = WritableEditor();
  // An empty dataset has no row to take, so Edit turns into Insert.
  if (currentRecord_ == nullptr) {
    Insert();
    return;
  }
  // The editor gets the shown row and its bookmark. A nonzero result is raised and the state stays
  // Browse.
  int result = editor.BeginEdit(currentRecord_, GetBookmark(), InTransaction());
  if (result != 0) RaiseEditResult(result, false);
  editState_ = TKrxDataSetState::Edit;
  modified_ = false;
}

void TKrxDataSet::Insert() {
  // A pending record is settled first: posted if modified, dropped otherwise.
  if (Active() && editState_ != TKrxDataSetState::Browse) CheckBrowseMode();
  TKrxRecordEditor& editor = WritableEditor();
  editor.BeginInsert(InTransaction());
  editState_ = TKrxDataSetState::Insert;
  modified_ = false;
}

// Records of a stored table have no order of insertion to go to the end of.
void TKrxDataSet::Append() { Insert(); }

void TKrxDataSet::SetFieldValue(int fieldNo, const TKrxVariant& value) {
  // A closed dataset also reports DataSetNotEditing here, not DatasetClosed.
  if (!Active() || editState_ == TKrxDataSetState::Browse) throw EKrxException(KrxError::DataSetNotEditing);
  cursor_->Source().Editor()->SetField(fieldNo, value, formatSettings_);
  modified_ = true;
}

void TKrxDataSet::Post() {
  if (!Active() || editState_ == TKrxDataSetState::Browse) return;
  TKrxRecordEditor& editor = *cursor_->Source().Editor();
  // Open BLOB streams write their data into the edit buffer before the editor posts it; without
  // this their changes would not be written.
  for (TKrxBLOBStream* stream : blobStreams_) stream->StoreInEditBuffer();
  // The editor returns the position of the written row, which is then shown. If Post throws, the
  // state is still Edit or Insert, so Cancel or another Post remains possible.
  TKrxRecordID position = editor.Post(editState_ == TKrxDataSetState::Insert, InTransaction());
  editState_ = TKrxDataSetState::Browse;
  modified_ = false;
  DetachBlobStreams();
  ShowRecordAfterChange(position);
}

void TKrxDataSet::Cancel() {
  if (!Active() || editState_ == TKrxDataSetState::Browse) return;
  // This is taken before the state is reset, because the editor is told whether an edit or an
  // insert is being dropped.
  const bool editing = editState_ == TKrxDataSetState::Edit;
  editState_ = TKrxDataSetState::Browse;
  modified_ = false;
  DetachBlobStreams();
  cursor_->Source().Editor()->Cancel(editing);
  // The table cursor carried the edit buffer; the shown row is read again.
  if (currentRecord_ != nullptr) Resync();
}

void TKrxDataSet::CheckBrowseMode() {
  if (editState_ == TKrxDataSetState::Browse) return;
  if (modified_) Post();
  else Cancel();
}

void TKrxDataSet::Delete() {
  // Deleting a record being inserted only drops it; nothing stored changes.
  if (Active() && editState_ == TKrxDataSetState::Insert) {
    Cancel();
    return;
  }
  // An edit in progress is discarded, so the row is deleted as it is stored, without its unposted
  // changes.
  if (Active() && editState_ == TKrxDataSetState::Edit) Cancel();
  TKrxRecordEditor& editor = WritableEditor();
  if (currentRecord_ == nullptr) throw EKrxEngineError(KrxError::EngineErrorDeletingRecord);
  // The row goes through BeginEdit before Delete, so failures are raised with the delete variants
  // of the errors.
  int result = editor.BeginEdit(currentRecord_, GetBookmark(), InTransaction());
  if (result != 0) RaiseEditResult(result, true);
  TKrxRecordID neighbour;
  // On success, the editor fills neighbour with the position of the row to show.
  if (editor.Delete(InTransaction(), neighbour)) {
    ShowRecordAfterChange(neighbour);
  } else {
    // Nothing after or before it: the dataset is empty, or shows the last
    // row that passes the filter.
    Last();
  }
}

void TKrxDataSet::ShowRecordAfterChange(const TKrxRecordID& position) {
  // The row is read into scratch_, so buffer_ keeps the old row when the jump fails. First then
  // rebuilds the view.
  if (!cursor_->GotoBookmark(position, scratch_.data())) {
    First();
    return;
  }
  if (!Passes()) {
    // A row the filter hides is not shown; its next visible neighbour is.
    if (Fetch(TKrxFetchMode::Next) != TKrxFetchResult::Ok && Fetch(TKrxFetchMode::Prior) != TKrxFetchResult::Ok) {
      // No row passes in either direction, so the dataset shows as empty, with the cursor at its
      // start.
      currentRecord_ = nullptr;
      cursor_->SetToBegin();
      eof_ = bof_ = true;
      return;
    }
  }
  // The swap makes the row just read current without copying it. scratch_ takes the old buffer for
  // the next read.
  buffer_.swap(scratch_);
  currentRecord_ = buffer_.data();
  eof_ = bof_ = false;
}

void TKrxDataSet::AttachBlobStream(TKrxBLOBStream& stream, const TKrxField& field) {
  // Streams are matched by field number, so a second stream on the same field is refused even when
  // it is a different object.
  for (const TKrxBLOBStream* open : blobStreams_) {
    if (open->FieldNo() == field.FieldNo())
      throw EKrxException(KrxError::BlobFieldAlreadyOpened, field.FieldNo(), field.FieldName());
  }
  blobStreams_.push_back(&stream);
}

void TKrxDataSet::DetachBlobStream(TKrxBLOBStream& stream) {
  // Detaching a stream that is not attached does nothing.
  blobStreams_.erase(std::remove(blobStreams_.begin(), blobStreams_.end(), &stream), blobStreams_.end());
}

void TKrxDataSet::DetachBlobStreams() {
  // Each stream is told it has lost its dataset before the list is cleared. Post and Cancel do
  // this once the edit ends.
  for (TKrxBLOBStream* stream : blobStreams_) stream->DetachFromDataSet();
  blobStreams_.clear();
}

TKrxStoredBlob TKrxDataSet::ReadStoredBlob(int fieldNo) {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  // While editing, the value comes from the edit buffer, so it reflects SetStoredBlob calls that
  // are not yet posted.
  if (editState_ != TKrxDataSetState::Browse) return cursor_->Source().Editor()->ReadEditStoredBlob(fieldNo);
  // With no current row or a null field, a default-constructed blob is returned without asking the
  // source.
  if (currentRecord_ == nullptr || KrxRecordFieldIsNull(currentRecord_, fieldNo)) return {};
  return cursor_->Source().ReadStoredBlob(GetBookmark(), fieldNo);
}

void TKrxDataSet::SetStoredBlob(int fieldNo, TKrxStoredBlob blob) {
  if (!Active() || editState_ == TKrxDataSetState::Browse) throw EKrxException(KrxError::DataSetNotEditing);
  cursor_->Source().Editor()->SetEditStoredBlob(fieldNo, std::move(blob));
  modified_ = true;
}

}  // namespace krx
