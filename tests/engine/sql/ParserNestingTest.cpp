// Deeply nested text: statements nested as deep as people and tools write
// them parse; text nested beyond that raises the nesting error rather than
// overflowing the stack of the recursive-descent parsers.
#include <gtest/gtest.h>

#include <string>

#include "KrxException.h"
#include "KrxProcessor.h"

namespace krx {
namespace {

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

struct NestingCase {
  const char* name;
  std::string (*text)(int depth);
};

const NestingCase kCases[] = {
    {"parentheses", [](int n) { return "select " + Repeat("(", n) + "1" + Repeat(")", n) + " from t"; }},
    {"conditions", [](int n) { return "select * from t where " + Repeat("(a = 1 or ", n) + "b = 2" + Repeat(")", n); }},
    {"subqueries",
     [](int n) { return "select * from t where a in " + Repeat("(select b from u where b in ", n) + "(1)" + Repeat(")", n); }},
    {"derived tables", [](int n) { return "select * from " + Repeat("(select * from ", n) + "t" + Repeat(") x", n); }},
    {"string functions", [](int n) { return "select " + Repeat("upper(", n) + "a" + Repeat(")", n) + " from t"; }},
    {"casts", [](int n) { return "select " + Repeat("cast(", n) + "a" + Repeat(" as integer)", n) + " from t"; }},
    {"case", [](int n) { return "select " + Repeat("case when a = 1 then ", n) + "1" + Repeat(" end", n) + " from t"; }},
};

// Empty when the text parses, else the engine's message.
std::string ParseError(const std::string& sql) {
  try {
    TKrxSQLProcessor processor(nullptr);
    processor.SetSQL(sql);
    processor.Parse();
  } catch (const EKrxException& e) {
    return e.what();
  }
  return "";
}

TEST(ParserNesting, RealisticDepthsParse) {
  for (const NestingCase& c : kCases) EXPECT_EQ(ParseError(c.text(25)), "") << c.name;
}

TEST(ParserNesting, ExcessiveDepthRaisesTheNestingError) {
  for (const NestingCase& c : kCases) {
    const std::string message = ParseError(c.text(20000));
    EXPECT_EQ(message.rfind("Expressions or subqueries nested too deeply at '", 0), 0u) << c.name << ": " << message;
    EXPECT_NE(message.find(" - Native error: 20611"), std::string::npos) << c.name << ": " << message;
  }
}

TEST(ParserNesting, TheDepthIsCountedPerStatementNotPerText) {
  // Many moderately nested commands in one text: each starts again at zero.
  const std::string command = "select " + Repeat("(", 30) + "1" + Repeat(")", 30) + " from t;";
  EXPECT_EQ(ParseError(Repeat(command, 200)), "");
}

}  // namespace
}  // namespace krx
