/*
 * Turns the element list of CREATE TABLE and ALTER TABLE into column and index definitions, driven
 * token by token through a TKrxLexer. KrxParseTableElements sends table-level PRIMARY, INDEX and
 * UNIQUE elements to ParseIndexElement and everything else to KrxParseColumnDefinition. That
 * parser reads name, type, an optional size or autoincrement option list, then column options up
 * to the next ',' or ')'. Column-level PRIMARY KEY and UNIQUE append one-column entries to the
 * same index vector, so both paths fill it in declaration order. Each parser keeps a fixed rule
 * about which token is current on entry and exit, and callers step on from that token.
 */
#include "KrxDDLFieldDef.h"

#include <charconv>

#include "KrxCompression.h"
#include "KrxException.h"
#include "KrxParser.h"
#include "KrxParserErrors.h"
#include "KrxParserExpressions.h"
#include "KrxSQLParams.h"

namespace krx {

namespace {

// Callers here discard the result of Step; running out of input is caught, where it matters, by
// later tests for tkNone on the current token.
bool Advance(TKrxLexer& lexer) { return lexer.Step(); }

// Concatenates the names of the columns `take` accepts, with the separator only between accepted
// ones; columns A DESC, B, C DESC with a descending filter and ',' give "A,C", and no accepted
// column gives an empty string.
std::string Joined(const std::vector<TKrxIndexField>& columns, char separator, bool (*take)(const TKrxIndexField&)) {
  std::string out;
  for (const TKrxIndexField& column : columns) {
    if (!take(column)) continue;
    if (!out.empty()) out += separator;
    out += column.name;
  }
  return out;
}

// A 64-bit integer at the current token (an optional '-' or '+' before the
// digits is part of it); the current token is the number's afterwards.
int64_t ParseInt64(TKrxLexer& lexer, int32_t notIntegerCode, int32_t notConvertedCode) {
  const TToken* token = &lexer.Current();
  bool negative = false;
  if (KrxIsWord(*token, "-") || KrxIsWord(*token, "+")) {
    negative = token->text == "-";
    token = &KrxNextOrEnd(lexer, notIntegerCode);
  }
  if (token->kind != tkInteger) KrxRaiseToken(KrxError::IntegerExpected, notIntegerCode, *token);
  int64_t value = 0;
  // The sign is put back onto the digits before conversion, so '-' then 9223372036854775808
  // converts to INT64_MIN, which the digits alone would overflow; a '+' is simply dropped.
  const std::string digits = negative ? "-" + std::string(token->text) : std::string(token->text);
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Out-of-range values and digits followed by other characters both raise notConvertedCode at the
  // digit token, e.g. an unsigned 9223372036854775808.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) {
    KrxRaiseToken(KrxError::IntegerExpected, notConvertedCode, *token);
  }
  return value;
}

// The autoincrement type of the given width for AUTOINC(<integer type>).
TKrxAdvancedType AutoIncOfWidth(TKrxAdvancedType base) {
  // Integer maps to plain AutoInc; any non-integer type gives Unknown, which the caller reports as
  // UnsupportedAutoincType.
  switch (base) {
    case TKrxAdvancedType::ShortInt: return TKrxAdvancedType::AutoIncShortInt;
    case TKrxAdvancedType::SmallInt: return TKrxAdvancedType::AutoIncSmallInt;
    case TKrxAdvancedType::Integer: return TKrxAdvancedType::AutoInc;
    case TKrxAdvancedType::LargeInt: return TKrxAdvancedType::AutoIncLargeInt;
    case TKrxAdvancedType::Byte: return TKrxAdvancedType::AutoIncByte;
    case TKrxAdvancedType::Word: return TKrxAdvancedType::AutoIncWord;
    case TKrxAdvancedType::Cardinal: return TKrxAdvancedType::AutoIncCardinal;
    default: return TKrxAdvancedType::Unknown;
  }
}

// "( option {[,] option} )" after an autoincrement type; current: '('.
void ParseAutoIncOptions(TKrxLexer& lexer, TSQLFieldDef& field) {
  // Native code for input ending anywhere inside the parentheses.
  constexpr int32_t kEnd = 30290;
  const TToken* token = &KrxNextOrEnd(lexer, kEnd);
  // Commas between options are optional and repeated ones are skipped, so "(INCREMENT 2 MINVALUE
  // 1)" and "(INCREMENT 2,,MINVALUE 1)" read alike; a repeated option overwrites the earlier
  // value.
  while (token->kind != tkRightParen) {
    if (token->kind == tkComma) {
      token = &KrxNextOrEnd(lexer, kEnd);
      continue;
    }
    // Steps from the option keyword onto its number and leaves the number current, so the step at
    // the loop's end moves past it.
    auto number = [&]() {
      KrxNextOrEnd(lexer, kEnd);
      return ParseInt64(lexer, 30292, 30291);
    };
    if (token->IsKeyword(kwINCREMENT)) {
      field.autoIncIncrement = number();
      field.hasAutoIncIncrement = true;
    } else if (token->IsKeyword(kwINITIALVALUE) || token->IsKeyword(kwSTARTVALUE)) {
      field.autoIncInitialValue = number();
      field.hasAutoIncInitialValue = true;
    } else if (token->IsKeyword(kwMINVALUE)) {
      field.autoIncMinValue = number();
      field.hasAutoIncMinValue = true;
    } else if (token->IsKeyword(kwNOMINVALUE)) {
      // NOMINVALUE and NOMAXVALUE still set their has-flags, storing 0 and INT64_MAX as explicit
      // bounds rather than clearing them.
      field.autoIncMinValue = 0;
      field.hasAutoIncMinValue = true;
    } else if (token->IsKeyword(kwMAXVALUE)) {
      field.autoIncMaxValue = number();
      field.hasAutoIncMaxValue = true;
    } else if (token->IsKeyword(kwNOMAXVALUE)) {
      field.autoIncMaxValue = INT64_MAX;
      field.hasAutoIncMaxValue = true;
    } else if (token->IsKeyword(kwCYCLED)) {
      field.autoIncCycled = true;
      field.hasAutoIncCycled = true;
    } else if (token->IsKeyword(kwNOCYCLED)) {
      field.autoIncCycled = false;
      field.hasAutoIncCycled = true;
    } else if (field.fieldType == TKrxAdvancedType::AutoInc &&
               (token->kind == tkWord || token->kind == tkKeyword || token->kind == tkBracketedName)) {
      // A type word is taken only while the type is still plain AutoInc, e.g. AUTOINC(LARGEINT)
      // becomes AutoIncLargeInt; a later type word then raises UnexpectedToken, except after
      // Integer, which maps back to AutoInc.
      const TKrxAdvancedType base = KrxAdvancedTypeFromSqlName(token->text);
      if (base == TKrxAdvancedType::Unknown) KrxRaiseToken(KrxError::UnexpectedToken, 30294, *token);
      const TKrxAdvancedType autoInc = AutoIncOfWidth(base);
      if (autoInc == TKrxAdvancedType::Unknown) KrxRaiseToken(KrxError::UnsupportedAutoincType, 30295, *token);
      field.fieldType = autoInc;
    } else {
      KrxRaiseToken(KrxError::UnexpectedToken, 30294, *token);
    }
    token = &KrxNextOrEnd(lexer, kEnd);
  }
  // Steps past the closing ')' so the token after the option list is current for the column-option
  // loop.
  Advance(lexer);
}

// The words stored verbatim as a default instead of being evaluated; `upper` is the KrxNameKey
// form of the token.
bool IsDefaultWord(const std::string& upper) {
  return upper == "NOW" || upper == "CURRENT_TIMESTAMP" || upper == "CURRENT_TIME" || upper == "CURRENT_DATE" ||
         upper == "SYSDATE";
}

// DEFAULT ...; current: DEFAULT. Afterwards the token after the value.
void ParseDefault(TKrxLexer& lexer, TKrxSQLQuery* query, TSQLFieldDef& field) {
  // A second DEFAULT on the same column raises, located by the column name.
  if (field.hasDefaultValue) KrxRaiseAt(KrxError::DefaultDeclaredTwice, 30299, field.name);
  const TToken& value = KrxNextOrEnd(lexer, 30297);
  field.hasDefaultValue = true;
  const std::string upper = KrxNameKey(value.text);
  // A quoted 'NOW' counts as the special word too, so only strings naming none of these words are
  // kept as literal text.
  if ((value.kind == tkWord || value.kind == tkKeyword || value.kind == tkString) && IsDefaultWord(upper)) {
    // Evaluated when a row is written.
    field.defaultValue = TKrxVariant::FromString(upper);
    Advance(lexer);
    return;
  }
  if (value.kind == tkString) {
    // The text is stored wrapped in double quotes, e.g. 'abc' becomes "abc" with its quotes, so
    // its stored form differs from the bare special words.
    field.defaultValue = TKrxVariant::FromString("\"" + std::string(value.text) + "\"");
    Advance(lexer);
    return;
  }
  if (value.IsKeyword(kwNULL)) {
    // hasDefaultValue stays on with an empty variant, so DEFAULT NULL is recorded apart from
    // having no default.
    field.defaultValue = TKrxVariant();
    Advance(lexer);
    return;
  }
  // Copied because the lexer moves on while the expression is parsed; errors below still point at
  // the value's first token.
  const TToken start = value;
  try {
    TKrxExpressionPtr expression = KrxParseValue(lexer, query);
    if (!expression) KrxRaiseToken(KrxError::ErrorParsingParameter, 30297, start);
    // Any other value must be a constant expression; its evaluated result becomes the default.
    KrxEvaluateConstant(*expression, field.defaultValue);
  } catch (const EKrxException& e) {
    // Errors already carrying 30297 pass through unchanged; any other parse or evaluation error
    // becomes a single ErrorParsingParameter at the start token.
    if (e.NativeError() == 30297) throw;
    KrxRaiseToken(KrxError::ErrorParsingParameter, 30297, start);
  }
}

// Looks the name up among algorithm codes 1 to 3; no match gives 0, which the caller stores with
// its has-flag still on.
uint8_t CompressionAlgorithmByName(std::string_view name) {
  const std::string upper = KrxNameKey(name);
  for (uint8_t code = 1; code <= 3; ++code) {
    const char* known = KrxCompressionAlgorithmName(code);
    if (known && upper == known) return code;
  }
  return 0;
}

// Index for a column-level PRIMARY KEY or UNIQUE: a primary index is not marked unique, the other
// is, and the column is ascending and case-sensitive; column ID gives "C_PK$ID" or "C_Unique$ID".
TKrxDDLIndexDef SingleColumnIndex(const std::string& column, bool primary) {
  TKrxDDLIndexDef index;
  index.primary = primary;
  index.unique = !primary;
  index.columns.push_back({column, false, false});
  index.name = KrxGeneratedIndexName(index);
  return index;
}

// PRIMARY [KEY] [name] (...) or [UNIQUE] INDEX [name] (...); current: the
// first word. Afterwards the token after the closing ')'.
void ParseIndexElement(TKrxLexer& lexer, std::vector<TKrxDDLIndexDef>& indexes) {
  TKrxDDLIndexDef index;
  // PRIMARY may be followed by KEY; UNIQUE must be followed by INDEX, and a plain INDEX goes
  // straight to the step below.
  if (lexer.Current().IsKeyword(kwPRIMARY)) {
    index.primary = true;
    KrxNextOrEnd(lexer, 20428);
    if (lexer.Current().IsKeyword(kwKEY)) KrxNextOrEnd(lexer, 20428);
  } else {
    if (lexer.Current().IsKeyword(kwUNIQUE)) {
      index.unique = true;
      const TToken& word = KrxNextOrEnd(lexer, 30267);
      if (!word.IsKeyword(kwINDEX)) KrxRaiseToken(KrxError::IndexKeywordExpected, 30267, word);
    }
    KrxNextOrEnd(lexer, 20428);
  }
  // An optional index name comes before the '('; KrxParseIndexColumns needs the '(' current.
  if (lexer.Current().kind != tkLeftParen) {
    if (!kFieldNameKinds.Has(lexer.Current().kind)) {
      KrxRaiseToken(KrxError::IndexNameExpected, 30269, lexer.Current());
    }
    index.name = KrxNameOf(lexer.Current());
    const TToken& open = KrxNextOrEnd(lexer, 20428);
    if (open.kind != tkLeftParen) KrxRaiseExpected(20428, "(", open);
  }
  // With no password target, PASSWORD is not recognised inside this column list.
  KrxParseIndexColumns(lexer, index.columns, nullptr);
  Advance(lexer);
  // Unnamed indexes get a generated name, e.g. INDEX (A, B) gives "i$A$B".
  if (index.name.empty()) index.name = KrxGeneratedIndexName(index);
  indexes.push_back(std::move(index));
}

}  // namespace

std::string TKrxDDLIndexDef::ColumnNames(char separator) const {
  // All columns are taken; columns A and B DESC with ',' give "A,B", while DescendingColumns gives
  // "B".
  return Joined(columns, separator, [](const TKrxIndexField&) { return true; });
}

std::string TKrxDDLIndexDef::CaseInsensitiveColumns(char separator) const {
  return Joined(columns, separator, [](const TKrxIndexField& c) { return c.caseInsensitive; });
}

std::string TKrxDDLIndexDef::DescendingColumns(char separator) const {
  return Joined(columns, separator, [](const TKrxIndexField& c) { return c.descending; });
}

std::string KrxGeneratedIndexName(const TKrxDDLIndexDef& index) {
  // Primary wins over unique; a primary index on ID and NAME is named "C_PK$ID$NAME".
  std::string name = index.primary ? "C_PK" : (index.unique ? "C_Unique" : "i");
  for (const TKrxIndexField& column : index.columns) name += "$" + column.name;
  return name;
}

void KrxParseIndexColumns(TKrxLexer& lexer, std::vector<TKrxIndexField>& columns, std::string* password) {
  for (;;) {
    // Each pass first steps past the '(' or ',', so "()" reaches the field-name check with ')' and
    // raises FieldNameExpected.
    const TToken& name = KrxNextOrEnd(lexer, 30274);
    // PASSWORD is read only when a target string is given; its value is the next token, and the
    // token after that must be ',' or ')'.
    if (password && name.IsKeyword(kwPASSWORD)) {
      *password = KrxNameOf(KrxExpectNext(lexer, kPasswordKinds, KrxError::PasswordExpected, 20431));
    } else {
      if (!kFieldNameKinds.Has(name.kind)) KrxRaiseToken(KrxError::FieldNameExpected, 30274, name);
      TKrxIndexField column;
      column.name = KrxNameOf(name);
      // Options may repeat in any order and the last of a pair wins, e.g. "A DESC ASC" is
      // ascending; the loop stops with the first non-option token current.
      for (;;) {
        const TToken& option = KrxNextOrEnd(lexer, 20429);
        if (option.IsKeyword(kwASC)) {
          column.descending = false;
        } else if (option.IsKeyword(kwDESC)) {
          column.descending = true;
        } else if (option.IsKeyword(kwCASE)) {
          column.caseInsensitive = false;
        } else if (option.IsKeyword(kwNOCASE)) {
          column.caseInsensitive = true;
        } else {
          break;
        }
      }
      columns.push_back(std::move(column));
      const TToken& after = lexer.Current();
      if (after.kind == tkRightParen) return;
      if (after.kind != tkComma) KrxRaiseToken(KrxError::CloseOrCommaExpected, 20429, after);
      // The option loop has already stepped past the column, so the read at the bottom must be
      // skipped.
      continue;
    }
    const TToken& after = KrxNextOrEnd(lexer, 20429);
    if (after.kind == tkRightParen) return;
    if (after.kind != tkComma) KrxRaiseToken(KrxError::CloseOrCommaExpected, 20429, after);
  }
}

TSQLFieldDef KrxParseColumnDefinition(TKrxLexer& lexer, TKrxSQLQuery* query, std::vector<TKrxDDLIndexDef>& indexes) {
  TSQLFieldDef field;
  const TToken* name = &lexer.Current();
  // IF NOT EXISTS may precede the column name; only the flag is recorded here.
  if (name->IsKeyword(kwIF)) {
    KrxExpectNextKeyword(lexer, kwNOT, "NOT", 30488);
    KrxExpectNextKeyword(lexer, kwEXISTS, "EXISTS", 30489);
    field.ifNotExists = true;
    name = &KrxNextOrEnd(lexer, 30227);
  }
  if (!kFieldNameKinds.Has(name->kind)) KrxRaiseToken(KrxError::FieldNameExpected, 30227, *name);
  field.name = KrxNameOf(*name);

  constexpr TKrxKindSet kTypeKinds{tkWord, tkBracketedName, tkKeyword};
  const TToken& type = KrxExpectNext(lexer, kTypeKinds, KrxError::FieldTypeExpected, 30228);
  field.fieldType = KrxAdvancedTypeFromSqlName(type.text);
  if (field.fieldType == TKrxAdvancedType::Unknown) KrxRaiseToken(KrxError::UnknownFieldType, 30232, type);
  field.hasFieldType = true;
  Advance(lexer);
  // Sized types must have "(n)"; "(40)" sets size 40 with hasSize on.
  if (KrxAdvancedTypeNeedsSize(field.fieldType)) {
    if (lexer.Current().kind != tkLeftParen) {
      if (lexer.Current().kind == tkNone) KrxRaiseUnexpectedEnd(lexer, 30233);
      KrxRaiseToken(KrxError::OpenParenExpected, 30233, lexer.Current());
    }
    const TToken& size = KrxNextOrEnd(lexer, 30235);
    // Checked before ParseInt64, so a signed size such as "(-5)" raises DecimalExpected at the
    // '-'.
    if (size.kind != tkInteger) KrxRaiseToken(KrxError::DecimalExpected, 30235, size);
    field.size = static_cast<int32_t>(ParseInt64(lexer, 30235, 30235));
    field.hasSize = true;
    const TToken& close = KrxNextOrEnd(lexer, 30236);
    if (close.kind != tkRightParen) KrxRaiseToken(KrxError::CloseOrCommaExpected, 30236, close);
    Advance(lexer);
  } else if (KrxIsAutoIncType(field.fieldType) && lexer.Current().kind == tkLeftParen) {
    ParseAutoIncOptions(lexer, field);
  }

  // Kinds an option token may have; any other kind, e.g. an integer, raises CloseOrCommaExpected.
  constexpr TKrxKindSet kAfterOption{tkWord, tkString, tkBracketedName, tkKeyword, tkRightParen, tkComma};
  for (;;) {
    const TToken& option = lexer.Current();
    // Returns without consuming the ',' or ')', which KrxParseTableElements and ALTER TABLE MODIFY
    // test next.
    if (option.kind == tkComma || option.kind == tkRightParen) return field;
    if (option.kind == tkNone) KrxRaiseUnexpectedEnd(lexer, 30229);
    if (!kAfterOption.Has(option.kind)) KrxRaiseToken(KrxError::CloseOrCommaExpected, 30229, option);
    if (option.IsKeyword(kwNOT)) {
      const TToken& null = KrxNextOrEnd(lexer, 2011);
      if (!null.IsKeyword(kwNULL)) KrxRaiseToken(KrxError::NullExpectedForNotNull, 2011, null);
      field.notNull = true;
      field.hasNotNull = true;
      Advance(lexer);
    } else if (option.IsKeyword(kwNULL)) {
      field.notNull = false;
      field.hasNotNull = true;
      Advance(lexer);
    } else if (option.IsKeyword(kwBLOBBLOCKSIZE)) {
      // Each numeric option steps onto its number, which ParseInt64 leaves current, then steps
      // past it.
      KrxNextOrEnd(lexer, 20432);
      field.blobBlockSize = static_cast<int32_t>(ParseInt64(lexer, 20432, 20432));
      field.hasBlobBlockSize = true;
      Advance(lexer);
    } else if (option.IsKeyword(kwBLOBCOMPRESSIONMODE)) {
      KrxNextOrEnd(lexer, 20433);
      field.blobCompressionMode = ParseInt64(lexer, 20433, 20433);
      field.hasBlobCompressionMode = true;
      Advance(lexer);
    } else if (option.IsKeyword(kwBLOBCOMPRESSIONALGORITHM)) {
      // An unknown algorithm name stores 0.
      const TToken& algorithm = KrxExpectNext(lexer, kAfterOption, KrxError::UnexpectedToken, 20434);
      field.blobCompressionAlgorithm = CompressionAlgorithmByName(algorithm.text);
      field.hasBlobCompressionAlgorithm = true;
      Advance(lexer);
    } else if (option.IsKeyword(kwDEFAULT)) {
      ParseDefault(lexer, query, field);
    } else if (option.IsKeyword(kwMINVALUE)) {
      KrxNextOrEnd(lexer, 20435);
      field.minValue = TKrxVariant::FromInt64(ParseInt64(lexer, 20435, 20435));
      field.hasMinValue = true;
      Advance(lexer);
    } else if (option.IsKeyword(kwNOMINVALUE)) {
      // Unlike the autoincrement NOMINVALUE, this clears both value and flag, so the field is left
      // without a bound.
      field.minValue = TKrxVariant();
      field.hasMinValue = false;
      Advance(lexer);
    } else if (option.IsKeyword(kwMAXVALUE)) {
      KrxNextOrEnd(lexer, 20436);
      field.maxValue = TKrxVariant::FromInt64(ParseInt64(lexer, 20436, 20436));
      field.hasMaxValue = true;
      Advance(lexer);
    } else if (option.IsKeyword(kwNOMAXVALUE)) {
      field.maxValue = TKrxVariant();
      field.hasMaxValue = false;
      Advance(lexer);
    } else if (option.IsKeyword(kwPRIMARY)) {
      // Column-level PRIMARY [KEY] and UNIQUE add a one-column index on this field to the shared
      // vector without changing the column itself.
      Advance(lexer);
      if (lexer.Current().IsKeyword(kwKEY)) Advance(lexer);
      indexes.push_back(SingleColumnIndex(field.name, true));
    } else if (option.IsKeyword(kwUNIQUE)) {
      Advance(lexer);
      indexes.push_back(SingleColumnIndex(field.name, false));
    } else {
      Advance(lexer);  // words this engine does not use
    }
  }
}

void KrxParseTableElements(TKrxLexer& lexer, TKrxSQLQuery* query, TSQLFieldDefs& fields,
                           std::vector<TKrxDDLIndexDef>& indexes) {
  for (;;) {
    // Each pass steps past the '(' or ',' so the element's first token is current for the
    // dispatch.
    const TToken& start = KrxNextOrEnd(lexer, 30227);
    if (start.IsKeyword(kwPRIMARY) || start.IsKeyword(kwINDEX) || start.IsKeyword(kwUNIQUE)) {
      ParseIndexElement(lexer, indexes);
    } else {
      fields.push_back(KrxParseColumnDefinition(lexer, query, indexes));
    }
    const TToken& after = lexer.Current();
    // Returns with ')' current; the caller steps past it.
    if (after.kind == tkRightParen) return;
    if (after.kind == tkNone) KrxRaiseUnexpectedEnd(lexer, 30229);
    if (after.kind != tkComma) KrxRaiseToken(KrxError::CloseOrCommaExpected, 30229, after);
  }
}

}  // namespace krx
