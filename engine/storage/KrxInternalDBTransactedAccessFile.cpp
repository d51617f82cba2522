/*
 * Keeps one variable-length byte content in a chain of pages of one page type, held through a page
 * manager on behalf of a session. Create allocates the first page with an empty header, while Open
 * only records a start page. WriteFile optionally compresses into a reused buffer. SetSize then
 * resizes the chain and rewrites the header, and WriteStored copies the bytes in, beginning after
 * the ten header bytes of the first page. The read paths all read that header first, walk the
 * chain by next page numbers and decompress where the header names an algorithm. Every public
 * operation except Create and Open throws when no start page is set.
 */
#include "KrxInternalDBTransactedAccessFile.h"

#include <algorithm>
#include <cstring>

#include "KrxBytes.h"
#include "KrxCompression.h"
#include "KrxException.h"

namespace krx {

TKrxInternalDBTransactedAccessFile::TKrxInternalDBTransactedAccessFile(TKrxPageManager& pageManager, uint16_t pageType)
    : pageManager_(pageManager), pageType_(pageType) {}

void TKrxInternalDBTransactedAccessFile::CheckOpen(const char* operation) const {
  if (!IsOpen()) throw EKrxException(KrxError::OperationOnClosedInternalFile, operation);
}

// Ceiling division of content plus header over the page data size. With 4096 data bytes, a stored
// size of 4086 gives (4086+10+4095)/4096 = 1 page and 4087 gives 2. A stored size of 0 still gives
// 1, so the header page always stays.
int32_t TKrxInternalDBTransactedAccessFile::PagesFor(int32_t storedSize) const {
  int64_t dataSize = static_cast<int64_t>(pageManager_.PageDataSize());
  return static_cast<int32_t>(std::max<int64_t>(1, (storedSize + kKrxInternalFileHeaderSize + dataSize - 1) / dataSize));
}

// Throws when a start page is already set, so an open file is never silently replaced by a new
// chain. The new header records the content offset 10, both sizes 0 and algorithm 0.
int32_t TKrxInternalDBTransactedAccessFile::Create(int32_t session) {
  if (IsOpen()) throw EKrxException(KrxError::InternalFileAlreadyExists, startPageNo_);
  TKrxHeldPage page(pageManager_.AllocatePage(session, pageType_));
  uint8_t* data = page->Data();
  PutU8(data, 0, kKrxInternalFileHeaderSize);
  PutI32(data, 1, 0);
  PutI32(data, 5, 0);
  PutU8(data, 9, 0);
  page->MarkDirty();
  startPageNo_ = page->PageNo();
  return startPageNo_;
}

// Only the sign is checked here; the page itself is first read by a later operation.
void TKrxInternalDBTransactedAccessFile::Open(int32_t startPageNo) {
  if (startPageNo < 0) throw EKrxException(KrxError::InvalidPageNo, startPageNo);
  startPageNo_ = startPageNo;
}

TKrxInternalDBTransactedAccessFile::Header TKrxInternalDBTransactedAccessFile::ReadHeader(int32_t session, bool validate) {
  TKrxHeldPage page(pageManager_.GetPage(session, startPageNo_, validate, static_cast<uint8_t>(pageType_)));
  const uint8_t* data = page->Data();
  return Header{GetI32(data, 1), GetI32(data, 5), GetU8(data, 9)};
}

void TKrxInternalDBTransactedAccessFile::Delete(int32_t session) {
  CheckOpen("Delete");
  // Pages gathers the whole chain before anything is deleted, so no next page number is ever read
  // from a deleted page.
  for (int32_t p : Pages(session)) pageManager_.DeletePage(session, p);
  Close();
}

std::vector<int32_t> TKrxInternalDBTransactedAccessFile::Pages(int32_t session) {
  CheckOpen("Pages");
  std::vector<int32_t> pages;
  for (int32_t pageNo = startPageNo_; pageNo != kKrxNoPage;) {
    pages.push_back(pageNo);
    TKrxHeldPage page(pageManager_.GetPage(session, pageNo, false, static_cast<uint8_t>(pageType_)));
    pageNo = page->GetNextPageNo();
  }
  return pages;
}

void TKrxInternalDBTransactedAccessFile::SetSize(int32_t session, int32_t storedSize, uint8_t algorithm,
                                                 int32_t uncompressedSize) {
  CheckOpen("SetSize");
  // Old and new page counts both come from stored sizes, so only a change in page count touches
  // the chain.
  Header header = ReadHeader(session, false);
  int32_t oldPages = PagesFor(header.storedSize);
  int32_t newPages = PagesFor(storedSize);
  if (newPages > oldPages) {
    // Walks to the old last page, then appends one allocated page at a time. Each previous page is
    // linked and marked dirty before the hold moves on to the new one.
    TKrxHeldPage last(pageManager_.GetPage(session, startPageNo_, false, static_cast<uint8_t>(pageType_)));
    for (int32_t i = 1; i < oldPages; ++i)
      last = TKrxHeldPage(pageManager_.GetPage(session, last->GetNextPageNo(), false, static_cast<uint8_t>(pageType_)));
    for (int32_t i = oldPages; i < newPages; ++i) {
      TKrxHeldPage added(pageManager_.AllocatePage(session, pageType_));
      last->SetNextPageNo(added->PageNo());
      last->MarkDirty();
      last = std::move(added);
    }
  } else if (newPages < oldPages) {
    // Walks to the new last page and ends the chain there before freeing the tail.
    TKrxHeldPage last(pageManager_.GetPage(session, startPageNo_, false, static_cast<uint8_t>(pageType_)));
    for (int32_t i = 1; i < newPages; ++i)
      last = TKrxHeldPage(pageManager_.GetPage(session, last->GetNextPageNo(), false, static_cast<uint8_t>(pageType_)));
    int32_t dropped = last->GetNextPageNo();
    last->SetNextPageNo(kKrxNoPage);
    last->MarkDirty();
    // Releases the new last page before the dropped pages are fetched and deleted.
    last.Reset();
    // The pages no longer needed go back to the free space at commit.
    while (dropped != kKrxNoPage) {
      TKrxHeldPage page(pageManager_.GetPage(session, dropped, false, static_cast<uint8_t>(pageType_)));
      int32_t next = page->GetNextPageNo();
      // The next number is taken and the hold released before DeletePage, so no deleted page is
      // still held.
      page.Reset();
      pageManager_.DeletePage(session, dropped);
      dropped = next;
    }
  }
  // The header is rewritten even when the page count is unchanged, since the sizes or algorithm
  // may differ.
  TKrxHeldPage first(pageManager_.GetPage(session, startPageNo_, false, static_cast<uint8_t>(pageType_)));
  uint8_t* data = first->Data();
  PutU8(data, 0, kKrxInternalFileHeaderSize);
  PutI32(data, 1, storedSize);
  PutI32(data, 5, uncompressedSize);
  PutU8(data, 9, algorithm);
  first->MarkDirty();
}

int32_t TKrxInternalDBTransactedAccessFile::GetSize(int32_t session) {
  CheckOpen("GetSize");
  return ReadHeader(session, false).uncompressedSize;
}

// The first page is written from offset 10 and each later page from 0. With 4096 data bytes, 5000
// bytes put 4086 in the first page and 914 in the second. SetSize must run first, or the chain can
// end early and PageNotFound is thrown.
void TKrxInternalDBTransactedAccessFile::WriteStored(int32_t session, const uint8_t* data, int32_t size) {
  int32_t pageNo = startPageNo_;
  int32_t offset = kKrxInternalFileHeaderSize;
  int32_t done = 0;
  int32_t dataSize = static_cast<int32_t>(pageManager_.PageDataSize());
  while (done < size) {
    if (pageNo == kKrxNoPage) throw EKrxException(KrxError::PageNotFound);
    TKrxHeldPage page(pageManager_.GetPage(session, pageNo, false, static_cast<uint8_t>(pageType_)));
    int32_t n = std::min(size - done, dataSize - offset);
    std::memcpy(page->Data() + offset, data + done, static_cast<size_t>(n));
    page->MarkDirty();
    done += n;
    offset = 0;
    pageNo = page->GetNextPageNo();
  }
}

int32_t TKrxInternalDBTransactedAccessFile::ReadStored(int32_t session, uint8_t* buffer, int32_t size, bool validate) {
  int32_t pageNo = startPageNo_;
  int32_t offset = kKrxInternalFileHeaderSize;
  int32_t done = 0;
  int32_t dataSize = static_cast<int32_t>(pageManager_.PageDataSize());
  // Stops quietly at the end of the chain and returns the count read, leaving it to callers to
  // treat a short read as an error.
  while (done < size && pageNo != kKrxNoPage) {
    TKrxHeldPage page(pageManager_.GetPage(session, pageNo, validate, static_cast<uint8_t>(pageType_)));
    int32_t n = std::min(size - done, dataSize - offset);
    std::memcpy(buffer + done, page->Data() + offset, static_cast<size_t>(n));
    done += n;
    offset = 0;
    pageNo = page->GetNextPageNo();
  }
  return done;
}

void TKrxInternalDBTransactedAccessFile::WriteFile(int32_t session, const uint8_t* data, uint8_t level,
                                                   uint8_t algorithm, int32_t size) {
  CheckOpen("WriteFile");
  const uint8_t* stored = data;
  int32_t storedSize = size;
  // The result goes into compressed_, whose data stays in use until WriteStored below finishes. A
  // negative size is passed to the compressor as 0.
  if (algorithm != kKrxCompressNone) {
    if (!KrxCompressBuffer(algorithm, level, data, static_cast<size_t>(std::max(size, 0)), compressed_))
      throw EKrxException(KrxError::TableFileCompressionError);
    stored = compressed_.data();
    storedSize = static_cast<int32_t>(compressed_.size());
  }
  // The chain is sized before any byte is written, and the header records size as the uncompressed
  // size.
  SetSize(session, storedSize, algorithm, size);
  WriteStored(session, stored, storedSize);
}

void TKrxInternalDBTransactedAccessFile::ReadFile(int32_t session, uint8_t* buffer, bool validate, int32_t size) {
  CheckOpen("ReadFile");
  Header header = ReadHeader(session, validate);
  // Asking for fewer bytes than the content holds is allowed and reads a prefix; asking for more
  // throws.
  if (header.uncompressedSize < size)
    throw EKrxException(KrxError::CannotReadInternalFileSize, header.uncompressedSize, size);
  if (header.algorithm == kKrxCompressNone) {
    int32_t got = ReadStored(session, buffer, size, validate);
    if (got < size)
      throw EKrxException(KrxError::CannotReadInternalFileBytes, header.uncompressedSize, size, got);
    return;
  }
  // Compressed content is read and decompressed in full even for a prefix, and its length must
  // match the header exactly. Only the first size bytes reach the buffer.
  std::vector<uint8_t> stored(static_cast<size_t>(std::max(header.storedSize, 0)));
  int32_t got = ReadStored(session, stored.data(), header.storedSize, validate);
  if (got < header.storedSize)
    throw EKrxException(KrxError::CannotReadInternalFileBytes, header.storedSize, header.storedSize, got);
  std::vector<uint8_t> plain;
  if (!KrxDecompressBuffer(header.algorithm, stored.data(), stored.size(), static_cast<size_t>(header.uncompressedSize),
                           plain) ||
      plain.size() != static_cast<size_t>(header.uncompressedSize))
    throw EKrxException(KrxError::TableFileDecompressionError);
  std::memcpy(buffer, plain.data(), static_cast<size_t>(size));
}

TKrxInternalDBTransactedAccessFile::TStoredContent TKrxInternalDBTransactedAccessFile::ReadStoredContent(
    int32_t session, bool validate) {
  CheckOpen("ReadFile");
  Header header = ReadHeader(session, validate);
  TStoredContent stored;
  stored.algorithm = header.algorithm;
  stored.uncompressedSize = header.uncompressedSize;
  // Uncompressed content is read by its uncompressed size, which for such files equals the stored
  // size.
  const int32_t size = header.algorithm == kKrxCompressNone ? header.uncompressedSize : header.storedSize;
  stored.bytes.resize(static_cast<size_t>(std::max(size, 0)));
  const int32_t got = ReadStored(session, stored.bytes.data(), size, validate);
  if (got < size) throw EKrxException(KrxError::CannotReadInternalFileBytes, size, size, got);
  return stored;
}

std::vector<uint8_t> TKrxInternalDBTransactedAccessFile::Unpack(const TStoredContent& stored) {
  // Raw content is returned as a copy of the stored bytes.
  if (stored.algorithm == kKrxCompressNone) return stored.bytes;
  std::vector<uint8_t> plain;
  if (!KrxDecompressBuffer(stored.algorithm, stored.bytes.data(), stored.bytes.size(),
                           static_cast<size_t>(stored.uncompressedSize), plain) ||
      plain.size() != static_cast<size_t>(stored.uncompressedSize))
    throw EKrxException(KrxError::TableFileDecompressionError);
  return plain;
}

std::vector<uint8_t> TKrxInternalDBTransactedAccessFile::ReadAll(int32_t session, bool validate) {
  CheckOpen("ReadFile");
  int32_t size = ReadHeader(session, validate).uncompressedSize;
  std::vector<uint8_t> content(static_cast<size_t>(std::max(size, 0)));
  // An empty file skips ReadFile and yields an empty vector.
  if (size > 0) ReadFile(session, content.data(), validate, size);
  return content;
}

}  // namespace krx
