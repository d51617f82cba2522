// Record editing through the table component: states, field setters with
// their conversions, posts with defaults, autoincrement values and
// constraints, cancel, delete with the neighbour shown, and the errors of
// misuse and of read-only datasets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientTestMessage.h"
#include "KrxDatabase.h"
#include "KrxEngineError.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTable.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

using test::MessageOf;

// FID is autoinc, FNAME must be non-null and unique through ix_name, and FQTY defaults to 7. SetUp
// leaves table_ closed so each test can store rows through SQL first. The format settings make
// string setters and getters use dd.MM.yyyy dates and a comma decimal separator.
class ClientDataSetEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.SetDatabaseName("QUOTE");
    db_.SetDatabaseFileName(dir_.File("edit"));
    db_.CreateDataBase();
    db_.Connect();
    q_.SetDatabaseName("QUOTE");
    Exec("create table cqitem (FID autoinc, FNAME varchar(20) not null, FQTY integer default 7, "
         "FPRICE float, FDATE date, FOK boolean, FMEMO memo, FPIC blob)");
    Exec("create unique index ix_name on cqitem (FNAME)");
    table_.SetDatabaseName("QUOTE");
    table_.SetTableName("cqitem");
    TKrxFormatSettings settings;
    settings.shortDateFormat = "dd.MM.yyyy";
    settings.decimalSeparator = ',';
    table_.SetFormatSettings(settings);
  }
  // q_ is closed first because an earlier select may have left it open.
  void Exec(const std::string& sql) {
    q_.Close();
    q_.SetSQLText(sql);
    q_.ExecSQL();
  }
  // Every row as "FID|FNAME|FQTY" through SQL, in FID order.
  std::vector<std::string> StoredRows() {
    // A NULL FQTY reads as an empty string, so a cleared row shows as "1|a|".
    q_.Close();
    q_.SetSQLText("select FID, FNAME, FQTY from cqitem order by FID");
    q_.Open();
    std::vector<std::string> rows;
    for (; !q_.Eof(); q_.Next())
      rows.push_back(q_.Fields(0).AsString() + "|" + q_.Fields(1).AsString() + "|" + q_.Fields(2).AsString());
    q_.Close();
    return rows;
  }
  // FNAME is the only value set, so FQTY takes its default of 7 and FID its autoincrement value.
  void InsertNamed(const std::string& name) {
    table_.Insert();
    table_.FieldByName("FNAME").SetAsString(name);
    table_.Post();
  }

  test::TempDir dir_;
  TKrxDatabase db_;
  TKrxQuery q_{"KrxQ1"};
  TKrxTable table_{"KrxT"};
};

TEST_F(ClientDataSetEdit, InsertTakesDefaultsAndAutoincAndConvertsByFieldType) {
  table_.Open();
  EXPECT_EQ(table_.State(), TKrxDataSetState::Browse);
  table_.Insert();
  EXPECT_EQ(table_.State(), TKrxDataSetState::Insert);
  // The edit buffer shows the defaults before anything is set.
  EXPECT_EQ(table_.FieldByName("FQTY").AsInteger(), 7);
  // FID stays NULL until the post assigns it.
  EXPECT_TRUE(table_.FieldByName("FID").IsNull());
  table_.FieldByName("FNAME").SetAsString("铜芯电缆");
  table_.FieldByName("FPRICE").SetAsString("37,5");  // the dataset's decimal separator
  // Parsed with dd.MM.yyyy, so this is 3 April 2025, and it is printed back in the same form.
  table_.FieldByName("FDATE").SetAsString("03.04.2025");
  table_.FieldByName("FOK").SetAsBoolean(true);
  table_.FieldByName("FMEMO").SetAsString("备注 memo");
  // The value holds a zero byte, so its length of 6 is passed explicitly.
  table_.FieldByName("FPIC").SetAsBytes(std::string("\x00\x01\xFFpic", 6));
  EXPECT_TRUE(table_.Modified());
  EXPECT_EQ(table_.FieldByName("FMEMO").AsString(), "备注 memo");
  table_.Post();
  EXPECT_EQ(table_.State(), TKrxDataSetState::Browse);
  // The posted record is the current one, with its autoincrement value.
  EXPECT_EQ(table_.FieldByName("FID").AsInteger(), 1);
  EXPECT_EQ(table_.FieldByName("FPRICE").AsFloat(), 37.5);
  EXPECT_EQ(table_.FieldByName("FDATE").AsString(), "03.04.2025");
  EXPECT_TRUE(table_.FieldByName("FOK").AsBoolean());
  table_.Close();

  // Reconnecting makes the select below read what was stored, not what the table still holds.
  db_.Disconnect();
  db_.Connect();
  q_.SetSQLText("select FNAME, FQTY, FPRICE, FMEMO, FPIC, FOK from cqitem");
  q_.Open();
  EXPECT_EQ(q_.FieldByName("FNAME").AsString(), "铜芯电缆");
  EXPECT_EQ(q_.FieldByName("FQTY").AsInteger(), 7);
  EXPECT_EQ(q_.FieldByName("FPRICE").AsFloat(), 37.5);
  EXPECT_EQ(q_.FieldByName("FMEMO").AsString(), "备注 memo");
  EXPECT_EQ(q_.FieldByName("FPIC").AsBytes(), std::string("\x00\x01\xFFpic", 6));
  // The boolean's string form is "True".
  EXPECT_EQ(q_.FieldByName("FOK").AsString(), "True");
}

TEST_F(ClientDataSetEdit, EditPostsChangesAndCancelDropsThem) {
  Exec("insert into cqitem (FNAME, FQTY, FPIC) values ('a', 1, 'old')");
  Exec("insert into cqitem (FNAME, FQTY) values ('b', 2)");
  table_.Open();
  // Moves to the second row, 'b'.
  table_.Next();
  table_.Edit();
  EXPECT_EQ(table_.State(), TKrxDataSetState::Edit);
  table_.FieldByName("FQTY").SetAsInteger(20);
  // The date is set and read back as a plain double.
  table_.FieldByName("FDATE").SetAsDateTime(45000.0);
  table_.Post();
  EXPECT_EQ(table_.FieldByName("FNAME").AsString(), "b");
  EXPECT_EQ(table_.FieldByName("FQTY").AsInteger(), 20);
  EXPECT_DOUBLE_EQ(table_.FieldByName("FDATE").AsDateTime(), 45000.0);

  table_.First();
  table_.Edit();
  table_.FieldByName("FQTY").SetAsInteger(99);
  table_.FieldByName("FPIC").SetAsBytes("new");
  EXPECT_EQ(table_.FieldByName("FPIC").AsBytes(), "new");
  // Cancel restores both the integer and the blob to their stored values.
  table_.Cancel();
  EXPECT_EQ(table_.State(), TKrxDataSetState::Browse);
  EXPECT_EQ(table_.FieldByName("FQTY").AsInteger(), 1);
  EXPECT_EQ(table_.FieldByName("FPIC").AsBytes(), "old");

  // Clear makes a field NULL; moving posts the modified record.
  table_.Edit();
  table_.FieldByName("FPIC").Clear();
  table_.FieldByName("FQTY").Clear();
  table_.Next();
  EXPECT_EQ(table_.State(), TKrxDataSetState::Browse);
  // Row a's FQTY was cleared, so it shows empty. Row b keeps 20 from the earlier post.
  EXPECT_EQ(StoredRows(), (std::vector<std::string>{"1|a|", "2|b|20"}));
  q_.SetSQLText("select FID from cqitem where FPIC is null");
  q_.Open();
  // Row a's FPIC was cleared and row b's was never set, so both count.
  EXPECT_EQ(q_.RecordCount(), 2);
}

// Deleting b shows c, the next row. Deleting c, the last row, shows a, the prior one. Deleting a
// leaves the dataset empty and at Eof.
TEST_F(ClientDataSetEdit, DeleteShowsTheNextRowElseThePrior) {
  for (const char* name : {"a", "b", "c"}) Exec(std::string("insert into cqitem (FNAME) values ('") + name + "')");
  table_.Open();
  table_.Next();
  table_.Delete();
  EXPECT_EQ(table_.FieldByName("FNAME").AsString(), "c");
  table_.Delete();
  EXPECT_EQ(table_.FieldByName("FNAME").AsString(), "a");
  EXPECT_FALSE(table_.Eof());
  table_.Delete();
  EXPECT_TRUE(table_.IsEmpty());
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.RecordCount(), 0);
  EXPECT_EQ(StoredRows(), std::vector<std::string>{});
  // Editing an empty dataset inserts.
  table_.Edit();
  EXPECT_EQ(table_.State(), TKrxDataSetState::Insert);
}

// A failed post keeps the Insert state and its buffer, so the value can be corrected and posted
// again. Row b still gets FID 2, as the expected rows show.
TEST_F(ClientDataSetEdit, FailedPostKeepsTheRecordInEditing) {
  table_.Open();
  InsertNamed("a");
  table_.Insert();
  EXPECT_EQ(MessageOf([&] { table_.Post(); }),
            "Constraint '$C_NotNull$cqitem$FNAME' violated. Value in field 'FNAME' cannot be null - Native error: 21171");
  EXPECT_EQ(table_.State(), TKrxDataSetState::Insert);
  table_.FieldByName("FNAME").SetAsString("a");
  // The name 'a' already exists, so ix_name rejects it.
  EXPECT_NE(MessageOf([&] { table_.Post(); }).find("Duplicate found."), std::string::npos);
  table_.FieldByName("FNAME").SetAsString("b");
  table_.Post();
  EXPECT_EQ(StoredRows(), (std::vector<std::string>{"1|a|7", "2|b|7"}));
}

TEST_F(ClientDataSetEdit, MisuseAndReadOnlyDatasetsRaise) {
  Exec("insert into cqitem (FNAME) values ('a')");
  table_.Open();
  // Field setters raise while the dataset is browsing, but Post and Cancel below do nothing and do
  // not raise.
  EXPECT_EQ(MessageOf([&] { table_.FieldByName("FNAME").SetAsString("x"); }),
            "Dataset not in edit or insert mode - Native error: 22120");
  table_.Post();  // nothing to post while browsing
  table_.Cancel();
  table_.Close();

  // Read-only is set while the table is closed and applies once it opens.
  table_.SetReadOnly(true);
  table_.Open();
  // Edit, Insert and Delete are each called through a member pointer. Each raises the same error,
  // and the state stays Browse.
  for (auto action : {&TKrxDataSet::Edit, &TKrxDataSet::Insert, &TKrxDataSet::Delete}) {
    EXPECT_EQ(MessageOf([&] { (table_.*action)(); }), "Cannot modify a read-only dataset - Native error: 22121");
  }
  EXPECT_EQ(table_.State(), TKrxDataSetState::Browse);
  table_.Close();

  // A query's result is read-only, live or not.
  for (bool live : {false, true}) {
    q_.SetRequestLive(live);
    q_.SetSQLText("select * from cqitem");
    q_.Open();
    EXPECT_EQ(MessageOf([&] { q_.Edit(); }), "Cannot modify a read-only dataset - Native error: 22121");
    q_.Close();
  }
  // table_ was closed before the query loop, so the closed-dataset error comes back.
  EXPECT_EQ(MessageOf([&] { table_.Edit(); }), "Cannot perform this operation on a closed dataset - Native error: 22008");
}

// Row a is deleted through SQL while the open table is still positioned on it. Edit and Delete
// then report engine errors -6 and -7, and the state stays Browse.
TEST_F(ClientDataSetEdit, RecordDeletedBehindTheDatasetGivesItsError) {
  Exec("insert into cqitem (FNAME) values ('a')");
  Exec("insert into cqitem (FNAME) values ('b')");
  table_.Open();
  Exec("delete from cqitem where FNAME = 'a'");
  EXPECT_EQ(MessageOf([&] { table_.Edit(); }),
            "Krx Engine Error # -6 Error updating record - record was deleted by other process");
  EXPECT_EQ(table_.State(), TKrxDataSetState::Browse);
  EXPECT_EQ(MessageOf([&] { table_.Delete(); }),
            "Krx Engine Error # -7 Error deleting record - record was deleted by other process");
  // Editing starts from the record as stored now, not as it was shown.
  table_.Next();
  // The update happens after the table has moved onto b, so the value shown is out of date.
  Exec("update cqitem set FQTY = 5 where FNAME = 'b'");
  table_.Edit();
  EXPECT_EQ(table_.FieldByName("FQTY").AsInteger(), 5);
  table_.FieldByName("FPRICE").SetAsFloat(1.25);
  table_.Post();
  // The post keeps the FQTY of 5 read at Edit, not the value shown before it.
  EXPECT_EQ(StoredRows(), (std::vector<std::string>{"2|b|5"}));
}

TEST_F(ClientDataSetEdit, AppendRecordStoresBlobAndMemoValues) {
  table_.Open();
  TKrxVariant pic;
  pic.SetBytes(std::string("\x89PNG\x00\x01", 6), TKrxStorageType::Blob);
  // Values follow field order: FID, FNAME, FQTY, FPRICE, FDATE, FOK, FMEMO, FPIC. The empty
  // variants in FID and FQTY still end with an autoincrement value and the default 7.
  table_.AppendRecord({TKrxVariant(), TKrxVariant::FromUtf8("a"), TKrxVariant(), TKrxVariant(), TKrxVariant(),
                       TKrxVariant(), TKrxVariant::FromUtf8("铜芯"), pic});
  EXPECT_EQ(table_.FieldByName("FMEMO").AsString(), "铜芯");
  EXPECT_EQ(table_.FieldByName("FPIC").AsBytes(), std::string("\x89PNG\x00\x01", 6));
  EXPECT_EQ(table_.FieldByName("FQTY").AsInteger(), 7);
}

}  // namespace
}  // namespace krx
