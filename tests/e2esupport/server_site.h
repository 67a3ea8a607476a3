#pragma once
// The platform around a game server under test: the stand-in gateway, listed in Redis so that
// the server connects to it, playing the logger service too (every SQL record it receives runs
// against the application log database), the game database for the rows a test needs, and
// Redis for the records a server keeps there. Used by the end-to-end tests and the benchmarks
// that drive the server program.

#include <string>
#include <vector>

#include "Common/RedisClient.h"
#include "support/service_endpoints.h"
#include "tools/gateway_directory.h"
#include "tools/mariadb_runner.h"
#include "tools/stand_in_gateway.h"

namespace e2e {

class ServerSite {
 public:
  ServerSite() = default;
  ServerSite(const ServerSite&) = delete;
  ServerSite& operator=(const ServerSite&) = delete;

  // Connects to the services of `ep`, starts the stand-in on a free port and lists it. False
  // with the reason in *error.
  bool Open(const testsupport::ServiceEndpoints& ep, std::string* error);

  standin::StandInGateway& gateway() { return gateway_; }

  // Runs statements on the game database: "" on success, else the MySQL error.
  std::string Sql(const std::string& sql);
  // The first column of the first row of a query on the game database; "" when there is none
  // or the query failed.
  std::string Scalar(const std::string& sql);
  // Replaces the game_servers row of `sid`. "" on success, else the MySQL error.
  std::string AddServer(int sid, int play_type, int room_count, int maxplayer, int maxseat);
  // The statements AddServer runs, for a game database of a test's own.
  static std::string ServerRow(int sid, int play_type, int room_count, int maxplayer,
                               int maxseat);
  // A server id of this test process's own, leased on first use for the rest of its life: no
  // other test process running now has it, so no other test's server lists, refunds or clears
  // this one's records and rows.
  static int OwnServerId();

  // The services' Redis, connected by Open.
  redis::Client& redis() { return redis_; }
  // How many table amounts server `sid` has parked in Redis ("PLAYINY_FUND" records).
  size_t ParkedFunds(int sid);

  // The packets of command `cmd` addressed to `mid` so far, parsed leniently.
  template <typename Message>
  std::vector<Message> Replies(int mid, int cmd) const {
    std::vector<Message> out;
    for (const standin::Delivery& d : gateway_.ForPlayer(mid)) {
      if (d.cmd != cmd) continue;
      out.emplace_back();
      out.back().ParsePartialFromString(d.message);
    }
    return out;
  }
  // Waits (10 s at most) until `mid` has `count` packets of `cmd`.
  template <typename Message>
  bool Await(int mid, int cmd, size_t count) const {
    return gateway_.WaitFor([&] { return Replies<Message>(mid, cmd).size() >= count; });
  }
  // True once the server bound the client `mid` to itself on the gateway (2006 naming him).
  bool Bridged(int mid) const;

 private:
  standin::MariaDbRunner game_db_;
  standin::MariaDbRunner logger_db_;
  standin::StandInGateway gateway_;
  redis::Client redis_;
  standin::GatewayDirectory directory_;  // lists the stand-in while the site lives
};

}  // namespace e2e
