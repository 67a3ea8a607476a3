#pragma once
// A clock that moves only when a test says so, for time-dependent logic.

#include <chrono>

namespace testsupport {

class ManualClock {
 public:
  using duration = std::chrono::steady_clock::duration;
  using time_point = std::chrono::steady_clock::time_point;

  explicit ManualClock(time_point start = time_point{} + std::chrono::hours(1)) : now_(start) {}

  time_point Now() const { return now_; }
  void Advance(duration d) { now_ += d; }
  void AdvanceMs(long long ms) { now_ += std::chrono::milliseconds(ms); }

 private:
  time_point now_;
};

}  // namespace testsupport
