/*
 * Hands out page numbers for temporary work, always the lowest free one, and records which are
 * taken in inUse_. A number below memoryLimit_, or any number when the manager was built with the
 * in-memory flag, is backed by a block from the memory page manager. Other numbers live in a
 * temporary file, created on first need, at page number x kPageSize. Pages on memory blocks work
 * on the block itself, so reading from and writing to store do nothing for them. Every store, free
 * and page call first checks that the number is allocated, and the destructor deletes the
 * temporary file.
 */
#include "KrxTemporaryPageManager.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "KrxException.h"

namespace krx {

namespace {

// A tenth of the available memory, no more than the store's memory share.
int32_t DefaultMemoryLimit() {
  // The cap is in bytes and the result is in pages: with 400 MiB available and a larger share,
  // 41943040 bytes / 4096 = 10240 pages stay in memory.
  const size_t bytes = std::min(TKrxMemoryManager::Instance().AvailableMemory() / 10, kKrxStoreMemoryShare);
  return static_cast<int32_t>(bytes / TKrxTemporaryPageManager::kPageSize);
}

}  // namespace

TKrxTemporaryPageManager::TKrxTemporaryPageManager(bool inMemory)
    : TKrxTemporaryPageManager(inMemory, DefaultMemoryLimit()) {}

TKrxTemporaryPageManager::TKrxTemporaryPageManager(bool inMemory, int32_t memoryPageLimit)
    : TKrxPageManager(kPageSize, 0), inMemory_(inMemory), memoryLimit_(memoryPageLimit) {}

TKrxTemporaryPageManager::~TKrxTemporaryPageManager() {
  // Pages are dropped while the file is still open. Closing errors are swallowed because a
  // destructor must not throw, and the file is then removed by the name it was created under.
  DropAllPages(false);
  if (file_.IsOpen()) {
    try {
      file_.CloseFile();
    } catch (...) {
    }
  }
  if (!fileName_.empty()) ::unlink(fileName_.c_str());
}

bool TKrxTemporaryPageManager::IsPageInUse(int32_t pageNo) const {
  return pageNo >= 0 && pageNo < static_cast<int32_t>(inUse_.size()) && inUse_[static_cast<size_t>(pageNo)];
}

void TKrxTemporaryPageManager::CheckInUse(int32_t pageNo) const {
  if (!IsPageInUse(pageNo)) throw EKrxException(KrxError::NotReleasedPageAllocated);
}

void TKrxTemporaryPageManager::EnsureFile(int64_t neededSize) {
  if (!file_.IsOpen()) {
    // mkstemp swaps the trailing XXXXXX for a unique suffix and creates the file. Its descriptor
    // is closed straight away and the file is reopened by name through TKrxDatabaseFile.
    std::string pattern = (std::filesystem::temp_directory_path() / "KrxXXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw EKrxException(KrxError::CannotCreateFile, pattern, errno, std::strerror(errno));
    ::close(fd);
    fileName_ = pattern;
    file_.OpenFile(fileName_, TKrxDatabaseFile::kAccessReadWrite, TKrxDatabaseFile::kShareNone);
    fileSize_ = 0;
  }
  if (neededSize > fileSize_) {
    // Growing to 1.5 times the need keeps the file from being resized for every page: a need of
    // 8192 bytes sets 12288, so the next page fits without a resize.
    fileSize_ = neededSize + neededSize / 2;
    file_.SetSize(fileSize_);
  }
}

int32_t TKrxTemporaryPageManager::AllocatePageNo() {
  int32_t pageNo = 0;
  while (pageNo < static_cast<int32_t>(inUse_.size()) && inUse_[static_cast<size_t>(pageNo)]) ++pageNo;
  if (InMemory(pageNo)) {
    memory_.TakePageNo(pageNo);
  } else {
    // A file page only needs the file to reach the end of the page: page 10 needs (10 + 1) x 4096
    // = 45056 bytes.
    EnsureFile((static_cast<int64_t>(pageNo) + 1) * static_cast<int64_t>(kPageSize));
  }
  // The scan stops at the first free slot, so the vector grows by at most one entry here.
  if (pageNo >= static_cast<int32_t>(inUse_.size())) inUse_.resize(static_cast<size_t>(pageNo) + 1, false);
  inUse_[static_cast<size_t>(pageNo)] = true;
  return pageNo;
}

void TKrxTemporaryPageManager::FreePageNo(int32_t pageNo) {
  CheckInUse(pageNo);
  // Only memory pages give back their block. The file keeps its size, and the slot is reused by
  // the next allocation.
  if (InMemory(pageNo)) memory_.FreePageNo(pageNo);
  inUse_[static_cast<size_t>(pageNo)] = false;
}

std::unique_ptr<TKrxPage> TKrxTemporaryPageManager::NewPage(int32_t pageNo, bool toBeRead) {
  CheckInUse(pageNo);
  // A memory page wraps its block directly, while a file page gets a buffer of its own that
  // ReadPageFromStore and WritePageToStore move to and from the file.
  if (InMemory(pageNo)) return std::make_unique<TKrxPage>(this, pageNo, memory_.Block(pageNo), kPageSize, 0);
  return std::make_unique<TKrxPage>(this, pageNo, kPageSize, 0, !toBeRead);
}

void TKrxTemporaryPageManager::ReadPageFromStore(TKrxPage& page) {
  CheckInUse(page.PageNo());
  if (InMemory(page.PageNo())) return;  // the page works on its block
  // When ReadBuffer reports false, the page comes back zero-filled instead of keeping whatever its
  // buffer held.
  if (!file_.ReadBuffer(page.Buffer(), static_cast<int64_t>(page.PageNo()) * static_cast<int64_t>(kPageSize),
                        static_cast<int64_t>(kPageSize)))
    std::memset(page.Buffer(), 0, kPageSize);
}

void TKrxTemporaryPageManager::WritePageToStore(TKrxPage& page) {
  CheckInUse(page.PageNo());
  if (InMemory(page.PageNo())) return;
  int64_t position = static_cast<int64_t>(page.PageNo()) * static_cast<int64_t>(kPageSize);
  // Makes sure the file reaches the end of this page before writing, even if it is smaller than
  // the page's number requires.
  EnsureFile(position + static_cast<int64_t>(kPageSize));
  file_.WriteBuffer(page.Buffer(), position, static_cast<int64_t>(kPageSize));
}

}  // namespace krx
