// The journal file, all little-endian, P = page size, H = header image size:
//
//   header record, 48 + H + 4A bytes
//      0 16 chars "KRXJOURNALFORMT2"
//     16 u16 P                       18 u16 H (76, the main header)
//     20 i64 image start of the database in its file
//     28 i64 size of the database file before the commit, in bytes
//     36 i32 N, the number of page records that follow
//     40 i32 A, the number of pages the commit's transaction allocated
//     44 H bytes the main header as it was on disk (its file identity and
//        CommitCounter name the state the journal undoes)
//     44+H A × i32 the allocated page numbers
//     44+H+4A u32 CRC-32 of the bytes before it
//   page record, N times, P + 8 bytes
//      0 i32 page number
//      4 P bytes the page as it was on disk (enciphered where the file is)
//    4+P u32 CRC-32 of bytes 0 .. 3+P
//   closing record, 12 bytes
//      0 4 chars "JEND"               4 i32 N again
//      8 u32 CRC-32 of bytes 0 .. 7
//
// A journal is complete when its length is exactly that of these records and
// the closing record is present; it is sound when every CRC holds too.
// An empty journal file is no journal (a commit empties the file at its
// durable moment and the next one writes into it again).
// Journals of the first format ("KRXJOURNALFORMT1", left by an older engine)
// have no count A and no allocated pages: their header record is 44 + H
// bytes, the header image at 40.
#include "KrxJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "KrxBytes.h"
#include "KrxCRC32.h"
#include "KrxException.h"

namespace krx {

namespace {

constexpr char kSignature[] = "KRXJOURNALFORMT2";
constexpr char kFirstFormatSignature[] = "KRXJOURNALFORMT1";
constexpr size_t kSignatureSize = 16;
constexpr size_t kHeaderFixedSize = 44;
constexpr size_t kFirstFormatHeaderFixedSize = 40;
constexpr char kClosingMarker[] = "JEND";
constexpr size_t kClosingSize = 12;

std::string ErrnoText(int error) { return std::strerror(error); }

bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes, int& error) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    error = errno;
    ::close(fd);
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      ::close(fd);
      return false;
    }
    if (got == 0) break;  // shrank meanwhile: what is there counts
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  ::close(fd);
  return true;
}

bool CrcHolds(const uint8_t* bytes, size_t count) {
  return KrxCRC32(0, bytes, count) == GetU32(bytes, count);
}

}  // namespace

namespace KrxJournal {

std::string NameFor(const std::string& databaseFileName) { return databaseFileName + "-journal"; }

bool Exists(const std::string& journalName) {
  struct stat st{};
  return ::lstat(journalName.c_str(), &st) == 0 && st.st_size > 0;
}

void SyncDirectoryOf(const std::string& fileName) {
  std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // a folder that cannot be opened cannot be synced either
  ::fsync(fd);
  ::close(fd);
}

TKrxJournalState Read(const std::string& journalName, uint16_t pageSize, int64_t imageStart,
                      TKrxJournalContents& contents) {
  contents = TKrxJournalContents{};
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadWholeFile(journalName, bytes, error)) {
    if (error == ENOENT) return TKrxJournalState::Absent;
    throw EKrxException(KrxError::JournalCannotRead, journalName, ErrnoText(error));
  }
  // An empty file is what commits leave between them: no journal.
  if (bytes.empty()) return TKrxJournalState::Absent;
  // Cut off inside the signature: written by us and interrupted at once.
  if (bytes.size() < kSignatureSize)
    return std::memcmp(bytes.data(), kSignature, bytes.size()) == 0 ? TKrxJournalState::Incomplete
                                                                     : TKrxJournalState::OtherFile;
  const bool firstFormat = std::memcmp(bytes.data(), kFirstFormatSignature, kSignatureSize) == 0;
  if (!firstFormat && std::memcmp(bytes.data(), kSignature, kSignatureSize) != 0) return TKrxJournalState::OtherFile;
  const size_t fixedSize = firstFormat ? kFirstFormatHeaderFixedSize : kHeaderFixedSize;
  if (bytes.size() < fixedSize) return TKrxJournalState::Incomplete;

  const uint8_t* head = bytes.data();
  uint16_t journalPageSize = GetU16(head, 16);
  size_t headerImageSize = GetU16(head, 18);
  int64_t journalImageStart = GetI64(head, 20);
  int64_t oldFileSize = GetI64(head, 28);
  int32_t pageCount = GetI32(head, 36);
  int32_t allocatedCount = firstFormat ? 0 : GetI32(head, 40);
  if (allocatedCount < 0 || static_cast<size_t>(allocatedCount) > bytes.size() / 4) return TKrxJournalState::Damaged;
  size_t headerRecordSize = fixedSize + headerImageSize + 4 * static_cast<size_t>(allocatedCount) + 4;
  bool headerSound = bytes.size() >= headerRecordSize && CrcHolds(head, headerRecordSize - 4);
  if (headerSound && (journalPageSize != pageSize || journalImageStart != imageStart))
    return TKrxJournalState::OtherFile;
  if (!headerSound) {
    // Without a sound header its sizes cannot be trusted: a short file is
    // one cut off, a long one is damaged.
    return bytes.size() < headerRecordSize ? TKrxJournalState::Incomplete : TKrxJournalState::Damaged;
  }
  if (pageCount < 0) return TKrxJournalState::Damaged;

  size_t pageRecordSize = static_cast<size_t>(pageSize) + 8;
  size_t expected = headerRecordSize + static_cast<size_t>(pageCount) * pageRecordSize + kClosingSize;
  if (bytes.size() < expected) return TKrxJournalState::Incomplete;
  if (bytes.size() > expected) return TKrxJournalState::Damaged;
  const uint8_t* closing = bytes.data() + expected - kClosingSize;
  if (std::memcmp(closing, kClosingMarker, 4) != 0 || GetI32(closing, 4) != pageCount ||
      !CrcHolds(closing, kClosingSize - 4))
    return TKrxJournalState::Damaged;

  contents.pageSize = journalPageSize;
  contents.imageStart = journalImageStart;
  contents.oldFileSize = oldFileSize;
  contents.headerImage.assign(head + fixedSize, head + fixedSize + headerImageSize);
  for (int32_t i = 0; i < allocatedCount; ++i)
    contents.allocatedPages.push_back(GetI32(head, fixedSize + headerImageSize + 4 * static_cast<size_t>(i)));
  const uint8_t* record = bytes.data() + headerRecordSize;
  for (int32_t i = 0; i < pageCount; ++i, record += pageRecordSize) {
    if (!CrcHolds(record, pageRecordSize - 4)) {
      contents = TKrxJournalContents{};
      return TKrxJournalState::Damaged;
    }
    int32_t pageNo = GetI32(record, 0);
    contents.pages[pageNo].assign(record + 4, record + 4 + pageSize);
  }
  return TKrxJournalState::Complete;
}

void Remove(const std::string& journalName, bool flush) {
  if (::unlink(journalName.c_str()) != 0 && errno != ENOENT)
    throw EKrxException(KrxError::JournalCannotDelete, journalName, ErrnoText(errno));
  if (flush) SyncDirectoryOf(journalName);
}

void RemoveIfEmpty(const std::string& journalName) {
  struct stat st{};
  if (::lstat(journalName.c_str(), &st) != 0 || st.st_size != 0) return;
  if (::unlink(journalName.c_str()) != 0 && errno != ENOENT)
    throw EKrxException(KrxError::JournalCannotDelete, journalName, ErrnoText(errno));
}

std::string SetAside(const std::string& journalName) {
  for (int k = 1;; ++k) {
    std::string name = journalName + "-set-aside-" + std::to_string(k);
    struct stat st{};
    if (::lstat(name.c_str(), &st) == 0) continue;  // taken, even when empty
    if (::rename(journalName.c_str(), name.c_str()) != 0)
      throw EKrxException(KrxError::JournalCannotSetAside, journalName, ErrnoText(errno));
    SyncDirectoryOf(journalName);
    return name;
  }
}

}  // namespace KrxJournal

TKrxJournalWriter::TKrxJournalWriter(const TKrxCommitStepHook* hook) : hook_(hook) {}

TKrxJournalWriter::~TKrxJournalWriter() { Close(); }

void TKrxJournalWriter::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TKrxJournalWriter::Begin(const std::string& journalName, uint16_t pageSize, int64_t imageStart,
                              int64_t oldFileSize, int32_t pageCount, const uint8_t* headerImage,
                              size_t headerImageSize, const std::vector<int32_t>& allocatedPages) {
  Close();
  name_ = journalName;
  // O_EXCL, and else only the empty regular file an earlier commit left: a
  // journal that holds something belongs to a commit not yet played back
  // and must never be overwritten. The caller holds the header lock, so no
  // other commit writes into the file between the check and the write.
  fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0 && errno == EEXIST) {
    fd_ = ::open(name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    const bool empty = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    if (!empty && (fd_ >= 0 || errno == ELOOP)) {
      Close();
      throw EKrxException(KrxError::JournalAlreadyExists, name_);
    }
  }
  if (fd_ < 0) throw EKrxException(KrxError::JournalCannotWrite, name_, ErrnoText(errno));
  pageSize_ = pageSize;
  pageCount_ = pageCount;
  pagesWritten_ = 0;
  records_ = 1;
  const size_t allocatedAt = kHeaderFixedSize + headerImageSize;
  const size_t crcAt = allocatedAt + 4 * allocatedPages.size();
  headerRecordSize_ = crcAt + 4;
  used_ = 0;
  uint8_t* record = Append(headerRecordSize_);
  std::memcpy(record, kSignature, kSignatureSize);
  PutU16(record, 16, pageSize);
  PutU16(record, 18, static_cast<uint16_t>(headerImageSize));
  PutI64(record, 20, imageStart);
  PutI64(record, 28, oldFileSize);
  PutI32(record, 36, pageCount);
  PutI32(record, 40, static_cast<int32_t>(allocatedPages.size()));
  std::memcpy(record + kHeaderFixedSize, headerImage, headerImageSize);
  for (size_t i = 0; i < allocatedPages.size(); ++i) PutI32(record, allocatedAt + 4 * i, allocatedPages[i]);
  PutU32(record, crcAt, KrxCRC32(0, record, crcAt));
}

uint8_t* TKrxJournalWriter::Append(size_t count) {
  if (buffer_.size() < used_ + count) buffer_.resize(used_ + count);
  uint8_t* at = buffer_.data() + used_;
  used_ += count;
  return at;
}

uint8_t* TKrxJournalWriter::AddPage(int32_t pageNo) {
  if (pagesWritten_ >= pageCount_) throw EKrxException(KrxError::JournalCannotWrite, name_, "more pages than announced");
  uint8_t* record = Append(pageSize_ + 8u);
  PutI32(record, 0, pageNo);
  ++pagesWritten_;
  ++records_;
  return record + 4;
}

void TKrxJournalWriter::Complete(bool flush) {
  if (pagesWritten_ != pageCount_) throw EKrxException(KrxError::JournalCannotWrite, name_, "fewer pages than announced");
  const size_t pageRecordSize = pageSize_ + 8u;
  for (int32_t i = 0; i < pageCount_; ++i) {
    uint8_t* record = buffer_.data() + headerRecordSize_ + static_cast<size_t>(i) * pageRecordSize;
    PutU32(record, 4 + pageSize_, KrxCRC32(0, record, 4 + static_cast<size_t>(pageSize_)));
  }
  uint8_t* closing = Append(kClosingSize);
  std::memcpy(closing, kClosingMarker, 4);
  PutI32(closing, 4, pageCount_);
  PutU32(closing, 8, KrxCRC32(0, closing, 8));
  ++records_;
  size_t done = 0;
  while (done < used_) {
    ssize_t put = ::pwrite(fd_, buffer_.data() + done, used_ - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EKrxException(KrxError::JournalCannotWrite, name_, ErrnoText(put < 0 ? errno : ENOSPC));
    done += static_cast<size_t>(put);
  }
  // Every record is in the file now; a test stopping at any of them finds
  // the journal written but not yet flushed.
  if (hook_ != nullptr && *hook_)
    for (int record = 1; record <= records_; ++record) (*hook_)(TKrxCommitStep::JournalRecordWritten, record);
  if (flush) {
    if (::fsync(fd_) != 0) throw EKrxException(KrxError::JournalCannotWrite, name_, ErrnoText(errno));
    KrxJournal::SyncDirectoryOf(name_);
  }
  if (hook_ != nullptr && *hook_) (*hook_)(TKrxCommitStep::JournalComplete, 1);
}

void TKrxJournalWriter::Clear(bool flush) {
  if (::ftruncate(fd_, 0) != 0 || (flush && ::fsync(fd_) != 0)) {
    const int error = errno;
    Close();
    throw EKrxException(KrxError::JournalCannotDelete, name_, ErrnoText(error));
  }
  Close();
}

}  // namespace krx
