/*
 * Parses the table and index DDL statements (CREATE, DROP, TRUNCATE, ALTER and RENAME TABLE,
 * CREATE and DROP INDEX) into the members of their statement objects. Each Parse starts with the
 * statement's first keyword current and moves on with Next, Peek and the Krx expect helpers. The
 * target comes from ParseDDLTableReference, which starts at the token after the current one and
 * leaves the token after the reference current. Column and index lists go to the parsers of
 * KrxDDLFieldDef.h, and every Parse ends by requiring end of input, so trailing tokens raise
 * UnexpectedToken.
 */
#include "KrxDDLStatements.h"

#include "KrxParser.h"
#include "KrxParserErrors.h"

namespace krx {

namespace {

bool Advance(TKrxLexer& lexer) { return lexer.Step(); }

// [MEMORY] [database .] table [[AS] alias] [PASSWORD password] from the
// token after the current one; afterwards the token after the reference.
void ParseDDLTableReference(TKrxLexer& lexer, bool queryInMemory, TKrxTargetTable& table) {
  // Starts from the statement's in-memory setting; a MEMORY prefix can only turn it on.
  table.inMemory = queryInMemory;
  const TToken* name = &KrxExpectNext(lexer, kTableNameKinds, KrxError::TableNameExpected, 30230);
  TToken after;
  // MEMORY is a prefix only when a name-like token follows that is not AS, PASSWORD or TO;
  // otherwise it is the table name, as in "RENAME TABLE MEMORY TO t". Peek does not move the
  // lexer.
  if (name->IsKeyword(kwMEMORY) && lexer.Peek(after) && kTableNameKinds.Has(after.kind) &&
      !after.IsKeyword(kwAS) && !after.IsKeyword(kwPASSWORD) && !after.IsKeyword(kwTO)) {
    table.inMemory = true;
    name = &KrxExpectNext(lexer, kTableNameKinds, KrxError::TableNameExpected, 30231);
  }
  table.tableName = KrxNameOf(*name);
  Advance(lexer);
  // With "db.t" the first name becomes the database; only one dot is read.
  if (lexer.Current().kind == tkDot) {
    table.databaseName = table.tableName;
    table.tableName = KrxNameOf(KrxExpectNext(lexer, kAliasOrNameKinds, KrxError::TableNameExpected, 20426));
    Advance(lexer);
  }
  if (lexer.Current().IsKeyword(kwAS)) {
    table.alias = KrxNameOf(KrxExpectNext(lexer, kAliasOrNameKinds, KrxError::PseudonymExpected, 20427));
    Advance(lexer);
  } else if (lexer.Current().kind == tkWord || lexer.Current().kind == tkBracketedName) {
    table.alias = KrxNameOf(lexer.Current());
    Advance(lexer);
  }
  if (lexer.Current().IsKeyword(kwPASSWORD)) {
    table.password = KrxNameOf(KrxExpectNext(lexer, kPasswordKinds, KrxError::PasswordExpected, 30238));
    Advance(lexer);
  }
}

}  // namespace

void TKrxDDLTableManipulation::ParseTableReference() { ParseDDLTableReference(*lexer_, inMemory_, table_); }

// Anything left after the statement raises UnexpectedToken at that token.
void TKrxDDLTableManipulation::CheckEnd() const {
  if (Current().kind != tkNone) KrxRaiseToken(KrxError::UnexpectedToken, 30246, Current());
}

void TKrxDDLCreateTable::Parse() {
  // Current: CREATE; the dispatcher has seen TABLE after it.
  Next();
  TToken after;
  // IF is only peeked at; when present the lexer moves onto it and through NOT EXISTS, so the
  // reference parser reads the name after EXISTS instead of after TABLE.
  if (lexer_->Peek(after) && after.IsKeyword(kwIF)) {
    Next();
    KrxExpectNextKeyword(*lexer_, kwNOT, "NOT", 30486);
    KrxExpectNextKeyword(*lexer_, kwEXISTS, "EXISTS", 30487);
    ifNotExists_ = true;
  }
  ParseTableReference();
  if (Current().kind != tkLeftParen) {
    if (Current().kind == tkNone) KrxRaiseUnexpectedEnd(*lexer_, 30226);
    KrxRaiseExpected(30226, "(", Current());
  }
  // The element parser leaves ')' current; Next steps past it before the end check.
  KrxParseTableElements(*lexer_, query_, fieldDefs_, indexDefs_);
  Next();
  CheckEnd();
}

void TKrxDDLDropTable::Parse() {
  // Current: DROP; TABLE follows.
  Next();
  TToken after;
  if (lexer_->Peek(after) && after.IsKeyword(kwIF)) {
    Next();
    KrxExpectNextKeyword(*lexer_, kwEXISTS, "EXISTS", 30485);
    ifExists_ = true;
  }
  ParseTableReference();
  CheckEnd();
}

void TKrxDDLTruncateTable::Parse() {
  // Current: TRUNCATE [TABLE].
  TToken after;
  // TABLE is optional; without it TRUNCATE stays current and the name after it is read.
  if (lexer_->Peek(after) && after.IsKeyword(kwTABLE)) Next();
  ParseTableReference();
  CheckEnd();
}

void TKrxDDLAlterTable::Parse() {
  // Current: ALTER; TABLE follows.
  Next();
  ParseTableReference();
  // The reference parser leaves the action word current.
  const TToken& action = Current();
  if (action.IsKeyword(kwADD) || action.IsKeyword(kwMODIFY)) {
    action_ = action.IsKeyword(kwADD) ? aaAdd : aaModify;
    const TToken& open = KrxNextOrEnd(*lexer_, 20430);
    if (open.kind != tkLeftParen) KrxRaiseExpected(20430, "(", open);
    // ADD takes columns and index elements; MODIFY takes only column definitions, though a
    // column-level PRIMARY KEY or UNIQUE there still adds to indexDefs_.
    if (action_ == aaAdd) {
      KrxParseTableElements(*lexer_, query_, fieldDefs_, indexDefs_);
    } else {
      for (;;) {
        // Steps past '(' or ',' onto the column's first token.
        KrxNextOrEnd(*lexer_, 30227);
        fieldDefs_.push_back(KrxParseColumnDefinition(*lexer_, query_, indexDefs_));
        if (Current().kind == tkRightParen) break;
        if (Current().kind != tkComma) KrxRaiseToken(KrxError::CloseOrCommaExpected, 30229, Current());
      }
    }
    Next();
  } else if (action.IsKeyword(kwDROP)) {
    action_ = aaDrop;
    ParseDrop();
  } else if (action.IsKeyword(kwRENAME)) {
    ParseRename();
  } else if (action.kind == tkNone) {
    KrxRaiseUnexpectedEnd(*lexer_, 30253);
  } else {
    // Keywords and other tokens get different native codes.
    KrxRaiseToken(KrxError::AddDropModifyExpected, action.kind == tkKeyword ? 30252 : 30253, action);
  }
  CheckEnd();
}

void TKrxDDLAlterTable::ParseDrop() {
  // DROP ( column {, column} ): the token after DROP is taken as the '('.
  KrxNextOrEnd(*lexer_, 20437);
  for (;;) {
    // Each column is the token after '(' or ','; "DROP (A, B)" collects A and B, and the ')' is
    // stepped past below.
    const TToken& column = KrxExpectNext(*lexer_, kAliasKinds, KrxError::FieldNameExpected, 20437);
    dropColumns_.push_back(KrxNameOf(column));
    const TToken& after = KrxExpectNext(*lexer_, kCloseOrCommaKinds, KrxError::CloseOrCommaExpected, 20438);
    if (after.kind == tkRightParen) break;
  }
  Next();
}

void TKrxDDLAlterTable::ParseRename() {
  // RENAME [COLUMN] old TO new | RENAME TO new table name
  const TToken* token = &KrxNextOrEnd(*lexer_, 30352);
  // RENAME TO renames the table; otherwise COLUMN is optional before the old column name.
  if (token->IsKeyword(kwTO)) {
    action_ = aaRenameTo;
    newTableName_ = KrxNameOf(KrxExpectNext(*lexer_, kTableNameKinds, KrxError::TableNameExpected, 20439));
    Next();
    return;
  }
  action_ = aaRenameColumn;
  if (token->IsKeyword(kwCOLUMN)) token = &KrxNextOrEnd(*lexer_, 30352);
  if (!kFieldNameKinds.Has(token->kind)) KrxRaiseToken(KrxError::FieldNameExpected, 20440, *token);
  oldColumnName_ = KrxNameOf(*token);
  KrxExpectNextKeyword(*lexer_, kwTO, "TO", 30352);
  newColumnName_ = KrxNameOf(KrxExpectNext(*lexer_, kFieldNameKinds, KrxError::FieldNameExpected, 20440));
  Next();
}

void TKrxDDLRenameTable::Parse() {
  // Current: RENAME [TABLE].
  action_ = aaRenameTo;
  TToken after;
  if (lexer_->Peek(after) && after.IsKeyword(kwTABLE)) Next();
  ParseTableReference();
  // The reference parser stops at TO because TO is neither an alias nor part of a MEMORY prefix.
  if (!Current().IsKeyword(kwTO)) {
    if (Current().kind == tkNone) KrxRaiseUnexpectedEnd(*lexer_, 30355);
    KrxRaiseExpected(30355, "TO", Current());
  }
  newTableName_ = KrxNameOf(KrxExpectNext(*lexer_, kTableNameKinds, KrxError::TableNameExpected, 20439));
  Next();
  CheckEnd();
}

void TKrxDDLCreateIndex::Parse() {
  // CREATE [UNIQUE] INDEX name ON table ( column {, column} )
  const TToken* word = &KrxNextOrEnd(*lexer_, 30267);
  if (word->IsKeyword(kwUNIQUE)) {
    index_.unique = true;
    word = &KrxNextOrEnd(*lexer_, 30268);
    if (!word->IsKeyword(kwINDEX)) KrxRaiseToken(KrxError::IndexKeywordExpected, 30268, *word);
  } else if (!word->IsKeyword(kwINDEX)) {
    KrxRaiseToken(KrxError::IndexKeywordExpected, 30267, *word);
  }
  // The index name is required here, unlike the table-level INDEX element.
  index_.name = KrxNameOf(KrxExpectNext(*lexer_, kFieldNameKinds, KrxError::IndexNameExpected, 30269));
  const TToken& on = KrxNextOrEnd(*lexer_, 30270);
  if (!on.IsKeyword(kwON)) KrxRaiseToken(KrxError::OnKeywordExpected, on.kind == tkKeyword ? 30270 : 30271, on);
  // Starts from the token after ON.
  ParseDDLTableReference(*lexer_, inMemory_, table_);
  if (Current().kind != tkLeftParen) {
    if (Current().kind == tkNone) KrxRaiseUnexpectedEnd(*lexer_, 30273);
    KrxRaiseToken(KrxError::OpenParenExpected, 30273, Current());
  }
  // A PASSWORD inside the column list is written to table_.password, replacing one given after the
  // table name.
  KrxParseIndexColumns(*lexer_, index_.columns, &table_.password);
  Next();
  if (Current().kind != tkNone) KrxRaiseToken(KrxError::UnexpectedToken, 30246, Current());
}

void TKrxDDLDropIndex::Parse() {
  // DROP INDEX [database .] table . index [PASSWORD password]
  Next();
  std::vector<std::string> names;
  names.push_back(KrxNameOf(KrxExpectNext(*lexer_, kTableNameKinds, KrxError::TableNameExpected, 20441)));
  const TToken firstName = Current();
  Next();
  // At most three dotted names are read; a fourth dot stays current and raises UnexpectedToken
  // below.
  while (Current().kind == tkDot && names.size() < 3) {
    names.push_back(KrxNameOf(KrxExpectNext(*lexer_, kTableNameKinds, KrxError::TableNameExpected, 20441)));
    Next();
  }
  // A lone name has no table part.
  if (names.size() == 1) KrxRaiseToken(KrxError::TableNameExpected, 30498, firstName);
  table_.inMemory = inMemory_;
  // "db.t.ix" gives database db, table t and index ix; "t.ix" gives table t and index ix.
  if (names.size() == 3) table_.databaseName = names[0];
  table_.tableName = names[names.size() - 2];
  indexName_ = names.back();
  if (Current().IsKeyword(kwPASSWORD)) {
    table_.password = KrxNameOf(KrxExpectNext(*lexer_, kPasswordKinds, KrxError::PasswordExpected, 20442));
    Next();
  }
  if (Current().kind != tkNone) KrxRaiseToken(KrxError::UnexpectedToken, 30246, Current());
}

}  // namespace krx
