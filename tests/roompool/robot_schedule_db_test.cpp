// The robot schedule as the room manager reads it from the robot database, renews it at
// local midnight and starts robot games from it every minute.
#include <gtest/gtest.h>

#include "Common/helper.h"
#include "official_fixture.h"
#include "support/local_time.h"
#include "support/time_zone.h"

namespace {

using namespace roompooltest;
using testsupport::LocalTime;

// Each test keeps to a play type of its own: the schedule table is shared.
class RobotScheduleDbTest : public OfficialTest {
 protected:
  void TearDown() override {
    if (play_type_ != 0) Clear(play_type_);
    OfficialTest::TearDown();
  }

  void Period(int game, int seats, const char* sb, const char* ante, const char* begin,
              const char* end) {
    Sql(Sprintf("INSERT INTO `bramel_pk`.`robot_scheduler_cfg` (game_id, player_count, "
                "small_blind, pre_bet, begin_time, end_time) VALUES (%d, %d, %s, %s, '%s', '%s')",
                game, seats, sb, ante, begin, end));
  }
  void Clear(int game) {
    Sql(Sprintf("DELETE FROM `bramel_pk`.`robot_scheduler_cfg` WHERE `game_id` = %d", game));
  }

  int play_type_ = 0;
};

TEST_F(RobotScheduleDbTest, OnlyPeriodsOfThisPlayTypeEndingAfterTheirBeginAreRead) {
  play_type_ = 23;
  Clear(23);
  Period(23, 9, "1", "0", "10:00:00", "11:00:00");
  Period(23, 9, "1", "0", "10:00:00", "10:30:00");  // same kind and begin: replaces the end
  Period(23, 6, "2", "2", "12:00:00", "12:00:00");  // empty
  Period(23, 6, "2", "2", "13:00:00", "01:00:00");  // across midnight
  Period(22, 9, "1", "0", "09:00:00", "18:00:00");  // another play type
  ClockAt(LocalTime(2026, 12, 13, 8, 0, 0));
  StartOn(2);
  Clear(22);

  ASSERT_EQ(1u, mgr_->robot_schedule().keys().size());
  const struct {
    int hour, minute, second;
    bool hit;
  } cases[] = {{9, 59, 59, false}, {10, 0, 0, true}, {10, 29, 59, true}, {10, 30, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.hit, mgr_->IsHitRobotScheduler(
                         "23_9_1.0_0.0", LocalTime(2026, 12, 13, c.hour, c.minute, c.second)))
        << c.hour << ":" << c.minute << ":" << c.second;
  }
  EXPECT_FALSE(mgr_->IsHitRobotScheduler("23_9_1.0_0.0", LocalTime(2026, 12, 14, 10, 0, 0)));
}

TEST_F(RobotScheduleDbTest, EveryMinuteTheFirstEmptyRoomOfAnIdleKindStartsRobots) {
  play_type_ = 24;
  Clear(24);
  Period(24, 9, "1", "0", "09:00:00", "11:00:00");   // key A
  Period(24, 8, "2", "0", "09:00:00", "11:00:00");   // key B
  Period(24, 6, "5", "0", "12:00:00", "13:00:00");   // key C, not now
  Period(24, 3, "1", "0", "09:00:00", "11:00:00");   // no room of this kind
  StartOn(10, 24);  // 10:00
  auto open = [this](const char* key, int crowd) {
    RecordRoom* room = Open(7, kOfficialClub);
    room->set_room_cfg_key(key);
    room->set_crowd(crowd);
    return room;
  };
  RecordRoom* a_busy = open("24_9_1.0_0.0", 2);
  RecordRoom* a_first = open("24_9_1.0_0.0", 0);
  RecordRoom* a_second = open("24_9_1.0_0.0", 0);
  RecordRoom* b_robots = open("24_8_2.0_0.0", 0);
  RecordRoom* b_empty = open("24_8_2.0_0.0", 0);
  RecordRoom* c_empty = open("24_6_5.0_0.0", 0);
  b_robots->set_robot_game(true);
  EXPECT_EQ(1, mgr_->GetRobotRoomCount("24_8_2.0_0.0"));

  Advance(59);
  EXPECT_EQ(0, a_first->robot_games_started);
  Advance(1);
  EXPECT_EQ(0, a_busy->robot_games_started);
  EXPECT_EQ(1, a_first->robot_games_started);
  EXPECT_EQ(0, a_second->robot_games_started);
  EXPECT_EQ(0, b_empty->robot_games_started);  // its kind already runs a robot game
  EXPECT_EQ(0, c_empty->robot_games_started);  // outside its period

  a_first->set_robot_game(true);
  Advance(60);
  EXPECT_EQ(1, a_first->robot_games_started);
  EXPECT_EQ(0, a_second->robot_games_started);

  // At 11:00 the periods are over.
  a_first->set_robot_game(false);
  b_robots->set_robot_game(false);
  Advance(3600 - 120);
  EXPECT_EQ(1, a_first->robot_games_started);
  EXPECT_EQ(0, b_empty->robot_games_started + b_robots->robot_games_started);
}

TEST_F(RobotScheduleDbTest, TheScheduleIsReadAgainAtEveryLocalMidnightAcrossDaylightSaving) {
  testsupport::ScopedTimeZone berlin("Europe/Berlin");
  play_type_ = 25;
  Clear(25);
  Period(25, 3, "0", "1", "10:00:00", "11:00:00");
  ClockAt(LocalTime(2026, 3, 28, 22, 0, 0));
  StartOn(2, 25);
  const std::string key = "25_3_0.0_1.0";
  EXPECT_TRUE(mgr_->IsHitRobotScheduler(key, LocalTime(2026, 3, 28, 10, 30, 0)));

  Sql("UPDATE `bramel_pk`.`robot_scheduler_cfg` SET begin_time = '12:00:00', end_time = "
      "'13:00:00' WHERE game_id = 25");
  Advance(2 * 3600 - 1);  // 23:59:59: not yet
  EXPECT_TRUE(mgr_->IsHitRobotScheduler(key, LocalTime(2026, 3, 28, 10, 30, 0)));
  Advance(1);  // midnight of the 23-hour day
  EXPECT_FALSE(mgr_->IsHitRobotScheduler(key, LocalTime(2026, 3, 28, 10, 30, 0)));
  EXPECT_TRUE(mgr_->IsHitRobotScheduler(key, LocalTime(2026, 3, 29, 12, 30, 0)));

  Sql("UPDATE `bramel_pk`.`robot_scheduler_cfg` SET begin_time = '14:00:00', end_time = "
      "'15:00:00' WHERE game_id = 25");
  Advance(23 * 3600);  // the next midnight comes 23 hours later
  EXPECT_TRUE(mgr_->IsHitRobotScheduler(key, LocalTime(2026, 3, 30, 14, 0, 0)));
  EXPECT_FALSE(mgr_->IsHitRobotScheduler(key, LocalTime(2026, 3, 29, 12, 30, 0)));
}

}  // namespace
