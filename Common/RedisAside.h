#pragma once
// Commands sent to Redis beside the event loop's connection, on a connection of their own kept
// while it answers, each wait bounded by a short time-out (a second): for the checks that run on
// threads of their own (the watch's probe, the check for a Redis that lost what it held), which
// would otherwise leave Redis a connection to make and one to close at every check.

#include <string>
#include <utility>
#include <vector>

#include "Common/RedisConnection.h"
#include "Common/RedisReply.h"

struct redisContext;

namespace redis {

// Where such a connection goes: host, port and password (AUTH is sent only when not empty).
struct Aside {
  std::string host;
  int port = 6379;
  std::string password;
};

// One such connection, made at the first Run. Used by one thread at a time.
class AsideLink {
 public:
  explicit AsideLink(Aside where) : where_(std::move(where)) {}
  ~AsideLink();  // closes the connection
  AsideLink(const AsideLink&) = delete;
  AsideLink& operator=(const AsideLink&) = delete;

  // Sends `commands` in order: true with one reply each in *replies (an error reply is a reply
  // too: Redis answered); false, with the reason in *why, when the connection could not be made
  // or a reply did not come in time. A connection that failed is closed (a reply may still be on
  // its way) and the next Run makes a new one. One kept from an earlier Run that Redis closed
  // meanwhile (a restart, CLIENT KILL, an idle time-out) is made again at once and `commands` are
  // sent again on the new one: they must be safe to send twice. One that got no answer in time is
  // not: Redis does not answer, and one wait tells it.
  bool Run(const std::vector<Command>& commands, std::vector<Reply>* replies, std::string* why);

 private:
  // Makes the connection, AUTH answered; false with the reason in *why.
  bool Connect(std::string* why);
  // Sends `commands` on the connection; false, the connection closed, when a reply is missing,
  // *late telling whether it did not come in time (rather than the connection failing).
  bool Send(const std::vector<Command>& commands, std::vector<Reply>* replies, bool* late,
            std::string* why);
  void Close();

  const Aside where_;
  redisContext* ctx_ = nullptr;
};

}  // namespace redis
