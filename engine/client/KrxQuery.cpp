/*
 * Keeps a query dataset's SQL text as lines, together with its parameter list, and turns them into
 * runs of the engine. Any change to the text closes and unprepares the query. When paramCheck_ is
 * set, the change also rebuilds the parameters from the text, keeping the values of names that
 * remain. CreateCursor and ExecSQL both prepare, acquire the database, fill unbound parameters
 * from an active master, copy the parameters to the processor and run the statements. ExecSQL
 * releases the database on success and on failure.
 */
#include "KrxQuery.h"

#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxProcessor.h"
#include "KrxStatementRunner.h"

namespace krx {

namespace {

// Counts code points by skipping continuation bytes (10xxxxxx); "é" is two bytes but counts as
// one.
size_t CharacterCount(std::string_view utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

TKrxQuery::TKrxQuery(std::string name) : TKrxDataSet(std::move(name)) {}

TKrxQuery::~TKrxQuery() {
  try {
    Close();
  } catch (...) {
  }
  // The processor is freed only after Close has run.
  processor_.reset();
}

void TKrxQuery::SQLClear() {
  sql_.clear();
  TextChanged();
}

void TKrxQuery::SQLAdd(std::string_view line) {
  sql_.emplace_back(line);
  TextChanged();
}

void TKrxQuery::SetSQLText(std::string_view text) {
  // Lines split at '\n' with a trailing '\r' stripped. "a\r\nb\n" gives "a" and "b": no empty last
  // line, since the loop stops when start reaches the end.
  sql_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    sql_.emplace_back(line);
    start = end + 1;
  }
  TextChanged();
}

std::string TKrxQuery::SQLText() const {
  std::string text;
  for (size_t i = 0; i < sql_.size(); ++i) {
    if (i > 0) text += '\n';
    text += sql_[i];
  }
  return text;
}

void TKrxQuery::TextChanged() {
  Close();
  UnPrepare();
  if (!paramCheck_) return;
  TKrxParams fresh;
  for (const TKrxParams::TParsedName& parsed : TKrxParams::Parse(SQLText())) {
    TKrxParam& param = fresh.Add(parsed.name, parsed.positional);
    // FindParam is case-insensitive, so a name respelt in other case keeps its value.
    if (TKrxParam* old = params_.FindParam(parsed.name)) {
      param.value = old->value;
      param.bound = old->bound;
    }
  }
  params_ = std::move(fresh);
}

void TKrxQuery::SetRequestLive(bool live) {
  if (live == requestLive_) return;
  Close();
  UnPrepare();
  requestLive_ = live;
}

void TKrxQuery::SetDataSource(TKrxDataSet* master) {
  // The chain is followed only through query datasets; any other dataset ends it.
  for (TKrxDataSet* link = master; link != nullptr;) {
    if (link == this) throw EKrxException(KrxError::CircularDataLink);
    auto* query = dynamic_cast<TKrxQuery*>(link);
    link = query != nullptr ? query->DataSource() : nullptr;
  }
  dataSource_ = master;
}

void TKrxQuery::Prepare() {
  if (Active()) throw EKrxException(KrxError::CannotPrepareOpenDataset);
  if (Prepared()) return;
  if (sql_.empty()) throw EKrxException(KrxError::NoSQLStatementNoLines);
  std::string text = SQLText();
  // A one-character text such as ";" is rejected.
  if (CharacterCount(text) < 2) throw EKrxException(KrxError::NoSQLStatementTooShort);
  auto processor = std::make_unique<TKrxSQLProcessor>(this);
  // The engine core reads its text in the national code page.
  processor->SetSQL(KrxUtf8ToGb(text));
  processor_ = std::move(processor);
}

void TKrxQuery::UnPrepare() {
  if (Active()) Close();
  processor_.reset();
}

void TKrxQuery::FillParamsFromDataSource() {
  if (dataSource_ == nullptr || !dataSource_->Active()) return;
  for (int i = 0; i < params_.Count(); ++i) {
    TKrxParam& param = params_.Items(i);
    if (param.bound) continue;
    TKrxField* field = dataSource_->FindField(param.name);
    if (field == nullptr) continue;
    TKrxVariant value = field->Value();
    // A NULL master value becomes a NULL typed Int32.
    if (value.IsNull()) value = TKrxVariant::Null(TKrxStorageType::Int32);
    // Taken for this run only: the next run reads the master again.
    param.value = value;
  }
}

void TKrxQuery::CopyParamsToProcessor() {
  TKrxSQLParams& target = processor_->Params();
  target.Clear();
  // A '?' reads the value at its number, so the positional parameters come
  // first, in order, each in its place.
  for (bool positional : {true, false}) {
    for (int i = 0; i < params_.Count(); ++i) {
      const TKrxParam& param = params_.Items(i);
      if (param.positional != positional) continue;
      // With a master set, an unbound parameter is passed with whatever value it holds, even when
      // the master is inactive or lacks the field.
      bool fromMaster = dataSource_ != nullptr && !param.bound;
      if (!param.bound && !fromMaster) {
        // A named one is reported by the lexer; a missing positional one
        // would shift every later one into its place.
        if (positional) throw EKrxException(KrxError::ParamValueNotFound, param.name);
        continue;
      }
      target.Add(KrxUtf8ToGb(param.name)).SetValue(param.value);
    }
  }
}

std::unique_ptr<TKrxLocalCursor> TKrxQuery::CreateCursor() {
  Prepare();
  TKrxDatabase& database = AcquireDatabase();
  FillParamsFromDataSource();
  CopyParamsToProcessor();
  TKrxRunResult result = KrxRunStatements(*processor_, database, requestLive_);
  rowsAffected_ = result.rowsAffected;
  // A run that yields no row result cannot open as a dataset.
  if (!result.rows) throw EKrxException(KrxError::ErrorCreatingTableHandle);
  resultReadOnly_ = result.readOnly || database.ReadOnly();
  return std::make_unique<TKrxLocalCursor>(std::string(), std::move(result.rows));
}

void TKrxQuery::ExecSQL() {
  if (Active()) throw EKrxException(KrxError::CannotPrepareOpenDataset);
  Prepare();
  TKrxDatabase& database = AcquireDatabase();
  try {
    FillParamsFromDataSource();
    CopyParamsToProcessor();
    // Reset before the run, so a failed run leaves 0.
    rowsAffected_ = 0;
    TKrxRunResult result = KrxRunStatements(*processor_, database, requestLive_);
    rowsAffected_ = result.rowsAffected;
  } catch (...) {
    ReleaseDatabase();
    throw;
  }
  ReleaseDatabase();
}

}  // namespace krx
