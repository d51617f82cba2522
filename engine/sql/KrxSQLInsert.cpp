/*
 * Parses INSERT statements into a target table, an optional column list, and either VALUES rows or
 * a source query. Parse reads the target, then hands the body to ParseColumns and ParseValues, or
 * to KrxParseQueryExpression for a plain or parenthesised query. Every path must leave the lexer
 * at the end of input, or the statement fails on the extra token.
 */
#include "KrxExpressionParser.h"
#include "KrxParser.h"
#include "KrxParserErrors.h"
#include "KrxSQLModify.h"

namespace krx {

TKrxSQLInsert::~TKrxSQLInsert() = default;

void TKrxSQLInsert::Parse() {
  // INSERT INTO [MEMORY] [database .] table [PASSWORD password]
  KrxExpectNextKeyword(*lexer_, kwINTO, "INTO", 30206);
  target_.inMemory = inMemory_;
  const TToken* name = &KrxExpectNext(*lexer_, kTableNameKinds, KrxError::TableNameExpected, 30207);
  TToken after;
  // MEMORY is a prefix only when another name follows: INSERT INTO MEMORY t VALUES ... targets
  // in-memory t, while INSERT INTO MEMORY VALUES ... targets a table named MEMORY.
  if (name->IsKeyword(kwMEMORY) && lexer_->Peek(after) && after.kind != tkDot && after.kind != tkLeftParen &&
      !after.IsKeyword(kwVALUES) && !after.IsKeyword(kwSELECT) && !after.IsKeyword(kwPASSWORD)) {
    target_.inMemory = true;
    name = &KrxExpectNext(*lexer_, kTableNameKinds, KrxError::TableNameExpected, 30208);
  }
  target_.tableName = KrxNameOf(*name);
  Next();
  if (Current().kind == tkDot) {
    // For db.table the first name was the database.
    target_.databaseName = target_.tableName;
    target_.tableName = KrxNameOf(KrxExpectNext(*lexer_, kAliasOrNameKinds, KrxError::TableNameExpected, 30493));
    Next();
  }
  if (Current().IsKeyword(kwPASSWORD)) {
    target_.password = KrxNameOf(KrxExpectNext(*lexer_, kPasswordKinds, KrxError::PasswordExpected, 30210));
    Next();
  }
  // A '(' opens the column list unless a query follows it.
  if (Current().kind == tkLeftParen) {
    TToken first;
    lexer_->Peek(first);
    // "(SELECT" or "((" opens a parenthesised query, so the '(' is left current for the body
    // below.
    if (!first.IsKeyword(kwSELECT) && first.kind != tkLeftParen) ParseColumns();
  }
  const TToken& body = Current();
  if (body.IsKeyword(kwVALUES)) {
    ParseValues();
  } else if (body.kind == tkLeftParen) {
    Next();
    sourceQuery_ = KrxParseQueryExpression(*lexer_, query_);
    if (Current().kind != tkRightParen) KrxRaiseAt(KrxError::MissingCloseParen, 20256, Current().line, Current().column);
    Next();
  } else if (body.IsKeyword(kwSELECT)) {
    sourceQuery_ = KrxParseQueryExpression(*lexer_, query_);
  } else {
    KrxRaiseUnexpectedEnd(*lexer_, 30213);
  }
  // Anything after the body fails the statement.
  if (Current().kind != tkNone) KrxRaiseToken(KrxError::UnexpectedToken, 20412, Current());
}

void TKrxSQLInsert::ParseColumns() {
  for (;;) {
    const TToken& column = KrxExpectNext(*lexer_, kFieldNameKinds, KrxError::FieldNameExpected, 2156);
    columns_.push_back(KrxNameOf(column));
    const TToken& after = KrxExpectNext(*lexer_, kCloseOrCommaKinds, KrxError::CloseOrCommaExpected, 30212);
    if (after.kind == tkRightParen) break;
  }
  // ParseColumns stops on ')'; this steps past it.
  Next();
}

void TKrxSQLInsert::ParseValues() {
  // Kept so that a column count mismatch is reported at VALUES.
  const TToken valuesToken = Current();
  KrxExpectNext(*lexer_, kOpenParenKinds, KrxError::OpenParenExpected, 30214);
  for (;;) {
    std::vector<TKrxInsertValue> row;
    row.reserve(columns_.size());
    for (;;) {
      const TToken start = KrxNextOrEnd(*lexer_, 30357);
      TKrxInsertValue& value = row.emplace_back();
      TToken next;
      // A literal is kept as a value only when it stands alone: in (1, 2+3) the 1 is a literal and
      // 2+3 an expression.
      const bool alone = lexer_->Peek(next) && (next.kind == tkComma || next.kind == tkRightParen);
      if (alone && KrxLiteralValue(start, value.literal)) {
        // A literal is a single token, so one step passes it; the expression parser leaves the
        // lexer after the value itself.
        Next();
      } else {
        value.expression = KrxParseValue(*lexer_, query_);
        if (!value.expression) KrxRaiseToken(KrxError::ErrorParsingParameter, 30357, start);
      }
      const TToken& after = Current();
      if (after.kind == tkComma) continue;
      if (after.kind == tkRightParen) break;
      if (after.kind == tkNone) KrxRaiseUnexpectedEnd(*lexer_, 20413);
      KrxRaiseToken(KrxError::CloseOrCommaExpected, 20413, after);
    }
    // Only the first row is compared with the column list.
    if (rows_.empty() && !columns_.empty() && columns_.size() != row.size()) {
      KrxRaiseAt(KrxError::FieldCountMismatch, 20259, static_cast<int64_t>(columns_.size()),
                 static_cast<int64_t>(row.size()), valuesToken.line, valuesToken.column);
    }
    rows_.push_back(std::move(row));
    Next();
    if (Current().kind != tkComma) break;
    // After ',' another parenthesised row must follow.
    KrxExpectNext(*lexer_, kOpenParenKinds, KrxError::OpenParenExpected, 30214);
  }
}

}  // namespace krx
