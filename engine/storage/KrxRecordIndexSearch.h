// Finding records through a record index: a key search, the first and last
// entries, and the neighbours of a record; shared by the tables of a file
// and the tables of the in-memory and temporary databases.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "KrxRecordKeyRef.h"
#include "KrxTableCursor.h"
#include "KrxVariant.h"

namespace krx {

class TKrxBTree;
class TKrxPageManager;
struct TKrxKeyPath;

// Reads the record with the ID into the buffer; false when it cannot.
using TKrxRecordReader = std::function<bool(const TKrxRecordID& id, uint8_t* record)>;

// The record of the first entry of the index (root `rootPageNo` on `pages`)
// whose leading key columns equal `values`, or with AtLeast of the first
// entry not below them; false when none. An equal stored key with truncated
// parts is confirmed against the record's whole values, which `read` loads
// into `record` ("Cannot retreive record for index" when it cannot). At
// least one value is needed ("Invalid index params").
bool KrxSearchRecordIndex(TKrxPageManager& pages, int32_t session, const TKrxRecordKeyRef& keys, int32_t rootPageNo,
                          const std::vector<TKrxVariant>& values, TKrxLocateMode mode, const TKrxRecordReader& read,
                          uint8_t* record, TKrxRecordID& found);

// The record of the tree's first or last entry; false on an empty tree.
bool KrxIndexEdgeRecord(TKrxBTree& tree, int32_t session, bool last, TKrxRecordID& id);

// The record after (or before) a cursor's own, from the path found for the
// cursor's key: `valid` when it stands on an entry, `exact` when that entry
// is the cursor's own record (else the cursor's record is gone and the path
// stands on what follows it). False at the end.
bool KrxIndexNeighbourRecord(TKrxBTree& tree, int32_t session, TKrxKeyPath& path, bool valid, bool exact,
                             bool forward, TKrxRecordID& id);

}  // namespace krx
