// The base of the query and table components: a named dataset that resolves
// its database through its session, opens a local cursor and walks its rows
// one current record at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KrxField.h"
#include "KrxFormatSettings.h"
#include "KrxLocalCursor.h"

namespace krx {

class TKrxBLOBStream;
class TKrxDatabase;

// Field names given as one text, separated by ";" (blanks around a name
// ignored, empty names dropped).
std::vector<std::string> KrxSplitFieldNames(std::string_view names);

enum class TKrxDataSetState : uint8_t { Inactive, Browse, Edit, Insert };

struct TKrxLocateOptions {
  bool caseInsensitive = false;
  // Strings match when the field's text starts with the value.
  bool partialKey = false;
};

class TKrxDataSet {
 public:
  static constexpr int kBookmarkSize = 7;

  explicit TKrxDataSet(std::string name = {});
  virtual ~TKrxDataSet();
  TKrxDataSet(const TKrxDataSet&) = delete;
  TKrxDataSet& operator=(const TKrxDataSet&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& DatabaseName() const { return databaseName_; }
  // Makes InMemory true exactly when the name is "MEMORY" (any case).
  void SetDatabaseName(std::string name);
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(std::string name);
  bool InMemory() const { return inMemory_; }
  // True sets DatabaseName to "MEMORY".
  void SetInMemory(bool inMemory);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  const TKrxFormatSettings& FormatSettings() const { return formatSettings_; }
  void SetFormatSettings(const TKrxFormatSettings& settings) { formatSettings_ = settings; }

  void Open();
  void Close();
  bool Active() const { return cursor_ != nullptr; }
  TKrxDatabase* Database() const { return database_; }
  // Queries are closed before other datasets when a database disconnects.
  virtual bool IsQuery() const { return false; }

  TKrxDataSetState State() const;
  // Whether a field was set since Edit or Insert.
  bool Modified() const { return modified_; }
  // Editing goes through the edit buffer of a stored table: Edit takes the
  // current row (an empty dataset inserts instead), Insert and Append start
  // a new record with the defaults; Post writes it, Cancel drops it. Moving
  // while editing posts a modified record and cancels another; closing
  // cancels.
  // "Cannot modify a read-only dataset" for a read-only dataset, database
  // or result; failures of the edit protocol raise EKrxEngineError.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  // Deletes the current row and shows its neighbour (the next row, else
  // the prior one).
  void Delete();
  // For the fields: sets a field of the edit buffer ("Dataset not in edit or
  // insert mode" while browsing), converted by the field's type with the
  // dataset's format settings.
  void SetFieldValue(int fieldNo, const TKrxVariant& value);

  // For BLOB streams: one open stream per field ("BLOB field already
  // opened. FieldNo = %d, FieldName = %s"), the value of a BLOB field of the
  // current record (or the edit buffer) in stored form, and setting the edit
  // buffer's from it.
  void AttachBlobStream(TKrxBLOBStream& stream, const TKrxField& field);
  void DetachBlobStream(TKrxBLOBStream& stream);
  TKrxStoredBlob ReadStoredBlob(int fieldNo);
  void SetStoredBlob(int fieldNo, TKrxStoredBlob blob);

  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return currentRecord_ == nullptr; }
  // Rows of the result (visible through the filter); 0 when closed.
  int64_t RecordCount();

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TKrxField& Fields(int index) { return *fields_.at(static_cast<size_t>(index)); }
  // Case-insensitive; null when absent.
  TKrxField* FindField(std::string_view name);
  // As FindField, raising "Field '%s' not found" with the name.
  TKrxField& FieldByName(std::string_view name);
  std::vector<std::string> FieldNames() const;

  // Moves to the first row (in order) whose fields, named by a ';'-separated
  // list, equal the values; stays where it was when none does.
  bool Locate(std::string_view fieldNames, const std::vector<TKrxVariant>& values,
              const TKrxLocateOptions& options = {});
  // The values of resultFields at the row Locate would find, without moving;
  // empty when none matches.
  std::vector<TKrxVariant> Lookup(std::string_view keyFields, const std::vector<TKrxVariant>& values,
                                  std::string_view resultFields);

  // A filter hides the rows for which it answers false.
  void SetFilter(std::function<bool(TKrxDataSet&)> filter);
  bool Filtered() const { return static_cast<bool>(filter_); }

  TKrxRecordID GetBookmark() const;
  void GotoBookmark(const TKrxRecordID& bookmark);

  // The 1-based number of the current row in the dataset's order, counting
  // only rows the filter lets through; 0 without a current row, and while
  // editing or inserting (the rows are read through the edit buffer's
  // cursor then). Setting one moves there, clamped to the first and the
  // last row.
  int64_t RecNo();
  void SetRecNo(int64_t recNo);

  // For the fields: the current record buffer (null without a current row);
  // the edit buffer while editing or inserting.
  const uint8_t* CurrentRecord() const;
  const TKrxFieldDefs& FieldDefs() const;
  std::string ReadBlob(int fieldNo);
  TKrxLocalCursor* Cursor() const { return cursor_.get(); }

 protected:
  // Makes the cursor the dataset presents; its database is resolved first.
  virtual std::unique_ptr<TKrxLocalCursor> CreateCursor() = 0;
  virtual void AfterClose() {}

  // The dataset's database, connected, its use count raised.
  TKrxDatabase& AcquireDatabase();
  void ReleaseDatabase();
  void CheckInactive() const;
  // Posts a modified record, cancels an unmodified one.
  void CheckBrowseMode();
  // A condition the dataset sets on itself (a detail table's master
  // range): rows must pass it as well as the filter. Shows the first row
  // again when open.
  void SetRange(std::function<bool(TKrxDataSet&)> range);

 private:
  void BindFields();
  // Fetches in a direction until a row passes the filter.
  TKrxFetchResult Fetch(TKrxFetchMode mode);
  bool Passes();
  void Resync();
  std::vector<int> FieldNumbers(std::string_view names);
  bool Matches(const std::vector<int>& fieldNos, const std::vector<TKrxVariant>& values,
               const TKrxLocateOptions& options);
  // The source's editor, raising the read-only message when there is none.
  TKrxRecordEditor& WritableEditor();
  bool InTransaction() const;
  void ShowRecordAfterChange(const TKrxRecordID& position);
  void DetachBlobStreams();

  std::string name_;
  std::string databaseName_;
  std::string sessionName_;
  bool inMemory_ = false;
  bool readOnly_ = false;
  TKrxFormatSettings formatSettings_;
  TKrxDatabase* database_ = nullptr;
  std::unique_ptr<TKrxLocalCursor> cursor_;
  std::vector<std::unique_ptr<TKrxField>> fields_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> scratch_;
  const uint8_t* currentRecord_ = nullptr;
  bool eof_ = true;
  bool bof_ = true;
  std::function<bool(TKrxDataSet&)> filter_;
  std::function<bool(TKrxDataSet&)> range_;
  TKrxDataSetState editState_ = TKrxDataSetState::Browse;
  bool modified_ = false;
  std::vector<TKrxBLOBStream*> blobStreams_;
};

}  // namespace krx
