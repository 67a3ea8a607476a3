#pragma once
// JSON text of the records the data layer caches: compact writing and strict parsing.

#include <json/value.h>

#include <string>

namespace jsontext {

// `value` as compact JSON text; with `raw_utf8` non-ASCII text is written as UTF-8
// instead of \u escapes.
std::string Write(const Json::Value& value, bool raw_utf8 = false);
// Parses the whole of `text` into `value`; false when it is not JSON.
bool Parse(const std::string& text, Json::Value& value);

}  // namespace jsontext
