// Rows in the order of sort keys. They are kept packed (KrxPackedRow.h),
// only the columns that are read: in memory up to the store's memory share,
// beyond it as sorted runs in a record stream of the temporary database,
// merged as they are read. Rows whose keys are equal come out in the order
// in which they came in.
//
// A run in the stream is its rows one after another, each
//     u32 byte count, then the key values in key order, then the other
//     kept columns in column order
// (the same bytes as a row kept in memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KrxAO.h"
#include "KrxMemoryManager.h"

namespace krx {

class TKrxStream;
class TKrxStreamDatabaseData;

class TKrxSortedRows {
 public:
  // `columns`: the columns of a row that are kept (every other column
  // reads as NULL); `width`: the columns of a row.
  TKrxSortedRows(TKrxStreamDatabaseData& temporary, std::vector<int> columns, std::vector<TKrxAOSortKey> keys,
                 size_t width, size_t memoryShare = kKrxStoreMemoryShare);
  ~TKrxSortedRows();
  TKrxSortedRows(const TKrxSortedRows&) = delete;
  TKrxSortedRows& operator=(const TKrxSortedRows&) = delete;

  void Add(const TKrxAORow& row);
  // After the last Add; the rows are then read from the first.
  void Finish();
  // The next row in order into `row`; false after the last.
  bool Next(TKrxAORow& row);
  // Sorted runs written to the temporary database's stream so far.
  int SpilledRuns() const { return static_cast<int>(runs_.size()); }

 private:
  struct Run;
  bool Less(const uint8_t* a, const uint8_t* b) const;
  // Whether run a's current row comes after run b's (the heap's order).
  bool After(const Run& a, const Run& b) const;
  void SortBatch();
  void SpillBatch();
  void Unpack(const uint8_t* packed, TKrxAORow& row) const;
  bool Advance(Run& run);

  TKrxStreamDatabaseData& temporary_;
  std::vector<int> rest_;  // kept columns that are not keys
  std::vector<TKrxAOSortKey> keys_;
  size_t width_;
  size_t memoryShare_;
  std::string batch_;             // packed rows, each led by its byte count
  std::vector<size_t> offsets_;   // where each row of the batch starts
  size_t nextInBatch_ = 0;
  std::string packed_;
  std::unique_ptr<TKrxStream> stream_;
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<Run*> heap_;  // runs with a row at hand, the least on top
};

}  // namespace krx
