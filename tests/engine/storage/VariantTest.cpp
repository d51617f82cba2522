/*
 * Tests the engine's value type: which values count as null, how dates and times are held as day
 * and millisecond counts, the fixed-width field bytes and the self-describing stored form values
 * are written in, number-to-text formatting, conversions and comparisons between kinds. The tests
 * share no state. Failures are shown either as an exception's message or as its native error code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "KrxException.h"
#include "KrxLocale.h"
#include "KrxVariant.h"

namespace krx {
namespace {

using S = TKrxStorageType;

// An empty string, wide string or byte string makes a null value rather than an empty one. A
// default-made value is a null of type Int32.
TEST(Variant, EmptyTextIsNull) {
  EXPECT_TRUE(TKrxVariant::FromString("").IsNull());
  EXPECT_TRUE(TKrxVariant::FromWideString(u"").IsNull());
  EXPECT_TRUE(TKrxVariant::FromBytes("", S::Blob).IsNull());
  EXPECT_FALSE(TKrxVariant::FromString("a").IsNull());
  TKrxVariant v;
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.Type(), S::Int32);
}

TEST(Variant, DayNumbersCountFromYearOne) {
  EXPECT_EQ(KrxEncodeDate(1, 1, 1), 1);
  EXPECT_EQ(KrxEncodeDate(1899, 12, 30), kKrxDateDelta);
  // February 30 is no date, and encodes to 0, one below the first day.
  EXPECT_EQ(KrxEncodeDate(2024, 2, 30), 0);
  int y, m, d;
  KrxDecodeDate(KrxEncodeDate(2024, 1, 5), &y, &m, &d);
  // Packs year, month and day into one number so one check covers all three: (2024*100+1)*100+5 =
  // 20240105.
  EXPECT_EQ((y * 100 + m) * 100 + d, 20240105);
  // 2024-01-05 12:00 as a date-time value.
  TKrxTimeStamp ts = KrxTimeStampFromDateTime(45296.5);
  EXPECT_EQ(ts.date, KrxEncodeDate(2024, 1, 5));
  // Time is milliseconds since midnight: the .5 of the date-time is half a day, 12*3600*1000 =
  // 43,200,000.
  EXPECT_EQ(ts.time, 12 * 3600 * 1000);
  EXPECT_DOUBLE_EQ(KrxDateTimeFromTimeStamp(ts), 45296.5);
}

TEST(Variant, FieldEncodingsAreLittleEndianAndZeroTerminated) {
  uint8_t buf[22];
  // 0x01020304 lands low byte first: buf[0] = 0x04 and buf[3] = 0x01.
  TKrxVariant::FromInt32(0x01020304).WriteField(buf, 4);
  EXPECT_EQ(buf[0], 0x04);
  EXPECT_EQ(buf[3], 0x01);

  // A field of 11 bytes keeps 10 characters and the terminator, so "KL" is cut off.
  TKrxVariant::FromString("abcdefghijKL").WriteField(buf, 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), "abcdefghij");

  // U+4E2D goes out as the UTF-16 bytes 0x2D, 0x4E, then 'A' as 0x41, 0x00, then a two-byte
  // terminator from buf[4].
  TKrxVariant::FromWideString(u"\u4e2dA").WriteField(buf, 22);
  EXPECT_EQ(buf[0], 0x2d);
  EXPECT_EQ(buf[1], 0x4e);
  EXPECT_EQ(buf[2], 'A');
  EXPECT_EQ(buf[4], 0);

  TKrxVariant::FromTimeStamp({KrxEncodeDate(2024, 1, 5), 1000}).WriteField(buf, 8);
  TKrxVariant back = TKrxVariant::ReadField(S::DateTime, buf, 8);
  EXPECT_EQ(back.AsTimeStamp(), (TKrxTimeStamp{KrxEncodeDate(2024, 1, 5), 1000}));

  // A boolean takes two bytes, true being 1 then 0.
  TKrxVariant::FromBoolean(true).WriteField(buf, 2);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[1], 0);
}

TEST(Variant, NationalTextIsNotCutInsideACharacter) {
  std::string gb = KrxUtf8ToGb("电缆");  // two GBK characters, 4 bytes
  ASSERT_EQ(gb.size(), 4u);
  uint8_t buf[4];
  // Three bytes would hold the first character and half of the second, so the half character is
  // dropped too.
  TKrxVariant::FromString(gb).WriteField(buf, 4);  // room for 3 bytes
  EXPECT_EQ(TKrxVariant::ReadField(S::String, buf, 4).AsUtf8(), "电");
}

TEST(Variant, ExtendedRoundTripsThroughTenBytes) {
  const long double kValues[] = {0.0L, 1.0L, -2.5L, 3.14159265358979323846L, 1e300L, 1e-300L};
  for (long double v : kValues) {
    uint8_t buf[10];
    KrxPutExtended(buf, 0, v);
    // Every value must come back exactly, with no rounding through double.
    EXPECT_EQ(KrxGetExtended(buf, 0), v);
  }
  uint8_t one[10];
  KrxPutExtended(one, 0, 1.0L);
  EXPECT_EQ(one[7], 0x80);  // explicit integer bit
  EXPECT_EQ(one[8], 0xFF);  // exponent 16383
  EXPECT_EQ(one[9], 0x3F);
}

TEST(Variant, StoredFormRoundTrips) {
  const TKrxVariant kValues[] = {
      TKrxVariant::Null(S::Date),
      TKrxVariant::FromInt32(-7),
      TKrxVariant::FromInt64(1LL << 40),
      TKrxVariant::FromDouble(2.25),
      TKrxVariant::FromCurrency(10.5),
      TKrxVariant::FromExtended(1.5L),
      TKrxVariant::FromBoolean(true),
      TKrxVariant::FromString(KrxUtf8ToGb("型号")),
      TKrxVariant::FromWideString(u"wide"),
      TKrxVariant::FromBytes("\x01\x02", S::Blob),
      TKrxVariant::FromDate(KrxEncodeDate(2000, 2, 29)),
      TKrxVariant::FromTime(1234),
      TKrxVariant::FromTimeStamp({5, 6}),
  };
  std::vector<uint8_t> out;
  // Values are written one after another into one buffer. ReadStored moves the offset past each
  // value it reads.
  for (const TKrxVariant& v : kValues) v.AppendStored(out);
  size_t offset = 0;
  for (const TKrxVariant& v : kValues) {
    TKrxVariant back = TKrxVariant::ReadStored(out.data(), out.size(), offset);
    EXPECT_TRUE(back.SameAs(v)) << v.AsString();
  }
  // The offset ends at the buffer's end, so no value read fewer or more bytes than were written.
  EXPECT_EQ(offset, out.size());
  // u8 type, u8 null, i32 length, bytes with terminator.
  std::vector<uint8_t> one;
  TKrxVariant::FromString("ab").AppendStored(one);
  // The length, 3, counts 'a', 'b' and the terminator.
  EXPECT_EQ(one, (std::vector<uint8_t>{3, 0, 3, 0, 0, 0, 'a', 'b', 0}));
  size_t cut = 0;
  // Five bytes end inside the length field, so the read must throw rather than read past the end.
  EXPECT_THROW(TKrxVariant::ReadStored(one.data(), 5, cut), EKrxException);
}

TEST(Variant, ConversionsBetweenKinds) {
  EXPECT_EQ(TKrxVariant::FromString("  42 ").AsInt64(), 42);
  EXPECT_DOUBLE_EQ(TKrxVariant::FromString("1.5e2").AsDouble(), 150.0);
  EXPECT_EQ(TKrxVariant::FromDouble(0.1).AsString(), "0.1");
  EXPECT_EQ(TKrxVariant::FromDouble(100).AsString(), "100");
  EXPECT_EQ(TKrxVariant::FromString("2024-01-05").AsDate(), KrxEncodeDate(2024, 1, 5));
  EXPECT_EQ(TKrxVariant::FromDate(KrxEncodeDate(2024, 1, 5)).AsString(), "2024-01-05");
  EXPECT_EQ(TKrxVariant::FromString("2024-01-05 08:30:00").AsTime(), (8 * 60 + 30) * 60000);
  EXPECT_EQ(TKrxVariant::FromInt32(7).ConvertedTo(S::String).StringValue(), "7");
  EXPECT_EQ(TKrxVariant::FromString(KrxUtf8ToGb("电")).AsWideString(), u"\u7535");
  TKrxVariant null = TKrxVariant::Null(S::Int32);
  // Converting a null keeps it null and only changes its type.
  null.ConvertTo(S::String);
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(null.Type(), S::String);
  try {
    TKrxVariant::FromString("abc").AsInt64();
    FAIL();
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "Cannot convert value 'abc' of type STRING to type LARGEINT");
  }
  EXPECT_THROW(TKrxVariant::Null(S::Int32).AsInt64(), EKrxException);
}

// A number of days past what a date can count is refused, not wrapped.
// Numbers are written as "%.*Lg" writes them, whichever way they are made:
// prices and amounts of a few decimals, values a double cannot hold
// exactly, and the limits of plain notation.
TEST(Variant, NumbersAreWrittenAsPrintfWritesThem) {
  // Builds the expected text with snprintf. "-0" is expected as "0", so negative zero is written
  // without its sign.
  auto printf = [](long double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Lg", digits, v);
    return std::string(std::string(buf) == "-0" ? "0" : buf);
  };
  const long double kValues[] = {0, -0.0L, 1, -1, 12.5, 0.1, 0.2, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1980, 100000,
                                 0.0001, 0.00012, 0.00001, 1e14, 999999999999999.0L, 1e15, 1e16, 123456.7891,
                                 -3.2, 1250.005, 99999999999.9999L, 0.5, 2.675, 1e-300, 12345678901234.5L};
  for (long double v : kValues)
    for (int digits : {15, 6, 18}) EXPECT_EQ(KrxFloatToString(v, digits), printf(v, digits)) << digits;
  // A fixed seed makes any failing case the same on every run.
  std::mt19937_64 random(20241213);
  for (int i = 0; i < 200000; ++i) {
    const int decimals = static_cast<int>(random() % 6);
    const auto whole = static_cast<int64_t>(random() % 100000000000LL) - 50000000000LL;
    // Whole numbers of up to ±5e10, divided by 10 to a power from 0 to 10, give the amounts and
    // prices of a few decimals.
    double v = static_cast<double>(whole) / std::pow(10.0, decimals + static_cast<int>(random() % 6));
    // Every seventh case instead takes a 53-bit random mantissa scaled by 2^-0 to 2^-79, which
    // binary holds exactly but decimal needs many digits for.
    if (i % 7 == 0) v = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80));
    ASSERT_EQ(KrxFloatToString(v, 15), printf(v, 15)) << i;
  }
}

TEST(Variant, NumbersBeyondTheDayCountAreNoDates) {
  // An integer converts as a day count past the day kKrxDateDelta stands for, so 0 becomes
  // kKrxDateDelta.
  EXPECT_EQ(TKrxVariant::FromInt64(0).AsDate(), kKrxDateDelta);
  // The largest accepted integer brings the day number to exactly INT32_MAX. One more would
  // overflow it.
  EXPECT_EQ(TKrxVariant::FromInt64(INT32_MAX - int64_t{kKrxDateDelta}).AsDate(), INT32_MAX);
  const TKrxVariant kRefused[] = {TKrxVariant::FromInt64(INT32_MAX - int64_t{kKrxDateDelta} + 1),
                                  TKrxVariant::FromInt64(INT64_MAX), TKrxVariant::FromInt64(INT64_MIN),
                                  TKrxVariant::FromDouble(1e20), TKrxVariant::FromDouble(-1e20),
                                  TKrxVariant::FromDouble(std::nan(""))};
  // Each of these, including huge doubles and NaN, must be refused with CannotConvertValue rather
  // than wrapped.
  for (const TKrxVariant& v : kRefused) {
    try {
      v.AsTimeStamp();
      ADD_FAILURE() << v.AsString() << " became a date";
    } catch (const EKrxException& e) {
      EXPECT_EQ(e.NativeError(), KrxErrorCode(KrxError::CannotConvertValue)) << v.AsString();
    }
  }
}

TEST(Variant, CompareAfterPromotion) {
  EXPECT_LT(TKrxVariant::Compare(TKrxVariant::FromInt32(2), TKrxVariant::FromDouble(2.5)), 0);
  // The string is converted to the other value's kind before comparing, so 10 equals "10".
  EXPECT_EQ(TKrxVariant::Compare(TKrxVariant::FromInt32(10), TKrxVariant::FromString("10")), 0);
  EXPECT_EQ(TKrxVariant::Compare(TKrxVariant::FromDate(KrxEncodeDate(2024, 1, 5)),
                                 TKrxVariant::FromString("2024-01-05")),
            0);
  EXPECT_GT(TKrxVariant::Compare(TKrxVariant::FromBoolean(true), TKrxVariant::FromBoolean(false)), 0);
  // Passing true as the third argument compares without case. Without it case counts, and "abc"
  // sorts before "ABC".
  EXPECT_EQ(TKrxVariant::Compare(TKrxVariant::FromString("abc"), TKrxVariant::FromString("ABC"), true), 0);
  EXPECT_LT(TKrxVariant::Compare(TKrxVariant::FromString("abc"), TKrxVariant::FromString("ABC")), 0);
  try {
    // A blob and a number have no common kind, so Compare throws instead of ordering them.
    TKrxVariant::Compare(TKrxVariant::FromBytes("x", S::Blob), TKrxVariant::FromInt32(1));
    FAIL();
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "Cannot compare Incompatible DataTypes: 'BLOB' and 'INTEGER'");
    EXPECT_EQ(e.NativeError(), 30044);
  }
  try {
    // A null operand is refused, not ordered before or after other values.
    TKrxVariant::Compare(TKrxVariant(), TKrxVariant::FromInt32(1));
    FAIL();
  } catch (const EKrxException& e) {
    EXPECT_EQ(e.Message(), "Value is Null");
  }
}

}  // namespace
}  // namespace krx
