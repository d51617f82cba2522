// Rows kept so that they can be read again in any order (a result its
// reader scrolls back in, or counts): packed (KrxPackedRow.h), in two
// record streams of the temporary database, which keep their first bytes
// in memory and the rest in a temporary file.
//
//     row stream    : per row a u32 byte count, then the packed values
//     offset stream : per row the i64 position of the row in the row stream
//
// Writes and reads go through a buffer of each stream, so that rows read
// one after another cost one read of the stream per buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KrxAO.h"

namespace krx {

class TKrxStream;
class TKrxStreamDatabaseData;

class TKrxRowSpill {
 public:
  explicit TKrxRowSpill(TKrxStreamDatabaseData& temporary);
  ~TKrxRowSpill();
  TKrxRowSpill(const TKrxRowSpill&) = delete;
  TKrxRowSpill& operator=(const TKrxRowSpill&) = delete;

  int64_t Count() const { return count_; }
  // Appends the values at `columns` of a row.
  void Append(const TKrxAORow& row, const std::vector<int>& columns);
  // Row `index` (0-based, below Count) into `values`, one per column
  // appended.
  void Read(int64_t index, TKrxAORow& values);

 private:
  // A stream written at its end through a buffer and read through a
  // window of bytes.
  struct Buffered {
    std::unique_ptr<TKrxStream> stream;
    int64_t written = 0;  // bytes in the stream
    std::string pending;  // bytes after them, not yet written
    std::string window;
    int64_t windowStart = 0;
    void Append(const char* data, size_t size);
    void Flush();
    // `size` bytes at `position` (within written + pending).
    const char* At(int64_t position, size_t size);
  };

  Buffered rows_;
  Buffered offsets_;
  int64_t count_ = 0;
  std::string packed_;
};

}  // namespace krx
