// A table's metadata file holds, once decompressed:
//     field definitions   (TKrxFieldDefs::Write)
//     i32 index count, the index definitions (TKrxIndexDef::Write)
//     i32 constraint count, the constraint definitions (TKrxConstraintDef::Write)
//     i32 root page of the record page index
//     i32 root page of the BLOB page index, -1 = none
#include "KrxTableMetadataCache.h"

#include <deque>
#include <mutex>
#include <utility>

#include "KrxConstraintDef.h"
#include "KrxException.h"

namespace krx {

namespace {

using TStored = TKrxInternalDBTransactedAccessFile::TStoredContent;

std::shared_ptr<const TKrxTableMetadata> Decode(std::vector<uint8_t> content) {
  auto meta = std::make_shared<TKrxTableMetadata>();
  const uint8_t* data = content.data();
  const size_t size = content.size();
  size_t offset = 0;
  meta->fields.Read(data, size, offset);
  const int32_t indexCount = KrxReadI32(data, size, offset);
  if (indexCount < 0) throw EKrxException(KrxError::InvalidTableHeaderData);
  for (int32_t i = 0; i < indexCount; ++i) meta->indexDefs.push_back(TKrxIndexDef::Read(data, size, offset));
  meta->constraintsOffset = offset;
  const int32_t constraintCount = KrxReadI32(data, size, offset);
  if (constraintCount < 0) throw EKrxException(KrxError::InvalidTableHeaderData);
  for (int32_t i = 0; i < constraintCount; ++i) TKrxConstraintDef::Read(data, size, offset);
  meta->pageIndexRoot = KrxReadI32(data, size, offset);
  meta->blobPageIndexRoot = KrxReadI32(data, size, offset);
  meta->content = std::move(content);
  return meta;
}

// The most recently read metadata, newest first; a database's tables fit
// many times over.
class Cache {
 public:
  static Cache& Instance() {
    static Cache cache;
    return cache;
  }

  std::shared_ptr<const TKrxTableMetadata> Find(const TStored& stored) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == stored) {
        if (it != entries_.begin()) {
          auto entry = std::move(*it);
          entries_.erase(it);
          entries_.push_front(std::move(entry));
        }
        return entries_.front().second;
      }
    }
    return nullptr;
  }

  void Put(TStored stored, std::shared_ptr<const TKrxTableMetadata> meta) {
    std::lock_guard<std::mutex> guard(mutex_);
    entries_.emplace_front(std::move(stored), std::move(meta));
    if (entries_.size() > kEntries) entries_.pop_back();
  }

 private:
  static constexpr size_t kEntries = 64;
  std::mutex mutex_;
  std::deque<std::pair<TStored, std::shared_ptr<const TKrxTableMetadata>>> entries_;
};

}  // namespace

std::shared_ptr<const TKrxTableMetadata> KrxReadTableMetadata(TKrxInternalDBTransactedAccessFile& file,
                                                              int32_t session) {
  TStored stored = file.ReadStoredContent(session);
  if (auto known = Cache::Instance().Find(stored)) return known;
  std::shared_ptr<const TKrxTableMetadata> meta = Decode(TKrxInternalDBTransactedAccessFile::Unpack(stored));
  Cache::Instance().Put(std::move(stored), meta);
  return meta;
}

}  // namespace krx
