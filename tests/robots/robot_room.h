#pragma once
// The harness's stand-in room as robots and the robot manager meet it: it can refuse entry
// with a code the test sets, records the robots' buy-ins and reports the betting round the
// test sets. It arms no room timer, so it needs no timer queue.

#include <boost/asio/io_service.hpp>
#include <string>
#include <utility>
#include <vector>

#include "harness/stand_in_room.h"
#include "src/PlayerInterface.h"

namespace robots_test {

class RobotRoom : public roomtest::StandInRoom {
 public:
  // A nine-seat hold'em room with small blind 1.0, of room type `type`, that wants
  // `max_robots` robots.
  RobotRoom(int32_t id, boost::asio::io_service& ios, const std::string& type = "",
            uint64_t max_robots = 0)
      : StandInRoom(id, Config(type, max_robots), ios, nullptr) {
    GetPlayType().mutable_m_dezhou()->set_m_small_blind("1.0");
    KickCallBackFun no_kick;  // the robot manager's tests kick through their own callback
    Init(no_kick, nullptr);
  }

  int32_t refuse_with = 0;  // Enter's answer; 0 admits
  int betting_round = 0;
  // (robot id, carry) of every buy-in, in order.
  std::vector<std::pair<uid_type, int>> sit_downs;

  int32_t Enter(PlayerInterface* player) override {
    return refuse_with != 0 ? refuse_with : StandInRoom::Enter(player);
  }
  int RobotSitDown(PlayerInterface* robot, int robot_carry_gold) override {
    sit_downs.emplace_back(robot->GetUID(), robot_carry_gold);
    return 0;
  }
  int GetBettingRound() override { return betting_round; }
  void set_game_over_time(time_t when) { game_over_time_ = when; }

 private:
  static RoomInfo Config(const std::string& type, uint64_t max_robots) {
    RoomInfo cfg;
    cfg.seat = 9;
    cfg.maxplayer = 9;
    cfg.type = type;
    cfg.type_id_ = 23;
    cfg.max_robot_amount = max_robots;
    return cfg;
  }
};

}  // namespace robots_test
