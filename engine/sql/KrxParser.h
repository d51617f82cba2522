// Small steps shared by the statement parsers: moving through the current
// command with the "expect-next" checks and reading names.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "KrxErrors.h"
#include "KrxLexer.h"
#include "KrxLocale.h"

namespace krx {

// A set of token kinds, one bit per kind.
class TKrxKindSet {
 public:
  constexpr TKrxKindSet(std::initializer_list<TTokenKind> kinds) {
    for (TTokenKind kind : kinds) bits_ |= 1u << kind;
  }
  constexpr bool Has(TTokenKind kind) const { return (bits_ >> kind) & 1u; }

 private:
  uint32_t bits_ = 0;
};

inline constexpr TKrxKindSet kTableNameKinds{tkWord, tkString, tkBracketedName, tkKeyword, tkParameter};
inline constexpr TKrxKindSet kTableNameOrSubqueryKinds{tkWord, tkString, tkBracketedName, tkKeyword, tkParameter,
                                                       tkLeftParen};
inline constexpr TKrxKindSet kFieldNameKinds{tkWord, tkString, tkBracketedName, tkKeyword};
inline constexpr TKrxKindSet kAliasOrNameKinds{tkWord, tkString, tkBracketedName, tkParameter};
inline constexpr TKrxKindSet kAliasKinds{tkWord, tkString, tkBracketedName};
inline constexpr TKrxKindSet kPasswordKinds{tkString, tkParameter};
inline constexpr TKrxKindSet kKeywordKinds{tkKeyword};
inline constexpr TKrxKindSet kIntegerKinds{tkInteger};
inline constexpr TKrxKindSet kOpenParenKinds{tkLeftParen};
inline constexpr TKrxKindSet kCloseOrCommaKinds{tkRightParen, tkComma};

// "Unexpected end of SQL command found at line %d, column %d" at the last
// token of the current command.
[[noreturn]] void KrxRaiseUnexpectedEnd(const TKrxLexer& lexer, int32_t code);

// Advances; raises "Unexpected end ..." with `code` when the command ends,
// or `message` (token text, line, column) with `code` when the new token's
// kind is not in `kinds`. Returns the new current token.
const TToken& KrxExpectNext(TKrxLexer& lexer, TKrxKindSet kinds, KrxError message, int32_t code);

// Advances and requires keyword `word`, else the expected-token message
// naming `expected` (or the end-of-command message).
const TToken& KrxExpectNextKeyword(TKrxLexer& lexer, int16_t word, const char* expected, int32_t code);

// Advances; the end of the command raises "Unexpected end ..." with `code`.
const TToken& KrxNextOrEnd(TKrxLexer& lexer, int32_t code);

// The value of an integer token; one beyond 64 bits raises "Integer
// expected" with `code` (the lexer keeps any run of digits as one token).
int64_t KrxIntegerOf(const TToken& token, int32_t code);

// The current token as a name: a parameter gives its value as text, every
// other kind its text.
std::string KrxNameOf(const TToken& token);

// True when the current token is the word `text` (e.g. "=" or "*").
inline bool KrxIsWord(const TToken& token, const char* text) {
  return token.kind == tkWord && token.text == text;
}

// Held by every parse routine that can recurse into itself (a condition, a
// value, a query expression). The recursive descent takes stack for each
// level, so text nested beyond any real statement (generated or hostile)
// raises "nested too deeply" instead of overflowing the stack.
class TKrxNestingGuard {
 public:
  static constexpr int kMaxNesting = 400;
  explicit TKrxNestingGuard(TKrxLexer& lexer);
  ~TKrxNestingGuard() { --lexer_.Nesting(); }
  TKrxNestingGuard(const TKrxNestingGuard&) = delete;
  TKrxNestingGuard& operator=(const TKrxNestingGuard&) = delete;

 private:
  TKrxLexer& lexer_;
};

}  // namespace krx
