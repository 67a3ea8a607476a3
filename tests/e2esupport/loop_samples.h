#pragma once
// The server's "loop figures" log lines read back: how often its event loop waited on MySQL
// and Redis and for how long, as totals at moments of the machine's monotonic clock. Used by the
// load benchmark and by the end-to-end tests of a stalled store.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct LoopSample {
  std::chrono::steady_clock::time_point at;
  uint64_t mysql = 0;
  uint64_t redis = 0;
  uint64_t blocked_us = 0;
  uint64_t mysql_timeouts = 0;
  uint64_t redis_timeouts = 0;
  uint64_t longest_us = 0;
};

// Every sample of `log`, in the order written.
std::vector<LoopSample> LoopSamples(const std::string& log);

// What the loop did between two samples.
struct LoopSpan {
  LoopSample first;
  LoopSample last;
  bool found = false;  // false when fewer than two samples lie within the bounds
  double seconds() const { return std::chrono::duration<double>(last.at - first.at).count(); }
};

// The widest span of `samples` inside [from, to].
LoopSpan SpanWithin(const std::vector<LoopSample>& samples,
                    std::chrono::steady_clock::time_point from,
                    std::chrono::steady_clock::time_point to);
