/*
 * Converts JSON values of varying kinds to plain numbers and text, giving 0 instead of an error
 * where a number cannot be had.
 */
#include "vantor2/json_wrapper.h"

#include <json/json.h>

#include <cerrno>
#include <cstdlib>

#include "vantor2/string_wrapper.h"

namespace vantor2 {

namespace {

// The value of an integer kind as 64 bits (unsigned values above INT64_MAX wrap).
int64_t IntegerBits(const Json::Value& value) {
  return value.isInt64() ? value.asInt64() : static_cast<int64_t>(value.asUInt64());
}

// Tests the stored type because isInt64() also accepts whole reals; 3.0 is no integer here, so
// ToInt gives 0.
bool IsIntegerKind(const Json::Value& value) {
  return value.type() == Json::intValue || value.type() == Json::uintValue;
}

}  // namespace

int ToInt(const Json::Value& value) {
  // Keeps the low 32 bits: 4294967297 becomes 1.
  if (IsIntegerKind(value)) return static_cast<int>(IntegerBits(value));
  if (value.isString()) return atoi_s(value.asString(), 0);
  return 0;
}

int32_t ToInt32(const Json::Value& value) { return ToInt(value); }

int64_t ToInt64(const Json::Value& value) {
  if (IsIntegerKind(value)) return IntegerBits(value);
  if (!value.isString()) return 0;
  const std::string text = value.asString();
  char* end = nullptr;
  // strtoll sets errno only on failure, so a stale ERANGE would reject a good number.
  errno = 0;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE) return 0;
  return number;
}

double ToDouble(const Json::Value& value) {
  if (value.isNumeric()) return value.asDouble();
  if (value.isString()) return std::strtod(value.asString().c_str(), nullptr);
  return 0;
}

std::string ToString(const Json::Value& value) {
  // Strings come back without quotes; other kinds become JSON text.
  if (value.isString()) return value.asString();
  Json::StreamWriterBuilder compact;
  compact["indentation"] = "";
  return Json::writeString(compact, value);
}

}  // namespace vantor2
