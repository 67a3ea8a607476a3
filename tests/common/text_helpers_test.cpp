/*
 * Checks the text helpers, both the free functions and their Trans counterparts: splitting, number
 * parsing and printing, key removal, GBK conversion, list output, XML attributes and GUIDs. Most
 * tests walk a table of inputs and expected results, with edge cases such as empty, null, overlong
 * or malformed input beside the ordinary ones. The GBK tests also capture stdout, because a failed
 * conversion reports its reason there and returns just an empty string.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Common/helper.h"
#include "Common/trans.h"

namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
  std::string text;
  char flag;
  Pieces pieces;
};

TEST(SplitTest, PiecesFollowLineReading) {
  // As with std::getline, a separator ends a piece instead of starting one: "a,b," gives two
  // pieces, "," gives one empty piece and an empty text gives none.
  const SplitCase cases[] = {
      {"a,b,,c", ',', {"a", "b", "", "c"}},
      {"a,b,", ',', {"a", "b"}},
      {"", ',', {}},
      {":5", ':', {"", "5"}},
      {",", ',', {""}},
      {"1:2:3", ':', {"1", "2", "3"}},
      {"no flag", ',', {"no flag"}},
  };
  using Splitter = void (*)(const std::string&, Pieces&, char);
  // Both splitters must pass the same table. The cast gives the braced list one common pointer
  // type and picks the function by its exact signature.
  for (Splitter split : {static_cast<Splitter>(&SPLITSTR), &Trans::SPLITSTR}) {
    for (const SplitCase& c : cases) {
      SCOPED_TRACE(c.text);
      // Starts non-empty to show that the splitter drops what the vector held; the expected pieces
      // do not include it.
      Pieces out = {"left over"};
      split(c.text, out, c.flag);
      EXPECT_EQ(out, c.pieces);
    }
  }
}

struct IntCase {
  const char* text;
  int value;
};

TEST(NumberTextTest, IntegersAreReadFromTheStartOfTheText) {
  // Reading stops at the first character that does not fit, so "3.9" gives 3. 99999999999 is
  // beyond the int range and gives 0, neither the largest int nor the low 32 bits.
  const IntCase cases[] = {
      {"12abc", 12}, {"abc", 0}, {"  42", 42},       {"-7", -7},
      {"", 0},       {"3.9", 3}, {"99999999999", 0}, {"+8", 8},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(STOI(c.text), c.value);
    EXPECT_EQ(Trans::STOI(c.text), c.value);
    EXPECT_EQ(Trans::STOI(std::string(c.text)), c.value);
  }
  // The cast selects the const char* overload, as a bare nullptr could also convert to
  // std::string.
  EXPECT_EQ(Trans::STOI(static_cast<const char*>(nullptr)), 0);
}

TEST(NumberTextTest, WiderNumbersAreReadTheSameWay) {
  EXPECT_EQ(Trans::STOF("0.5"), 0.5);
  EXPECT_EQ(Trans::STOF(std::string("2.5x")), 2.5);
  EXPECT_EQ(Trans::STOF("x"), 0);
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so a detour through
  // floating point would show.
  EXPECT_EQ(Trans::STOI64("9007199254740993"), 9007199254740993LL);
  EXPECT_EQ(Trans::STOI64(std::string("-1 2")), -1);
  EXPECT_EQ(Trans::STOI64(static_cast<const char*>(nullptr)), 0);
}

struct FloatTextCase {
  double value;
  const char* text;
};

TEST(NumberTextTest, NumbersAreWrittenInTheDefaultStreamFormat) {
  // The default format keeps six significant digits and turns to exponents below 1e-4 or from 1e6
  // up. That is why 123456789 comes back as 1.23457e+08 and loses its last digits.
  const FloatTextCase cases[] = {
      {2.5, "2.5"},    {1e6, "1e+06"}, {0.1 + 0.2, "0.3"}, {123456789, "1.23457e+08"},
      {1e-5, "1e-05"}, {0, "0"},       {-12.75, "-12.75"},
  };
  for (const FloatTextCase& c : cases) EXPECT_EQ(Trans::FTOS(c.value), c.text);
  EXPECT_EQ(Trans::ITOS(-5), "-5");
  EXPECT_EQ(Trans::I64TOS(-9007199254740993LL), "-9007199254740993");
  // The largest 32-bit unsigned value; treated as a signed int it would print as -1.
  EXPECT_EQ(Trans::UTOS(4294967295u), "4294967295");
}

struct DelKeyCase {
  std::string text;
  std::string key;
  std::string result;
};

TEST(NumberTextTest, DelKeyRemovesEveryOccurrenceGoingForward) {
  // In "aaa" the match at 0 is removed and the single "a" left cannot match again. An empty key
  // matches at every position, so it has to leave the text alone.
  const DelKeyCase cases[] = {
      {"abcabc", "b", "acac"},
      {"aaa", "aa", "a"},
      // The search goes on where the removal happened, so a joined "ab" stays.
      {"aabb", "ab", "ab"},
      {"xyx", "", "xyx"},
      {"", "k", ""},
  };
  // Taken by value because DELKEY edits its first argument in place and the table is const.
  for (DelKeyCase c : cases) {
    SCOPED_TRACE(c.text + "/" + c.key);
    Trans::DELKEY(c.text, c.key);
    EXPECT_EQ(c.text, c.result);
  }
}

TEST(GbkTest, ConvertsGb18030TextToUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"\xc4\xe3\xba\xc3", "\xe4\xbd\xa0\xe5\xa5\xbd"},  // 你好
      {"\x81\x30\x81\x30", "\xc2\x80"},                  // a four-byte sequence
      {std::string("ab\0cd", 5), "ab"},                  // the text ends at a NUL
  };
  for (const auto& [gbk, utf8] : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(GBKToUTF8(gbk), utf8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

struct BadGbkCase {
  std::string gbk;
  std::string line_in_utf8;
};

TEST(GbkTest, FailedConversionGivesEmptyTextAndTheErrnoLineInGbk) {
  // 0x20 cannot follow the lead byte 0x81, and 0xff starts no character, so both are invalid
  // sequences. A lone 0xc4 at the end is an incomplete one, which has its own message. The leading
  // "ok" shows that text converted before the error is dropped too.
  const BadGbkCase cases[] = {
      {"ok\x81\x20", "errno:EILSEQ（InBuf多字节序无效）"},
      {"\xff\xff", "errno:EILSEQ（InBuf多字节序无效）"},
      {"ok\xc4", "errno:EINVAL（有残留的字节未转换）"},
  };
  for (const BadGbkCase& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(GBKToUTF8(c.gbk), "");
    std::string line = testing::internal::GetCapturedStdout();
    // back() and pop_back() are undefined on an empty string, so a missing line has to end the
    // test here.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    line.pop_back();
    // The message itself is in GBK, so the function under test decodes it for the comparison.
    EXPECT_EQ(GBKToUTF8(line), c.line_in_utf8);
  }
}

// An empty input and a failed conversion both return "", so the silent stdout is what tells them
// apart.
TEST(GbkTest, EmptyTextWritesNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(GBKToUTF8(""), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ListOutputTest, ElementsAreFramedForLogLines) {
  const auto text = [](const auto& items) {
    std::ostringstream os;
    os << items;
    return os.str();
  };
  // Every element is followed by ", ", the last one included, so an empty list shows two spaces
  // between the brackets.
  EXPECT_EQ(text(std::vector<int>{}), " [  ]");
  EXPECT_EQ(text(std::vector<int>{1, 2}), " [ 1, 2,  ]");
  EXPECT_EQ(text(std::set<int>{3, 1}), " [ 1, 3,  ]");
  EXPECT_EQ(text(std::vector<std::string>{"a"}), " [ a,  ]");
}

TEST(XmlAttributeTest, ReadsA64BitIntegerOrZero) {
  TiXmlElement element("APP");
  element.SetAttribute("SID", "123456789012");
  element.SetAttribute("NEG", "-5");
  element.SetAttribute("TEXT", "abc");
  // 123456789012 does not fit in 32 bits. A result of 0 can mean a missing attribute, text that is
  // no number or, as checked below, a null element.
  const std::pair<const char*, int64_t> cases[] = {
      {"SID", 123456789012}, {"NEG", -5}, {"TEXT", 0}, {"MISSING", 0}};
  for (const auto& [name, value] : cases) EXPECT_EQ(getAttribute(&element, name), value) << name;
  EXPECT_EQ(getAttribute(nullptr, "SID"), 0);
}

TEST(GuidTest, IsARandomUuidText) {
  // The fixed 4 is the version digit for random UUIDs, and [89ab] holds the variant bits.
  // Upper-case hex digits would not match.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string first = GenGuid();
  EXPECT_TRUE(std::regex_match(first, uuid)) << first;
  EXPECT_NE(GenGuid(), first);
}

}  // namespace
