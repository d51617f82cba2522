/*
 * Converts BLOB values between the table layer's form and their stored form, and implements the
 * local BLOB stream as a compressed BLOB stream over the memory stream underlying_. The
 * constructor either loads the stored bytes with their own settings, or starts empty with the
 * field's settings. Reads and seeks pass straight through. Writes and size changes set modified_,
 * and a write inside a compressed value rebuilds everything after it. Stored() returns the current
 * settings with the bytes cut to the last reachable byte.
 */
#include "KrxLocalBLOBStream.h"

#include <algorithm>
#include <vector>

#include "KrxCompression.h"
#include "KrxException.h"

namespace krx {

TKrxStoredBlob KrxStoredBlobOf(const TKrxFieldDef& field, TKrxBlobValue value) {
  TKrxStoredBlob blob;
  blob.settings.blockSize = field.blobBlockSize;
  blob.settings.blockCount = value.blockCount;
  blob.settings.uncompressedSize = value.uncompressedSize;
  blob.settings.algorithm =
      value.blockCount > 0 ? field.blobCompressionAlgorithm : static_cast<uint8_t>(kKrxCompressNone);
  blob.settings.mode = field.blobCompressionMode;
  blob.bytes = std::move(value.stored);
  return blob;
}

TKrxBlobValue KrxBlobValueOf(TKrxStoredBlob blob) {
  TKrxBlobValue value;
  // blockCount 0 marks a plain value in the table layer's form, so any stored value with algorithm
  // none maps to 0 whatever its block count. This is the inverse of KrxStoredBlobOf.
  value.blockCount = blob.settings.algorithm == kKrxCompressNone ? 0 : static_cast<int32_t>(blob.settings.blockCount);
  value.uncompressedSize = blob.settings.uncompressedSize;
  value.stored = std::move(blob.bytes);
  return value;
}

// Only uncompressedSize is filled, from the byte count. blockSize, blockCount and algorithm keep
// the defaults of TKrxCompressedStreamSettings.
TKrxStoredBlob TKrxRecordSource::ReadStoredBlob(const TKrxRecordID& position, int fieldNo) {
  std::string bytes = ReadBlob(position, fieldNo);
  TKrxStoredBlob blob;
  blob.settings.uncompressedSize = static_cast<int64_t>(bytes.size());
  blob.bytes.assign(bytes.begin(), bytes.end());
  return blob;
}

TKrxLocalBLOBStream::TKrxLocalBLOBStream(const TKrxFieldDef& field, TKrxStoredBlob stored, bool readOnly,
                                         bool newValue)
    : readOnly_(readOnly) {
  // A stored value of size 0 or below is started fresh like a new one: its stored bytes and
  // settings are dropped, and the field's current compression settings apply.
  if (newValue || stored.settings.uncompressedSize <= 0) {
    TKrxCompressedStreamSettings settings;
    settings.blockSize = field.blobBlockSize;
    settings.algorithm = field.blobCompressionAlgorithm;
    settings.mode = field.blobCompressionMode;
    stream_ = std::make_unique<TKrxCompressedBLOBStream>(underlying_, settings, true);
    // A value written anew replaces the old one even when nothing is
    // written.
    modified_ = newValue;
    return;
  }
  // The bytes must be in underlying_ before the compressed stream is built over it.
  underlying_.Bytes() = std::move(stored.bytes);
  stream_ = std::make_unique<TKrxCompressedBLOBStream>(underlying_, stored.settings, false);
}

void TKrxLocalBLOBStream::CheckWritable() const {
  if (readOnly_) throw EKrxException(KrxError::CannotWriteReadOnlyStream);
}

int64_t TKrxLocalBLOBStream::Read(void* buffer, int64_t count) { return stream_->Read(buffer, count); }

int64_t TKrxLocalBLOBStream::Seek(int64_t offset, TKrxSeekOrigin origin) { return stream_->Seek(offset, origin); }

int64_t TKrxLocalBLOBStream::Write(const void* buffer, int64_t count) {
  CheckWritable();
  if (count <= 0) return 0;
  const int64_t position = stream_->GetPosition();
  const int64_t size = stream_->GetSize();
  int64_t written = 0;
  // Example with a compressed value of 100 bytes, writing 10 bytes at position 40. Bytes 50..99
  // are read into tail, the value is cut to 40, the 10 bytes are written and the 50 tail bytes
  // appended, so the size is 100 again. Writes at or past the end, and writes to plain values,
  // skip this.
  if (position < size && stream_->Settings().algorithm != kKrxCompressNone) {
    // Compressed blocks only grow at the end: the value is cut where the
    // write starts and what stood behind the written bytes is put back.
    std::vector<uint8_t> tail;
    const int64_t tailStart = position + count;
    if (tailStart < size) {
      tail.resize(static_cast<size_t>(size - tailStart));
      stream_->Seek(tailStart, kKrxSeekBeginning);
      stream_->Read(tail.data(), static_cast<int64_t>(tail.size()));
    }
    stream_->SetSize(position);
    stream_->Seek(position, kKrxSeekBeginning);
    written = stream_->Write(buffer, count);
    if (!tail.empty()) stream_->Write(tail.data(), static_cast<int64_t>(tail.size()));
    // The position ends just after the written bytes, as with a plain overwrite, not after the
    // reattached tail.
    stream_->Seek(position + written, kKrxSeekBeginning);
  } else {
    written = stream_->Write(buffer, count);
  }
  // Once set, modified_ stays true; a write of nothing leaves it unchanged.
  modified_ = modified_ || written > 0;
  return written;
}

void TKrxLocalBLOBStream::SetSize(int64_t size) {
  CheckWritable();
  // Negative sizes become 0. Setting the current size changes nothing and leaves modified_ as it
  // is.
  size = std::max<int64_t>(size, 0);
  if (size == stream_->GetSize()) return;
  stream_->SetSize(size);
  modified_ = true;
}

TKrxStoredBlob TKrxLocalBLOBStream::Stored() const {
  TKrxStoredBlob blob;
  blob.settings = stream_->Settings();
  blob.bytes = underlying_.Bytes();
  // A cut value may leave bytes behind its last block (or its end) that no
  // reader goes to; they are not stored.
  int64_t end = blob.settings.uncompressedSize;
  // For a compressed value the stored length is the end of its last block, startPosition +
  // blockLength, or 0 with no blocks. For a plain value it is uncompressedSize; a negative length
  // becomes 0.
  if (blob.settings.algorithm != kKrxCompressNone) {
    const auto& blocks = stream_->Blocks();
    end = blocks.empty() ? 0 : blocks.back().startPosition + blocks.back().blockLength;
  }
  blob.bytes.resize(static_cast<size_t>(std::max<int64_t>(end, 0)));
  return blob;
}

}  // namespace krx
