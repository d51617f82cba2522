// Approximate positioning of a disk table's cursor: where the cursor stands
// as a share of its order, and going to a share, without counting records.
// In physical order the share is the record position number (page × N +
// slot) over its upper bound; in an index's order it is the key path's
// share of the tree. Scroll bars over large tables live on these.
#include <algorithm>
#include <cmath>

#include "KrxException.h"
#include "KrxTableDataDisk.h"

namespace krx {

double TKrxDiskTableData::GetRecordPosition(TKrxCursor& cursor) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxTableLockScope readLock = ReadLock(cursor.session);
  currentSession_ = cursor.session;
  if (cursor.position != TKrxCursorPosition::OnRecord) return -1;
  if (cursor.activeIndex < 0) {
    int32_t lastPage;
    int count;
    if (!pageIndex_->LastPage(cursor.session, lastPage, count)) return -1;
    const double bound = (static_cast<double>(lastPage) + 1) * recordsPerPage_;
    return static_cast<double>(RecordPosition(cursor.recordID)) / bound;
  }
  TKrxKeyPath path;
  bool exact = false;
  if (!IndexPath(cursor, path, exact) || !exact)
    throw EKrxException(KrxError::CannotFindRecordPositionInIndex, cursor.activeIndex, cursor.recordID.pageNo,
                        cursor.recordID.slot);
  return path.Fraction();
}

void TKrxDiskTableData::GoToRecordPosition(TKrxCursor& cursor, double fraction) {
  std::scoped_lock guard(db_.CriticalSection(), criticalSection_);
  TKrxTableLockScope readLock = ReadLock(cursor.session);
  currentSession_ = cursor.session;
  fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  TKrxRecordID id;
  if (!RecordAtPosition(cursor, fraction, id)) {
    cursor.position = TKrxCursorPosition::BeforeFirst;
    cursor.recordID = {};
    return;
  }
  if (!Position(cursor, id)) throw EKrxException(KrxError::RecordNotFound);
}

bool TKrxDiskTableData::RecordAtPosition(TKrxCursor& cursor, double fraction, TKrxRecordID& id) {
  const int32_t session = cursor.session;
  if (cursor.activeIndex >= 0) {
    Index& index = *indexes_.at(cursor.activeIndex);
    TKrxKeyPath path;
    if (!index.tree->PathOfFraction(session, fraction, path)) return false;
    uint8_t ref[kKrxRecordIDSize];
    index.tree->ReadEntry(session, path, nullptr, ref);
    id = KrxGetRecordID(ref, 0);
    return true;
  }
  // Physical order: the first record at or after the position number, else
  // the table's last record.
  int32_t lastPage;
  int count;
  if (!pageIndex_->LastPage(session, lastPage, count)) return false;
  const int64_t bound = (static_cast<int64_t>(lastPage) + 1) * recordsPerPage_;
  const int64_t target = std::min<int64_t>(static_cast<int64_t>(fraction * static_cast<double>(bound)), bound - 1);
  int32_t pageNo = static_cast<int32_t>(target / recordsPerPage_);
  int fromSlot = static_cast<int>(target % recordsPerPage_) - 1;  // NextOccupied looks after it
  if (!pageIndex_->FindPage(session, pageNo, count)) {
    if (!pageIndex_->NextPage(session, pageNo, pageNo, count)) pageNo = lastPage;
    fromSlot = -1;
  }
  for (;;) {
    TKrxHeldPage page(pm_.GetPage(session, pageNo, false, kKrxRecordPageType));
    TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
    const int slot = view.NextOccupied(fromSlot);
    if (slot >= 0) {
      id = {pageNo, static_cast<uint16_t>(slot)};
      return true;
    }
    if (!pageIndex_->NextPage(session, pageNo, pageNo, count)) break;
    fromSlot = -1;
  }
  // Nothing at or after the target: the last record of the table.
  TKrxHeldPage page(pm_.GetPage(session, lastPage, false, kKrxRecordPageType));
  TKrxRecordPageView view(page->Data(), recordsPerPage_, fields_.DiskRecordSize());
  const int slot = view.PriorOccupied(recordsPerPage_);
  if (slot < 0) throw EKrxException(KrxError::RecordNotFoundOnPage, lastPage, 0);
  id = {lastPage, static_cast<uint16_t>(slot)};
  return true;
}

}  // namespace krx
