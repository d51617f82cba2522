/*
 * Parses the whole text into a run, then executes its statements in order, summing rows affected
 * and keeping only the last statement's result.
 */
#include "KrxProcessor.h"

#include "KrxExecSession.h"
#include "KrxParserErrors.h"
#include "KrxStatement.h"

namespace krx {

// Starts with an empty run so Statements() has a run to read before the first Parse.
TKrxSQLProcessor::TKrxSQLProcessor(TKrxSQLQuery* query) : query_(query), run_(std::make_shared<TRun>()) {}

TKrxSQLProcessor::~TKrxSQLProcessor() { FreeRun(); }

void TKrxSQLProcessor::FreeRun() {
  result_.reset();
  // A result taken before keeps the old run.
  run_ = std::make_shared<TRun>();
  rowsAffected_ = 0;
}

void TKrxSQLProcessor::Parse() {
  FreeRun();
  // The lexer's constructor raises lexical errors, so a bad text stops before any command is
  // parsed.
  run_->lexer = std::make_unique<TKrxLexer>(sql_, &params_);
  TKrxLexer& lexer = *run_->lexer;
  if (lexer.CommandCount() == 0) KrxRaiseAt(KrxError::BlankSQLCommand, 30145);
  while (lexer.NextCommand()) run_->statements.push_back(KrxParseStatement(lexer, query_));
}

std::unique_ptr<TKrxResultCursor> TKrxSQLProcessor::TakeResult() {
  // Gives the cursor a share of run_ so its statements outlive a later FreeRun; the move leaves
  // result_ null, so a second call returns null.
  if (result_) result_->KeepAlive(run_);
  return std::move(result_);
}

void TKrxSQLProcessor::Execute(TKrxExecSession& session) {
  Parse();
  for (const auto& statement : run_->statements) {
    // Dropping each earlier result leaves only the last statement's rows.
    result_.reset();
    session.RunStatement([&] { statement->Execute(session); });
    rowsAffected_ += statement->RowsAffected();
    result_ = statement->TakeResult();
  }
}

}  // namespace krx
