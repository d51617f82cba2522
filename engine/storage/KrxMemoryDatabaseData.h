// The in-memory database "MEMORY": tables whose pages live only in memory
// and can be written to a stream and read back; a table's records are kept
// in a memory stream.
#pragma once

#include <memory>

#include "KrxMemoryPageManager.h"
#include "KrxStreamDatabaseData.h"

namespace krx {

class TKrxMemoryDatabaseData : public TKrxStreamDatabaseData {
 public:
  TKrxMemoryDatabaseData()
      : TKrxStreamDatabaseData("MEMORY"), pageManager_(std::make_unique<TKrxMemoryPageManager>()) {}
  ~TKrxMemoryDatabaseData() override { DropAllTables(); }

  TKrxPageManager& PageManager() override { return *pageManager_; }
  TKrxMemoryPageManager& MemoryPageManager() { return *pageManager_; }
  std::unique_ptr<TKrxStream> NewRecordStream() override { return std::make_unique<TKrxMemoryStream>(); }
  void Commit(int32_t session, bool /*flush*/) override {
    std::lock_guard<std::recursive_mutex> guard(CriticalSection());
    pageManager_->Commit(session);
  }
  void Rollback(int32_t session) override {
    std::lock_guard<std::recursive_mutex> guard(CriticalSection());
    pageManager_->Rollback(session);
  }

 private:
  std::unique_ptr<TKrxMemoryPageManager> pageManager_;
};

}  // namespace krx
