/*
 * Gives statement parsers checked steps through the lexer's current command, raising positioned
 * errors with the caller's code when a token is missing or of the wrong kind. Returned tokens are
 * references into the lexer's command. TKrxNestingGuard keeps recursion depth in the lexer's
 * nesting counter.
 */
#include "KrxParser.h"

#include <charconv>

#include "KrxParserErrors.h"
#include "KrxSQLParams.h"

namespace krx {

void KrxRaiseUnexpectedEnd(const TKrxLexer& lexer, int32_t code) {
  int32_t line = 0;
  int32_t column = 0;
  if (lexer.CommandIndex() >= 0 && lexer.CommandIndex() < lexer.CommandCount() &&
      !lexer.Command().tokens.empty()) {
    const TToken& last = lexer.Command().tokens.back();
    line = last.line;
    column = last.column;
  }
  KrxRaiseAt(KrxError::UnexpectedEnd, code, line, column);
}

const TToken& KrxNextOrEnd(TKrxLexer& lexer, int32_t code) {
  if (!lexer.Step()) KrxRaiseUnexpectedEnd(lexer, code);
  return lexer.Current();
}

const TToken& KrxExpectNext(TKrxLexer& lexer, TKrxKindSet kinds, KrxError message, int32_t code) {
  const TToken& token = KrxNextOrEnd(lexer, code);
  if (!kinds.Has(token.kind)) KrxRaiseToken(message, code, token);
  return token;
}

const TToken& KrxExpectNextKeyword(TKrxLexer& lexer, int16_t word, const char* expected, int32_t code) {
  const TToken& token = KrxNextOrEnd(lexer, code);
  if (!token.IsKeyword(word)) KrxRaiseExpected(code, expected, token);
  return token;
}

TKrxNestingGuard::TKrxNestingGuard(TKrxLexer& lexer) : lexer_(lexer) {
  // The counter is taken back before raising because a constructor that throws never reaches the
  // destructor, which would otherwise undo the increment.
  if (++lexer_.Nesting() > kMaxNesting) {
    --lexer_.Nesting();
    KrxRaiseToken(KrxError::NestedTooDeeply, 20611, lexer_.Current());
  }
}

int64_t KrxIntegerOf(const TToken& token, int32_t code) {
  int64_t value = 0;
  const char* end = token.text.data() + token.text.size();
  // from_chars fails beyond int64 range and stops early at a non-digit, and either case raises;
  // for example "9223372036854775808" is one past the maximum.
  auto [ptr, ec] = std::from_chars(token.text.data(), end, value);
  if (ec != std::errc() || ptr != end) KrxRaiseToken(KrxError::IntegerExpected, code, token);
  return value;
}

std::string KrxNameOf(const TToken& token) {
  if (token.kind == tkParameter && token.value) {
    // A parameter bound to NULL gives the empty string.
    return token.value->IsNull() ? std::string() : token.value->AsString();
  }
  return std::string(token.text);
}


}  // namespace krx
