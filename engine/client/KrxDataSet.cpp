/*
 * Holds the record navigation shared by datasets: CreateCursor supplies the cursor, and fields are
 * bound from its definitions. Two record buffers work together. Fetches land in scratch_ and are
 * swapped into buffer_, the shown row, only on success, so a failed move leaves the shown row
 * intact. Filter and range are judged against scratch_. Scans such as RecordCount, RecNo, Locate
 * and Lookup move the cursor and then Resync it back to the shown row. The database is acquired by
 * name through the session and released on Close.
 */
#include "KrxDataSet.h"

#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxSession.h"

namespace krx {

namespace {

// Folds ASCII letters only, so "memory" equals "MEMORY"; other bytes must match exactly.
bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Splits on ';', trims spaces and drops empty parts. " A; ;B;" gives {"A","B"}, and empty input
// gives an empty list.
std::vector<std::string> KrxSplitFieldNames(std::string_view names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    std::string_view part = names.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

TKrxDataSet::TKrxDataSet(std::string name)
    : name_(std::move(name)), sessionName_(kKrxDefaultSessionName), formatSettings_(KrxDefaultFormatSettings()) {}

TKrxDataSet::~TKrxDataSet() {
  // Derived parts are gone by now; only the cursor and the database use
  // count remain to release.
  DetachBlobStreams();
  cursor_.reset();
  currentRecord_ = nullptr;
  fields_.clear();
  ReleaseDatabase();
}

void TKrxDataSet::SetDatabaseName(std::string name) {
  CheckInactive();
  // Any case of "MEMORY" switches the dataset to in-memory mode.
  inMemory_ = SameNameNoCase(name, "MEMORY");
  databaseName_ = std::move(name);
}

void TKrxDataSet::SetSessionName(std::string name) {
  CheckInactive();
  sessionName_ = std::move(name);
}

void TKrxDataSet::SetInMemory(bool inMemory) {
  CheckInactive();
  inMemory_ = inMemory;
  if (inMemory) databaseName_ = "MEMORY";
}

void TKrxDataSet::SetReadOnly(bool readOnly) {
  CheckInactive();
  readOnly_ = readOnly;
}

void TKrxDataSet::CheckInactive() const {
  if (Active()) throw EKrxException(KrxError::CannotPrepareOpenDataset);
}

// The database is cached after the first call. A blank name throws, and the dataset is registered
// with the database it gets.
TKrxDatabase& TKrxDataSet::AcquireDatabase() {
  if (database_ != nullptr) return *database_;
  if (databaseName_.empty()) throw EKrxException(KrxError::DatabaseNameBlank);
  TKrxSession& session = KrxSessions().SessionByName(sessionName_);
  database_ = &session.OpenDatabase(databaseName_);
  database_->AddDataSet(this);
  return *database_;
}

void TKrxDataSet::ReleaseDatabase() {
  TKrxDatabase* database = database_;
  if (database == nullptr) return;
  // The pointer is cleared first, so the destructor's call after Close returns at once.
  database_ = nullptr;
  database->RemoveDataSet(this);
  database->Session().CloseDatabase(*database);
}

void TKrxDataSet::Open() {
  if (Active()) return;
  // Any failure undoes the cursor, fields and database, leaving the dataset closed before the
  // error is rethrown.
  try {
    cursor_ = CreateCursor();
    if (!cursor_) throw EKrxException(KrxError::ErrorCreatingTableHandle);
    BindFields();
    First();
  } catch (...) {
    cursor_.reset();
    fields_.clear();
    currentRecord_ = nullptr;
    ReleaseDatabase();
    throw;
  }
}

void TKrxDataSet::Close() {
  if (!Active()) return;
  // A pending edit is cancelled, not posted.
  if (editState_ != TKrxDataSetState::Browse) Cancel();
  // Streams are let go while the fields they refer to still exist.
  DetachBlobStreams();
  currentRecord_ = nullptr;
  fields_.clear();
  cursor_.reset();
  eof_ = bof_ = true;
  AfterClose();
  ReleaseDatabase();
}

void TKrxDataSet::BindFields() {
  fields_.clear();
  const TKrxFieldDefs& defs = cursor_->FieldDefs();
  for (size_t i = 0; i < defs.Count(); ++i) fields_.push_back(std::make_unique<TKrxField>(*this, defs[i]));
  buffer_ = cursor_->NewRecordBuffer();
  scratch_ = cursor_->NewRecordBuffer();
  currentRecord_ = nullptr;
}

const TKrxFieldDefs& TKrxDataSet::FieldDefs() const {
  if (!cursor_) throw EKrxException(KrxError::NilPointer);
  return cursor_->FieldDefs();
}

std::string TKrxDataSet::ReadBlob(int fieldNo) {
  // While editing, BLOB data comes from the edit buffer, so unposted changes are seen. When
  // browsing with no row the result is empty.
  if (cursor_ && editState_ != TKrxDataSetState::Browse) return cursor_->Source().Editor()->ReadEditBlob(fieldNo);
  if (!cursor_ || currentRecord_ == nullptr) return {};
  return cursor_->Source().ReadBlob(TKrxLocalCursor::BufferPosition(currentRecord_, cursor_->PositionOffset()),
                                    fieldNo);
}

bool TKrxDataSet::Passes() {
  if (!filter_ && !range_) return true;
  const uint8_t* saved = currentRecord_;
  // Filter and range read fields through currentRecord_, so it points at the candidate in scratch_
  // and is restored on both paths. The range is checked first, and the filter runs only if the
  // range passes.
  currentRecord_ = scratch_.data();
  bool passes = false;
  try {
    passes = (!range_ || range_(*this)) && (!filter_ || filter_(*this));
  } catch (...) {
    currentRecord_ = saved;
    throw;
  }
  currentRecord_ = saved;
  return passes;
}

TKrxFetchResult TKrxDataSet::Fetch(TKrxFetchMode mode) {
  for (;;) {
    // Rows that fail Passes are skipped. The loop ends on the first passing row or on a non-Ok
    // result, and Error throws.
    TKrxFetchResult result = cursor_->GetRecord(mode, scratch_.data());
    if (result == TKrxFetchResult::Error) throw EKrxException(KrxError::CannotRetrieveRecord);
    if (result != TKrxFetchResult::Ok || Passes()) return result;
  }
}

void TKrxDataSet::Resync() {
  // The cursor ran past the end; bring it back to the row on show.
  if (currentRecord_ == nullptr) return;
  // The bookmark comes from buffer_, and the refetch lands in scratch_, so the shown row is
  // untouched.
  cursor_->GotoBookmark(TKrxLocalCursor::BufferPosition(buffer_.data(), cursor_->PositionOffset()), scratch_.data());
}

void TKrxDataSet::First() {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  CheckBrowseMode();
  cursor_->SetToBegin();
  // With no passing row, eof_ is set and there is no current row. bof_ is true either way.
  if (Fetch(TKrxFetchMode::Next) == TKrxFetchResult::Ok) {
    buffer_.swap(scratch_);
    currentRecord_ = buffer_.data();
    eof_ = false;
  } else {
    currentRecord_ = nullptr;
    eof_ = true;
  }
  bof_ = true;
}

void TKrxDataSet::Last() {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  CheckBrowseMode();
  cursor_->SetToEnd();
  if (Fetch(TKrxFetchMode::Prior) == TKrxFetchResult::Ok) {
    buffer_.swap(scratch_);
    currentRecord_ = buffer_.data();
    bof_ = false;
  } else {
    currentRecord_ = nullptr;
    bof_ = true;
  }
  eof_ = true;
}

void TKrxDataSet::Next() {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  CheckBrowseMode();
  if (eof_) return;
  // At the end the last row stays shown: from row 3 of 3, Next sets eof_ and row 3 remains
  // current.
  if (Fetch(TKrxFetchMode::Next) == TKrxFetchResult::Ok) {
    buffer_.swap(scratch_);
    currentRecord_ = buffer_.data();
    bof_ = false;
  } else {
    eof_ = true;
    Resync();
  }
}

void TKrxDataSet::Prior() {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  CheckBrowseMode();
  if (bof_) return;
  if (Fetch(TKrxFetchMode::Prior) == TKrxFetchResult::Ok) {
    buffer_.swap(scratch_);
    currentRecord_ = buffer_.data();
    eof_ = false;
  } else {
    bof_ = true;
    Resync();
  }
}

int64_t TKrxDataSet::RecordCount() {
  if (!Active()) return 0;
  // With a filter or range every passing row is counted by a full scan; 10 rows of which 4 pass
  // gives 4. The cursor is then restored.
  if (!filter_ && !range_) return cursor_->RecordCount();
  CheckBrowseMode();
  int64_t count = 0;
  cursor_->SetToBegin();
  while (Fetch(TKrxFetchMode::Next) == TKrxFetchResult::Ok) ++count;
  if (currentRecord_ == nullptr) cursor_->SetToBegin();
  else Resync();
  return count;
}

TKrxField* TKrxDataSet::FindField(std::string_view name) {
  // The name is converted from UTF-8 to GB and upper-cased, then compared with each field's
  // LookupName. The first match wins.
  std::string wanted = KrxUpperString(KrxUtf8ToGb(name));
  for (auto& field : fields_) {
    if (field->LookupName() == wanted) return field.get();
  }
  return nullptr;
}

TKrxField& TKrxDataSet::FieldByName(std::string_view name) {
  TKrxField* field = FindField(name);
  if (field == nullptr) throw EKrxException(KrxError::DataSetFieldNotFound, std::string(name));
  return *field;
}

std::vector<std::string> TKrxDataSet::FieldNames() const {
  std::vector<std::string> names;
  names.reserve(fields_.size());
  for (const auto& field : fields_) names.push_back(field->FieldName());
  return names;
}

void TKrxDataSet::SetFilter(std::function<bool(TKrxDataSet&)> filter) {
  // A change while active requires browse mode and repositions on the first row that passes.
  if (Active()) CheckBrowseMode();
  filter_ = std::move(filter);
  if (Active()) First();
}

void TKrxDataSet::SetRange(std::function<bool(TKrxDataSet&)> range) {
  if (Active()) CheckBrowseMode();
  range_ = std::move(range);
  if (Active()) First();
}

TKrxRecordID TKrxDataSet::GetBookmark() const {
  if (currentRecord_ == nullptr) return {};
  return TKrxLocalCursor::BufferPosition(currentRecord_, cursor_->PositionOffset());
}

void TKrxDataSet::GotoBookmark(const TKrxRecordID& bookmark) {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  CheckBrowseMode();
  if (!cursor_->GotoBookmark(bookmark, scratch_.data())) throw EKrxException(KrxError::CannotRetrieveRecord);
  buffer_.swap(scratch_);
  currentRecord_ = buffer_.data();
  eof_ = bof_ = false;
}

int64_t TKrxDataSet::RecNo() {
  // Counts passing rows from the start until the shown row's bookmark matches: a shown row that is
  // the 3rd passing row gives 3. It gives 0 while editing, with no row, or when no match is found.
  if (!Active() || currentRecord_ == nullptr || editState_ != TKrxDataSetState::Browse) return 0;
  const TKrxRecordID shown = GetBookmark();
  int64_t number = 0;
  bool found = false;
  cursor_->SetToBegin();
  while (!found && Fetch(TKrxFetchMode::Next) == TKrxFetchResult::Ok) {
    ++number;
    found = KrxCompareBookmarks(TKrxLocalCursor::BufferPosition(scratch_.data(), cursor_->PositionOffset()), shown) == 0;
  }
  Resync();
  return found ? number : 0;
}

void TKrxDataSet::SetRecNo(int64_t recNo) {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  CheckBrowseMode();
  // Values below 1 become 1. Past the end it stops on the last row: SetRecNo(9) on 5 rows shows
  // row 5.
  if (recNo < 1) recNo = 1;
  cursor_->SetToBegin();
  int64_t reached = 0;
  while (reached < recNo && Fetch(TKrxFetchMode::Next) == TKrxFetchResult::Ok) {
    buffer_.swap(scratch_);
    currentRecord_ = buffer_.data();
    ++reached;
  }
  if (reached == 0) {
    currentRecord_ = nullptr;
    eof_ = bof_ = true;
    return;
  }
  // Stopped at the last row: bring the cursor back from past the end.
  if (reached < recNo) Resync();
  eof_ = bof_ = false;
}

std::vector<int> TKrxDataSet::FieldNumbers(std::string_view names) {
  std::vector<int> numbers;
  for (const std::string& name : KrxSplitFieldNames(names)) numbers.push_back(FieldByName(name).FieldNo());
  return numbers;
}

bool TKrxDataSet::Matches(const std::vector<int>& fieldNos, const std::vector<TKrxVariant>& values,
                          const TKrxLocateOptions& options) {
  const TKrxFieldDefs& defs = cursor_->FieldDefs();
  for (size_t i = 0; i < fieldNos.size(); ++i) {
    // Missing values count as Null, and Null matches only a null field.
    const TKrxVariant& wanted = i < values.size() ? values[i] : TKrxVariant();
    TKrxVariant actual = KrxGetRecordField(defs, scratch_.data(), fieldNos[i]);
    if (wanted.IsNull() || actual.IsNull()) {
      if (wanted.IsNull() != actual.IsNull()) return false;
      continue;
    }
    // A partial key applies to string fields only and compares a prefix, so "Ab" matches "Abc".
    if (options.partialKey && KrxIsStringType(actual.Type())) {
      std::string prefix = wanted.AsString();
      std::string text = actual.AsString();
      if (text.size() < prefix.size()) return false;
      text.resize(prefix.size());
      if (KrxCompareStrings(text, prefix, options.caseInsensitive) != 0) return false;
      continue;
    }
    if (TKrxVariant::Compare(actual, wanted, options.caseInsensitive) != 0) return false;
  }
  return true;
}

bool TKrxDataSet::Locate(std::string_view fieldNames, const std::vector<TKrxVariant>& values,
                         const TKrxLocateOptions& options) {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  CheckBrowseMode();
  std::vector<int> fieldNos = FieldNumbers(fieldNames);
  cursor_->SetToBegin();
  // The first matching row becomes current. Without a match the previous row stays shown, or the
  // cursor goes back to the start when there was none.
  while (Fetch(TKrxFetchMode::Next) == TKrxFetchResult::Ok) {
    if (Matches(fieldNos, values, options)) {
      buffer_.swap(scratch_);
      currentRecord_ = buffer_.data();
      eof_ = bof_ = false;
      return true;
    }
  }
  if (currentRecord_ == nullptr) cursor_->SetToBegin();
  else Resync();
  return false;
}

std::vector<TKrxVariant> TKrxDataSet::Lookup(std::string_view keyFields, const std::vector<TKrxVariant>& values,
                                             std::string_view resultFields) {
  if (!Active()) throw EKrxException(KrxError::DatasetClosed);
  // The rows are read through the cursor that holds the edit buffer.
  CheckBrowseMode();
  std::vector<int> keyNos = FieldNumbers(keyFields);
  std::vector<int> resultNos = FieldNumbers(resultFields);
  std::vector<TKrxVariant> found;
  cursor_->SetToBegin();
  while (Fetch(TKrxFetchMode::Next) == TKrxFetchResult::Ok) {
    // Only the first matching row is read, using default options. The current row is not changed,
    // and no match gives an empty result.
    if (Matches(keyNos, values, {})) {
      for (int fieldNo : resultNos) found.push_back(KrxGetRecordField(cursor_->FieldDefs(), scratch_.data(), fieldNo));
      break;
    }
  }
  if (currentRecord_ == nullptr) cursor_->SetToBegin();
  else Resync();
  return found;
}

}  // namespace krx
