/*
 * Pins down the text helpers: number parsing with a default or limits, blank removal, splitting,
 * copies between byte vectors and strings, and hex dumps. Most checks are tables or single calls
 * compared with literal results, and no state passes between tests. Edge cases such as empty text,
 * embedded NULs and adjoining delimiters carry most of the weight.
 */
#include "vantor2/string_wrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

struct AtoiCase {
  std::string text;
  int def;
  int value;
};

// Text without a leading number gives 0, not the default, so a caller can't use the default to
// detect bad input.
TEST(AtoiTest, DefaultOnlyForEmptyText) {
  const AtoiCase cases[] = {
      {"", 7, 7},
      {"abc", 7, 0},
      {"12abc", 7, 12},
      {"  -42", 7, -42},
      {"+5", 0, 5},
      {"0x1A", 0, 0},
      {"2147483647", 0, 2147483647},
      // strtol reads 64 bits of which the low 32 are kept.
      {"4294967297", 0, 1},
  };
  for (const AtoiCase& c : cases) EXPECT_EQ(vantor2::atoi_s(c.text, c.def), c.value) << c.text;
}

TEST(AtoiTest, ClampedFormKeepsTheNumberInRange) {
  EXPECT_EQ(vantor2::atoi_s("50", 1, 10), 10);
  EXPECT_EQ(vantor2::atoi_s("-50", 1, 10), 1);
  EXPECT_EQ(vantor2::atoi_s("5", 1, 10), 5);
  // Empty text also ends up at the lower limit.
  EXPECT_EQ(vantor2::atoi_s("", 1, 10), 1);
}

TEST(RemoveSpaceTest, DropsEveryKindOfBlank) {
  EXPECT_EQ(vantor2::remove_space(" a\tb\nc\vd\fe\rf "), "abcdef");
  EXPECT_EQ(vantor2::remove_space(""), "");
}

struct SplitCase {
  std::string text;
  const char* delims;
  Tokens tokens;
};

// Delimiters split first and blanks are dropped afterwards. Hence ",," yields no token, but ", ,"
// yields an empty one, because its run held a blank.
TEST(SplitStringTest, TokensAreRunsWithoutDelimitersAndBlanks) {
  const SplitCase cases[] = {
      {"1, 2,,3", ",", {"1", "2", "3"}},
      {"a, ,b", ",", {"a", "", "b"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"a b,c", ",", {"ab", "c"}},
      {"1;2|3", ";|", {"1", "2", "3"}},
      {";a;", ";", {"a"}},
      {"whole", "", {"whole"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.text);
    Tokens out;
    vantor2::SplitString(c.text, c.delims, out);
    EXPECT_EQ(out, c.tokens);
  }
}

TEST(SplitStringTest, AppendsWithoutEmptyingTheVector) {
  Tokens out = {"kept"};
  vantor2::SplitString("x,y", ",", out);
  EXPECT_EQ(out, (Tokens{"kept", "x", "y"}));
}

TEST(ByteCopyTest, BytesBecomeStringsAndBack) {
  std::string text = "old";
  const std::vector<unsigned char> blob = {'a', 0, 0xff};
  EXPECT_EQ(&vantor2::toString(blob, text), &text);
  EXPECT_EQ(text, std::string("a\0\xff", 3));

  const std::vector<char> chars = {'x', 'y'};
  EXPECT_EQ(vantor2::toString(chars, text), "xy");

  // Longer than the new content, so leftovers would show if toVector() did not replace the old
  // elements.
  std::vector<char> out = {'z', 'z', 'z', 'z'};
  EXPECT_EQ(vantor2::toVector("pq", 2, out), &out);
  EXPECT_EQ(out, (std::vector<char>{'p', 'q'}));
}

TEST(HexDumpTest, EveryByteAsTwoUpperCaseDigitsAndABlank) {
  EXPECT_EQ(vantor2::Bin2Hex("\x0a\xff"), "0A FF ");
  EXPECT_EQ(vantor2::Bin2Hex(std::string("\0a", 2)), "00 61 ");
  EXPECT_EQ(vantor2::Bin2Hex(""), "");
  EXPECT_EQ(vantor2::FormatOutput("\x01\x02\x03", 2), "01 02 ");
  // The count is an upper limit: five bytes asked of a one-byte text give just that one.
  EXPECT_EQ(vantor2::FormatOutput("\x01", 5), "01 ");
}

}  // namespace
