/*
 * Maps SQL words to keyword numbers and back. Each keyword's number is its index in one word list.
 * A compile-time open-addressed table of 1024 slots holds those indexes, placed by hash with
 * linear probing. KrxFindKeyword folds ASCII letters to capitals while hashing, then probes from
 * the hashed slot until it meets the word or an empty slot.
 */
#include "KrxKeywords.h"

#include <cstdint>
#include <array>
#include <string>

namespace krx {

namespace {

// Indexed by TKrxKeyword: KrxFindKeyword casts a word's index straight to the enum, so the order
// here must match the enum's order.
constexpr std::string_view kWords[kKrxKeywordCount] = {
    "ABSOLUTE", "ACTION", "ADD", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS",
    "ASC", "ASSERTION", "AT", "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT",
    "BIT_LENGTH", "BOTH", "BY", "CASCADE", "CASCADED", "CASE", "CAST", "CATALOG", "CHAR",
    "CHARACTER", "CHAR_LENGTH", "CHARACTER_LENGTH", "CHECK", "CLOSE", "COALESCE",
    "COLLATE", "COLLATION", "COLUMN", "COMMIT", "CONNECT", "CONNECTION", "CONSTRAINT",
    "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING", "COUNT", "CREATE", "CROSS",
    "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER",
    "CURSOR", "DATE", "DAY", "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT",
    "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DESCRIBE", "DESCRIPTOR", "DIAGNOSTICS",
    "DISCONNECT", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "ELSE", "END", "END-EXEC",
    "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT",
    "FALSE", "FETCH", "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND", "FROM", "FULL", "GET",
    "GLOBAL", "GO", "GOTO", "GRANT", "GROUP", "HAVING", "HOUR", "IDENTITY", "IMMEDIATE",
    "IN", "INDICATOR", "INITIALLY", "INNER", "INPUT", "INSENSITIVE", "INSERT", "INT",
    "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION", "JOIN", "KEY",
    "LANGUAGE", "LAST", "LEADING", "LEFT", "LEVEL", "LIKE", "LOCAL", "LOWER", "MATCH",
    "MAX", "MEMORY", "MIN", "MINUS", "MINUTE", "MODULE", "MONTH", "NAMES", "NATIONAL",
    "NATURAL", "NCHAR", "NEXT", "NO", "NOT", "NULL", "NULLIF", "NUMERIC", "OCTET_LENGTH",
    "OF", "ON", "ONLY", "OPEN", "OPTION", "OR", "ORDER", "OUTER", "OUTPUT", "OVERLAPS",
    "PAD", "PARTIAL", "POSITION", "PRECISION", "PREPARE", "PRESERVE", "PRIMARY", "PRIOR",
    "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ", "REAL", "REFERENCES", "RELATIVE",
    "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS", "SCHEMA", "SCROLL", "SECOND",
    "SECTION", "SELECT", "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT", "SOME",
    "SPACE", "SQL", "SQLCODE", "SQLERROR", "SQLSTATE", "SUBSTRING", "SUM", "SYSTEM_USER",
    "TABLE", "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR", "TIMEZONE_MINUTE",
    "TO", "TOP", "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE",
    "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPPER", "USAGE", "USER", "USING", "VALUE",
    "VALUES", "VARCHAR", "VARYING", "VIEW", "WHEN", "WHENEVER", "WHERE", "WITH", "WORK",
    "WRITE", "YEAR", "ZONE", "PASSWORD", "BLOBBLOCKSIZE", "BLOBCOMPRESSIONMODE",
    "BLOBCOMPRESSIONALGORITHM", "LASTAUTOINC", "MODIFY", "NEW", "INDEX", "NOCASE",
    "LTRIM", "RTRIM", "POS", "LENGTH", "SYSDATE", "NOW", "TODATE", "TOSTRING",
    "AUTOINDEXES", "NOAUTOINDEXES", "INCREMENT", "LASTVALUE", "MAXVALUE", "MINVALUE",
    "CYCLED", "NOMAXVALUE", "NOMINVALUE", "NOCYCLED", "INITIALVALUE", "STARTVALUE",
    "RENAME", "START", "FLUSH", "AUTOINC", "MIMETOBIN", "ROWNUM", "IF", "TRUNCATE", "ABS",
    "ACOS", "ASIN", "ATAN", "CEIL", "COS", "EXP", "FLOOR", "LOG", "POWER", "RAND",
    "ROUND", "SIGN", "SIN", "SQR", "SQRT", "HALFEVEN", "HALFPOS", "HALFNEG", "HALFDOWN",
    "HALFUP", "RNDNEG", "RNDPOS", "RNDDOWN", "RNDUP",
};

// The length of the longest word, BLOBCOMPRESSIONALGORITHM. Longer input cannot be a keyword, and
// this also sizes the capitals buffer in KrxFindKeyword.
constexpr size_t kLongestKeyword = 24;

// FNV-1a over the word's bytes (the caller passes it in capitals).
constexpr uint32_t HashOf(std::string_view word) {
  uint32_t hash = 2166136261u;
  for (char c : word) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// An open-addressed hash table of the words, built once: a lookup costs one
// hash of the word and, as a rule, one comparison.
struct KeywordTable {
  static constexpr size_t kSlots = 1024;  // a power of two, under a third full
  std::array<int16_t, kSlots> slots{};
  constexpr KeywordTable() {
    // kwNone marks an empty slot; the zero-initialised array would otherwise read as keyword 0 in
    // every slot.
    for (int16_t& slot : slots) slot = kwNone;
    for (int i = 0; i < kKrxKeywordCount; ++i) {
      // A taken slot passes the word on to the next one, wrapping at the end. The lookup probes in
      // the same order, so both must change together.
      size_t at = HashOf(kWords[i]) & (kSlots - 1);
      while (slots[at] != kwNone) at = (at + 1) & (kSlots - 1);
      slots[at] = static_cast<int16_t>(i);
    }
  }
};

// Being constexpr, the table is filled at compile time, so no lookup depends on its construction
// order at start-up.
constexpr KeywordTable kTable;

}  // namespace

std::string_view KrxKeywordText(int keyword) {
  // A number outside the list gives an empty view instead of reading past the array.
  if (keyword < 0 || keyword >= kKrxKeywordCount) return {};
  return kWords[keyword];
}

TKrxKeyword KrxFindKeyword(std::string_view word) {
  // Empty input and words longer than any keyword end here, which also keeps the buffer below from
  // overflowing.
  if (word.empty() || word.size() > kLongestKeyword) return kwNone;
  char upper[kLongestKeyword];
  // This must compute exactly what HashOf does over the capitals, or a keyword would be looked for
  // in the wrong slot.
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < word.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    // No keyword holds a byte of 0x80 or above, so text with national characters is never a
    // keyword.
    if (c >= 0x80) return kwNone;
    // Only ASCII letters fold: "select" and "Select" both find SELECT.
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    upper[i] = static_cast<char>(c);
    hash = (hash ^ c) * 16777619u;
  }
  const std::string_view key(upper, word.size());
  // The probe ends only at a match or an empty slot; with fewer words than slots, some slot always
  // stays kwNone.
  for (size_t at = hash & (KeywordTable::kSlots - 1);; at = (at + 1) & (KeywordTable::kSlots - 1)) {
    const int16_t index = kTable.slots[at];
    if (index == kwNone) return kwNone;
    if (kWords[index] == key) return static_cast<TKrxKeyword>(index);
  }
}

}  // namespace krx
