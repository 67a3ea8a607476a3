/*
 * Wraps jsoncpp's builders so that records are written on one line and read back only when the
 * whole text is JSON.
 */
#include "db/JsonText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace jsontext {

std::string Write(const Json::Value& value, bool raw_utf8) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = raw_utf8;
  return Json::writeString(builder, value);
}

bool Parse(const std::string& text, Json::Value& value) {
  Json::CharReaderBuilder builder;
  // Without this, text after the first value would be accepted.
  builder["failIfExtra"] = true;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

}  // namespace jsontext
