// Fuzzes the game manager's dispatch behind the wire: an input is a room kind, a seed and a
// run of requests (sender, command, body, the time before it) delivered to a server that has a
// table of that kind open and a hand or round under way (fuzz_input.h, fuzz_run.h). A run stops
// on a crash, a sanitizer report, an exception that a handler throws (caught by the dispatch
// guard or escaping a timer), or money that does not add up (fuzz_checks.h).
//
// Needs the private MariaDB (scripts/services start). With -DFUZZ=ON and clang, see README
// "Fuzzing" for the command line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../fuzz_max_len.h"
#include "fuzz_commands.h"
#include "fuzz_input.h"
#include "fuzz_run.h"
#include "fuzz_site.h"

FUZZ_MAX_LEN(dispatchfuzz::kMaxInputBytes)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dispatchfuzz;
  if (!FuzzSite::Ready()) std::exit(FuzzSite::NoServicesExit());
  RunInput(DecodeInput(data, size, AcceptedCommands()));
  return 0;
}
