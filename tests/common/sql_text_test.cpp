/*
 * Checks the helpers that build SQL text: printf-style formatting, escaping of string values, and
 * protobuf records turned into bytes and then into escaped text. Small cases run from tables of
 * actual and expected strings, while inputs of 30000 characters and more show that length does not
 * cut a result. LogCapture is set up before the call under test, so that the entries it holds
 * belong to that call.
 */
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include <string>

#include "Common/helper.h"
#include "support/log_capture.h"

namespace {

using testsupport::LogCapture;

struct TextCase {
  std::string actual;
  std::string expected;
};

TEST(SprintfTest, FormatsLikePrintf) {
  // 2.25 is exact in binary, so "%.1f" meets a true tie and rounds to the even digit, 2.2. The
  // "%lld" value is -(2^53 + 1), which would lose its last digit if it passed through a double.
  const TextCase cases[] = {
      {Sprintf("plain"), "plain"},
      {Sprintf("%d|%s|%u", -5, "x", 7u), "-5|x|7"},
      {Sprintf("%.1f", 2.25), "2.2"},
      {Sprintf("%lld", static_cast<long long>(-9007199254740993)), "-9007199254740993"},
      {Sprintf("%5s|%-3d|", "ab", 1), "   ab|1  |"},
      {Sprintf("%s", ""), ""},
      {Sprintf("100%%"), "100%"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(SprintfTest, LongStatementIsNeverCut) {
  const std::string values(300000, 'v');
  const std::string sql = Sprintf("INSERT INTO t VALUES('%s');", values.c_str());
  // 25 is the fixed text: 22 characters up to and including the opening quote, and 3 for "');".
  EXPECT_EQ(sql.size(), values.size() + 25);
  EXPECT_EQ(sql.substr(sql.size() - 3), "');");
}

TEST(SprintfTest, TwoResultsInOneStatementKeepTheirOwnText) {
  const std::string first = Sprintf("%d", 1);
  const std::string second = Sprintf("%d", 2);
  EXPECT_EQ(first, "1");
  // Both inner strings live until the full expression ends, so their c_str() pointers stay valid.
  // Results sharing one buffer would print the same number twice.
  EXPECT_EQ(Sprintf("%s,%s", Sprintf("%d", 3).c_str(), Sprintf("%d", 4).c_str()), "3,4");
  EXPECT_EQ(Sprintf("%s,%s", EscapeString("a'").c_str(), EscapeString("b").c_str()), "a\\',b");
}

TEST(SprintfTest, FormattingErrorGivesEmptyTextAndErrorLine) {
  LogCapture log;
  // A wide character the C locale cannot represent makes the formatter fail.
  EXPECT_EQ(Sprintf("x%lsy", L"\u00e9"), "");
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "(ERROR) Sprintf_|format FAILED"), 1) << log.Dump();
}

TEST(EscapeStringTest, EscapesEverySpecialCharacter) {
  // The explicit length 3 keeps the NUL inside the text; built from the bare literal, the string
  // would end after "a".
  const TextCase cases[] = {
      {EscapeString("it's"), "it\\'s"},     {EscapeString("say \"hi\""), "say \\\"hi\\\""},
      {EscapeString("a\\b"), "a\\\\b"},     {EscapeString(std::string("a\0b", 3)), "a\\0b"},
      {EscapeString("x\ny\r"), "x\\ny\\r"}, {EscapeString("\x1a"), "\\Z"},
      {EscapeString("room 12"), "room 12"}, {EscapeString(""), ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(EscapeStringTest, InputLargerThanAnyFixedBufferIsEscapedWhole) {
  // Each quote becomes two characters, so the output is 60000 long, twice the input.
  const std::string quotes(30000, '\'');
  std::string expected;
  for (int i = 0; i < 30000; ++i) expected += "\\'";
  EXPECT_EQ(EscapeString(quotes), expected);
}

TEST(ProtoTextTest, BinaryIsTheWireEncodingEvenWithRequiredFieldsMissing) {
  google::protobuf::UninterpretedOption::NamePart part;  // is_extension is required
  part.set_name_part("x");
  LogCapture log;
  // 0x0a is the tag of field 1 with a length-delimited value (1 << 3 | 2), 0x01 the length, then
  // "x". The unset field adds no bytes.
  EXPECT_EQ(ProtoToBinary(part), std::string("\x0a\x01x", 3));
  EXPECT_TRUE(log.Entries().empty()) << log.Dump();
}

TEST(ProtoTextTest, EscapedBinaryIsReadyForAnSqlLiteral) {
  // The expected literal below is split after \x04 because a hex escape swallows every hex digit
  // that follows, and the next character is "a".
  google::protobuf::StringValue record;
  record.set_value(std::string("a'b\0", 4));
  // Field tag 0x0a is a newline byte, the length 4 passes through.
  EXPECT_EQ(ProtoToEscapeString(record), std::string("\\n\x04"
                                                     "a\\'b\\0"));
}

TEST(ProtoTextTest, LargeRecordIsEscapedWhole) {
  google::protobuf::StringValue record;
  record.set_value(std::string(300000, 'r'));
  // 300000 is encoded as 0xe0 0xa7 0x12, none of which needs escaping, so the tag is the one byte
  // that grows to two.
  const std::string escaped = ProtoToEscapeString(record);
  // "\n", three varint length bytes, then the value.
  EXPECT_EQ(escaped.size(), 2 + 3 + 300000u);
  EXPECT_EQ(escaped.substr(0, 2), "\\n");
  EXPECT_EQ(escaped.back(), 'r');
}

}  // namespace
