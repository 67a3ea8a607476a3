/*
 * Brings up a site, a server row and a server program in that order, and stops the program and
 * deletes the row on destruction. The constructor ends at the first step that fails with the
 * reason in error_, so the destructor must cope with a half-built rig.
 */
#include "e2esupport/server_rig.h"

#include <signal.h>

#include <algorithm>
#include <chrono>

#include "support/service_endpoints.h"

namespace e2e {

ServerRig::ServerRig(const Options& options) {
  testsupport::ServiceEndpoints ep;
  if (!testsupport::ServiceEndpoints::Load(&ep, &error_)) return;
  if (!site_.Open(ep, &error_)) return;
  sid_ = ServerSite::OwnServerId();
  error_ =
      site_.AddServer(sid_, options.play_type, options.room_count, options.seats, options.seats);
  if (!error_.empty()) return;
  server_ = std::make_unique<ServerProcess>(ep, sid_, options.program);
  if (!server_->Start()) {
    error_ = options.program + " does not start";
    return;
  }
  if (!site_.gateway().WaitFor([&] { return !site_.gateway().Registrations().empty(); },
                               std::chrono::seconds(30))) {
    error_ = "the server did not register:\n" + server_->Log();
  }
}

ServerRig::~ServerRig() {
  if (server_ != nullptr && server_->WaitExit(std::chrono::milliseconds(0)) == -1) {
    server_->Signal(SIGTERM);
    server_->WaitExit(std::chrono::seconds(10));
  }
  // A nonzero id means that Open succeeded, so the game database is connected.
  if (sid_ != 0) {
    site_.Sql("DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(sid_) + ";");
  }
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  // Ten values at 0.95 give index 9; at 1.0 the index would be 10, so it is capped at 9.
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

}  // namespace e2e
