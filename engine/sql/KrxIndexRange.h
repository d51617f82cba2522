// The part of a table a scan has to visit when an index narrows it: the
// records whose first index column equals a value, or lies between bounds
// taken from the conditions bound to the table. The scan still applies
// every condition to what it visits, so a range only has to hold every row
// that can meet them; it is read in the index's order.
#pragma once

#include <vector>

#include "KrxVariant.h"

namespace krx {

class IKrxRowSource;
class TKrxExecTable;
class TKrxExprNode;
struct TKrxValueFormat;

struct TKrxIndexRange {
  int indexNo = -1;
  int fieldNo = -1;  // the index's first column
  TKrxExprNode* equal = nullptr;
  // Records below `lower` and past `upper` cannot meet the conditions.
  TKrxExprNode* lower = nullptr;
  TKrxExprNode* upper = nullptr;
};

// The best range the conditions allow over the table's indexes: an
// equality on any indexed column, else bounds on a number or date/time
// column that leads an ascending index. False when no index helps.
bool KrxFindIndexRange(const std::vector<TKrxExprNode*>& conditions, const IKrxRowSource& table,
                       TKrxExecTable& data, TKrxIndexRange& range);

// An index whose first column is the number or date/time column `fieldNo`,
// holding its values in their own order (ascending, or descending when
// `descending` comes back true): MIN and MAX are at its two ends.
bool KrxIndexOrderingColumn(TKrxExecTable& data, int fieldNo, int& indexNo, bool& descending);

// A bound's value as the index holds the column: a quoted date read with
// the session's date format, then converted to the column's storage type.
// False when the value is NULL or does not convert (the scan then reads
// the whole table).
bool KrxIndexKeyValue(TKrxExprNode& node, TKrxStorageType keyType, const TKrxValueFormat& format, TKrxVariant& key);

}  // namespace krx
