#pragma once
// The round trips the event loop waited for while a room did something: the room tests that
// show a hand or round makes no redundant MySQL or Redis call count with it.

#include <cstdint>

#include "harness/sql_capture.h"
#include "vantor2/blocking_calls.h"

namespace roomtest {

struct LoopWaits {
  uint64_t mysql;
  uint64_t redis;
};

// The loop's waits while `action` runs, counted on this thread. `logger` runs each record the
// room sends on this thread as well; one statement per record is its own, not the room's, and
// is not counted.
template <typename Action>
LoopWaits LoopWaitsOf(const SqlCapture& logger, Action action) {
  const vantor2::BlockingCalls::Figures before = vantor2::BlockingCalls::Read();
  const size_t records = logger.records().size();
  action();
  const vantor2::BlockingCalls::Figures after = vantor2::BlockingCalls::Read();
  return LoopWaits{after.mysql - before.mysql - (logger.records().size() - records),
                   after.redis - before.redis};
}

}  // namespace roomtest
