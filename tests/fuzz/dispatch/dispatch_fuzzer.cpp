// Fuzzes the game manager's dispatch behind the wire: an input is a room kind and a run of
// client requests (sender, command, body, the time before it) delivered to a server that has a
// table of that kind open and a hand or round under way. A run stops on a crash, a sanitizer
// report, an exception that a handler throws (caught by the dispatch guard or escaping a
// timer), or money that does not add up (fuzz_checks.h).
//
// Needs the private MariaDB and Redis (scripts/services start). With -DFUZZ=ON and clang:
//   VANTOR_FUZZ_PLAY_TYPE=23 build-fuzz/tests/fuzz/fuzz_dispatch -max_total_time=1800
//       work-corpus tests/fuzz/corpus/dispatch

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../fuzz_max_len.h"
#include "fuzz_checks.h"
#include "fuzz_commands.h"
#include "fuzz_input.h"
#include "fuzz_openings.h"
#include "fuzz_site.h"
#include "fuzz_world.h"

namespace {

// Simulated time the stopped server is given to close every room: the running hand or round
// runs out on its timers, through a creator's pause (10 minutes) and every seat's turn.
constexpr int kDrainSeconds = 30 * 60;
// The exit code a replay without services ends with, read by ctest as a skip.
constexpr int kNoServices = 77;

}  // namespace

FUZZ_MAX_LEN(dispatchfuzz::kMaxInputBytes)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dispatchfuzz;
  if (!FuzzSite::Ready()) std::exit(kNoServices);
  WatchTheDispatchGuard();
  const FuzzInput input = DecodeInput(data, size, AcceptedCommands(), kPlayerCount);
  World world(KindOfInput(input.kind_choice));
  const MoneyWatch money(world);
  OpenTables(world);
  for (const Request& request : input.requests) {
    world.Advance(request.pause_ms);
    world.Deliver(request.sender, request.command, request.body);
    money.CheckRequest(world);
  }
  const bool drained = world.StopAndDrain(kDrainSeconds);
  if (std::getenv("VANTOR_FUZZ_LOG") != nullptr) {
    std::fprintf(stderr, "dispatch fuzzer: play type %d, %zu requests, %d rooms open after the stop\n",
                 world.play_type(), input.requests.size(), world.OpenRooms());
  }
  money.CheckDrained(world, drained);
  return 0;
}
