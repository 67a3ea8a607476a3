#pragma once
// What a gateway does in Redis to be found by the game servers: it lists itself in the set
// "using_server_list" and announces a change on the channel "gateway". The entries a
// directory added are removed again when it goes, since the set is shared.

#include <string>
#include <vector>

#include "Common/RedisClient.h"

namespace standin {

class GatewayDirectory {
 public:
  GatewayDirectory() = default;
  // Removes every entry added through this directory that is still listed.
  ~GatewayDirectory();
  GatewayDirectory(const GatewayDirectory&) = delete;
  GatewayDirectory& operator=(const GatewayDirectory&) = delete;

  // Connects to Redis (AUTH with `password` when not empty). False with the reason in *error.
  bool Connect(const std::string& host, int port, const std::string& password, std::string* error);

  // SADD / SREM of one member of "using_server_list" (any text, so tests can list bad
  // entries too). False, with the reason in *error when given, on a Redis error.
  bool Add(const std::string& entry, std::string* error = nullptr);
  bool Remove(const std::string& entry, std::string* error = nullptr);
  // PUBLISH `message` ("new_gateway" for a late arrival) on the channel "gateway".
  bool Announce(const std::string& message, std::string* error = nullptr);

 private:
  bool Run(redis::Command command, std::string* error);

  redis::Client client_;
  std::vector<std::string> added_;
};

}  // namespace standin
