// A query "KrxQ1" on the database "QUOTE", a new file in a temporary folder
// that the database is connected to.
#pragma once

#include <gtest/gtest.h>

#include "KrxDatabase.h"
#include "KrxQuery.h"
#include "KrxTempDir.h"

namespace krx::test {

class ClientQueryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.SetDatabaseName("QUOTE");
    db_.SetDatabaseFileName(dir_.File("cpbill"));
    db_.CreateDataBase();
    db_.Connect();
    q_.SetDatabaseName("QUOTE");
  }
  TempDir dir_;
  TKrxDatabase db_;
  TKrxQuery q_{"KrxQ1"};
};

}  // namespace krx::test
