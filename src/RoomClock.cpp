/*
 * Reads the system's steady and wall clocks through one shared object, built on the first System()
 * call.
 */
#include "src/RoomClock.h"

namespace {

class SystemClock : public RoomClock {
 public:
  Steady::time_point SteadyNow() const override { return Steady::now(); }
  time_t WallNow() const override { return ::time(nullptr); }
};

}  // namespace

RoomClock& RoomClock::System() {
  static SystemClock clock;
  return clock;
}
