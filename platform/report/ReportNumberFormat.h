// Number formats of report texts and table columns. A format is a number
// pattern between optional texts: "0", "0.00", "0.##", "#,##0.00",
// "¥#,##0.00", "0.00 元". After the point each "0" is a decimal always
// shown and each "#" one shown only when it is not zero; a "," in the whole
// part groups the thousands. Halves round away from zero.
#pragma once

#include <QString>

namespace velmor::report {

// The number written with the format; an empty format writes it in the
// fewest digits that hold it (at most 10 decimals).
QString FormatNumber(double value, const QString& format);

}  // namespace velmor::report
