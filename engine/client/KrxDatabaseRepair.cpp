#include "KrxDatabaseRepair.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxTableDataDisk.h"

namespace krx {

namespace {

// The rebuild works alone on both files: no other session is connected, so
// one single-user session number serves for reading and writing.
constexpr int32_t kRebuildSession = 0;
// Copied records are committed in batches rather than one by one.
constexpr int64_t kRecordsPerCommit = 1000;

TKrxTableDefinition DefinitionOf(const TKrxDiskTableData& table) {
  TKrxTableDefinition def;
  def.fields = table.Fields();
  for (const TKrxIndexDef& index : table.IndexDefs())
    if (!index.temporary) def.indexes.push_back(index);
  // CreateTable copies the constraints through their stored form.
  std::vector<uint8_t> stored;
  for (const auto& c : table.Constraints()) c->Write(stored);
  for (size_t offset = 0; offset < stored.size();)
    def.constraints.push_back(TKrxConstraintDef::Read(stored.data(), stored.size(), offset));
  return def;
}

class TKrxRebuild {
 public:
  TKrxRebuild(const std::string& fileName, const std::string& password, const TKrxRebuildProgress& progress)
      : fileName_(fileName), password_(password), progress_(progress) {}
  TKrxRebuild(const TKrxRebuild&) = delete;
  TKrxRebuild& operator=(const TKrxRebuild&) = delete;

  // Whatever the rebuild's end, the files it opened are closed; the copy's
  // unfinished batch is dropped first.
  ~TKrxRebuild() {
    try {
      if (copyOpen_) {
        copy_->Rollback(kRebuildSession);
        copy_->Close();
      }
    } catch (...) {
    }
    try {
      if (sourceOpen_) source_->Close();
    } catch (...) {
    }
  }

  void Run() {
    OpenSource();
    CreateCopy();
    std::vector<std::string> names = source_->TableList().TableNames();
    std::vector<std::shared_ptr<TKrxDiskTableData>> tables;
    for (const std::string& name : names) {
      tables.push_back(TKrxDiskTableData::OpenTable(*source_, name, true));
      TKrxCursor counter(kRebuildSession);
      tables.back()->Attach(counter);
      total_ += tables.back()->RecordCount(counter);
      tables.back()->Detach(counter);
    }
    for (auto& table : tables) CopyTable(*table);
    tables.clear();
    copyOpen_ = false;
    copy_->Close();
    sourceOpen_ = false;
    source_->Close();
  }

 private:
  void OpenSource() {
    source_ = TKrxDiskDatabaseData::Acquire(fileName_);
    bool multiUser = false;
    // Read-only: whatever goes wrong, the original keeps its bytes.
    bool readOnly = true;
    TKrxPasswordRecord record{password_, 0};
    source_->Open(record, multiUser, false, readOnly);
    sourceOpen_ = true;
  }

  void CreateCopy() {
    TKrxDiskPageManager& pages = source_->DiskPageManager();
    TKrxPasswordRecord record{password_, pages.SecurityHeader().cipherID};
    if (!pages.MainHeader().encrypted) record = {};
    copy_ = TKrxDiskDatabaseData::Acquire(KrxRebuildCopyName(fileName_));
    copy_->CreateDatabase(record, pages.MainHeader().extentPageCount, pages.MainHeader().pageSize,
                          source_->MaxConnections());
    copyOpen_ = true;
  }

  void CopyTable(TKrxDiskTableData& from) {
    TKrxDiskTableData::CreateTable(*copy_, from.Name(), DefinitionOf(from));
    std::shared_ptr<TKrxDiskTableData> to = TKrxDiskTableData::OpenTable(*copy_, from.Name());
    TKrxCursor reader(kRebuildSession), writer(kRebuildSession);
    writer.inTransaction = true;
    from.Attach(reader);
    to->Attach(writer);
    try {
      int64_t pending = 0;
      for (int r = from.ReadRecord(reader, TKrxReadMode::First); r == kKrxRecordFound;
           r = from.ReadRecord(reader, TKrxReadMode::Next)) {
        CopyRecord(from, reader, *to, writer);
        if (++pending == kRecordsPerCommit) {
          copy_->Commit(kRebuildSession, false);
          pending = 0;
        }
        if (progress_) progress_(++done_, total_);
      }
      std::vector<int64_t> autoinc(from.Fields().Count(), 0);
      for (size_t f = 0; f < autoinc.size(); ++f)
        if (from.Fields()[f].IsAutoInc()) autoinc[f] = from.AutoIncCurrentValue(static_cast<int>(f));
      to->RestoreAutoIncValues(kRebuildSession, autoinc);
      copy_->Commit(kRebuildSession, false);
    } catch (...) {
      from.Detach(reader);
      to->Detach(writer);
      throw;
    }
    from.Detach(reader);
    to->Detach(writer);
  }

  static void CopyRecord(TKrxDiskTableData& from, TKrxCursor& reader, TKrxDiskTableData& to, TKrxCursor& writer) {
    to.PrepareNewRecord(writer);
    const TKrxFieldDefs& fields = from.Fields();
    for (size_t i = 0; i < fields.Count(); ++i) {
      const int f = static_cast<int>(i);
      if (!fields[i].IsBlob()) {
        to.SetField(writer, f, from.GetField(reader, f));
        continue;
      }
      // A BLOB is copied by value: the reference names a place in the
      // original file.
      std::vector<uint8_t> value = from.GetBlobData(reader, f);
      to.SetField(writer, f, TKrxVariant::Null(fields[i].storageType));
      if (!value.empty()) to.SetBlobData(writer, f, value.data(), value.size());
    }
    from.ReleaseBlobCaches(reader, true);
    to.InsertRecord(writer);
    to.ReleaseBlobCaches(writer, true);
  }

  std::string fileName_;
  std::string password_;
  const TKrxRebuildProgress& progress_;
  std::shared_ptr<TKrxDiskDatabaseData> source_;
  std::shared_ptr<TKrxDiskDatabaseData> copy_;
  int64_t total_ = 0;
  int64_t done_ = 0;
  bool sourceOpen_ = false;
  bool copyOpen_ = false;

};

}  // namespace

std::string KrxRebuildCopyName(const std::string& fileName) { return fileName + ".tmp"; }

void KrxRebuildDatabaseFile(const std::string& fileName, const std::string& password,
                            const TKrxRebuildProgress& progress) {
  const std::filesystem::path original(fileName);
  const std::filesystem::path copy(KrxRebuildCopyName(fileName));
  std::error_code ignored;
  // A copy left by a rebuild that was cut off is of no use any more.
  std::filesystem::remove(copy, ignored);
  try {
    TKrxRebuild(fileName, password, progress).Run();
    // One rename replaces the original, so at no moment is neither file
    // there under the database's name.
    std::filesystem::rename(copy, original);
  } catch (const std::filesystem::filesystem_error& error) {
    std::filesystem::remove(copy, ignored);
    throw EKrxException(std::string(error.what()), KrxErrorCode(KrxError::UnknownError));
  } catch (...) {
    std::filesystem::remove(copy, ignored);
    throw;
  }
}

}  // namespace krx
