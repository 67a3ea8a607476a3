#pragma once
// Conversions of jsoncpp values that accept numbers written as text.

#include <cstdint>
#include <string>

namespace Json {
class Value;
}

namespace vantor2 {

// An integer value converted to int (low 32 bits); a string read with atoi_s(text, 0);
// any other kind 0.
int ToInt(const Json::Value& value);
int32_t ToInt32(const Json::Value& value);

// An integer value as 64 bits; a string read like std::stol in base 10 (leading blanks
// and a sign allowed, trailing characters ignored), or 0 when it holds no number or one
// beyond 64 bits; any other kind 0. Never throws.
int64_t ToInt64(const Json::Value& value);

// A number (real or integer); a string read with strtod; any other kind 0.
double ToDouble(const Json::Value& value);

// A string value as it is; any other value as its compact JSON text ("5", "null",
// "{\"a\":1}").
std::string ToString(const Json::Value& value);

}  // namespace vantor2
