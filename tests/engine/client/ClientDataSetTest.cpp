// Walking rows and reading fields of a dataset.
#include <gtest/gtest.h>

#include "ClientRowSetDataSet.h"
#include "KrxException.h"
#include "KrxLocale.h"

namespace krx {
namespace {

using test::RowSetDataSet;

// The second field's name goes into the definitions converted from UTF-8 to GB, with width 40.
// FieldNames later returns it in UTF-8.
TKrxFieldDefs ProductDefs() {
  TKrxFieldDefs defs;
  defs.Add("FItemID", TKrxAdvancedType::Integer);
  defs.Add(KrxUtf8ToGb("型号规格"), TKrxAdvancedType::String, 40);
  defs.Add("FPrice", TKrxAdvancedType::Double);
  defs.Add("FDate", TKrxAdvancedType::Date);
  return defs;
}

// Row i holds i, "YJV-i×4", i*1.5 and 2024-01-i, so row 3 is 3, "YJV-3×4", 4.5, 2024-01-03. A
// count of 0 gives an empty row set.
std::unique_ptr<TKrxRowSet> Products(int count) {
  auto rows = std::make_unique<TKrxRowSet>(ProductDefs());
  for (int i = 1; i <= count; ++i) {
    rows->AppendRow({TKrxVariant::FromInt32(i), TKrxVariant::FromUtf8("YJV-" + std::to_string(i) + "×4"),
                     TKrxVariant::FromDouble(i * 1.5), TKrxVariant::FromDate(KrxEncodeDate(2024, 1, i))});
  }
  return rows;
}

// With no rows the dataset is at Bof and Eof at once. Its getters return "" or 0 instead of
// raising, and field names match in any case.
TEST(ClientDataSet, EmptyResultIsAtEndAtOnceAndReadsEmpty) {
  RowSetDataSet data([] { return Products(0); });
  data.Open();
  EXPECT_TRUE(data.Eof());
  EXPECT_TRUE(data.Bof());
  EXPECT_EQ(data.RecordCount(), 0);
  EXPECT_EQ(data.FieldByName("fitemid").AsString(), "");
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 0);
  EXPECT_EQ(data.FieldByName("fprice").AsFloat(), 0.0);
  EXPECT_EQ(data.FieldByName("fdate").AsDateTime(), 0.0);
  data.Next();
  EXPECT_TRUE(data.Eof());
}

TEST(ClientDataSet, NullValueReadsEmptyAsMaxOverAnEmptyTableDoes) {
  // The one row of "select max(x) as x from t" over an empty table.
  TKrxFieldDefs defs;
  defs.Add("FItemID", TKrxAdvancedType::Integer);
  RowSetDataSet data([defs] {
    auto rows = std::make_unique<TKrxRowSet>(defs);
    rows->AppendRow({TKrxVariant::Null(TKrxStorageType::Int32)});
    return rows;
  });
  data.Open();
  ASSERT_FALSE(data.Eof());
  EXPECT_TRUE(data.FieldByName("FITEMID").IsNull());
  EXPECT_EQ(data.FieldByName("FITEMID").AsString(), "");
  EXPECT_EQ(data.FieldByName("FITEMID").AsInteger(), 0);
}

// Last sets Eof while still showing row 3. Of the three Prior calls, two reach row 1 and the third
// stops there with Bof set.
TEST(ClientDataSet, WalksRowsForwardAndBack) {
  RowSetDataSet data([] { return Products(3); });
  data.Open();
  EXPECT_EQ(data.RecordCount(), 3);
  std::vector<int> seen;
  for (data.First(); !data.Eof(); data.Next()) seen.push_back(data.FieldByName("FItemID").AsInteger());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // Past the end the last row stays on show, and Prior steps from it.
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 3);
  data.Prior();
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 2);
  data.Last();
  EXPECT_TRUE(data.Eof());
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 3);
  data.Prior();
  data.Prior();
  data.Prior();
  EXPECT_TRUE(data.Bof());
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 1);
}

TEST(ClientDataSet, FieldsInOrderByNameWithNationalNames) {
  RowSetDataSet data([] { return Products(2); });
  data.Open();
  EXPECT_EQ(data.FieldCount(), 4);
  EXPECT_EQ(data.FieldNames(), (std::vector<std::string>{"FItemID", "型号规格", "FPrice", "FDate"}));
  EXPECT_EQ(data.FieldByName("型号规格").AsString(), "YJV-1×4");
  // The price of row 1 is 1.5.
  EXPECT_EQ(data.FieldByName("FPRICE").AsString(), "1.5");
  TKrxFormatSettings settings;
  settings.shortDateFormat = "yyyy-MM-dd";
  data.SetFormatSettings(settings);
  EXPECT_EQ(data.FieldByName("fdate").AsString(), "2024-01-01");
  EXPECT_EQ(data.FieldByName("FPrice").AsInteger(), 2);  // 1.5 rounds
  try {
    data.FieldByName("FNoSuch");
    FAIL() << "no error";
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "Field 'FNoSuch' not found");
  }
}

// A closed dataset reports 0 rows and 0 fields, both before Open and after Close.
TEST(ClientDataSet, ClosedDataSetCountsNoRows) {
  RowSetDataSet data([] { return Products(5); });
  EXPECT_EQ(data.RecordCount(), 0);
  data.Open();
  EXPECT_EQ(data.RecordCount(), 5);
  data.Close();
  EXPECT_EQ(data.RecordCount(), 0);
  EXPECT_EQ(data.FieldCount(), 0);
}

// From the cases shown, Locate's first option matches the lower-case "yjv-3×4" regardless of case,
// and its second option matches "YJV-5" as a prefix of "YJV-5×4". A Locate that fails leaves the
// position where it was.
TEST(ClientDataSet, LocateLookupFilterAndBookmarks) {
  RowSetDataSet data([] { return Products(5); });
  data.Open();
  EXPECT_TRUE(data.Locate("型号规格", {TKrxVariant::FromUtf8("yjv-3×4")}, {true, false}));
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 3);
  TKrxRecordID mark = data.GetBookmark();
  EXPECT_FALSE(data.Locate("FItemID", {TKrxVariant::FromInt32(99)}));
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 3);  // stays
  EXPECT_TRUE(data.Locate("型号规格", {TKrxVariant::FromUtf8("YJV-5")}, {false, true}));
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 5);
  data.GotoBookmark(mark);
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 3);

  // For row 4, Lookup returns FPrice then FItemID, in the order the list names them, so found[0]
  // is 4*1.5 = 6.0.
  std::vector<TKrxVariant> found = data.Lookup("FItemID", {TKrxVariant::FromInt32(4)}, "FPrice;FItemID");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].AsDouble(), 6.0);
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 3);  // Lookup does not move

  // With the even-item filter only rows 2 and 4 count and are walked.
  data.SetFilter([](TKrxDataSet& d) { return d.FieldByName("FItemID").AsInteger() % 2 == 0; });
  EXPECT_EQ(data.RecordCount(), 2);
  std::vector<int> seen;
  for (data.First(); !data.Eof(); data.Next()) seen.push_back(data.FieldByName("FItemID").AsInteger());
  EXPECT_EQ(seen, (std::vector<int>{2, 4}));
}

TEST(ClientDataSet, RecordNumbersCountRowsThroughTheFilter) {
  RowSetDataSet data([] { return Products(5); });
  // RecNo is 0 while the dataset is closed and 1 on the first row after Open.
  EXPECT_EQ(data.RecNo(), 0);
  data.Open();
  EXPECT_EQ(data.RecNo(), 1);
  data.Next();
  data.Next();
  EXPECT_EQ(data.RecNo(), 3);
  data.Next();  // reading the number leaves the walk where it was
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 4);

  struct Case {
    int64_t set;
    int expectedItem;
    int64_t expectedRecNo;
  };
  // SetRecNo clamps into the rows that exist: 9 goes to row 5, and 0 or -3 go to row 1. It never
  // leaves the dataset at Eof while rows exist.
  for (const Case& c : {Case{2, 2, 2}, Case{5, 5, 5}, Case{9, 5, 5}, Case{0, 1, 1}, Case{-3, 1, 1}}) {
    data.SetRecNo(c.set);
    EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), c.expectedItem) << c.set;
    EXPECT_EQ(data.RecNo(), c.expectedRecNo) << c.set;
    EXPECT_FALSE(data.Eof()) << c.set;
  }
  // After 9 clamps to row 5, Next sets Eof, and Prior then steps back to row 4.
  data.SetRecNo(9);
  data.Next();
  EXPECT_TRUE(data.Eof());
  data.Prior();
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 4);

  // The odd-item filter leaves rows 1, 3 and 5. Record number 3 is item 5, and Prior gives record
  // 2, which is item 3.
  data.SetFilter([](TKrxDataSet& d) { return d.FieldByName("FItemID").AsInteger() % 2 == 1; });
  data.SetRecNo(3);
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 5);
  data.Prior();
  EXPECT_EQ(data.RecNo(), 2);
  EXPECT_EQ(data.FieldByName("FItemID").AsInteger(), 3);

  // When the filter passes no rows, SetRecNo leaves the dataset at Eof with RecNo 0 and empty
  // field values.
  data.SetFilter([](TKrxDataSet&) { return false; });
  data.SetRecNo(1);
  EXPECT_TRUE(data.Eof());
  EXPECT_EQ(data.RecNo(), 0);
  EXPECT_EQ(data.FieldByName("FItemID").AsString(), "");
}

TEST(ClientDataSet, RecordBufferCarriesThePositionBehindTheFields) {
  RowSetDataSet data([] { return Products(2); });
  data.Open();
  data.Next();
  const TKrxLocalCursor& cursor = *data.Cursor();
  // Each record buffer holds the fields' memory size plus 7 further bytes. The row position is
  // read from the buffer at PositionOffset and the bookmark flag at BookmarkFlagOffset.
  EXPECT_EQ(cursor.RecordBufferSize(), data.FieldDefs().MemoryRecordSize() + 7);
  TKrxRecordID position = TKrxLocalCursor::BufferPosition(data.CurrentRecord(), cursor.PositionOffset());
  EXPECT_EQ(position.pageNo, 1);
  EXPECT_EQ(data.CurrentRecord()[cursor.BookmarkFlagOffset()], 0);
  // Bookmarks compare by pageNo first, so {1,9} comes before {2,0}. The second member decides only
  // when pages are equal, so {2,0} comes before {2,1}.
  EXPECT_LT(KrxCompareBookmarks({1, 9}, {2, 0}), 0);
  EXPECT_LT(KrxCompareBookmarks({2, 0}, {2, 1}), 0);
}

}  // namespace
}  // namespace krx
