/*
 * Shares lexer stepping across the SQL commands and parses an ORDER BY list into sort
 * specifications, each holding an optional qualifier, a column name or position number, and a
 * direction.
 */
#include "KrxSQLCommand.h"

#include "KrxParser.h"
#include "KrxParserErrors.h"
#include "KrxSQLQuery.h"

namespace krx {

TKrxSQLCommand::TKrxSQLCommand(TKrxLexer& lexer, TKrxSQLQuery* query)
    : lexer_(&lexer), query_(query), inMemory_(query && query->InMemory()) {}

TKrxSQLCommand::~TKrxSQLCommand() = default;

bool TKrxSQLCommand::Next() { return lexer_->Step(); }

void TKrxSQLCursorCommand::ParseOrderBy() {
  // Current: ORDER.
  KrxExpectNextKeyword(*lexer_, kwBY, "BY", 30188);
  // Only the first key may be a parameter; keys after a comma may not.
  constexpr TKrxKindSet kFirstKeyKinds{tkWord, tkString, tkBracketedName, tkInteger, tkKeyword, tkParameter};
  constexpr TKrxKindSet kNextKeyKinds{tkWord, tkString, tkBracketedName, tkInteger, tkKeyword};
  const TToken* key = &KrxExpectNext(*lexer_, kFirstKeyKinds, KrxError::FieldNameExpected, 30187);
  for (bool first = true;; first = false) {
    TKrxSortSpecification spec;
    spec.columnName = KrxNameOf(*key);
    // An integer key is a column position, so a dot after it is not read as a qualifier.
    spec.isNumber = key->kind == tkInteger;
    Next();
    if (Current().kind == tkDot && !spec.isNumber) {
      // A bad name after the dot gives one error code for the first key and another for later
      // keys.
      const int32_t code = first ? 30190 : 30191;
      const TToken& name = KrxNextOrEnd(*lexer_, code);
      if (!kFieldNameKinds.Has(name.kind) && name.kind != tkParameter) {
        KrxRaiseToken(KrxError::SortSpecExpected, code, name);
      }
      // For a.b the first name becomes the qualifier and the second the column.
      spec.qualifier = spec.columnName;
      spec.columnName = KrxNameOf(name);
      Next();
    }
    // With no direction word, or with ASC, the key sorts ascending.
    if (Current().IsKeyword(kwDESC)) {
      spec.descending = true;
      Next();
    } else if (Current().IsKeyword(kwASC)) {
      Next();
    }
    orderBy_.push_back(std::move(spec));
    if (Current().kind != tkComma) break;
    key = &KrxExpectNext(*lexer_, kNextKeyKinds, KrxError::UnexpectedToken, 30189);
  }
}

}  // namespace krx
