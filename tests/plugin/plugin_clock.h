#pragma once
// A room clock for the plug-in tests: the steady time and the wall time move together, and
// only when a test says so. Wall times are given as local calendar times, so the tests read the
// same in every time zone.

#include <chrono>
#include <ctime>

#include "src/RoomClock.h"

namespace plugintest {

// The Unix time of a local calendar time.
inline time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return mktime(&local);
}

class ManualRoomClock : public RoomClock {
 public:
  explicit ManualRoomClock(time_t wall) : wall_(wall) {}

  Steady::time_point SteadyNow() const override { return Steady::time_point{} + std::chrono::seconds(wall_); }
  time_t WallNow() const override { return wall_; }

  void Set(time_t wall) { wall_ = wall; }
  void Advance(long seconds) { wall_ += seconds; }

 private:
  time_t wall_;
};

}  // namespace plugintest
