/*
 * Converts between gateway addresses and the JSON texts that stand for them in the Redis set.
 * Parsing is strict on host and port, and a list is parsed member by member so that the good ones
 * survive a bad one.
 */
#include "Common/GatewayList.h"

#include <json/json.h>

#include <memory>

#include "Common/func_log.h"
#include "vantor2/json_wrapper.h"

const char kGatewaySetKey[] = "using_server_list";
const char kGatewayChannel[] = "gateway";
const char kNewGatewayAnnouncement[] = "new_gateway";

namespace {

constexpr int kHighestPort = 65535;

bool ParseJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), value, &errors);
}

}  // namespace

bool ParseGatewayEntry(const std::string& entry, IpItem* item) {
  Json::Value value;
  // The object test must come before the lookups by name, because jsoncpp rejects those on arrays
  // and plain values. A missing name then yields a null value, which the type tests below refuse.
  if (!ParseJson(entry, &value) || !value.isObject()) return false;
  const Json::Value& host = value["listen_server_ip"];
  const Json::Value& port = value["listen_server_port"];
  if (!host.isString() || host.asString().empty()) return false;
  if (!port.isIntegral() && !port.isString()) return false;
  const int64_t port_number = vantor2::ToInt64(port);
  // Checked at 64 bits, before the narrowing below: 4294967297 is refused here instead of turning
  // into port 1.
  if (port_number < 1 || port_number > kHighestPort) return false;
  item->host = host.asString();
  item->port = static_cast<int32_t>(port_number);
  return true;
}

std::string GatewayEntry(const std::string& host, int32_t port) {
  Json::Value value(Json::objectValue);
  value["listen_server_ip"] = host;
  value["listen_server_port"] = port;
  Json::StreamWriterBuilder builder;
  // No indentation keeps the text on one line. jsoncpp orders members by name, so the same address
  // gives the same text, which a set holds once.
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

std::vector<IpItem> ParseGatewayList(const std::vector<std::string>& members) {
  std::vector<IpItem> items;
  for (const std::string& member : members) {
    IpItem item;
    if (ParseGatewayEntry(member, &item)) {
      items.push_back(item);
    } else {
      FLOG_AS(ERROR, "ReadGatewayCfg") << "parse failed, entry:=" << member;
    }
  }
  return items;
}
