// The next start of a money test's server as a process of its own, so that nothing the test's
// process remembers (the records it sent, the changes it found out) reaches it, as nothing
// reaches a start after a stop or a crash. It runs the start-up refund as the server does
// (ParkedFunds::RefundAll: the changes earlier runs left unrecorded, the credits owed, the fund
// records), its records going to a stand-in logger on a copy of the log tables, and prints how
// many it refunded (MoneyFaults::RestartInANewProcess).
//
//   vantor-next-start <cfg.xml> <log database> <game id>
//
// cfg.xml: `APP` `SID` (the server), `DB` (the game database), `redis` `port` (on 127.0.0.1).
// Exits 0 when every record ran, 1 when one did not or nothing could start (on stderr).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/DataLayer.h"
#include "harness/redis_outage.h"
#include "harness/sql_capture.h"
#include "src/money/ParkedFunds.h"
#include "src/ServerGlobals.h"
#include "vantor2/configure.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <cfg.xml> <log database> <game id>\n", argv[0]);
    return 1;
  }
  Configure cfg;
  if (cfg.Load(argv[1]) != 0 || !cfg.getConfig("APP", "SID", g_server_id)) {
    std::fprintf(stderr, "%s: no server in the configuration\n", argv[1]);
    return 1;
  }
  g_game_id = std::atoi(argv[3]);
  if (DataLayer::getInstance()->Init(nullptr, cfg) != 0) {
    std::fprintf(stderr, "the data layer did not connect\n");
    return 1;
  }
  int redis_port = 0;
  if (!cfg.getConfig("redis", "port", redis_port) ||
      !roomtest::ConnectWrapper(redis_port, roomtest::kPatientReplyMs, nullptr)) {
    std::fprintf(stderr, "the Redis wrapper did not connect\n");
    return 1;
  }
  roomtest::SqlCapture logger;
  std::string error;
  if (!logger.Connect(&error, argv[2])) {
    std::fprintf(stderr, "the stand-in logger did not connect: %s\n", error.c_str());
    return 1;
  }
  logger.RunNamedIn("vantor_app_log");

  const int refunded = ParkedFunds().RefundAll(AccountStore::TableFundPattern(0), g_game_id);
  std::printf("%d\n", refunded);
  const std::string failures = logger.Failures();
  if (failures.empty()) return 0;
  std::fprintf(stderr, "records refused:\n%s\n", failures.c_str());
  return 1;
}
