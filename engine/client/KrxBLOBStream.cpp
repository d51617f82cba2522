/*
 * Wraps a local stream over one field of the dataset's current record and registers itself with
 * the dataset, which can later detach it. Writing calls check that it is still attached.
 */
#include "KrxBLOBStream.h"

#include "KrxDataSet.h"
#include "KrxException.h"
#include "KrxField.h"
#include "KrxLocalBLOBStream.h"

namespace krx {

TKrxBLOBStream::TKrxBLOBStream(TKrxField& field, TKrxBlobStreamMode mode)
    : dataSet_(&field.DataSet()), fieldNo_(field.FieldNo()) {
  TKrxDataSet& dataSet = *dataSet_;
  const bool readOnly = mode == TKrxBlobStreamMode::Read;
  if (!readOnly && dataSet.State() != TKrxDataSetState::Edit && dataSet.State() != TKrxDataSetState::Insert)
    throw EKrxException(KrxError::DataSetNotEditing);
  const TKrxFieldDef& def = dataSet.FieldDefs()[static_cast<size_t>(fieldNo_)];
  if (!def.IsBlob()) throw EKrxException(KrxError::CannotReadBlobFieldValue);
  // Write mode starts from an empty value instead of reading the stored one.
  const bool fresh = mode == TKrxBlobStreamMode::Write;
  local_ = std::make_unique<TKrxLocalBLOBStream>(def, fresh ? TKrxStoredBlob() : dataSet.ReadStoredBlob(fieldNo_),
                                                 readOnly, fresh);
  dataSet.AttachBlobStream(*this, field);
}

TKrxBLOBStream::~TKrxBLOBStream() {
  // A detached stream has nothing left to store or unregister.
  if (dataSet_ == nullptr) return;
  // Errors while storing are swallowed, because a destructor must not throw.
  try {
    StoreInEditBuffer();
  } catch (...) {
  }
  dataSet_->DetachBlobStream(*this);
}

void TKrxBLOBStream::CheckAttachedForWriting() const {
  if (!local_->ReadOnly() && dataSet_ == nullptr) throw EKrxException(KrxError::DataSetNotEditing);
}

int64_t TKrxBLOBStream::Read(void* buffer, int64_t count) { return local_->Read(buffer, count); }

int64_t TKrxBLOBStream::Write(const void* buffer, int64_t count) {
  CheckAttachedForWriting();
  return local_->Write(buffer, count);
}

int64_t TKrxBLOBStream::Seek(int64_t offset, TKrxSeekOrigin origin) { return local_->Seek(offset, origin); }

void TKrxBLOBStream::SetSize(int64_t size) {
  CheckAttachedForWriting();
  local_->SetSize(size);
}

int64_t TKrxBLOBStream::GetSize() { return local_->GetSize(); }

void TKrxBLOBStream::StoreInEditBuffer() {
  // Only a modified writing stream that is still attached hands its value over.
  if (dataSet_ == nullptr || local_->ReadOnly() || !local_->Modified()) return;
  dataSet_->SetStoredBlob(fieldNo_, local_->Stored());
}

}  // namespace krx
