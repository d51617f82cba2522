/*
 * Sorts rows by a list of keys and spills to a temporary stream when memory runs short. Add packs
 * each row into batch_ and records its offset. When the batch passes the memory share, it is
 * stable-sorted through the offsets and written as one run at the end of a shared record stream.
 * Finish either sorts the lone in-memory batch, or spills the last batch and builds a heap from
 * the first row of each run. Next then reads in order from the batch, or by a k-way merge of the
 * runs. Every Add must come before Finish, and Next after it.
 */
#include "KrxSortedRows.h"

#include <algorithm>
#include <cstring>

#include "KrxException.h"
#include "KrxPackedRow.h"
#include "KrxStream.h"
#include "KrxStreamDatabaseData.h"

namespace krx {

namespace {

constexpr size_t kRunBuffer = 64 * 1024;

// Reads the leading byte count with memcpy, so rows need no alignment in the buffer. The count
// excludes its own 4 bytes.
uint32_t RowBytes(const uint8_t* row) {
  uint32_t n;
  std::memcpy(&n, row, 4);
  return n;
}

}  // namespace

// A sorted run in the stream, read through a buffer of its own.
struct TKrxSortedRows::Run {
  int64_t next = 0;  // stream position of the next unread byte
  // Stream position just past the run's last byte.
  int64_t end = 0;
  size_t number = 0;  // earlier runs hold earlier rows
  std::string buffer;
  size_t at = 0;  // the current row in the buffer
};

TKrxSortedRows::TKrxSortedRows(TKrxStreamDatabaseData& temporary, std::vector<int> columns,
                               std::vector<TKrxAOSortKey> keys, size_t width, size_t memoryShare)
    : temporary_(temporary), keys_(std::move(keys)), width_(width), memoryShare_(memoryShare) {
  // rest_ keeps the listed columns that are not keys, in the order given. Key columns are packed
  // from keys_ instead, so each value is stored once.
  for (int c : columns) {
    const bool isKey = std::any_of(keys_.begin(), keys_.end(), [c](const TKrxAOSortKey& k) { return k.column == c; });
    if (!isKey) rest_.push_back(c);
  }
}

TKrxSortedRows::~TKrxSortedRows() = default;

void TKrxSortedRows::Add(const TKrxAORow& row) {
  // packed_ is reused for every row. Its first 4 bytes hold a placeholder until the length is
  // known.
  packed_.assign(4, '\0');
  for (const TKrxAOSortKey& key : keys_) KrxPackValue(row[static_cast<size_t>(key.column)], packed_);
  for (int c : rest_) KrxPackValue(row[static_cast<size_t>(c)], packed_);
  const auto bytes = static_cast<uint32_t>(packed_.size() - 4);
  std::memcpy(packed_.data(), &bytes, 4);
  offsets_.push_back(batch_.size());
  batch_ += packed_;
  // The charge is the packed bytes plus one size_t per offset, and the row that crosses the share
  // is spilled with its batch. For example, with a share of 1000, 960 bytes and 5 offsets (40
  // bytes with an 8-byte size_t) make exactly 1000, which is not above the share, so nothing
  // spills yet.
  if (batch_.size() + offsets_.size() * sizeof(size_t) > memoryShare_) SpillBatch();
}

// Compares only the key values, skipping each one by its packed size. A descending key inverts the
// result. Equal keys give false, which lets stable_sort and the run numbers keep input order.
bool TKrxSortedRows::Less(const uint8_t* a, const uint8_t* b) const {
  a += 4;
  b += 4;
  for (const TKrxAOSortKey& key : keys_) {
    const int order = KrxComparePackedValues(a, b, key.caseInsensitive);
    if (order != 0) return key.descending ? order > 0 : order < 0;
    a += KrxPackedValueSize(a);
    b += KrxPackedValueSize(b);
  }
  return false;
}

void TKrxSortedRows::SortBatch() {
  const auto* base = reinterpret_cast<const uint8_t*>(batch_.data());
  // Only the offsets move; the packed bytes stay where Add put them.
  std::stable_sort(offsets_.begin(), offsets_.end(),
                   [&](size_t a, size_t b) { return Less(base + a, base + b); });
}

void TKrxSortedRows::SpillBatch() {
  // An empty batch writes no run, so no run is ever empty.
  if (offsets_.empty()) return;
  SortBatch();
  // The stream is created on the first spill, and every run shares it.
  if (!stream_) stream_ = temporary_.NewRecordStream();
  auto run = std::make_unique<Run>();
  run->number = runs_.size();
  // Each run is appended at the current end of the stream.
  run->next = stream_->GetSize();
  stream_->Seek(run->next, kKrxSeekBeginning);
  std::string out;
  // Writes in pieces of at least kRunBuffer bytes, except the last. A short write throws before
  // the run is recorded.
  auto flush = [&] {
    if (stream_->Write(out.data(), static_cast<int64_t>(out.size())) != static_cast<int64_t>(out.size()))
      throw EKrxException(KrxError::Generic, std::string("Cannot write to the temporary file of a sort"));
    out.clear();
  };
  for (size_t offset : offsets_) {
    const char* row = batch_.data() + offset;
    out.append(row, 4 + RowBytes(reinterpret_cast<const uint8_t*>(row)));
    if (out.size() >= kRunBuffer) flush();
  }
  flush();
  run->end = stream_->GetSize();
  runs_.push_back(std::move(run));
  batch_.clear();
  offsets_.clear();
}

void TKrxSortedRows::Finish() {
  nextInBatch_ = 0;
  heap_.clear();
  // With nothing spilled, the rows stay in memory and are read through the sorted offsets.
  if (runs_.empty()) {
    SortBatch();
    return;
  }
  // The last batch becomes a run too. Swapping with empty objects releases the batch's memory,
  // which clear() would keep.
  SpillBatch();
  std::string().swap(batch_);
  std::vector<size_t>().swap(offsets_);
  // A fresh run has an empty buffer, so Advance only loads its first row.
  for (auto& run : runs_)
    if (Advance(*run)) heap_.push_back(run.get());
  auto after = [this](const Run* a, const Run* b) { return After(*a, *b); };
  // With After as the ordering, the std heap functions keep at the front the run whose current row
  // comes first.
  std::make_heap(heap_.begin(), heap_.end(), after);
}

bool TKrxSortedRows::After(const Run& a, const Run& b) const {
  const auto* x = reinterpret_cast<const uint8_t*>(a.buffer.data() + a.at);
  const auto* y = reinterpret_cast<const uint8_t*>(b.buffer.data() + b.at);
  if (Less(y, x)) return true;
  if (Less(x, y)) return false;
  // Among equal rows, the run with the lower number comes first. Runs are written in the order
  // rows were added, so equal keys keep their input order across runs.
  return a.number > b.number;
}

bool TKrxSortedRows::Advance(Run& run) {
  // Drop the row just used; make sure the next one is whole in the buffer.
  if (!run.buffer.empty()) {
    run.at += 4 + RowBytes(reinterpret_cast<const uint8_t*>(run.buffer.data() + run.at));
  }
  auto have = [&](size_t n) { return run.buffer.size() - run.at >= n; };
  // fill drops the consumed prefix, then appends max(kRunBuffer, n) bytes but never reads past the
  // run's end. For example, a 100000-byte row (n = 100004) with 10 bytes already buffered reads
  // 100004 more bytes, if the run still has them.
  auto fill = [&](size_t n) {
    run.buffer.erase(0, run.at);
    run.at = 0;
    const auto want = static_cast<size_t>(std::min<int64_t>(run.end - run.next, std::max(kRunBuffer, n)));
    const size_t old = run.buffer.size();
    run.buffer.resize(old + want);
    // Seeks before each read because every run and every spill share one stream position.
    stream_->Seek(run.next, kKrxSeekBeginning);
    const int64_t got = stream_->Read(run.buffer.data() + old, static_cast<int64_t>(want));
    if (got != static_cast<int64_t>(want))
      throw EKrxException(KrxError::Generic, std::string("Cannot read the temporary file of a sort"));
    run.next += got;
  };
  // If the buffer lacks a whole length prefix, an exhausted run ends here; otherwise at least the
  // prefix is read in.
  if (!have(4)) {
    if (run.next >= run.end) return false;
    fill(4);
  }
  const size_t bytes = 4 + RowBytes(reinterpret_cast<const uint8_t*>(run.buffer.data() + run.at));
  if (!have(bytes)) fill(bytes);
  return true;
}

void TKrxSortedRows::Unpack(const uint8_t* packed, TKrxAORow& row) const {
  // Resizes only when the width differs, so a reused row keeps its storage. Values are read in the
  // order Add wrote them.
  if (row.size() != width_) row.resize(width_);
  const uint8_t* p = packed + 4;
  for (const TKrxAOSortKey& key : keys_) p += KrxUnpackValue(p, row[static_cast<size_t>(key.column)]);
  for (int c : rest_) p += KrxUnpackValue(p, row[static_cast<size_t>(c)]);
}

bool TKrxSortedRows::Next(TKrxAORow& row) {
  if (runs_.empty()) {
    if (nextInBatch_ >= offsets_.size()) return false;
    Unpack(reinterpret_cast<const uint8_t*>(batch_.data() + offsets_[nextInBatch_++]), row);
    return true;
  }
  if (heap_.empty()) return false;
  auto after = [this](const Run* a, const Run* b) { return After(*a, *b); };
  // pop_heap moves the least run to the back. Its row is unpacked before Advance, which may erase
  // or reallocate the buffer the pointer points into.
  std::pop_heap(heap_.begin(), heap_.end(), after);
  Run* run = heap_.back();
  Unpack(reinterpret_cast<const uint8_t*>(run->buffer.data() + run->at), row);
  // A run that has another row goes back into the heap; an exhausted run is dropped.
  if (Advance(*run)) {
    std::push_heap(heap_.begin(), heap_.end(), after);
  } else {
    heap_.pop_back();
  }
  return true;
}

}  // namespace krx
