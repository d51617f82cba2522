/*
 * Turns values into what a table column stores. Text bound for a number or date column is read by
 * the session's value format, and BLOB values go in through the table's BLOB call.
 * KrxParseLocalDate reads a date, with an optional time, in the order the short date format gives.
 * KrxReadLocalDate applies it to string variants, and KrxStoreColumnValue uses it when text is
 * stored into a date column. Any value these rules do not take is handed to the table as it is.
 */
#include "KrxExecValue.h"

#include <cctype>
#include <string>

#include "KrxException.h"
#include "KrxExecSession.h"
#include "KrxExecTable.h"
#include "KrxTableDataDisk.h"

namespace krx {

namespace {

// 'y', 'm' and 'd' in the order the format names them.
std::string DateOrder(std::string_view format) {
  // Each letter is taken once, on its first appearance, case ignored: "dd.MM.yyyy" gives "dmy". A
  // format that lacks one of the three letters falls back to "ymd".
  std::string order;
  for (char c : format) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((lower == 'y' || lower == 'm' || lower == 'd') && order.find(lower) == std::string::npos) order += lower;
  }
  return order.size() == 3 ? order : "ymd";
}

// Reads at most maxDigits digits: with 4, "20240" yields 2024 and leaves pos on the last '0'. It
// returns false when no digit is found at pos.
bool ReadNumber(std::string_view text, size_t& pos, int& value, int maxDigits) {
  size_t start = pos;
  value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < size_t(maxDigits)) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// A BLOB column holds only a reference in its record: the value goes in
// through the table's BLOB call, which also frees the old value when the
// record is written.
void StoreBlobValue(TKrxTableData& table, TKrxCursor& cursor, const TKrxFieldDef& field, const TKrxVariant& value) {
  // A cursor whose record does not have the table's record size gets a fresh record before the
  // BLOB is set.
  if (cursor.record.size() != table.Fields().MemoryRecordSize()) table.PrepareNewRecord(cursor);
  if (value.IsNull()) {
    KrxSetBlobData(table, cursor, field.fieldNo, nullptr, 0);
    return;
  }
  const std::string bytes = KrxBlobBytesOf(value, field.storageType);
  KrxSetBlobData(table, cursor, field.fieldNo, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

std::string KrxBlobBytesOf(const TKrxVariant& value, TKrxStorageType blobType) {
  if (value.IsNull()) return {};
  const TKrxStorageType from = value.Type();
  // Values that are already bytes, or already of the target BLOB type, are taken as they are; any
  // other value is converted to the BLOB type first.
  if (from == blobType || from == TKrxStorageType::Blob || KrxIsBytesType(from)) return value.StringValue();
  return value.ConvertedTo(blobType).StringValue();
}

bool KrxParseLocalDate(std::string_view text, std::string_view shortDateFormat, TKrxTimeStamp& ts, bool& hasTime) {
  text = Trim(text);
  const std::string order = DateOrder(shortDateFormat);
  int parts[3] = {0, 0, 0};
  size_t pos = 0;
  // The three parts are read in the format's order; the year takes up to 4 digits, day and month
  // up to 2.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      // A colon separates a time's parts: "07:05:09" is no date of year 7.
      const char separator = pos < text.size() ? text[pos] : '\0';
      // Any single non-digit other than a space or colon separates the parts; a missing separator
      // fails the parse.
      if (separator == '\0' || std::isdigit(static_cast<unsigned char>(separator)) || separator == ' ' ||
          separator == ':')
        return false;
      ++pos;
    }
    if (!ReadNumber(text, pos, parts[i], order[i] == 'y' ? 4 : 2)) return false;
  }
  int year = 0, month = 0, day = 0;
  for (int i = 0; i < 3; ++i) {
    if (order[i] == 'y') year = parts[i];
    else if (order[i] == 'm') month = parts[i];
    else day = parts[i];
  }
  // Any year below 100 is placed in the 2000s: "24" becomes 2024.
  if (year < 100) year += 2000;
  if (!KrxIsValidDate(year, month, day)) return false;
  ts.date = KrxEncodeDate(year, month, day);
  ts.time = 0;
  hasTime = false;
  if (pos == text.size()) return true;
  // Example: format "d/M/yyyy" and "5/3/2024 14:07" give day 5, month 3, year 2024; then the space
  // starts a time of 14:07 with seconds 0, and hasTime is set.
  if (text[pos] != ' ' && text[pos] != 'T') return false;
  ++pos;
  int hour = 0, minute = 0, second = 0, ms = 0;
  if (!ReadNumber(text, pos, hour, 2) || pos >= text.size() || text[pos++] != ':' || !ReadNumber(text, pos, minute, 2))
    return false;
  // Seconds are optional, and milliseconds may follow only after seconds.
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ReadNumber(text, pos, second, 2)) return false;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      if (!ReadNumber(text, pos, ms, 3)) return false;
    }
  }
  // Trailing text fails the parse, as does an hour above 23 or a minute or second above 59.
  if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return false;
  ts.time = KrxEncodeTime(hour, minute, second, ms);
  hasTime = true;
  return true;
}

bool KrxReadLocalDate(const TKrxVariant& text, const TKrxValueFormat& format, TKrxVariant& date) {
  // Only non-null string variants are read; wide strings are turned into a narrow string first.
  if (text.IsNull() || !KrxIsStringType(text.Type())) return false;
  TKrxTimeStamp ts;
  bool hasTime = false;
  const std::string value = KrxIsWideStringType(text.Type()) ? text.AsString() : std::string(text.StringValue());
  if (!KrxParseLocalDate(value, format.shortDateFormat, ts, hasTime)) return false;
  // Text with no time becomes a date value; text with a time becomes a timestamp.
  date = hasTime ? TKrxVariant::FromTimeStamp(ts) : TKrxVariant::FromDate(ts.date);
  return true;
}

void KrxStoreColumnValue(TKrxTableData& table, TKrxCursor& cursor, int fieldNo, const TKrxVariant& value,
                         const TKrxValueFormat& format) {
  const TKrxFieldDef& field = table.Fields().Field(fieldNo);
  // BLOB columns take this path for null values too, so the old BLOB is replaced through the
  // table's BLOB call.
  if (field.IsBlob()) {
    StoreBlobValue(table, cursor, field, value);
    return;
  }
  if (value.IsNull()) {
    table.SetField(cursor, fieldNo, TKrxVariant(field.storageType));
    return;
  }
  const TKrxStorageType from = value.Type();
  const TKrxStorageType to = field.storageType;
  // The session's rules apply only to text stored into a non-text column; every other pairing
  // skips straight to the variant's own rules.
  if (KrxIsStringType(from) && !KrxIsStringType(to)) {
    std::string text = KrxIsWideStringType(from) ? value.AsString() : value.StringValue();
    if (KrxIsNumericType(to)) {
      std::string plain(Trim(text));
      // Only the session's separator is swapped: with ',' the text "3,5" becomes "3.5".
      if (format.decimalSeparator != '.')
        for (char& c : plain)
          if (c == format.decimalSeparator) c = '.';
      long double number = 0;
      bool isInteger = false;
      int64_t integer = 0;
      if (KrxTryParseNumber(plain, &number, &isInteger, &integer)) {
        // Text that reads as a whole number is stored from a 64-bit integer; any other number is
        // stored from an extended value.
        table.SetField(cursor, fieldNo, isInteger ? TKrxVariant::FromInt64(integer) : TKrxVariant::FromExtended(number));
        return;
      }
    } else if (KrxIsDateTimeType(to)) {
      TKrxTimeStamp ts;
      bool hasTime = false;
      if (KrxParseLocalDate(text, format.shortDateFormat, ts, hasTime)) {
        // A date without a time is stored as a timestamp whose time is 0.
        table.SetField(cursor, fieldNo, TKrxVariant::FromTimeStamp(ts));
        return;
      }
    }
  }
  // The variant's own rules, with its message when the value does not fit.
  table.SetField(cursor, fieldNo, value);
}

}  // namespace krx
