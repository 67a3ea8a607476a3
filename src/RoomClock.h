#pragma once
// The one clock of the rooms: the steady time that room timers are measured with and the wall
// time (seconds, dates, desk ids, records) that rooms read. Rooms never read the system clock
// directly, so a test that moves this clock moves both together.

#include <chrono>
#include <ctime>

class RoomClock {
 public:
  using Steady = std::chrono::steady_clock;

  virtual ~RoomClock() = default;

  // What room timer deadlines are measured with.
  virtual Steady::time_point SteadyNow() const = 0;
  // The current Unix time in seconds.
  virtual time_t WallNow() const = 0;

  // The process-wide clock of the running server (the system's clocks); lives until exit.
  static RoomClock& System();
};
