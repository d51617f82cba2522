#include "KrxLocale.h"

#include <unicode/ucasemap.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "KrxException.h"

namespace krx {
namespace {

constexpr const char* kLocaleName = "zh_CN";

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// One GB18030 converter per thread: ICU converters keep state and must not
// be shared between threads.
UConverter* GbConverter() {
  thread_local std::unique_ptr<UConverter, ConverterCloser> converter;
  if (!converter) {
    UErrorCode status = U_ZERO_ERROR;
    converter.reset(ucnv_open("GB18030", &status));
    if (U_FAILURE(status) || !converter)
      throw EKrxException(KrxError::CodePageConversionFailed, u_errorName(status));
  }
  return converter.get();
}

// The Chinese collation with its script reordering switched off, so Latin
// letters and digits sort before Chinese characters; tertiary strength keeps
// case apart (lower first), secondary ignores it.
UCollator* MakeCollator(UCollationStrength strength) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(kLocaleName, &status);
  if (U_FAILURE(status) || !collator)
    throw EKrxException(KrxError::UnicodeNotSupported);
  int32_t none = UCOL_REORDER_CODE_NONE;
  ucol_setReorderCodes(collator, &none, 1, &status);
  ucol_setStrength(collator, strength);
  if (U_FAILURE(status)) {
    ucol_close(collator);
    throw EKrxException(KrxError::UnicodeNotSupported);
  }
  return collator;
}

const UCollator* Collator(bool caseInsensitive) {
  static std::unique_ptr<UCollator, CollatorCloser> caseSensitive(MakeCollator(UCOL_TERTIARY));
  static std::unique_ptr<UCollator, CollatorCloser> ignoreCase(MakeCollator(UCOL_SECONDARY));
  return caseInsensitive ? ignoreCase.get() : caseSensitive.get();
}

void IcuGbToUtf16Into(std::string_view gb, std::u16string& out) {
  out.resize(gb.size() + 1);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = GbConverter();
  ucnv_reset(cnv);
  int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                            gb.data(), static_cast<int32_t>(gb.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(n + 1);
    status = U_ZERO_ERROR;
    ucnv_reset(cnv);
    n = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), gb.data(),
                      static_cast<int32_t>(gb.size()), &status);
  }
  if (U_FAILURE(status)) throw EKrxException(KrxError::CodePageConversionFailed, u_errorName(status));
  out.resize(n);
}

// The UTF-16 unit of every two-byte GB18030 character, indexed by its two
// bytes; 0 where ICU does not give exactly one unit of its own. Sorting and
// grouping by text convert the same few thousand characters millions of
// times, and a call into ICU per string is most of that cost.
const char16_t* TwoByteTable() {
  static const std::unique_ptr<char16_t[]> table = [] {
    auto t = std::make_unique<char16_t[]>(65536);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open("GB18030", &status));
    if (U_FAILURE(status) || !cnv) return t;  // all 0: every string goes through ICU
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        UChar units[4];
        status = U_ZERO_ERROR;
        ucnv_reset(cnv.get());
        const int32_t n = ucnv_toUChars(cnv.get(), units, 4, bytes, 2, &status);
        if (U_SUCCESS(status) && n == 1 && units[0] != 0xFFFD && units[0] != 0x1A)
          t[lead << 8 | trail] = static_cast<char16_t>(units[0]);
      }
    }
    return t;
  }();
  return table.get();
}

void GbToUtf16Into(std::string_view gb, std::u16string& out) {
  const char16_t* table = TwoByteTable();
  out.resize(gb.size());
  size_t n = 0;
  for (size_t i = 0; i < gb.size();) {
    const auto lead = static_cast<unsigned char>(gb[i]);
    if (lead < 0x80) {
      out[n++] = lead;
      ++i;
      continue;
    }
    const char16_t unit = i + 1 < gb.size() ? table[lead << 8 | static_cast<unsigned char>(gb[i + 1])] : 0;
    if (unit == 0) return IcuGbToUtf16Into(gb, out);  // four-byte or malformed: ICU as a whole
    out[n++] = unit;
    i += 2;
  }
  out.resize(n);
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

int Sign(UCollationResult r) { return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0); }

// Digits, the blank and the separators of dates and numbers each weigh alone
// in the collation, at every strength, in the order of their bytes
// (" " < "-" < "." < "/" < "0" < … < "9"). Texts of these characters alone,
// dates such as "2024-03-01" among them, compare as their bytes.
constexpr std::array<bool, 256> kBytewiseSortable = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("0123456789 -./")) table[c] = true;
  return table;
}();

// Eight bytes at a time: every byte is "-" to "9" (0x2D..0x39) or a blank.
bool AllBytewiseSortable(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  if (word & kHigh) return false;  // beyond ASCII
  // With the high bit clear, neither subtraction borrows across bytes.
  const uint64_t atLeastDash = (word | kHigh) - kOnes * 0x2D;
  const uint64_t atMostNine = kOnes * 0xB9 - word;
  const uint64_t blank = word ^ (kOnes * 0x20);
  const uint64_t isBlank = ~(((blank & ~kHigh) + ~kHigh) | blank);
  return (((atLeastDash & atMostNine) | isBlank) & kHigh) == kHigh;
}

bool IsBytewiseSortable(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, sizeof word);
    if (!AllBytewiseSortable(word)) return false;
  }
  for (; i < s.size(); ++i)
    if (!kBytewiseSortable[static_cast<unsigned char>(s[i])]) return false;
  return true;
}

}  // namespace

std::u16string KrxGbToUtf16(std::string_view gb) {
  std::u16string out;
  GbToUtf16Into(gb, out);
  return out;
}

std::string KrxUtf16ToGb(std::u16string_view text) {
  std::string out(text.size() * 4 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = GbConverter();
  ucnv_reset(cnv);
  int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) throw EKrxException(KrxError::CodePageConversionFailed, u_errorName(status));
  out.resize(n);
  return out;
}

std::u16string KrxUtf8ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &n, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw EKrxException(KrxError::CodePageConversionFailed, u_errorName(status));
  out.resize(n);
  return out;
}

std::string KrxUtf16ToUtf8(std::u16string_view text) {
  std::string out(text.size() * 3 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = 0;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &n, reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) throw EKrxException(KrxError::CodePageConversionFailed, u_errorName(status));
  out.resize(n);
  return out;
}

std::string KrxGbToUtf8(std::string_view gb) {
  // Straight from the two-byte table, as GbToUtf16Into reads it; anything
  // else through UTF-16 and ICU.
  const char16_t* table = TwoByteTable();
  // A two-byte character takes at most three bytes in UTF-8.
  std::string out(gb.size() + gb.size() / 2, '\0');
  char* to = out.data();
  for (size_t i = 0; i < gb.size();) {
    const auto lead = static_cast<unsigned char>(gb[i]);
    if (lead < 0x80) {
      *to++ = static_cast<char>(lead);
      ++i;
      continue;
    }
    const char16_t unit = i + 1 < gb.size() ? table[lead << 8 | static_cast<unsigned char>(gb[i + 1])] : 0;
    if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) return KrxUtf16ToUtf8(KrxGbToUtf16(gb));
    if (unit < 0x800) {
      *to++ = static_cast<char>(0xC0 | (unit >> 6));
    } else {
      *to++ = static_cast<char>(0xE0 | (unit >> 12));
      *to++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    }
    *to++ = static_cast<char>(0x80 | (unit & 0x3F));
    i += 2;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

namespace {

// The code point of the well-formed UTF-8 sequence at text[pos] and its
// length; 0 for a malformed one (overlong, surrogate, beyond U+10FFFF, cut).
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& codePoint) {
  auto byte = [&](size_t k) { return pos + k < text.size() ? static_cast<unsigned char>(text[pos + k]) : 0u; };
  auto trail = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
  const unsigned lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (!trail(byte(1))) return 0;
    codePoint = ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned second = byte(1);
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    if (second < low || second > high || !trail(byte(2))) return 0;
    codePoint = ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned second = byte(1);
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high || !trail(byte(2)) || !trail(byte(3))) return 0;
    codePoint = ((lead & 0x07u) << 18) | ((second & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
    return 4;
  }
  return 0;
}

// The GB18030 bytes of code points met lately, one slot per code point
// modulo the table size: text repeats its characters, and one conversion
// through ICU per character is the slow part of a conversion.
struct GbCacheEntry {
  char32_t codePoint = 0;  // 0: empty (NUL is ASCII and never asked for)
  uint8_t length = 0;
  char bytes[4] = {};
};

void AppendGb(char32_t codePoint, std::string& out) {
  constexpr size_t kSlots = 4096;
  thread_local std::unique_ptr<GbCacheEntry[]> cache(new GbCacheEntry[kSlots]);
  GbCacheEntry& entry = cache[codePoint & (kSlots - 1)];
  if (entry.codePoint != codePoint) {
    char16_t units[2];
    size_t count = 1;
    if (codePoint < 0x10000) {
      units[0] = static_cast<char16_t>(codePoint);
    } else {
      units[0] = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
      units[1] = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
      count = 2;
    }
    const std::string bytes = KrxUtf16ToGb(std::u16string_view(units, count));
    if (bytes.size() > sizeof entry.bytes) {  // not one GB18030 character: never kept
      out += bytes;
      return;
    }
    entry.codePoint = codePoint;
    entry.length = static_cast<uint8_t>(bytes.size());
    std::memcpy(entry.bytes, bytes.data(), bytes.size());
  }
  out.append(entry.bytes, entry.length);
}

}  // namespace

std::string KrxUtf8ToGb(std::string_view utf8) {
  // ASCII is the same in both; other characters one by one (GB18030 keeps no
  // state from one character to the next). Malformed UTF-8 goes through ICU
  // whole, which substitutes as it does.
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t run = pos;
    // ASCII eight bytes at a time: no byte has its high bit set.
    for (uint64_t word; run + 8 <= utf8.size(); run += 8) {
      std::memcpy(&word, utf8.data() + run, 8);
      if (word & 0x8080808080808080ull) break;
    }
    while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
    out.append(utf8.data() + pos, run - pos);
    pos = run;
    if (pos == utf8.size()) break;
    char32_t codePoint = 0;
    const size_t length = DecodeUtf8(utf8, pos, codePoint);
    if (length == 0) return KrxUtf16ToGb(KrxUtf8ToUtf16(utf8));
    AppendGb(codePoint, out);
    pos += length;
  }
  return out;
}

int KrxCompareStrings(std::string_view a, std::string_view b, bool caseInsensitive) {
  // The same bytes are the same text at every strength.
  if (a == b) return 0;
  if (IsBytewiseSortable(a) && IsBytewiseSortable(b)) return a < b ? -1 : 1;
  const UCollator* collator = Collator(caseInsensitive);
  UErrorCode status = U_ZERO_ERROR;
  // ASCII is the same in GB18030 and UTF-8: compare it without conversion.
  if (IsAscii(a) && IsAscii(b)) {
    UCollationResult r = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                          static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) throw EKrxException(KrxError::UnicodeNotSupported);
    return Sign(r);
  }
  thread_local std::u16string wa, wb;
  GbToUtf16Into(a, wa);
  GbToUtf16Into(b, wb);
  return KrxCompareWideStrings(wa, wb, caseInsensitive);
}

int KrxCompareWideStrings(std::u16string_view a, std::u16string_view b, bool caseInsensitive) {
  UCollationResult r = ucol_strcoll(Collator(caseInsensitive), reinterpret_cast<const UChar*>(a.data()),
                                    static_cast<int32_t>(a.size()), reinterpret_cast<const UChar*>(b.data()),
                                    static_cast<int32_t>(b.size()));
  return Sign(r);
}

void KrxAppendSortKey(std::string_view gb, bool caseInsensitive, std::string& out) {
  thread_local std::u16string wide;
  GbToUtf16Into(gb, wide);
  const UCollator* collator = Collator(caseInsensitive);
  const auto* units = reinterpret_cast<const UChar*>(wide.data());
  const auto length = static_cast<int32_t>(wide.size());
  const size_t start = out.size();
  out.resize(start + 64 + wide.size() * 4);
  int32_t n = ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t*>(out.data() + start),
                              static_cast<int32_t>(out.size() - start));
  if (n > static_cast<int32_t>(out.size() - start)) {
    out.resize(start + static_cast<size_t>(n));
    n = ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t*>(out.data() + start), n);
  }
  if (n <= 0) throw EKrxException(KrxError::UnicodeNotSupported);
  out.resize(start + static_cast<size_t>(n));
}

namespace {

std::u16string MapCase(std::u16string_view text, bool upper) {
  std::u16string out(text.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = upper ? u_strToUpper(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                     kLocaleName, &status)
                      : u_strToLower(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                     kLocaleName, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(n + 1);
      continue;
    }
    if (U_FAILURE(status)) throw EKrxException(KrxError::CodePageConversionFailed, u_errorName(status));
    out.resize(n);
    return out;
  }
  throw EKrxException(KrxError::CodePageConversionFailed, "case mapping");
}

}  // namespace

std::u16string KrxUpperWideString(std::u16string_view text) { return MapCase(text, true); }
std::u16string KrxLowerWideString(std::u16string_view text) { return MapCase(text, false); }

std::string KrxUpperString(std::string_view gb) {
  if (IsAscii(gb)) {
    std::string out(gb);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  return KrxUtf16ToGb(MapCase(KrxGbToUtf16(gb), true));
}

std::string KrxLowerString(std::string_view gb) {
  if (IsAscii(gb)) {
    std::string out(gb);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  return KrxUtf16ToGb(MapCase(KrxGbToUtf16(gb), false));
}

size_t KrxGbCharLength(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x81 || b0 == 0xFF || pos + 1 >= text.size()) return 1;
  auto b1 = static_cast<unsigned char>(text[pos + 1]);
  if (b1 >= 0x30 && b1 <= 0x39) {
    if (pos + 3 < text.size()) return 4;
    return 1;
  }
  if (b1 >= 0x40 && b1 != 0x7F && b1 != 0xFF) return 2;
  return 1;
}

namespace {
char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string KrxNameKey(std::string_view name) {
  std::string key(name);
  for (size_t i = 0; i < key.size(); i += KrxGbCharLength(key, i))
    if (KrxGbCharLength(key, i) == 1) key[i] = UpperLetter(key[i]);
  return key;
}

bool KrxSameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    // ASCII, the common case, without working out a character's length.
    const size_t length = static_cast<unsigned char>(a[i]) < 0x80 ? 1 : KrxGbCharLength(a, i);
    if (length == 1) {
      if (UpperLetter(a[i]) != UpperLetter(b[i])) return false;
    } else if (a.substr(i, length) != b.substr(i, length)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace krx
