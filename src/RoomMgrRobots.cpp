// The robot schedule: which kinds of official room are filled with robots at what time
// of the day, read from the robot database, renewed at every local midnight, and the
// minute check that starts robot games.
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/RoomClock.h"
#include "src/RoomMgr.h"
#include "vantor2/timer_wrapper.h"

namespace {

const time_t kRobotCheckSeconds = 60;

}  // namespace

// The old schedule is dropped before the query, so a failed query leaves no periods until the next
// load, and the return value is 0 either way. The query takes only periods ending after they
// begin; one from 22:00 to 02:00 has to be entered as two rows.
int RoomMgr::LoadRobotSchedulerFromDB() {
  robot_scheduler_cfg_.Clear();
  std::shared_ptr<IQueryResult> rows = db_->Query(
      Sprintf("select * from `bramel_pk`.`robot_scheduler_cfg` where `game_id` = %d and "
              "`end_time` > `begin_time`;",
              room_cfg_.type_id_));
  if (rows == nullptr) return 0;
  // Read once, so all rows are placed on the same day even if midnight passes during the loop.
  const time_t today = clock_->WallNow();
  for (unsigned long row = 0; row < rows->RowCount(); ++row) {
    // CheckJoinRobotOnTimer compares this key with the rooms' GetRoomCfgKey, so both must be built
    // in the same form.
    const std::string key = RobotSchedule::RoomKey(
        static_cast<int>(rows->GetItemLong(row, "game_id")),
        static_cast<int>(rows->GetItemLong(row, "player_count")),
        rows->GetItemDouble(row, "small_blind"), rows->GetItemDouble(row, "pre_bet"));
    const std::string begin_time = rows->GetItemString(row, "begin_time");
    const std::string end_time = rows->GetItemString(row, "end_time");
    // The times of day become timestamps of today, which is why the schedule has to be loaded
    // again each day.
    const time_t begin = RobotSchedule::TodayAt(today, begin_time);
    const time_t end = RobotSchedule::TodayAt(today, end_time);
    robot_scheduler_cfg_.Add(key, static_cast<int32_t>(begin), static_cast<int32_t>(end));
    FLOG(INFO) << "key:" << key << ",begin_time:" << begin_time << ",begin_ts:" << begin
               << ",end_time:" << end_time << ",end_ts:" << end;
  }
  return 0;
}

bool RoomMgr::IsHitRobotScheduler(const std::string& key, time_t ts) const {
  return robot_scheduler_cfg_.IsHit(key, ts);
}

int RoomMgr::GetRobotRoomCount(const std::string& key) const {
  int count = 0;
  for (const auto& [number, room] : rooms_) {
    if (room->GetRoomCfgKey() == key && room->IsOffiRobotGame()) ++count;
  }
  return count;
}

// For each scheduled kind whose period is running, fills at most one empty room per check, and
// none while a room of that kind already reports a robot game.
int RoomMgr::CheckJoinRobotOnTimer() {
  const time_t now = clock_->WallNow();
  for (const auto& [key, periods] : robot_scheduler_cfg_.keys()) {
    if (GetRobotRoomCount(key) != 0 || !IsHitRobotScheduler(key, now)) continue;
    for (const auto& [number, room] : rooms_) {
      if (room->GetRoomCfgKey() == key && room->GetPlayers().empty()) {
        room->OffiRoomAddRobot();
        break;
      }
    }
  }
  return 0;
}

void RoomMgr::OnRobotAlarm() {
  CheckJoinRobotOnTimer();
  // Each run arms the next, so one call starts the chain and a second call would start another
  // beside it. The callback holds `this`, so the manager must outlive the timer.
  timers_->NewTimer(kRobotCheckSeconds, nullptr, [this](auto) { OnRobotAlarm(); });
}

void RoomMgr::EnableDayAlarm(time_t seconds) {
  timers_->NewTimer(seconds, nullptr, [this](auto) { OnDayAlarm(); });
}

void RoomMgr::OnDayAlarm() {
  LoadRobotSchedulerFromDB();
  // The clock is read after the load, so the time spent loading is not added to the wait. At 18:00
  // the wait is 21600 seconds; computing it anew each time keeps delays from adding up.
  const time_t now = clock_->WallNow();
  EnableDayAlarm(RobotSchedule::NextLocalMidnight(now) - now);
}
