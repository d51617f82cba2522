// A table's definitions as its metadata file holds them, decoded. Every
// statement that runs outside a transaction opens its table anew and reads
// the metadata file; equal stored bytes decode to equal definitions, so the
// decoded form is kept, process-wide, by the stored bytes it came from and
// decoded again only when those differ (another table, or the table
// changed by this or another process).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KrxFieldDef.h"
#include "KrxIndexDef.h"
#include "KrxInternalDBTransactedAccessFile.h"

namespace krx {

struct TKrxTableMetadata {
  TKrxFieldDefs fields;  // laid out
  std::vector<TKrxIndexDef> indexDefs;
  int32_t pageIndexRoot = -1;
  int32_t blobPageIndexRoot = -1;
  // The constraints are objects of their own kinds, made for each table
  // that reads them: their count and definitions stand in `content` from
  // `constraintsOffset` on (checked when the content was decoded).
  std::vector<uint8_t> content;
  size_t constraintsOffset = 0;
};

// The metadata of the file at its current stored state for the session:
// decoded anew ("Invalid table header data" and the messages of the
// definitions) unless the same stored bytes were decoded before.
std::shared_ptr<const TKrxTableMetadata> KrxReadTableMetadata(TKrxInternalDBTransactedAccessFile& file,
                                                              int32_t session);

}  // namespace krx
