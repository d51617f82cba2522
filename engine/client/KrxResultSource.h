// The rows of a statement's result as a dataset's record source; a row's
// position is its row number. The result makes its rows as they are asked
// for, so reading one may fail as running the statement would: the
// engine's message then reaches the caller in UTF-8.
#pragma once

#include <memory>

#include "KrxRecordSource.h"
#include "KrxResultCursor.h"

namespace krx {

class TKrxResultSource : public TKrxRecordSource {
 public:
  explicit TKrxResultSource(std::unique_ptr<TKrxResultCursor> result);

  const TKrxFieldDefs& FieldDefs() const override { return result_->FieldDefs(); }
  TKrxFetchResult Read(TKrxFetchMode mode, TKrxRecordID& position, uint8_t* record) override;
  int64_t RecordCount() override;
  std::string ReadBlob(const TKrxRecordID& position, int fieldNo) override;

 private:
  std::unique_ptr<TKrxResultCursor> result_;
};

}  // namespace krx
