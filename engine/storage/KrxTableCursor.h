// What a cursor brings to its table: its session, its record buffer, the
// current record ID and the active index.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "KrxFieldDef.h"
#include "KrxKeyPath.h"
#include "KrxRecordPage.h"

namespace krx {

enum class TKrxReadMode { Current, Next, Prior, First, Last };

// How a key search places the cursor: on a record whose leading key columns
// equal the values, or on the first record of the index order not below them.
enum class TKrxLocateMode { Equal, AtLeast };

// Results of reading a record through a table.
enum TKrxReadResult : int { kKrxRecordFound = 0, kKrxTableEmpty = 2, kKrxRecordNotFound = 3 };

enum class TKrxCursorPosition { BeforeFirst, OnRecord, AfterLast };

// Something that reads a table through a cursor for as long as its own
// reader takes (a query whose rows are made as they are read), and can be
// told to read at once what it still needs and let the cursor go: a table
// that is to be dropped or renamed asks that of such readers first.
class IKrxLingeringReader {
 public:
  virtual ~IKrxLingeringReader() = default;
  virtual void LetGo() = 0;
};

struct TKrxCursor {
  explicit TKrxCursor(int32_t sessionID = 0) : session(sessionID) {}

  int32_t session;
  bool exclusive = false;
  bool inTransaction = false;
  // The record as last read or written (in-memory layout).
  std::vector<uint8_t> record;
  TKrxRecordID recordID;
  TKrxCursorPosition position = TKrxCursorPosition::BeforeFirst;
  // Number of the active index in the table's index list; -1 = physical
  // order.
  int activeIndex = -1;
  // The reader that holds the cursor open between its reads, if any.
  IKrxLingeringReader* lingering = nullptr;
  // A physical-order scan's record page as last found in the table's record
  // page index, and what it was found under: while the page set and the
  // table's change counter have not moved, it is still one of the table's
  // pages and the next step need not look it up again.
  struct KnownRecordPage {
    int32_t pageNo = -1;
    int32_t session = -1;
    uint64_t pageSetEpoch = 0;
    int32_t changeCounter = 0;
    friend bool operator==(const KnownRecordPage&, const KnownRecordPage&) = default;
  } knownPage;
  // Where an index-order cursor stands in its index, as its last step
  // found it: while the table, its page set and its metadata stand still,
  // the next step starts there instead of searching the index again.
  struct IndexPlace {
    int activeIndex = -1;
    TKrxRecordID recordID;
    KnownRecordPage state;  // of the whole table: page number -1
    uint64_t metadataLoads = 0;
    TKrxKeyPath path;
  } indexPlace;
  // The parts of the record its reader decodes (KrxRecordRunsOfFields);
  // empty for the whole record. A physical-order step then fills no more.
  std::vector<TKrxByteRun> readRuns;
  // The records after the current one on its page, in the scan's
  // direction, taken in the same visit of the page: while that page is
  // still known, the next steps need not look for it again.
  struct PageReadAhead {
    KnownRecordPage page;  // the page, and what it was read under
    bool forward = true;
    uint16_t after = 0;  // the slot the next record follows
    size_t next = 0;
    std::vector<uint16_t> slots;
    std::vector<std::vector<uint8_t>> records;
  } readAhead;
  // The record pages after the current one in the scan's direction, taken
  // from the record page index in one search: while the table stands still,
  // the end of a page needs no new search of the index.
  struct PagesAhead {
    KnownRecordPage state;  // of the whole table: page number -1
    bool forward = true;
    int32_t after = -1;  // the page the next one follows
    size_t next = 0;
    std::vector<std::pair<int32_t, int>> pages;  // with their record counts
  } pagesAhead;
};

}  // namespace krx
