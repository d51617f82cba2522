#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "KrxLocale.h"

namespace krx {
namespace {

TEST(Locale, Gb18030RoundTripsAndUsesTwoBytesForGbk) {
  const std::string utf8 = "Velmor电缆销售开单系统";
  std::string gb = KrxUtf8ToGb(utf8);
  EXPECT_EQ(gb.size(), 6u + 8u * 2u);
  EXPECT_EQ(KrxGbToUtf8(gb), utf8);
  EXPECT_EQ(KrxUtf16ToGb(KrxGbToUtf16(gb)), gb);
  // A character outside GBK takes four bytes.
  EXPECT_EQ(KrxUtf8ToGb("😀").size(), 4u);
  std::string mixed = KrxUtf8ToGb("a电😀");
  EXPECT_EQ(KrxGbCharLength(mixed, 0), 1u);
  EXPECT_EQ(KrxGbCharLength(mixed, 1), 2u);
  EXPECT_EQ(KrxGbCharLength(mixed, 3), 4u);
}

// UTF-8 of one code point, as the client hands text in.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The conversion to GB18030 gives what ICU gives for the whole text through
// UTF-16, for every character (each met twice, so remembered ones count
// too), between ASCII, and for malformed UTF-8.
TEST(Locale, Utf8ToGb18030AgreesWithIcuForEveryCharacter) {
  auto viaIcu = [](std::string_view utf8) { return KrxUtf16ToGb(KrxUtf8ToUtf16(utf8)); };
  std::string text;
  for (char32_t c = 0x80; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 97)) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text += Utf8Of(c);
    if (c % 64 == 0) text += "a'b ";
    if (text.size() > 60000) {
      ASSERT_EQ(KrxUtf8ToGb(text), viaIcu(text)) << "up to U+" << std::hex << static_cast<uint32_t>(c);
      ASSERT_EQ(KrxUtf8ToGb(text), viaIcu(text)) << "again, up to U+" << std::hex << static_cast<uint32_t>(c);
      text.clear();
    }
  }
  EXPECT_EQ(KrxUtf8ToGb(text), viaIcu(text));
  const std::string kMalformed[] = {"a\xC0\xAF" "b", "\xE2\x82", "x\xED\xA0\x80y", "\xF4\x90\x80\x80",
                                    "\xFF", "\xE7\x94\xB5\xE7", "\x80\x80\xE7\x94\xB5"};
  for (const std::string& bad : kMalformed) EXPECT_EQ(KrxUtf8ToGb(bad), viaIcu(bad)) << bad;
  EXPECT_EQ(KrxUtf8ToGb(""), "");
}

// Reading GB18030 gives what ICU gives for the whole text: every two-byte
// character between ASCII, four-byte characters, and malformed bytes.
TEST(Locale, ReadingGb18030AgreesWithIcuForEveryTwoByteCharacter) {
  auto viaIcu = [](std::string_view gb) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("GB18030", &status);
    std::u16string out(gb.size() * 2 + 2, u'\0');
    const int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                    gb.data(), static_cast<int32_t>(gb.size()), &status);
    ucnv_close(cnv);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.resize(n);
    return out;
  };
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    std::string text;
    for (unsigned trail = 0x00; trail <= 0xFF; ++trail) {
      if (trail == 0) continue;
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      ASSERT_EQ(KrxGbToUtf16(pair), viaIcu(pair)) << std::hex << lead << " " << trail;
      ASSERT_EQ(KrxGbToUtf8(pair), KrxUtf16ToUtf8(viaIcu(pair))) << std::hex << lead << " " << trail;
      if (trail >= 0x40 && trail != 0x7F && trail != 0xFF) text += pair + "a";
    }
    ASSERT_EQ(KrxGbToUtf16(text), viaIcu(text)) << "lead " << std::hex << lead;
    ASSERT_EQ(KrxGbToUtf8(text), KrxUtf16ToUtf8(viaIcu(text))) << "lead " << std::hex << lead;
  }
  const std::string kOther[] = {KrxUtf8ToGb("a电😀缆"), "\x81\x30\x81\x30x", "\xB5\xE7\x81", "\x81",
                                "\xFF\xB5\xE7", "\xB5\x30\xB5\xE7", ""};
  for (const std::string& gb : kOther) {
    EXPECT_EQ(KrxGbToUtf16(gb), viaIcu(gb));
    EXPECT_EQ(KrxGbToUtf8(gb), KrxUtf16ToUtf8(viaIcu(gb)));
  }
}

TEST(Locale, ChineseOrderPutsLatinFirstAndHanziByPinyin) {
  // Expected order: symbols, digits, Latin (lower before upper), then Chinese
  // by pinyin: 啊 (a), 电 (dian), 缆 (lan), 中 (zhong).
  const std::vector<std::string> expected = {"-", "1", "a", "A", "b", "啊", "电", "缆", "中"};
  std::vector<std::string> gb;
  for (const auto& s : expected) gb.push_back(KrxUtf8ToGb(s));
  std::vector<std::string> sorted = gb;
  std::reverse(sorted.begin(), sorted.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& a, const std::string& b) { return KrxCompareStrings(a, b) < 0; });
  EXPECT_EQ(sorted, gb);
}

TEST(Locale, CaseInsensitiveComparisonIgnoresOnlyCase) {
  EXPECT_EQ(KrxCompareStrings("abc", "ABC", true), 0);
  EXPECT_NE(KrxCompareStrings("abc", "ABC", false), 0);
  EXPECT_LT(KrxCompareStrings("abc", "abd", true), 0);
  EXPECT_EQ(KrxCompareWideStrings(u"Äb", u"äB", true), 0);
  EXPECT_EQ(KrxCompareStrings(KrxUtf8ToGb("电缆"), KrxUtf8ToGb("电缆")), 0);
}

// Dates, numbers and codes of digits and separators compare the way the
// collator orders them: every pair of short texts, then random long ones,
// with and without case, against the collator on the same text as UTF-16.
TEST(Locale, DigitsAndSeparatorsCompareAsTheCollatorOrdersThem) {
  const std::string alphabet = " -./0123456789";
  std::vector<std::string> texts = {""};
  for (char c : alphabet) texts.push_back(std::string(1, c));
  for (char c : alphabet)
    for (char d : alphabet) texts.push_back(std::string{c, d});
  std::mt19937 random(20241231);
  for (int i = 0; i < 400; ++i) {
    std::string text(3 + random() % 10, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  // Longer texts with one character the bytes would misplace (':' and the
  // letters collate below or above the digits other than in bytes).
  for (const char* text : {"2024-03-01", "2024-3-1", "2024/12/31", "2024-03-01 10:00", "2024-03-01 1000",
                           "20240301a", "20240301A", "1234567:", "12345678", "123456789:0", "a2345678", "1234,678"})
    texts.push_back(text);
  for (bool caseInsensitive : {false, true})
    for (const std::string& a : texts)
      for (const std::string& b : texts) {
        const std::u16string wa(a.begin(), a.end()), wb(b.begin(), b.end());
        ASSERT_EQ(KrxCompareStrings(a, b, caseInsensitive), KrxCompareWideStrings(wa, wb, caseInsensitive))
            << "'" << a << "' / '" << b << "'";
      }
  // A letter among them leaves it to the collator: "1a" < "1A" < "1b".
  EXPECT_LT(KrxCompareStrings("2024-1a", "2024-1A"), 0);
  EXPECT_LT(KrxCompareStrings("2024-1A", "2024-1b"), 0);
}

// Two GBK characters whose trail bytes are 'A' (0x41) and 'a' (0x61) are
// different characters: names compare letters without regard to case, but
// never a byte inside a national character.
TEST(Locale, NamesCompareWithoutCaseCharacterByCharacter) {
  const std::string withA = "\xB0\x41", withLowerA = "\xB0\x61";
  ASSERT_NE(KrxGbToUtf8(withA), KrxGbToUtf8(withLowerA));
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case kCases[] = {
      {"cqsalebill", "CQSaleBill", true},
      {withA, withLowerA, false},
      {"t" + withA, "T" + withA, true},
      {withA + "x", withA + "X", true},
      {withLowerA + "b", withA + "B", false},
      {KrxUtf8ToGb("销售单"), KrxUtf8ToGb("销售单"), true},
      {"a", "ab", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(KrxSameName(c.a, c.b), c.same) << KrxGbToUtf8(c.a) << " / " << KrxGbToUtf8(c.b);
    EXPECT_EQ(KrxNameKey(c.a) == KrxNameKey(c.b), c.same) << KrxGbToUtf8(c.a) << " / " << KrxGbToUtf8(c.b);
  }
  EXPECT_EQ(KrxNameKey("t" + withLowerA + "x"), "T" + withLowerA + "X");
}

TEST(Locale, UpperCasingKeepsChineseAndMapsAccentedLetters) {
  EXPECT_EQ(KrxGbToUtf8(KrxUpperString(KrxUtf8ToGb("yjv电缆é"))), "YJV电缆É");
  EXPECT_EQ(KrxUpperString("abc-1"), "ABC-1");
  EXPECT_EQ(KrxLowerString("ABC"), "abc");
  EXPECT_EQ(KrxUpperWideString(u"ä"), u"Ä");
}

}  // namespace
}  // namespace krx
