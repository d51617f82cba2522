/*
 * Turns variants into compact byte records and back, and orders such records without rebuilding
 * variants where it can. KrxPackValue writes a type byte, a NULL byte and a payload whose layout
 * KindOf picks from the storage type. PayloadSize reads that same kind back to find where the next
 * value starts, so the size, unpack and compare functions all depend on writer and reader agreeing
 * on each kind's layout. Values move through memcpy, so a packed buffer needs no alignment.
 */
#include "KrxPackedRow.h"

#include <cstring>
#include <string_view>

#include "KrxAO.h"
#include "KrxLocale.h"

namespace krx {

namespace {

using S = TKrxStorageType;

// Groups storage types by payload layout; None covers Unknown, which packs only its two header
// bytes.
enum class Kind { Int, Float, Extended, Date, Time, DateTime, Narrow, Wide, Binary, None };

// A storage type not listed in the switch falls through to None and packs as its header alone.
Kind KindOf(S type) {
  switch (type) {
    case S::Int8: case S::Int16: case S::Int32: case S::Int64:
    case S::UInt8: case S::UInt16: case S::UInt32: case S::Boolean: return Kind::Int;
    case S::Single: case S::Double: case S::Currency: return Kind::Float;
    case S::Extended: return Kind::Extended;
    case S::Date: return Kind::Date;
    case S::Time: return Kind::Time;
    case S::DateTime: return Kind::DateTime;
    case S::FixedString: case S::String: case S::TextBlob: return Kind::Narrow;
    case S::FixedWideString: case S::WideString: return Kind::Wide;
    case S::Bytes: case S::VarBytes: case S::Blob: case S::WideTextBlob: return Kind::Binary;
    case S::Unknown: break;
  }
  return Kind::None;
}

// Copies through a byte buffer so any T is appended in host byte order, whatever the alignment.
template <class T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

// Reads a T from a position that may be unaligned.
template <class T>
T Get(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

// Built from < alone: -1, 1, or 0 when neither value is less.
template <class T>
int ThreeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Bytes of the payload after the two leading bytes.
size_t PayloadSize(const uint8_t* p) {
  // A NULL has no payload. For example, a narrow string "abc" gives 4 + 3 = 7 here, or 9 bytes
  // with the header, and a wide string of 3 units gives 4 + 6 = 10.
  if (p[1] != 0) return 0;
  switch (KindOf(static_cast<S>(p[0]))) {
    case Kind::Int:
    case Kind::Float:
    case Kind::DateTime: return 8;
    case Kind::Extended: return sizeof(long double);
    case Kind::Date:
    case Kind::Time: return 4;
    case Kind::Narrow:
    case Kind::Binary: return 4 + Get<uint32_t>(p + 2);
    case Kind::Wide: return 4 + 2 * size_t{Get<uint32_t>(p + 2)};
    case Kind::None: break;
  }
  return 0;
}

}  // namespace

// Every integer width and boolean widens to i64, and single and money values go out as double, so
// each kind has one payload size. KrxUnpackValue gets the exact storage type back from the leading
// byte.
void KrxPackValue(const TKrxVariant& value, std::string& out) {
  out.push_back(static_cast<char>(value.Type()));
  out.push_back(value.IsNull() ? 1 : 0);
  if (value.IsNull()) return;
  switch (KindOf(value.Type())) {
    case Kind::Int: Put<int64_t>(out, value.IntValue()); break;
    case Kind::Float: Put<double>(out, value.DoubleValue()); break;
    case Kind::Extended: Put<long double>(out, value.ExtendedValue()); break;
    case Kind::Date: Put<int32_t>(out, value.TimeStampValue().date); break;
    case Kind::Time: Put<int32_t>(out, value.TimeStampValue().time); break;
    case Kind::DateTime:
      Put<int32_t>(out, value.TimeStampValue().date);
      Put<int32_t>(out, value.TimeStampValue().time);
      break;
    case Kind::Narrow:
    case Kind::Binary:
      // The count is the byte length cast to 32 bits, the width PayloadSize reads.
      Put<uint32_t>(out, static_cast<uint32_t>(value.StringValue().size()));
      out.append(value.StringValue());
      break;
    case Kind::Wide:
      Put<uint32_t>(out, static_cast<uint32_t>(value.WideValue().size()));
      // Writes the raw bytes of the UTF-16 units, while the count before them is in units, so
      // readers double it to get bytes.
      out.append(reinterpret_cast<const char*>(value.WideValue().data()), 2 * value.WideValue().size());
      break;
    case Kind::None: break;
  }
}

size_t KrxPackedValueSize(const uint8_t* p) { return 2 + PayloadSize(p); }

// Returns the same total as KrxPackedValueSize, so a caller can step through a packed row one
// value at a time.
size_t KrxUnpackValue(const uint8_t* p, TKrxVariant& value) {
  const S type = static_cast<S>(p[0]);
  // A NULL keeps its storage type, so the variant becomes a typed NULL.
  if (p[1] != 0) {
    value.SetNull(type);
    return 2;
  }
  const uint8_t* payload = p + 2;
  switch (KindOf(type)) {
    case Kind::Int: value.SetInt64(Get<int64_t>(payload), type); break;
    case Kind::Float: value.SetDouble(Get<double>(payload), type); break;
    case Kind::Extended: value.SetExtended(Get<long double>(payload)); break;
    case Kind::Date: value.SetDate(Get<int32_t>(payload)); break;
    case Kind::Time: value.SetTime(Get<int32_t>(payload)); break;
    // The date comes first and the time four bytes later, as KrxPackValue wrote them.
    case Kind::DateTime: value.SetTimeStamp({Get<int32_t>(payload), Get<int32_t>(payload + 4)}); break;
    case Kind::Narrow:
      value.SetString({reinterpret_cast<const char*>(payload + 4), Get<uint32_t>(payload)}, type);
      break;
    case Kind::Binary:
      value.SetBytes({reinterpret_cast<const char*>(payload + 4), Get<uint32_t>(payload)}, type);
      break;
    case Kind::Wide: {
      std::u16string_view units(reinterpret_cast<const char16_t*>(payload + 4), Get<uint32_t>(payload));
      value.SetWideString(units, type);
      break;
    }
    case Kind::None: value.SetNull(type); break;
  }
  return 2 + PayloadSize(p);
}

// Same-typed values of the integer, float, date, time, date-time and narrow kinds are compared
// straight from their bytes. Everything else, including two different storage types, goes through
// unpacked variants and KrxCompareForSort.
int KrxComparePackedValues(const uint8_t* a, const uint8_t* b, bool caseInsensitive) {
  const bool aNull = a[1] != 0, bNull = b[1] != 0;
  // NULLs sort first: a NULL against a value gives -1, and two NULLs are equal.
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
  if (a[0] == b[0]) {
    const uint8_t* x = a + 2;
    const uint8_t* y = b + 2;
    switch (KindOf(static_cast<S>(a[0]))) {
      case Kind::Int: return ThreeWay(Get<int64_t>(x), Get<int64_t>(y));
      case Kind::Float: return ThreeWay(Get<double>(x), Get<double>(y));
      case Kind::Date:
      case Kind::Time: return ThreeWay(Get<int32_t>(x), Get<int32_t>(y));
      case Kind::DateTime: {
        const int r = ThreeWay(Get<int32_t>(x), Get<int32_t>(y));
        // Date-times order by date, then by time within the same date.
        return r != 0 ? r : ThreeWay(Get<int32_t>(x + 4), Get<int32_t>(y + 4));
      }
      case Kind::Narrow:
        return KrxCompareStrings({reinterpret_cast<const char*>(x + 4), Get<uint32_t>(x)},
                                 {reinterpret_cast<const char*>(y + 4), Get<uint32_t>(y)}, caseInsensitive);
      default: break;
    }
  }
  // Values of two types, or of a kind compared through its variant.
  thread_local TKrxVariant va, vb;
  // The thread_local variants are reused across calls on the same thread rather than built anew
  // each time.
  KrxUnpackValue(a, va);
  KrxUnpackValue(b, vb);
  return KrxCompareForSort(va, vb, caseInsensitive);
}

// Returns false and leaves text as it was for a NULL or any non-narrow kind. The view starts at
// byte 6, past the type, the NULL flag and the u32 count, and points into the packed buffer.
bool KrxPackedNarrowText(const uint8_t* p, std::string_view& text) {
  if (p[1] != 0 || KindOf(static_cast<S>(p[0])) != Kind::Narrow) return false;
  text = {reinterpret_cast<const char*>(p + 6), Get<uint32_t>(p + 2)};
  return true;
}

}  // namespace krx
