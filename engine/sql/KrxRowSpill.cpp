/*
 * Keeps packed rows in two record streams of the temporary database, each wrapped in Buffered:
 * appends collect in pending and are written at the stream's end once 64 KiB gather, and reads
 * fetch a window of up to 64 KiB so neighbouring rows cost one stream read. Append writes a 4-byte
 * length and the packed values to the row stream and the row's start position to the offset
 * stream; Read finds the position by index, then the length, then unpacks the values.
 */
#include "KrxRowSpill.h"

#include <algorithm>
#include <cstring>

#include "KrxException.h"
#include "KrxPackedRow.h"
#include "KrxStream.h"
#include "KrxStreamDatabaseData.h"

namespace krx {

namespace {

constexpr size_t kBuffer = 64 * 1024;

}  // namespace

void TKrxRowSpill::Buffered::Append(const char* data, size_t size) {
  pending.append(data, size);
  // Writing only once 64 KiB are pending keeps stream writes large.
  if (pending.size() >= kBuffer) Flush();
}

void TKrxRowSpill::Buffered::Flush() {
  if (pending.empty()) return;
  stream->Seek(written, kKrxSeekBeginning);
  if (stream->Write(pending.data(), static_cast<int64_t>(pending.size())) != static_cast<int64_t>(pending.size()))
    throw EKrxException(KrxError::Generic, std::string("Cannot write to the temporary file of a result"));
  written += static_cast<int64_t>(pending.size());
  pending.clear();
}

const char* TKrxRowSpill::Buffered::At(int64_t position, size_t size) {
  // Bytes past written are still in pending: with written 100, position 120 reads pending[20].
  if (position >= written) return pending.data() + (position - written);
  if (position < windowStart || position + static_cast<int64_t>(size) > windowStart + static_cast<int64_t>(window.size())) {
    // Bytes past the written ones are still pending: write them first.
    if (position + static_cast<int64_t>(size) > written) Flush();
    // The window runs to the end of the written bytes, capped at the larger of the buffer and the
    // request: written 200000 and position 190000 read 10000 bytes.
    const auto length = static_cast<size_t>(std::min<int64_t>(written - position, std::max(kBuffer, size)));
    window.resize(length);
    stream->Seek(position, kKrxSeekBeginning);
    if (stream->Read(window.data(), static_cast<int64_t>(length)) != static_cast<int64_t>(length))
      throw EKrxException(KrxError::Generic, std::string("Cannot read the temporary file of a result"));
    windowStart = position;
  }
  return window.data() + (position - windowStart);
}

TKrxRowSpill::TKrxRowSpill(TKrxStreamDatabaseData& temporary) {
  rows_.stream = temporary.NewRecordStream();
  offsets_.stream = temporary.NewRecordStream();
}

TKrxRowSpill::~TKrxRowSpill() = default;

void TKrxRowSpill::Append(const TKrxAORow& row, const std::vector<int>& columns) {
  // Four zero bytes reserve room for the length, which is known only after packing.
  packed_.assign(4, '\0');
  for (int c : columns) KrxPackValue(row[static_cast<size_t>(c)], packed_);
  const auto bytes = static_cast<uint32_t>(packed_.size() - 4);
  std::memcpy(packed_.data(), &bytes, 4);
  // The row's position counts pending bytes, since they will be written after written.
  const int64_t position = rows_.written + static_cast<int64_t>(rows_.pending.size());
  rows_.Append(packed_.data(), packed_.size());
  offsets_.Append(reinterpret_cast<const char*>(&position), sizeof position);
  ++count_;
}

void TKrxRowSpill::Read(int64_t index, TKrxAORow& values) {
  int64_t position;
  std::memcpy(&position, offsets_.At(index * static_cast<int64_t>(sizeof position), sizeof position), sizeof position);
  uint32_t bytes;
  std::memcpy(&bytes, rows_.At(position, 4), 4);
  // The second At asks for the whole row, so the window covers the length and every value; +4
  // skips the length.
  const auto* p = reinterpret_cast<const uint8_t*>(rows_.At(position, 4 + bytes)) + 4;
  for (TKrxVariant& value : values) p += KrxUnpackValue(p, value);
}

}  // namespace krx
