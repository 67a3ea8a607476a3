/*
 * Checks the conversions of a Json::Value to integers, doubles and text: numbers may also be
 * written as text, and values that do not suit give 0 instead of an exception.
 */
#include "vantor2/json_wrapper.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
  return value;
}

struct IntCase {
  Json::Value value;
  int as_int;
  int64_t as_int64;
};

// The int results keep the low 32 bits: 1 << 40 becomes 0, and 3000000000 becomes 3000000000 -
// 4294967296 = -1294967296. A real 2.5 gives 0, not 2, and true gives 0, not 1.
TEST(JsonWrapperTest, IntegersAcceptNumbersWrittenAsText) {
  const IntCase cases[] = {
      {Json::Value(15), 15, 15},
      {Json::Value("15"), 15, 15},
      {Json::Value(" -3x"), -3, -3},
      {Json::Value(Json::Int64(1) << 40), 0, int64_t{1} << 40},
      {Json::Value("1099511627776"), 0, int64_t{1} << 40},
      {Json::Value(Json::UInt(3000000000u)), -1294967296, 3000000000},
      {Json::Value(true), 0, 0},
      {Json::Value(2.5), 0, 0},
      {Json::Value(), 0, 0},
      {Json::Value("x"), 0, 0},
      {Json::Value(""), 0, 0},
      {Json::Value("99999999999999999999"), -1, 0},
      {Json::Value(Json::arrayValue), 0, 0},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.value.toStyledString());
    EXPECT_EQ(vantor2::ToInt(c.value), c.as_int);
    EXPECT_EQ(vantor2::ToInt32(c.value), c.as_int);
    EXPECT_NO_THROW(EXPECT_EQ(vantor2::ToInt64(c.value), c.as_int64));
  }
}

// Text is read as far as it forms a number, so "0.25abc" gives 0.25.
TEST(JsonWrapperTest, DoublesAcceptNumbersAndText) {
  EXPECT_EQ(vantor2::ToDouble(Json::Value(2.5)), 2.5);
  EXPECT_EQ(vantor2::ToDouble(Json::Value(5)), 5);
  EXPECT_EQ(vantor2::ToDouble(Json::Value("0.25abc")), 0.25);
  EXPECT_EQ(vantor2::ToDouble(Json::Value("abc")), 0);
  EXPECT_EQ(vantor2::ToDouble(Json::Value(true)), 0);
  EXPECT_EQ(vantor2::ToDouble(Json::Value()), 0);
}

// In the parsed row the members come out sorted by name, "a" before "b", whatever their order in
// the source.
TEST(JsonWrapperTest, StringsComeOutBareAndOtherValuesAsCompactJson) {
  const std::pair<Json::Value, std::string> cases[] = {
      {Json::Value(5), "5"},
      {Json::Value("5"), "5"},
      {Json::Value("a \"q\""), "a \"q\""},
      {Json::Value(), "null"},
      {Json::Value(false), "false"},
      {Json::Value(2.5), "2.5"},
      {Parse(R"({ "b" : [1, "x"], "a" : {} })"), R"({"a":{},"b":[1,"x"]})"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(vantor2::ToString(value), text);
}

}  // namespace
