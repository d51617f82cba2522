// Rows an operator keeps (sorted rows, groups, a join's right input) are
// packed: only the columns that matter, one value after another, so that a
// row takes the bytes of its values and not a variant per column.
//
// A packed value:
//     u8  storage type
//     u8  NULL flag (1 = NULL; nothing follows)
//     payload, by the type's kind:
//       integers and booleans  i64
//       single, double, money  f64
//       extended               the 16 bytes of a long double
//       date, time             i32
//       date-time              i32 date, i32 time
//       narrow strings, bytes,
//       BLOB values            u32 byte count, the bytes
//       wide strings           u32 unit count, UTF-16 units
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "KrxVariant.h"

namespace krx {

// Appends the packed value to `out`.
void KrxPackValue(const TKrxVariant& value, std::string& out);
// Reads the packed value at `p` into `value` (reusing its buffers); returns
// the bytes it took.
size_t KrxUnpackValue(const uint8_t* p, TKrxVariant& value);
// The bytes of the packed value at `p`.
size_t KrxPackedValueSize(const uint8_t* p);
// Orders two packed values as KrxCompareForSort orders their values: NULL
// first, then by value.
int KrxComparePackedValues(const uint8_t* a, const uint8_t* b, bool caseInsensitive);
// The text of the packed value at `p` when it is a narrow string that is not
// NULL (the kind KrxComparePackedValues orders through the collator).
bool KrxPackedNarrowText(const uint8_t* p, std::string_view& text);

}  // namespace krx
