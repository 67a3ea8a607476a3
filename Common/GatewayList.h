#pragma once
// The gateways of the platform as they list themselves in Redis: one member of the set
// "using_server_list" per gateway, a JSON object text such as
//   {"listen_server_ip":"10.0.0.7","listen_server_port":9000}
// (other members of the object are ignored).

#include <cstdint>
#include <string>
#include <vector>

// Where one gateway listens.
struct IpItem {
  std::string host;  // a numeric IPv4 address text
  int32_t port = 0;

  bool operator==(const IpItem& other) const { return host == other.host && port == other.port; }
};

// The Redis set the gateways list themselves in, and the channel and message that announce a
// change of it.
extern const char kGatewaySetKey[];           // "using_server_list"
extern const char kGatewayChannel[];          // "gateway"
extern const char kNewGatewayAnnouncement[];  // "new_gateway"

// Reads one member of the set into `item`. False when the text is not a JSON object, or lacks
// a non-empty "listen_server_ip" text or a "listen_server_port" in 1..65535 (an integer or
// an integer written as text); `item` is then left as it was.
bool ParseGatewayEntry(const std::string& entry, IpItem* item);

// The set member naming a gateway at `host`:`port`, as ParseGatewayEntry reads it.
std::string GatewayEntry(const std::string& host, int32_t port);

// The gateways of the members, in their order. A member that does not parse is skipped on its
// own, with the ERROR line "parse failed" naming it, so one bad entry costs only itself.
std::vector<IpItem> ParseGatewayList(const std::vector<std::string>& members);
