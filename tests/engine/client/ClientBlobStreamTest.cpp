// The BLOB stream component over compressed and plain BLOB fields: values
// written through a stream are stored at Post and read back exactly after
// reopening; reading, seeking, overwriting inside a value, appending and
// truncating agree with a plain model of the bytes; misuse raises.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ClientTestMessage.h"
#include "KrxBLOBStream.h"
#include "KrxDatabase.h"
#include "KrxException.h"
#include "KrxQuery.h"
#include "KrxTable.h"
#include "KrxTempDir.h"

namespace krx {
namespace {

using test::MessageOf;

// Each step advances a linear congruential state and keeps the low four bits of its top byte, so
// every byte is 0 to 15. The same size and seed always give the same string, which lets a test
// rebuild the expected value.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Runs of repeated bytes, so that compression has something to do.
    bytes[i] = static_cast<char>((x >> 24) & 0x0F);
  }
  return bytes;
}

// Sizes the buffer from GetSize, rewinds to 0 and then trims to the count Read returned, so a
// short read shows up as a shorter string. The stream is left where the read stopped.
std::string ReadAll(TKrxStream& stream) {
  std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
  stream.SetPosition(0);
  int64_t got = stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

// ASSERT_EQ in a void helper ends only this helper on a short write; the calling test records the
// failure and carries on.
void WriteText(TKrxStream& stream, const std::string& bytes) {
  ASSERT_EQ(stream.Write(bytes.data(), static_cast<int64_t>(bytes.size())), static_cast<int64_t>(bytes.size()));
}

// Every TEST_P runs once for each field named in INSTANTIATE_TEST_SUITE_P: FZIP (zlib, 4096-byte
// blocks), FPLAIN (uncompressed) and FMEMO (memo).
class ClientBlobStream : public ::testing::TestWithParam<const char*> {
 protected:
  // Each test gets a new database file in its own temporary directory, holding only the empty
  // cqpic table, and starts with table_ open on it.
  void SetUp() override {
    db_.SetDatabaseName("QUOTE");
    db_.SetDatabaseFileName(dir_.File("streams"));
    db_.CreateDataBase();
    db_.Connect();
    TKrxQuery q;
    q.SetDatabaseName("QUOTE");
    q.SetSQLText("create table cqpic (FID integer, FZIP blob blobblocksize 4096 blobcompressionalgorithm zlib, "
                 "FPLAIN blob blobcompressionalgorithm none, FMEMO memo)");
    q.ExecSQL();
    table_.SetDatabaseName("QUOTE");
    table_.SetTableName("cqpic");
    table_.Open();
  }
  // Looked up by name on every call, so it also works after Reopen.
  TKrxField& Field() { return table_.FieldByName(GetParam()); }
  // Closes the table and reconnects, so whatever is read afterwards is what was stored.
  void Reopen() {
    table_.Close();
    db_.Disconnect();
    db_.Connect();
    table_.Open();
  }

  // Members are destroyed in reverse order, so table_ and then db_ go before the temporary
  // directory that holds their file.
  test::TempDir dir_;
  TKrxDatabase db_;
  TKrxTable table_{"KrxT"};
};

// 50*1024+17 = 51217 bytes fill 12 whole 4096-byte blocks of FZIP plus part of a 13th. Written as
// 51 pieces of 1000 bytes and a last piece of 217.
TEST_P(ClientBlobStream, WrittenValueIsStoredAtPostAndReadsBackAfterReopening) {
  const std::string value = Pattern(50 * 1024 + 17, 3);
  table_.Insert();
  table_.FieldByName("FID").SetAsInteger(1);
  {
    TKrxBLOBStream stream(Field(), TKrxBlobStreamMode::Write);
    // Written in pieces that do not meet the blocks' edges.
    for (size_t at = 0; at < value.size(); at += 1000)
      WriteText(stream, value.substr(at, 1000));
    EXPECT_EQ(stream.GetSize(), static_cast<int64_t>(value.size()));
    // Posted while the write stream is still in scope.
    table_.Post();
  }
  Reopen();
  EXPECT_EQ(Field().AsBytes(), value);
  TKrxBLOBStream reader(Field(), TKrxBlobStreamMode::Read);
  EXPECT_EQ(reader.GetSize(), static_cast<int64_t>(value.size()));
  // Bytes 4090 to 4109 cross the edge between the first and second 4096-byte blocks.
  reader.Seek(4090, kKrxSeekBeginning);
  std::string part(20, '\0');
  EXPECT_EQ(reader.Read(part.data(), 20), 20);
  EXPECT_EQ(part, value.substr(4090, 20));
  // Five bytes from the end, only 5 remain, so a request for 20 returns 5.
  reader.Seek(-5, kKrxSeekEnd);
  EXPECT_EQ(reader.Read(part.data(), 20), 5);
  EXPECT_EQ(part.substr(0, 5), value.substr(value.size() - 5));
}

TEST_P(ClientBlobStream, OverwriteAppendAndTruncateInsideAValue) {
  std::string model = Pattern(20000, 5);
  table_.AppendRecord({TKrxVariant::FromInt32(1)});
  table_.Edit();
  {
    // This stream is destroyed when the block ends, before the Post on the next line.
    TKrxBLOBStream stream(Field(), TKrxBlobStreamMode::ReadWrite);
    WriteText(stream, model);
  }
  table_.Post();
  EXPECT_EQ(Field().AsBytes(), model);

  table_.Edit();
  // This stream stays open through the Post and Reopen below.
  TKrxBLOBStream stream(Field(), TKrxBlobStreamMode::ReadWrite);
  EXPECT_EQ(ReadAll(stream), model);
  stream.Seek(4000, kKrxSeekBeginning);  // across a block edge
  WriteText(stream, "0123456789abcdefghij");
  model.replace(4000, 20, "0123456789abcdefghij");
  // The 20-byte write moved the position from 4000 to 4020.
  EXPECT_EQ(stream.GetPosition(), 4020);
  // Inside the value a write replaces bytes and does not insert, so the size stays at 20000.
  WriteText(stream, "+");
  model.replace(4020, 1, "+");
  // Writing at the end grows the value to 20004.
  stream.Seek(0, kKrxSeekEnd);
  WriteText(stream, "tail");
  model += "tail";
  EXPECT_EQ(ReadAll(stream), model);
  // Truncate cuts the value at the current position, dropping everything from byte 12345 on,
  // including the appended tail.
  stream.Seek(12345, kKrxSeekBeginning);
  stream.Truncate();
  model.resize(12345);
  EXPECT_EQ(stream.GetSize(), 12345);
  // The field shows the stored value until the post.
  EXPECT_EQ(Field().AsBytes().size(), 20000u);
  table_.Post();
  EXPECT_EQ(Field().AsBytes(), model);
  Reopen();
  EXPECT_EQ(Field().AsBytes(), model);
  EXPECT_EQ(ReadAll(*std::make_unique<TKrxBLOBStream>(Field(), TKrxBlobStreamMode::Read)), model);
}

// A Cancel while a write stream is open leaves the posted "kept". After the Cancel, writing
// through that same stream raises.
TEST_P(ClientBlobStream, CancelDropsWhatWasWrittenAndEmptyValuesAreNull) {
  table_.AppendRecord({TKrxVariant::FromInt32(1)});
  table_.Edit();
  {
    TKrxBLOBStream stream(Field(), TKrxBlobStreamMode::Write);
    WriteText(stream, "kept");
  }
  table_.Post();
  table_.Edit();
  {
    TKrxBLOBStream stream(Field(), TKrxBlobStreamMode::Write);
    WriteText(stream, "dropped");
    table_.Cancel();
    // The dataset's edit ended: the stream writes no more.
    EXPECT_EQ(MessageOf([&] { WriteText(stream, "x"); }), "Dataset not in edit or insert mode - Native error: 22120");
  }
  EXPECT_EQ(Field().AsBytes(), "kept");
  // A value written empty makes the field NULL.
  table_.Edit();
  { TKrxBLOBStream stream(Field(), TKrxBlobStreamMode::Write); }
  table_.Post();
  EXPECT_TRUE(Field().IsNull());
  TKrxBLOBStream reader(Field(), TKrxBlobStreamMode::Read);
  EXPECT_EQ(reader.GetSize(), 0);
}

// The three field names each TEST_P runs with.
INSTANTIATE_TEST_SUITE_P(Fields, ClientBlobStream, ::testing::Values("FZIP", "FPLAIN", "FMEMO"));

// FPIC is a blob with default settings. 'picture' is 7 bytes, which is the size checked after the
// first reader is gone.
TEST(ClientBlobStreamMisuse, ReadOnlyStreamsOneStreamPerFieldAndEditMode) {
  test::TempDir dir;
  TKrxDatabase db;
  db.SetDatabaseName("QUOTE");
  db.SetDatabaseFileName(dir.File("misuse"));
  db.CreateDataBase();
  db.Connect();
  TKrxQuery q;
  q.SetDatabaseName("QUOTE");
  q.SetSQLText("create table cqpic (FID integer, FPIC blob)");
  q.ExecSQL();
  q.SetSQLText("insert into cqpic values (1, 'picture')");
  q.ExecSQL();
  TKrxTable table;
  table.SetDatabaseName("QUOTE");
  table.SetTableName("cqpic");
  table.Open();
  TKrxField& pic = table.FieldByName("FPIC");
  // Opening a ReadWrite stream while the table is only browsing raises.
  EXPECT_EQ(MessageOf([&] { TKrxBLOBStream stream(pic, TKrxBlobStreamMode::ReadWrite); }),
            "Dataset not in edit or insert mode - Native error: 22120");
  {
    TKrxBLOBStream reader(pic, TKrxBlobStreamMode::Read);
    EXPECT_EQ(ReadAll(reader), "picture");
    EXPECT_EQ(MessageOf([&] { WriteText(reader, "x"); }), "Cannot write to read only stream - Native error: 10115");
    // A second stream on a field that already has one open raises, even in Read mode.
    EXPECT_EQ(MessageOf([&] { TKrxBLOBStream second(pic, TKrxBlobStreamMode::Read); }),
              "BLOB field already opened. FieldNo = 1, FieldName = FPIC - Native error: 22122");
  }
  // Once the first reader's scope has ended, the field can be opened again.
  TKrxBLOBStream again(pic, TKrxBlobStreamMode::Read);
  EXPECT_EQ(again.GetSize(), 7);

  // A query's result is read through a stream too.
  q.SetSQLText("select FPIC from cqpic");
  q.Open();
  TKrxBLOBStream fromResult(q.FieldByName("FPIC"), TKrxBlobStreamMode::Read);
  EXPECT_EQ(ReadAll(fromResult), "picture");
}

}  // namespace
}  // namespace krx
