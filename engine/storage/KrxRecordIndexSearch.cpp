/*
 * Finds records through a record index B-tree. A key search builds a search key from the given
 * values and finds the first entry that matches its leading columns. The edge and neighbour
 * helpers move a key path to an end of the tree or one step along it, and read the record ID
 * stored as the entry's reference. When stored keys have truncated parts, an equal stored key is
 * checked by reading the record and rebuilding its full key.
 */
#include "KrxRecordIndexSearch.h"

#include <algorithm>

#include "KrxBTree.h"
#include "KrxException.h"

namespace krx {

bool KrxSearchRecordIndex(TKrxPageManager& pages, int32_t session, const TKrxRecordKeyRef& keys, int32_t rootPageNo,
                          const std::vector<TKrxVariant>& values, TKrxLocateMode mode, const TKrxRecordReader& read,
                          uint8_t* record, TKrxRecordID& found) {
  // Extra values past the index's columns are ignored: 3 values on a 2-column index search on 2
  // parts.
  const size_t parts = std::min(values.size(), keys.ColumnCount());
  if (parts == 0) throw EKrxException(KrxError::IndexInvalidParams);
  std::vector<uint8_t> key(keys.KeyLength()), full(keys.FullKeyLength());
  keys.BuildKeyFromValues(values, key.data(), full.data());
  TKrxRecordKeyPrefixRef prefix(keys, parts);
  TKrxBTree lookup(pages, prefix, rootPageNo);
  TKrxKeyPath path;
  // No full key and no reference are passed, so the prefix comparer never breaks ties between
  // entries.
  const bool equal = lookup.Find(session, {key.data(), nullptr, nullptr}, TKrxFindMode::First, path);
  uint8_t ref[kKrxRecordIDSize];
  if (mode == TKrxLocateMode::AtLeast) {
    // The first entry not below the values; with truncated parts it may
    // stand before records whose whole values are smaller, which a range
    // read filters anyway.
    if (!path.IsValid()) return false;
    lookup.ReadEntry(session, path, nullptr, ref);
    found = KrxGetRecordID(ref, 0);
    return true;
  }
  // Equal mode needs an entry whose leading stored parts compare equal to the key.
  if (!equal) return false;
  std::vector<uint8_t> entryKey(keys.KeyLength()), entryFull(keys.FullKeyLength());
  for (;;) {
    lookup.ReadEntry(session, path, entryKey.data(), ref);
    // Stepping past the run of entries with an equal prefix means no record matched.
    if (prefix.CompareStored(key.data(), entryKey.data()) != 0) return false;
    found = KrxGetRecordID(ref, 0);
    if (!keys.HasTruncatedParts()) return true;
    // Truncated parts: the record's whole values must match too.
    if (!read(found, record)) throw EKrxException(KrxError::CannotRetrieveRecordForIndex);
    keys.BuildKey(record, entryKey.data(), entryFull.data());
    // The stored parts match but the whole values differ, so the next entry of the run is checked
    // the same way.
    if (keys.CompareFullPrefix(full.data(), entryFull.data(), parts) == 0) return true;
    if (!lookup.Next(session, path)) return false;
  }
}

namespace {

bool RecordAt(TKrxBTree& tree, int32_t session, const TKrxKeyPath& path, TKrxRecordID& id) {
  uint8_t ref[kKrxRecordIDSize];
  tree.ReadEntry(session, path, nullptr, ref);
  id = KrxGetRecordID(ref, 0);
  return true;
}

}  // namespace

bool KrxIndexEdgeRecord(TKrxBTree& tree, int32_t session, bool last, TKrxRecordID& id) {
  TKrxKeyPath path;
  if (!(last ? tree.Last(session, path) : tree.First(session, path))) return false;
  return RecordAt(tree, session, path, id);
}

bool KrxIndexNeighbourRecord(TKrxBTree& tree, int32_t session, TKrxKeyPath& path, bool valid, bool exact,
                             bool forward, TKrxRecordID& id) {
  bool moved;
  if (forward) moved = valid && (!exact || tree.Next(session, path));
  else if (valid) moved = tree.Prior(session, path);
  else moved = tree.Last(session, path);
  return moved && RecordAt(tree, session, path, id);
}

}  // namespace krx
