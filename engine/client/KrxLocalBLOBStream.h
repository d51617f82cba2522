// The engine side of a BLOB stream: the value of one BLOB field as a
// compressed BLOB stream over a memory stream that holds its stored bytes.
// What is written is compressed block by block as the field's settings
// say; the stored form is handed back whole when the record is written.
#pragma once

#include <memory>

#include "KrxBlobManager.h"
#include "KrxFieldDef.h"
#include "KrxRecordSource.h"
#include "KrxStream.h"
#include "KrxStreamCompressedBLOB.h"

namespace krx {

class TKrxLocalBLOBStream : public TKrxStream {
 public:
  // Over a stored value, or over an empty one (newValue, and for a NULL
  // value) that takes the field's compression settings.
  TKrxLocalBLOBStream(const TKrxFieldDef& field, TKrxStoredBlob stored, bool readOnly, bool newValue);

  int64_t Read(void* buffer, int64_t count) override;
  // "Cannot write to read only stream" on a read-only stream. Writing inside
  // the value overwrites it there.
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TKrxSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  int64_t GetSize() override { return stream_->GetSize(); }

  bool ReadOnly() const { return readOnly_; }
  bool Modified() const { return modified_; }
  TKrxStoredBlob Stored() const;

 private:
  void CheckWritable() const;

  TKrxMemoryStream underlying_;
  std::unique_ptr<TKrxCompressedBLOBStream> stream_;
  bool readOnly_;
  bool modified_ = false;
};

// A stored value from the table layer's form; a value of no blocks is kept
// plain whatever the field's algorithm.
TKrxStoredBlob KrxStoredBlobOf(const TKrxFieldDef& field, TKrxBlobValue value);
TKrxBlobValue KrxBlobValueOf(TKrxStoredBlob blob);

}  // namespace krx
