/*
 * Builds, serializes and applies a table's field definitions. Add appends a definition and numbers
 * it. Layout, which Read also runs, sets the null-bitmap size and each field's disk and memory
 * offsets and sizes; every record-buffer function here relies on those, so Layout has to follow
 * the last Add before any record is touched. Write and Read are the two directions of one byte
 * format, whose read helpers throw the table-header error rather than read past the data.
 * ForEachLayoutRun maps the disk layout onto the memory layout in as few copies as the BLOB gaps
 * allow.
 */
#include "KrxFieldDef.h"

#include <algorithm>
#include <cstring>

#include "KrxBytes.h"
#include "KrxException.h"

namespace krx {

TKrxFieldDef& TKrxFieldDefs::Add(std::string name, TKrxAdvancedType type, int32_t size) {
  TKrxFieldDef def;
  def.name = std::move(name);
  def.advancedType = type;
  def.size = size;
  return Add(def);
}

TKrxFieldDef& TKrxFieldDefs::Add(const TKrxFieldDef& def) {
  fields_.push_back(def);
  TKrxFieldDef& added = fields_.back();
  // An explicit storage type is kept; only Unknown is derived from the advanced type.
  if (added.storageType == TKrxStorageType::Unknown) added.storageType = KrxStorageTypeOf(added.advancedType);
  // A GUID is kept as the 38 characters of its text form.
  if (added.advancedType == TKrxAdvancedType::Guid && added.size == 0) added.size = 38;
  // The number is the position in the list; Layout sets it again the same way.
  added.fieldNo = static_cast<int>(fields_.size() - 1);
  return added;
}

void TKrxFieldDefs::Clear() {
  fields_.clear();
  // The sizes stay zero until the next Layout.
  nullBitmapSize_ = diskRecordSize_ = memoryRecordSize_ = 0;
}

const TKrxFieldDef& TKrxFieldDefs::Field(int fieldNo) const {
  // Both negative numbers and numbers at or past the count throw, with the count in the message.
  if (fieldNo < 0 || static_cast<size_t>(fieldNo) >= fields_.size())
    throw EKrxException(KrxError::InvalidFieldNumber, fieldNo, static_cast<int64_t>(fields_.size()));
  return fields_[fieldNo];
}

int TKrxFieldDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (KrxSameName(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

int TKrxFieldDefs::FieldNoByName(std::string_view name) const {
  int i = IndexOf(name);
  if (i < 0) throw EKrxException(KrxError::FieldNotFound, std::string(name));
  return i;
}

bool TKrxFieldDefs::HasBlobs() const {
  for (const TKrxFieldDef& f : fields_)
    if (f.IsBlob()) return true;
  return false;
}

void TKrxFieldDefs::CheckBlobCompressionModes(const std::string& tableName) const {
  for (const TKrxFieldDef& f : fields_)
    if (f.IsBlob() && f.blobCompressionAlgorithm != 0 && f.blobCompressionMode > 9)
      throw EKrxException(KrxError::InvalidBlobCompressionMode, f.name, tableName);
}

void TKrxFieldDefs::Layout() {
  // One bit per field, rounded up: 9 fields give (9 + 7) / 8 = 2 bytes, at offset 0 in both
  // layouts.
  nullBitmapSize_ = (fields_.size() + 7) / 8;
  size_t disk = nullBitmapSize_, memory = nullBitmapSize_;
  for (size_t i = 0; i < fields_.size(); ++i) {
    TKrxFieldDef& f = fields_[i];
    // Each name is compared with all earlier ones, with the cheaper length test first.
    for (size_t j = 0; j < i; ++j)
      if (fields_[j].name.size() == f.name.size() && KrxSameName(fields_[j].name, f.name))
        throw EKrxException(KrxError::DuplicateFieldName, f.name);
    f.fieldNo = static_cast<int>(i);
    // Example: a 1-byte bitmap, a 4-byte field A, BLOB B and 4-byte field C give disk offsets 1,
    // 5, 11 (record 15 bytes) and memory offsets 1, 5, 15 (record 19 bytes).
    f.diskSize = KrxStorageSize(f.storageType, f.size, false);
    f.memorySize = KrxStorageSize(f.storageType, f.size, true);
    f.diskOffset = disk;
    f.memoryOffset = memory;
    disk += f.diskSize;
    memory += f.memorySize;
  }
  diskRecordSize_ = disk;
  memoryRecordSize_ = memory;
}

// The order here must match Read field by field; the three BLOB values appear only for BLOB
// storage types on both sides.
void TKrxFieldDefs::Write(std::vector<uint8_t>& out) const {
  KrxAppendI32(out, static_cast<int32_t>(fields_.size()));
  for (const TKrxFieldDef& f : fields_) {
    // Names longer than 255 bytes are cut to 255.
    KrxWriteShortString(out, f.name);
    KrxAppendI32(out, f.objectID);
    KrxAppendU8(out, static_cast<uint8_t>(f.storageType));
    KrxAppendU8(out, static_cast<uint8_t>(f.advancedType));
    KrxAppendI32(out, f.size);
    if (f.IsBlob()) {
      KrxAppendU8(out, f.blobCompressionAlgorithm);
      KrxAppendU8(out, f.blobCompressionMode);
      KrxAppendI32(out, f.blobBlockSize);
    }
    KrxAppendI64(out, f.autoincStep);
    KrxAppendI64(out, f.autoincInitial);
    KrxAppendI64(out, f.autoincMinimum);
    KrxAppendI64(out, f.autoincMaximum);
    KrxAppendU8(out, f.autoincCycle ? 1 : 0);
    f.defaultValue.AppendStored(out);
  }
}

void TKrxFieldDefs::Read(const uint8_t* data, size_t size, size_t& offset) {
  Clear();
  int32_t count = KrxReadI32(data, size, offset);
  // Counts outside 0..65535 are taken as corrupt data.
  if (count < 0 || count > 65535) throw EKrxException(KrxError::InvalidTableHeaderData);
  for (int32_t i = 0; i < count; ++i) {
    TKrxFieldDef f;
    f.name = KrxReadShortString(data, size, offset);
    f.objectID = KrxReadI32(data, size, offset);
    int storage = KrxReadU8(data, size, offset);
    int advanced = KrxReadU8(data, size, offset);
    // Both type bytes are range-checked before the casts, and IsBlob below depends on the storage
    // type just read.
    if (storage < 1 || storage > kKrxStorageTypeMax || advanced < 1 || advanced > kKrxAdvancedTypeCount)
      throw EKrxException(KrxError::InvalidTableHeaderData);
    f.storageType = static_cast<TKrxStorageType>(storage);
    f.advancedType = static_cast<TKrxAdvancedType>(advanced);
    f.size = KrxReadI32(data, size, offset);
    if (f.IsBlob()) {
      f.blobCompressionAlgorithm = KrxReadU8(data, size, offset);
      f.blobCompressionMode = KrxReadU8(data, size, offset);
      f.blobBlockSize = KrxReadI32(data, size, offset);
    }
    f.autoincStep = KrxReadI64(data, size, offset);
    f.autoincInitial = KrxReadI64(data, size, offset);
    f.autoincMinimum = KrxReadI64(data, size, offset);
    f.autoincMaximum = KrxReadI64(data, size, offset);
    f.autoincCycle = KrxReadU8(data, size, offset) != 0;
    // Any failure reading the default value is reported as the table-header error.
    try {
      f.defaultValue = TKrxVariant::ReadStored(data, size, offset);
    } catch (const EKrxException&) {
      throw EKrxException(KrxError::InvalidTableHeaderData);
    }
    fields_.push_back(std::move(f));
  }
  // Layout recomputes every offset and also rejects duplicate names found in the file.
  Layout();
}

std::vector<uint8_t> KrxNewRecordBuffer(const TKrxFieldDefs& defs) {
  std::vector<uint8_t> record(defs.MemoryRecordSize(), 0);
  KrxClearRecordBuffer(defs, record.data());
  return record;
}

void KrxClearRecordBuffer(const TKrxFieldDefs& defs, uint8_t* record) {
  std::memset(record, 0, defs.MemoryRecordSize());
  // Every field starts NULL with zeroed bytes.
  for (size_t i = 0; i < defs.Count(); ++i) KrxRecordSetFieldNull(record, static_cast<int>(i), true);
}

void KrxGetRecordField(const TKrxFieldDefs& defs, const uint8_t* record, int fieldNo, TKrxVariant& value) {
  const TKrxFieldDef& f = defs.Field(fieldNo);
  // A NULL field yields a NULL of the field's storage type; its bytes are not read.
  if (KrxRecordFieldIsNull(record, fieldNo)) {
    value.SetNull(f.storageType);
    return;
  }
  value.AssignField(f.storageType, record + f.memoryOffset, f.memorySize);
}

TKrxVariant KrxGetRecordField(const TKrxFieldDefs& defs, const uint8_t* record, int fieldNo) {
  TKrxVariant v;
  KrxGetRecordField(defs, record, fieldNo, v);
  return v;
}

void KrxSetRecordField(const TKrxFieldDefs& defs, uint8_t* record, int fieldNo, const TKrxVariant& value) {
  const TKrxFieldDef& f = defs.Field(fieldNo);
  if (value.IsNull()) {
    // The bytes are zeroed as well as the bit set, so two records with the same NULL fields hold
    // the same bytes.
    std::memset(record + f.memoryOffset, 0, f.memorySize);
    KrxRecordSetFieldNull(record, fieldNo, true);
    return;
  }
  // Conversion happens only when the variant's type differs from the field's.
  if (value.Type() == f.storageType) {
    value.WriteField(record + f.memoryOffset, f.memorySize);
  } else {
    TKrxVariant converted = value.ConvertedTo(f.storageType);
    converted.WriteField(record + f.memoryOffset, f.memorySize);
  }
  // A text cut to nothing by the field is still a value; an empty one is NULL.
  KrxRecordSetFieldNull(record, fieldNo, false);
}

namespace {

// The two layouts hold the same bytes in the same order, the memory one
// with a gap after each BLOB field: the bytes go across in as few runs as
// the gaps allow (a table without BLOBs is one run). `run` gets the disk
// offset, the memory offset and the length of each run, then `gap` the
// memory offset and length of each gap.
template <typename Run, typename Gap>
void ForEachLayoutRun(const TKrxFieldDefs& defs, Run run, Gap gap) {
  // The first run starts at 0 in both layouts and already covers the null bitmap.
  size_t disk = 0, memory = 0, length = defs.NullBitmapSize();
  for (const TKrxFieldDef& f : defs) {
    // A field not right after the current run, in either layout, closes that run and opens a new
    // one at its offsets.
    if (f.diskOffset != disk + length || f.memoryOffset != memory + length) {
      run(disk, memory, length);
      disk = f.diskOffset;
      memory = f.memoryOffset;
      length = 0;
    }
    length += f.diskSize;
    // With the example from Layout: the run grows to 11 bytes through B; then run(0, 0, 11),
    // gap(11, 4), and the next run starts at disk 11, memory 15.
    if (f.memorySize > f.diskSize) {
      run(disk, memory, length);
      gap(f.memoryOffset + f.diskSize, f.memorySize - f.diskSize);
      disk = f.diskOffset + f.diskSize;
      memory = f.memoryOffset + f.memorySize;
      length = 0;
    }
  }
  // This emits the run left open after the last field, e.g. run(11, 15, 4) for field C.
  if (length > 0) run(disk, memory, length);
}

}  // namespace

void KrxRecordToDisk(const TKrxFieldDefs& defs, const uint8_t* memory, uint8_t* disk) {
  ForEachLayoutRun(
      defs, [&](size_t at, size_t from, size_t length) { std::memcpy(disk + at, memory + from, length); },
      [](size_t, size_t) {});
}

void KrxRecordFromDisk(const TKrxFieldDefs& defs, const uint8_t* disk, uint8_t* memory) {
  ForEachLayoutRun(
      defs, [&](size_t from, size_t at, size_t length) { std::memcpy(memory + at, disk + from, length); },
      [&](size_t at, size_t length) { std::memset(memory + at, 0, length); });
}

// fieldNos is a copy, so sorting it leaves the caller's order alone.
std::vector<TKrxByteRun> KrxRecordRunsOfFields(const TKrxFieldDefs& defs, std::vector<int> fieldNos) {
  std::vector<TKrxByteRun> runs;
  if (defs.HasBlobs()) return runs;
  std::sort(fieldNos.begin(), fieldNos.end());
  // The null bitmap is always the first run.
  runs.push_back({0, static_cast<uint32_t>(defs.NullBitmapSize())});
  for (int fieldNo : fieldNos) {
    const TKrxFieldDef& f = defs.Field(fieldNo);
    TKrxByteRun& last = runs.back();
    // Example: a 2-byte bitmap and field 0 at 2 with size 4 merge into {0, 6}; field 2 at offset
    // 10 opens {10, size}. A repeated field number starts before the end of the last run and is
    // skipped.
    if (last.offset + last.length == f.memoryOffset) last.length += static_cast<uint32_t>(f.memorySize);
    else if (last.offset + last.length < f.memoryOffset)
      runs.push_back({static_cast<uint32_t>(f.memoryOffset), static_cast<uint32_t>(f.memorySize)});
  }
  return runs;
}

void KrxCheckRemaining(size_t size, size_t offset, size_t count) {
  // Testing offset > size first keeps size - offset from wrapping around.
  if (offset > size || size - offset < count) throw EKrxException(KrxError::InvalidTableHeaderData);
}

void KrxWriteShortString(std::vector<uint8_t>& out, std::string_view text) {
  // Longer text is cut to 255 bytes, the most one length byte holds.
  size_t n = std::min<size_t>(text.size(), 255);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string KrxReadShortString(const uint8_t* data, size_t size, size_t& offset) {
  KrxCheckRemaining(size, offset, 1);
  size_t n = data[offset++];
  KrxCheckRemaining(size, offset, n);
  std::string s(reinterpret_cast<const char*>(data + offset), n);
  offset += n;
  return s;
}

void KrxAppendU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void KrxAppendI32(std::vector<uint8_t>& out, int32_t v) {
  size_t at = out.size();
  out.resize(at + 4);
  PutI32(out.data(), at, v);
}
void KrxAppendI64(std::vector<uint8_t>& out, int64_t v) {
  size_t at = out.size();
  out.resize(at + 8);
  PutI64(out.data(), at, v);
}
uint8_t KrxReadU8(const uint8_t* data, size_t size, size_t& offset) {
  KrxCheckRemaining(size, offset, 1);
  return data[offset++];
}
int32_t KrxReadI32(const uint8_t* data, size_t size, size_t& offset) {
  KrxCheckRemaining(size, offset, 4);
  int32_t v = GetI32(data, offset);
  offset += 4;
  return v;
}
int64_t KrxReadI64(const uint8_t* data, size_t size, size_t& offset) {
  KrxCheckRemaining(size, offset, 8);
  int64_t v = GetI64(data, offset);
  offset += 8;
  return v;
}

}  // namespace krx
