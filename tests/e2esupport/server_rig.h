#pragma once
// A server program serving behind a stand-in site of its own on the private services: the
// platform a benchmark drives. The program runs as server 600 + (pid % 100) with a
// game_servers row of its own; the rig stops it and removes the row when it goes.

#include <memory>
#include <string>
#include <vector>

#include "e2esupport/server_process.h"
#include "e2esupport/server_site.h"

namespace e2e {

class ServerRig {
 public:
  struct Options {
    std::string program = TestServer();
    int play_type = 23;
    int room_count = 1;  // the rooms the server's pool holds
    int seats = 6;       // the row's maxplayer and maxseat
  };

  // Starts the program and waits (30 s at most) until it registered with the stand-in;
  // error() says why when it does not serve.
  explicit ServerRig(const Options& options);
  // A server still running gets SIGTERM (and is killed after 10 s); the row is removed.
  ~ServerRig();
  ServerRig(const ServerRig&) = delete;
  ServerRig& operator=(const ServerRig&) = delete;

  // "" once the server serves.
  const std::string& error() const { return error_; }
  ServerSite& site() { return site_; }
  standin::StandInGateway& gateway() { return site_.gateway(); }
  // The program's process; null when it was never started.
  ServerProcess* process() { return server_.get(); }

 private:
  ServerSite site_;
  int sid_ = 0;
  std::unique_ptr<ServerProcess> server_;
  std::string error_;
};

// The value that a `fraction` (0 to 1) of `values` stay at or below; 0 when there are none.
double Percentile(std::vector<double> values, double fraction);

}  // namespace e2e
