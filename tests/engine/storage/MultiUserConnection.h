// One connected multi-user session on its own database object, for tests
// of sessions and processes sharing a file.
#pragma once

#include <memory>
#include <string>

#include "KrxDatabaseDataDisk.h"

namespace krx::test {

struct Connection {
  explicit Connection(const std::string& path, bool readOnly = false)
      : data(std::make_unique<TKrxDiskDatabaseData>(path)) {
    bool multiUser = true;
    data->Open({}, multiUser, false, readOnly);
    session = data->ConnectSession();
  }
  ~Connection() {
    try {
      data->DisconnectSession(session);
    } catch (...) {
    }
  }
  std::unique_ptr<TKrxDiskDatabaseData> data;
  int32_t session = -1;
};

}  // namespace krx::test
