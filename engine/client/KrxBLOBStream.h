// The BLOB stream component: a stream over one BLOB (or memo) field of a
// dataset's current record. Read opens the value for reading only; Write
// starts the field empty and ReadWrite keeps its value, both on a dataset
// in edit or insert mode. What a writing stream holds goes into the edit
// buffer at Post (and when the stream is destroyed before); fields read the
// value as it stood until then.
#pragma once

#include <memory>

#include "KrxStream.h"

namespace krx {

class TKrxDataSet;
class TKrxField;
class TKrxLocalBLOBStream;

enum class TKrxBlobStreamMode : uint8_t { Read, Write, ReadWrite };

class TKrxBLOBStream : public TKrxStream {
 public:
  // "BLOB field already opened. FieldNo = %d, FieldName = %s" while another
  // stream of the dataset has the field open; "Dataset not in edit or
  // insert mode" for a writing stream on a browsing dataset.
  TKrxBLOBStream(TKrxField& field, TKrxBlobStreamMode mode);
  ~TKrxBLOBStream() override;
  TKrxBLOBStream(const TKrxBLOBStream&) = delete;
  TKrxBLOBStream& operator=(const TKrxBLOBStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  // "Cannot write to read only stream" for a reading stream; "Dataset not in
  // edit or insert mode" once the dataset's edit has ended.
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TKrxSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  int64_t GetSize() override;
  // Cuts the value at the current position.
  void Truncate() { SetSize(GetPosition()); }

  int FieldNo() const { return fieldNo_; }
  // For the dataset: hands a changed value to the edit buffer, and lets the
  // stream go when the dataset's edit ends or it closes.
  void StoreInEditBuffer();
  void DetachFromDataSet() { dataSet_ = nullptr; }

 private:
  void CheckAttachedForWriting() const;

  TKrxDataSet* dataSet_;
  int fieldNo_;
  std::unique_ptr<TKrxLocalBLOBStream> local_;
};

}  // namespace krx
