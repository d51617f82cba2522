// BLOB, memo and wide memo columns through SQL: values stored by INSERT and
// UPDATE (literals, NULL, expressions, parameters), read back by SELECT and
// usable in conditions; an update that does not name a BLOB keeps it, and
// deleting rows frees their BLOB pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ExecTestDatabase.h"
#include "KrxDatabaseDataDisk.h"
#include "KrxException.h"
#include "KrxExecSession.h"
#include "KrxLocale.h"
#include "KrxProcessor.h"
#include "KrxResultCursor.h"
#include "KrxTableDataDisk.h"

namespace krx {
namespace {

// Most tests here create this table, which has one column of each BLOB kind beside an integer and
// a short varchar.
constexpr const char* kCreate =
    "CREATE TABLE TB (FID INTEGER, FNAME VARCHAR(20), FMEMO MEMO, FBLOB BLOB, FWIDE WIDEMEMO)";

// The SQL test database with what the BLOB tests look at besides rows.
class BlobDatabase : public test::ExecDatabase {
 public:
  // True when the table has no BLOB page left.
  bool NoBlobPages(const std::string& table) {
    auto t = TKrxDiskTableData::OpenTable(Data(), table);
    int32_t page = -1;
    int used = 0;
    // Only the result of FirstPage on the table's BLOB page index is used. page and used are not
    // looked at.
    return !t->BlobManager()->Index().FirstPage(0, page, used);
  }
  // The size of the database file on disk, compared to show that freed BLOB pages are used again.
  uintmax_t FileSize() const { return std::filesystem::file_size(Path()); }
};

// Each UTF-16 code unit becomes two bytes, low byte first. For example, 'A' (0x0041) gives 0x41
// then 0x00.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// A linear congruential step makes repeatable bytes, each taken from bits 16 to 23 of the state.
// With seed 3 the first state is 3310558080, and 3310558080 >> 16 = 50515, whose low byte 83 is
// stored.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(x >> 16);
  }
  return bytes;
}

// ---- values stored by INSERT and read back by SELECT ----

struct StoreCase {
  const char* name;
  const char* column;
  const char* valueSql;  // the VALUES expression
  // When true, SELECT must return NULL and bytes is not compared.
  bool null;
  std::string bytes;     // the stored bytes when not NULL
};

class ExecBlobStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(ExecBlobStoreTest, InsertStoresTheValueAndSelectReturnsIt) {
  const StoreCase& c = GetParam();
  BlobDatabase db;
  db.Run(kCreate);
  // Run returns the number of rows affected, here 1.
  ASSERT_EQ(db.Run(std::string("INSERT INTO TB (FID, ") + c.column + ") VALUES (1, " + c.valueSql + ")"), 1);
  auto result = db.Query(std::string("SELECT ") + c.column + " FROM TB");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->RowCount(), 1);
  TKrxVariant v = result->Value(0, 0);
  EXPECT_EQ(v.IsNull(), c.null);
  if (!c.null) {
    EXPECT_EQ(v.StringValue(), c.bytes);
  }
  // After reopening, IS NULL finds the row only in the NULL cases, and the value read again must
  // equal the one read before.
  db.Reopen();
  EXPECT_EQ(db.Rows(std::string("SELECT FID FROM TB WHERE ") + c.column + " IS NULL").size(), c.null ? 1u : 0u);
  auto again = db.Query(std::string("SELECT ") + c.column + " FROM TB");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->Value(0, 0).SameAs(v));
}

// Memo text is expected in the national code page and wide memo text as UTF-16LE. An empty memo
// reads back as NULL. MIMETOBIN decodes base64, so 'AAEC/w==' gives the bytes 00 01 02 FF. Each
// case is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Values, ExecBlobStoreTest,
    ::testing::Values(
        StoreCase{"MemoChineseInNationalCodePage", "FMEMO", "'型号规格 YJV 3*4'", false,
                  KrxUtf8ToGb("型号规格 YJV 3*4")},
        StoreCase{"MemoQuoteDoubled", "FMEMO", "'it''s'", false, "it's"},
        StoreCase{"MemoEmptyTextIsNull", "FMEMO", "''", true, ""},
        StoreCase{"MemoNull", "FMEMO", "NULL", true, ""},
        StoreCase{"MemoConcatenation", "FMEMO", "'铜芯' || '电缆'", false, KrxUtf8ToGb("铜芯电缆")},
        StoreCase{"MemoNumber", "FMEMO", "12", false, "12"},
        StoreCase{"WideMemoUtf16", "FWIDE", "'电缆 cable'", false, Utf16Le(u"电缆 cable")},
        StoreCase{"WideMemoNull", "FWIDE", "NULL", true, ""},
        StoreCase{"BlobFromText", "FBLOB", "'abc'", false, "abc"},
        StoreCase{"BlobFromMime", "FBLOB", "MIMETOBIN('AAEC/w==')", false, std::string("\x00\x01\x02\xff", 4)},
        StoreCase{"BlobNull", "FBLOB", "NULL", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- parameters, large and compressed values ----

TEST(ExecBlobTest, ParametersOfEveryKindAndValuesOfManyBlocks) {
  BlobDatabase db;
  // FMEMO uses 4096-byte blocks with zlib and FBLOB uses 8192-byte blocks, so the 300 KB values
  // below span many blocks.
  db.Run("CREATE TABLE TZ (FID INTEGER, FMEMO MEMO BLOBBLOCKSIZE 4096 BLOBCOMPRESSIONALGORITHM ZLIB, "
         "FBLOB BLOB BLOBBLOCKSIZE 8192, FWIDE WIDEMEMO)");
  std::string text;
  while (text.size() < 300 * 1024) text += KrxUtf8ToGb("铜芯聚氯乙烯绝缘电缆 BV-2.5 ");
  // 307207 bytes are 37 full 8192-byte blocks and 4103 bytes more, so the last block is only
  // partly filled.
  const std::string binary = Pattern(300 * 1024 + 7, 3);
  TKrxVariant memo, blob, wide;
  // The memo parameter is tagged as text blob and the BLOB parameter as raw blob. The wide memo
  // gets a plain string, which comes back as UTF-16LE after the insert.
  memo.SetBytes(text, TKrxStorageType::TextBlob);
  blob.SetBytes(binary, TKrxStorageType::Blob);
  wide = TKrxVariant::FromString(KrxUtf8ToGb("宽字符"));
  db.Params().Add("M").SetValue(memo);
  db.Params().Add("B").SetValue(blob);
  db.Params().Add("W").SetValue(wide);
  ASSERT_EQ(db.Run("INSERT INTO TZ VALUES (1, :M, :B, :W)"), 1);
  // The list is cleared so that adding "W" again later does not meet the old parameter of that
  // name.
  db.Params().Clear();
  db.Reopen();
  EXPECT_EQ(db.Bytes("SELECT FMEMO FROM TZ"), text);
  EXPECT_EQ(db.Bytes("SELECT FBLOB FROM TZ"), binary);
  EXPECT_EQ(db.Bytes("SELECT FWIDE FROM TZ"), Utf16Le(u"宽字符"));
  // A raw BLOB parameter goes into a wide memo as it is.
  TKrxVariant rawWide;
  // Bytes tagged as Blob are stored in FWIDE unchanged, not converted as text is.
  rawWide.SetBytes(Utf16Le(u"原样"), TKrxStorageType::Blob);
  db.Params().Add("W").SetValue(rawWide);
  ASSERT_EQ(db.Run("UPDATE TZ SET FWIDE = :W WHERE FID = 1"), 1);
  db.Params().Clear();
  EXPECT_EQ(db.Bytes("SELECT FWIDE FROM TZ"), Utf16Le(u"原样"));
  // The wide update leaves the memo of the same row intact.
  EXPECT_EQ(db.Bytes("SELECT FMEMO FROM TZ"), text);
}

// ---- UPDATE and DELETE ----

TEST(ExecBlobTest, UpdateKeepsUntouchedBlobsAndChangesNamedOnes) {
  BlobDatabase db;
  db.Run(kCreate);
  const std::string big = Pattern(150000, 9);
  TKrxVariant blob;
  blob.SetBytes(big, TKrxStorageType::Blob);
  db.Params().Add("B").SetValue(blob);
  db.Run("INSERT INTO TB VALUES (1, 'one', '第一', :B, '一')");
  db.Params().Clear();
  db.Run("INSERT INTO TB VALUES (2, 'two', '第二', 'small', '二')");

  // An update that names only FNAME must leave the 150000-byte BLOB of row 1 byte for byte.
  EXPECT_EQ(db.Run("UPDATE TB SET FNAME = 'uno' WHERE FID = 1"), 1);
  EXPECT_EQ(db.Bytes("SELECT FBLOB FROM TB WHERE FID = 1"), big);
  EXPECT_EQ(db.Rows("SELECT FNAME, FMEMO, FWIDE FROM TB WHERE FID = 1"), std::vector<std::string>{"uno|第一|一"});

  // || appends to the stored memo, and FWIDE = NULL clears the wide value, while FBLOB is left as
  // 'small'.
  EXPECT_EQ(db.Run("UPDATE TB SET FMEMO = FMEMO || '行', FWIDE = NULL WHERE FID = 2"), 1);
  EXPECT_EQ(db.Rows("SELECT FMEMO, FWIDE, FBLOB FROM TB WHERE FID = 2"), std::vector<std::string>{"第二行|NULL|small"});
  // Shrinking the large BLOB to 'tiny' must still read back correctly after the reopen.
  EXPECT_EQ(db.Run("UPDATE TB SET FBLOB = 'tiny' WHERE FID = 1"), 1);
  db.Reopen();
  EXPECT_EQ(db.Rows("SELECT FID, FNAME, FMEMO, FBLOB, FWIDE FROM TB ORDER BY FID"),
            (std::vector<std::string>{"1|uno|第一|tiny|一", "2|two|第二行|small|NULL"}));
}

TEST(ExecBlobTest, DeletingRowsAndClearingValuesFreesTheirPages) {
  BlobDatabase db;
  db.Run(kCreate);
  TKrxVariant blob;
  blob.SetBytes(Pattern(300 * 1024, 5), TKrxStorageType::Blob);
  db.Params().Add("B").SetValue(blob);
  db.Run("INSERT INTO TB (FID, FBLOB, FMEMO) VALUES (1, :B, 'a')");
  db.Params().Clear();
  db.Run("INSERT INTO TB (FID, FMEMO) VALUES (2, 'b')");
  // The file size is taken while the 300 KB BLOB is stored.
  const uintmax_t size = db.FileSize();
  EXPECT_FALSE(db.NoBlobPages("TB"));
  EXPECT_EQ(db.Run("DELETE FROM TB WHERE FID = 1"), 1);
  // Clearing the memo of row 2 removes the last BLOB value, after which the table must have no
  // BLOB page.
  EXPECT_EQ(db.Run("UPDATE TB SET FMEMO = NULL"), 1);
  EXPECT_TRUE(db.NoBlobPages("TB"));
  // The freed pages take the next large value: the file does not grow.
  db.Params().Add("B").SetValue(blob);
  db.Run("INSERT INTO TB (FID, FBLOB) VALUES (3, :B)");
  db.Params().Clear();
  // The same 300 KB value fits in the freed pages, so the size equals the one taken earlier.
  EXPECT_EQ(db.FileSize(), size);
  // Rows 2 and 3 remain, so a DELETE with no condition reports 2.
  EXPECT_EQ(db.Run("DELETE FROM TB"), 2);
  EXPECT_TRUE(db.NoBlobPages("TB"));
}

// ---- BLOB values in conditions and expressions (text compares in the
// national collation: 电缆 < 电线, 铝 < 铜) ----

struct QueryCase {
  const char* sql;
  std::vector<std::string> rows;
};

class ExecBlobQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ExecBlobQueryTest, Rows) {
  BlobDatabase db;
  db.Run(kCreate);
  // Row 2 has every BLOB column NULL, which the NULL, COUNT, DISTINCT and GROUP BY cases rely on.
  db.Run("INSERT INTO TB VALUES (1, 'a', '电缆 YJV', 'x1', '铜芯')");
  db.Run("INSERT INTO TB VALUES (2, 'b', NULL, NULL, NULL)");
  db.Run("INSERT INTO TB VALUES (3, 'c', '电线 BV', 'x3', '铝芯')");
  EXPECT_EQ(db.Rows(GetParam().sql), GetParam().rows) << GetParam().sql;
}

// LENGTH counts bytes in the national code page: two Chinese characters take 2*2, plus 1 space and
// 3 letters, making 8. DESC puts NULL last and DISTINCT puts it first. The self-join and the LIKE
// subquery match a memo only to itself.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ExecBlobQueryTest,
    ::testing::Values(
        QueryCase{"SELECT FID FROM TB WHERE FMEMO LIKE '%YJV%'", {"1"}},
        QueryCase{"SELECT FID FROM TB WHERE FMEMO LIKE '电%' ORDER BY FID", {"1", "3"}},
        QueryCase{"SELECT FID FROM TB WHERE FWIDE LIKE '铝%'", {"3"}},
        QueryCase{"SELECT FID FROM TB WHERE FMEMO IS NULL", {"2"}},
        QueryCase{"SELECT FID FROM TB WHERE FBLOB IS NOT NULL ORDER BY FID", {"1", "3"}},
        QueryCase{"SELECT FID FROM TB WHERE FMEMO = '电线 BV'", {"3"}},
        QueryCase{"SELECT FID FROM TB WHERE FID > 1 AND FMEMO IS NOT NULL", {"3"}},
        QueryCase{"SELECT FID, FMEMO FROM TB WHERE FID = 1", {"1|电缆 YJV"}},
        QueryCase{"SELECT FID FROM TB ORDER BY FMEMO DESC", {"3", "1", "2"}},
        QueryCase{"SELECT FID, FNAME FROM TB ORDER BY FID", {"1|a", "2|b", "3|c"}},
        QueryCase{"SELECT FID, (SELECT COUNT(*) FROM TB T2 WHERE T2.FMEMO LIKE TB.FMEMO) FROM TB WHERE FID = 3",
                  {"3|1"}},
        QueryCase{"SELECT FMEMO || '!' FROM TB WHERE FID = 3", {"电线 BV!"}},
        QueryCase{"SELECT UPPER(FMEMO) FROM TB WHERE FID = 1", {"电缆 YJV"}},
        QueryCase{"SELECT LENGTH(FMEMO) FROM TB WHERE FID = 1", {"8"}},
        QueryCase{"SELECT T1.FID FROM TB T1, TB T2 WHERE T1.FMEMO = T2.FMEMO ORDER BY T1.FID", {"1", "3"}},
        QueryCase{"SELECT DISTINCT FBLOB FROM TB ORDER BY FBLOB", {"NULL", "x1", "x3"}},
        QueryCase{"SELECT MIN(FMEMO), MAX(FWIDE) FROM TB", {"电缆 YJV|铜芯"}},
        QueryCase{"SELECT COUNT(FMEMO), COUNT(*) FROM TB", {"2|3"}},
        QueryCase{"SELECT FWIDE, COUNT(*) FROM TB GROUP BY FWIDE ORDER BY FWIDE", {"NULL|1", "铝芯|1", "铜芯|1"}}));

TEST(ExecBlobTest, ChangesChosenByABlobConditionAndCopiesBetweenTables) {
  BlobDatabase db;
  db.Run(kCreate);
  db.Run("CREATE TABLE TD (FID INTEGER, FMEMO MEMO, FBLOB BLOB)");
  db.Run("INSERT INTO TB VALUES (1, 'a', '电缆 YJV', 'x1', '铜芯')");
  db.Run("INSERT INTO TB VALUES (2, 'b', '电线 BV', 'x2', '铝芯')");
  // Only row 2's memo ends in BV, so one row changes.
  EXPECT_EQ(db.Run("UPDATE TB SET FNAME = 'z' WHERE FMEMO LIKE '%BV'"), 1);
  EXPECT_EQ(db.Rows("SELECT FID, FNAME, FMEMO, FBLOB FROM TB ORDER BY FID"),
            (std::vector<std::string>{"1|a|电缆 YJV|x1", "2|z|电线 BV|x2"}));
  // The wide memo values go into TD's plain memo. The byte check after the reopen shows them
  // stored in the national code page.
  EXPECT_EQ(db.Run("INSERT INTO TD SELECT FID, FWIDE, FBLOB FROM TB"), 2);
  EXPECT_EQ(db.Run("DELETE FROM TB WHERE FWIDE LIKE '铜%'"), 1);
  db.Reopen();
  EXPECT_EQ(db.Rows("SELECT FID, FMEMO, FBLOB FROM TD ORDER BY FID"),
            (std::vector<std::string>{"1|铜芯|x1", "2|铝芯|x2"}));
  EXPECT_EQ(db.Bytes("SELECT FMEMO FROM TD WHERE FID = 1"), KrxUtf8ToGb("铜芯"));
  EXPECT_EQ(db.Rows("SELECT FID, FMEMO FROM TB"), std::vector<std::string>{"2|电线 BV"});
  // A memo cannot be cast to BLOB, which gives #30077.
  EXPECT_EQ(db.Error("SELECT CAST(FMEMO AS BLOB) FROM TB"), "Cannot convert an expression to specified type: 'BLOB' #30077");
}

TEST(ExecBlobTest, SelectIntoCopiesBlobValues) {
  BlobDatabase db;
  db.Run(kCreate);
  db.Run("INSERT INTO TB VALUES (1, 'a', '备注', 'bytes', '宽')");
  // SELECT INTO creates TC. Emptying TB afterwards shows that TC holds its own copies.
  db.Run("SELECT FID, FMEMO, FBLOB, FWIDE INTO TC FROM TB");
  db.Run("DELETE FROM TB");
  EXPECT_EQ(db.Rows("SELECT * FROM TC"), std::vector<std::string>{"1|备注|bytes|宽"});
}

TEST(ExecBlobTest, AlterTableCarriesBlobValuesOver) {
  BlobDatabase db;
  db.Run(kCreate);
  const std::string big = Pattern(120000, 4);
  TKrxVariant blob;
  blob.SetBytes(big, TKrxStorageType::Blob);
  db.Params().Add("B").SetValue(blob);
  db.Run("INSERT INTO TB VALUES (1, 'a', '备注', :B, '宽')");
  db.Params().Clear();
  db.Run("INSERT INTO TB VALUES (2, 'b', NULL, NULL, NULL)");
  // Two restructures in a row, an ADD then a DROP, must carry the 120000-byte BLOB and the NULLs
  // of row 2 over.
  db.Run("ALTER TABLE TB ADD (FQTY FLOAT)");
  db.Run("ALTER TABLE TB DROP (FNAME)");
  db.Reopen();
  EXPECT_EQ(db.Bytes("SELECT FBLOB FROM TB WHERE FID = 1"), big);
  EXPECT_EQ(db.Rows("SELECT FID, FMEMO, FWIDE, FQTY FROM TB ORDER BY FID"),
            (std::vector<std::string>{"1|备注|宽|NULL", "2|NULL|NULL|NULL"}));
}

TEST(ExecBlobTest, KeyLookupAndFilteredScanReadTheKeptRowsValues) {
  BlobDatabase db;
  db.Run("CREATE TABLE TK (FID INTEGER PRIMARY KEY, FMEMO MEMO)");
  for (int i = 1; i <= 40; ++i)
    db.Run("INSERT INTO TK VALUES (" + std::to_string(i) + ", 'memo " + std::to_string(i) + "')");
  EXPECT_EQ(db.Rows("SELECT FMEMO FROM TK WHERE FID = 17"), std::vector<std::string>{"memo 17"});
  EXPECT_EQ(db.Rows("SELECT FMEMO FROM TK WHERE FID > 38 ORDER BY FID"),
            (std::vector<std::string>{"memo 39", "memo 40"}));
  // 'memo 3%' matches memo 3 and memo 30 to 39, which is 11 rows.
  EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM TK WHERE FMEMO LIKE 'memo 3%'"), std::vector<std::string>{"11"});
  // '%4' matches ids 4, 14, 24 and 34, so the maximum is 34.
  EXPECT_EQ(db.Rows("SELECT MAX(FID) FROM TK WHERE FMEMO LIKE '%4'"), std::vector<std::string>{"34"});
}

}  // namespace
}  // namespace krx
