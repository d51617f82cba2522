// The temporary database "TEMP": the pages of query results and temporary
// tables, in memory up to a limit and in a temporary file beyond it; a
// table's records are kept in a temporary stream.
#pragma once

#include <memory>

#include "KrxBlobTemporaryStream.h"
#include "KrxStreamDatabaseData.h"
#include "KrxTemporaryPageManager.h"

namespace krx {

class TKrxTemporaryDatabaseData : public TKrxStreamDatabaseData {
 public:
  // inMemory: no temporary files, for pages and record streams alike.
  explicit TKrxTemporaryDatabaseData(bool inMemory = false)
      : TKrxStreamDatabaseData("TEMP"),
        pageManager_(std::make_unique<TKrxTemporaryPageManager>(inMemory)),
        inMemory_(inMemory) {}
  ~TKrxTemporaryDatabaseData() override { DropAllTables(); }

  TKrxPageManager& PageManager() override { return *pageManager_; }
  TKrxTemporaryPageManager& TemporaryPageManager() { return *pageManager_; }
  std::unique_ptr<TKrxStream> NewRecordStream() override { return std::make_unique<TKrxTemporaryStream>(inMemory_); }
  void Commit(int32_t session, bool /*flush*/) override {
    std::lock_guard<std::recursive_mutex> guard(CriticalSection());
    pageManager_->Commit(session);
  }
  void Rollback(int32_t session) override {
    std::lock_guard<std::recursive_mutex> guard(CriticalSection());
    pageManager_->Rollback(session);
  }

 private:
  std::unique_ptr<TKrxTemporaryPageManager> pageManager_;
  bool inMemory_;
};

}  // namespace krx
