/*
 * Parses a query expression of SELECT blocks joined by UNION, EXCEPT or MINUS and INTERSECT into a
 * binary tree of TKrxQueryExprNode, whose leaves each own a parsed TKrxSQLSelect.
 * ParseQueryExpression, ParseIntersection and ParseTerm form a recursive descent over the lexer's
 * current token, with INTERSECT binding tighter. ParseSetQuantifiers reads ALL and CORRESPONDING
 * after each operator. Parse then reads one trailing ORDER BY and decides where INTO may appear.
 */
#include "KrxSQLUnion.h"

#include "KrxParser.h"
#include "KrxParserErrors.h"

namespace krx {

TKrxSQLUnion::~TKrxSQLUnion() = default;

namespace {

// Counts SELECT leaves. A select node without a select counts zero and an operator node sums both
// sides, so (a UNION b) INTERSECT c gives 3.
int CountBlocks(const TKrxQueryExprNode& node) {
  if (node.operation == qoSelect) return node.select ? 1 : 0;
  return (node.left ? CountBlocks(*node.left) : 0) + (node.right ? CountBlocks(*node.right) : 0);
}

// True if the SELECT of any leaf has an INTO clause; Parse asks this only when there are two or
// more blocks.
bool AnyBlockHasInto(const TKrxQueryExprNode& node) {
  if (node.operation == qoSelect) return node.select && node.select->Into().present;
  return (node.left && AnyBlockHasInto(*node.left)) || (node.right && AnyBlockHasInto(*node.right));
}

// Makes an operator node that owns the tree built so far as its left operand; the caller reads the
// quantifiers and then sets the right operand.
std::unique_ptr<TKrxQueryExprNode> Combine(TKrxQueryOperation operation, std::unique_ptr<TKrxQueryExprNode> left) {
  auto node = std::make_unique<TKrxQueryExprNode>();
  node->operation = operation;
  node->left = std::move(left);
  return node;
}

}  // namespace

int TKrxSQLUnion::BlockCount() const { return root_ ? CountBlocks(*root_) : 0; }

void TKrxSQLUnion::Parse() {
  root_ = ParseQueryExpression();
  if (Current().IsKeyword(kwORDER)) ParseOrderBy();
  // INTO is allowed only in a lone SELECT. With two or more blocks any INTO raises an error, and
  // with one block its INTO becomes the statement's.
  if (CountBlocks(*root_) > 1) {
    if (AnyBlockHasInto(*root_)) KrxRaiseAt(KrxError::UnionWithInto, 20272);
  } else if (root_->operation == qoSelect) {
    into_ = root_->select->Into();
  }
}

// Operators at this level are left-associative and looser than INTERSECT: a EXCEPT b UNION c
// builds Union(Except(a, b), c), and a UNION b INTERSECT c builds Union(a, Intersect(b, c)).
std::unique_ptr<TKrxQueryExprNode> TKrxSQLUnion::ParseQueryExpression() {
  // The guard lives for this call, and ParseTerm re-enters here for each parenthesised term, so
  // there is one guard per level of parentheses.
  TKrxNestingGuard nesting(*lexer_);
  std::unique_ptr<TKrxQueryExprNode> node = ParseIntersection();
  for (;;) {
    const TToken& word = Current();
    TKrxQueryOperation operation;
    if (word.IsKeyword(kwUNION)) {
      operation = qoUnion;
    } else if (word.IsKeyword(kwEXCEPT) || word.IsKeyword(kwMINUS)) {
      operation = qoExcept;
    } else {
      return node;
    }
    // The previous result becomes the left operand, which makes the chain left-associative; the
    // operator keyword is still the current token here.
    node = Combine(operation, std::move(node));
    KrxNextOrEnd(*lexer_, 20406);
    ParseSetQuantifiers(*node);
    node->right = ParseIntersection();
  }
}

std::unique_ptr<TKrxQueryExprNode> TKrxSQLUnion::ParseIntersection() {
  std::unique_ptr<TKrxQueryExprNode> node = ParseTerm();
  while (Current().IsKeyword(kwINTERSECT)) {
    node = Combine(qoIntersect, std::move(node));
    KrxNextOrEnd(*lexer_, 20407);
    ParseSetQuantifiers(*node);
    node->right = ParseTerm();
  }
  return node;
}

// Reads an optional ALL, then CORRESPONDING, then BY (column, ...). Each missing part ends the
// parse and leaves the current token for the operand. For example, UNION ALL CORRESPONDING BY (a,
// b) sets all and corresponding and records the columns a and b.
void TKrxSQLUnion::ParseSetQuantifiers(TKrxQueryExprNode& node) {
  if (Current().IsKeyword(kwALL)) {
    node.all = true;
    KrxNextOrEnd(*lexer_, 20408);
  }
  if (!Current().IsKeyword(kwCORRESPONDING)) return;
  node.corresponding = true;
  KrxNextOrEnd(*lexer_, 20408);
  if (!Current().IsKeyword(kwBY)) return;
  // After BY the next token must be '('. An empty list fails at the first column, because a field
  // name is expected there.
  const TToken& open = KrxNextOrEnd(*lexer_, 30193);
  if (open.kind != tkLeftParen) KrxRaiseExpected(30193, "(", open);
  for (;;) {
    const TToken& column = KrxExpectNext(*lexer_, kFieldNameKinds, KrxError::FieldNameExpected, 20409);
    node.correspondingColumns.push_back(KrxNameOf(column));
    // Each name must be followed by ',' to read another name or by ')' to end the list.
    const TToken& after = KrxExpectNext(*lexer_, kCloseOrCommaKinds, KrxError::CloseOrCommaExpected, 20410);
    if (after.kind == tkRightParen) break;
  }
  // Steps past ')' so the operand's first token is current.
  KrxNextOrEnd(*lexer_, 20408);
}

std::unique_ptr<TKrxQueryExprNode> TKrxSQLUnion::ParseTerm() {
  const TToken& start = Current();
  if (start.kind == tkLeftParen) {
    KrxNextOrEnd(*lexer_, 30194);
    std::unique_ptr<TKrxQueryExprNode> inner = ParseQueryExpression();
    // A sort written inside the parentheses orders what they enclose; the
    // query expression keeps one sort list, so it applies to the result.
    if (Current().IsKeyword(kwORDER)) ParseOrderBy();
    // The parenthesised expression must close right after its body or its sort.
    if (Current().kind != tkRightParen) KrxRaiseExpected(20411, ")", Current());
    Next();
    return inner;
  }
  // Anything other than '(' or SELECT is an error, and the end of the command gets its own
  // unexpected-end error.
  if (!start.IsKeyword(kwSELECT)) {
    if (start.kind == tkNone) KrxRaiseUnexpectedEnd(*lexer_, 30194);
    KrxRaiseExpected(30194, "SELECT", start);
  }
  auto leaf = std::make_unique<TKrxQueryExprNode>();
  // The SELECT reads on from the shared lexer, so when it returns the token after it is current
  // for the operator loop.
  leaf->select = std::make_unique<TKrxSQLSelect>(*lexer_, query_);
  leaf->select->Parse();
  return leaf;
}

// Builds a statement and parses it in one call; the returned object owns the whole expression
// tree.
std::unique_ptr<TKrxSQLUnion> KrxParseQueryExpression(TKrxLexer& lexer, TKrxSQLQuery* query) {
  auto statement = std::make_unique<TKrxSQLUnion>(lexer, query);
  statement->Parse();
  return statement;
}

}  // namespace krx
