#pragma once
// Commands sent to Redis on a connection made for them and closed after, each wait bounded by a
// short time-out (a second), beside the event loop's connection: for the checks that run on
// threads of their own (the watch's probe, the check for a Redis that lost what it held).

#include <string>
#include <vector>

#include "Common/RedisConnection.h"
#include "Common/RedisReply.h"

namespace redis {

// Where such a connection goes: host, port and password (AUTH is sent only when not empty).
struct Aside {
  std::string host;
  int port = 6379;
  std::string password;
};

// Connects to `aside` and sends `commands` in order: true with one reply each in *replies (an
// error reply is a reply too: Redis answered); false, with the reason in *why, when the
// connection could not be made or a reply did not come in time.
bool RunAside(const Aside& aside, const std::vector<Command>& commands, std::vector<Reply>* replies,
              std::string* why);

}  // namespace redis
