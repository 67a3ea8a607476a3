#pragma once
// A room clock that moves only when a test says so; the wall time (dates, weekdays, desk ids)
// moves with the steady time that room timers are measured with.

#include <unistd.h>

#include <chrono>
#include <ctime>

#include "src/RoomClock.h"
#include "support/local_time.h"

namespace roomtest {

class ManualRoomClock : public RoomClock {
 public:
  // Starts at local time `wall` (Unix seconds).
  explicit ManualRoomClock(time_t wall = testsupport::LocalTime(2026, 12, 13, 10, 0, 0))
      : wall_start_(wall) {}

  Steady::time_point SteadyNow() const override { return steady_start_ + elapsed_; }
  time_t WallNow() const override {
    return wall_start_ + std::chrono::duration_cast<std::chrono::seconds>(elapsed_).count();
  }

  void AdvanceMs(long long ms) { elapsed_ += std::chrono::milliseconds(ms); }
  void AdvanceSeconds(long long s) { elapsed_ += std::chrono::seconds(s); }
  // Moves the clock into a span of time of this process's own: desk ids count the wall time, so
  // the rooms of tests running as parallel processes on the same play-log tables keep apart.
  void AdvanceToThisProcessTime() {
    AdvanceSeconds(static_cast<long long>(getpid() % 100000) * 1000);
  }

 private:
  const Steady::time_point steady_start_ = Steady::time_point{} + std::chrono::hours(1);
  const time_t wall_start_;
  Steady::duration elapsed_{0};
};

}  // namespace roomtest
