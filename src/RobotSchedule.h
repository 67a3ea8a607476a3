#pragma once
// The daily periods in which official club rooms of one kind are filled with robots.
//
// A kind of room is named by its key, "<play type>_<seats>_<small blind>_<ante>" with both
// amounts written with one decimal (23_9_1.0_0.0), which is what a room answers from
// GetRoomCfgKey. Periods are Unix timestamps of the day the schedule was read; a period
// holds its begin second and not its end second. The room manager reads the schedule again
// at every local midnight, which moves the periods to the new day.

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "Common/decimal_double.h"

class RobotSchedule {
 public:
  // Period begin -> period end, by begin.
  using Periods = std::map<int32_t, int32_t>;

  static std::string RoomKey(int game_id, int seats, const decimal_double& small_blind,
                             const decimal_double& ante);
  // The Unix time of the local clock time "h:m:s" on the local day of `day`.
  static time_t TodayAt(time_t day, const std::string& clock);
  // The first local midnight after `now` (a DST day is 23 or 25 hours long).
  static time_t NextLocalMidnight(time_t now);

  void Clear() { periods_.clear(); }
  // Adds the period [begin, end) to `key`; a period with the same begin is replaced.
  void Add(const std::string& key, int32_t begin, int32_t end) { periods_[key][begin] = end; }
  // True when one of the key's periods holds `ts`; false for a key without periods.
  bool IsHit(const std::string& key, time_t ts) const;
  // Every key with its periods, by key.
  const std::map<std::string, Periods>& keys() const { return periods_; }

 private:
  std::map<std::string, Periods> periods_;
};
