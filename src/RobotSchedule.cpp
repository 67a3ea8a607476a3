/*
 * Answers whether a moment falls into a stored period and supplies the key text and local times
 * such periods are built from. Calendar work goes through a local std::tm and back through mktime,
 * so results depend on the process's time zone.
 */
#include "src/RobotSchedule.h"

#include <cstdlib>
#include <vector>

#include "Common/helper.h"

std::string RobotSchedule::RoomKey(int game_id, int seats, const decimal_double& small_blind,
                                   const decimal_double& ante) {
  return std::to_string(game_id) + "_" + std::to_string(seats) + "_" + small_blind.str(1) + "_" +
         ante.str(1);
}

time_t RobotSchedule::TodayAt(time_t day, const std::string& clock) {
  std::vector<std::string> pieces;
  SPLITSTR(clock, pieces, ':');
  // Guarantees three pieces for the reads below; a missing one counts as 0, so "9:30" means
  // 9:30:00.
  pieces.resize(3);
  std::tm local{};
  localtime_r(&day, &local);
  local.tm_hour = std::atoi(pieces[0].c_str());
  local.tm_min = std::atoi(pieces[1].c_str());
  local.tm_sec = std::atoi(pieces[2].c_str());
  local.tm_isdst = -1;  // the offset in force at that time of the day, not now
  return std::mktime(&local);
}

time_t RobotSchedule::NextLocalMidnight(time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  // mktime carries an overflowing day: 32 January becomes 1 February.
  local.tm_mday += 1;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

bool RobotSchedule::IsHit(const std::string& key, time_t ts) const {
  auto found = periods_.find(key);
  if (found == periods_.end()) return false;
  for (const auto& [begin, end] : found->second) {
    if (begin <= ts && ts < end) return true;
  }
  return false;
}
