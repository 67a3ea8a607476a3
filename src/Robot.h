#pragma once
// A server-driven player. A room seats, deals to and settles a robot like any other player;
// what differs is what happens to the messages the room sends it: SendProto is the robot's
// input. It answers a turn notice, an insurance offer or the opening of the hundred-player
// betting by the rules of RobotPlay.h and queues the answer with the delayed-message proxy,
// which replays it into the room's dispatch after the robot's thinking delay, as if a client
// had sent it. Every other message is ignored.
//
// Robots are made once at start-up by the robot manager (PlayerFactory::CreateRobot), which
// owns them and lends them to rooms; Destroy hands a robot back through its release callback
// instead of freeing it. A robot's name, picture and money come from its row of the `robot`
// table; it keeps no club fund: its money is its `score`, and its club-fund change and records
// do nothing.
//
// Event-loop thread only.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "src/Player.h"
#include "src/RobotPlay.h"

class RobotDice;

class Robot : public Player {
 public:
  // A robot of id `mid`, nothing loaded. `release_callback` takes it back on Destroy; `dice`
  // (not owned) draws its random choices and must outlive it.
  Robot(uid_type mid, PlayerFactory::ReleaseCallback release_callback, RobotDice& dice);
  // Drops the requests it still has queued with the delayed-message proxy.
  ~Robot() override;

  // load true: reads name, sex, icon and score from its `robot` row; 0, or -1 without a row.
  // load false: writes nothing; 0.
  int32_t Serialize(bool load) override;
  // Also remembers the id of a room it is put in.
  void SetRoomObject(RoomInterface* room) override;
  // A robot has no connection; logs and answers true.
  bool SendTo(const vantor2::Stream& packet) override;
  // The robot's input: decides and queues its answer; always true. `msg` is not kept.
  bool SendProto(int cmd, google::protobuf::Message* msg) override;
  // Drops its queued requests and hands the robot back to its pool; the object lives on.
  void Destroy() override;

  // Its money (`score` of its row); the club id is ignored. None unless exactly one row
  // (get_club_fund answers 0 then).
  std::optional<fund_type> ReadClubFund(int club_id) override;
  // The same, in whole units; GetCardCount answers 0 when it was not read.
  std::optional<int> ReadCardCount() override;
  int GetCardCount() override;
  // Adds `delta` to its `score` in the database and, when a row changed, to the loaded
  // score; no record, no notice. True when the row changed.
  bool ChangeCardCount(int delta, int type, const std::string& param,
                       const std::string& param2) override;
  // A robot keeps no club fund: these change and record nothing (applied; 0).
  MoneyOutcome update_club_fund(fund_type change, int club_id, fund_type game_fund, int game_id,
                                int game_count, int type, std::string& param,
                                std::string& param2) override;
  int insert_gold_log(fund_type change, int club_id, fund_type game_fund, int game_id,
                      int game_count, int type, std::string& param, std::string& param2) override;

  // The script of an official club robot game; both answer 0.
  int set_robot_next_step_idx(int next_step_idx) override;
  int set_robot_game_steps(const std::vector<int>& steps) override;
  // The step it will play on its next turn (RobotScript::NextStep).
  int get_robot_next_step() override { return script_.NextStep(); }

  // The id of the last room it was put in; 0 after Clear.
  int32_t GetLastRoomID() const { return last_room_id_; }
  // Forgets the last room; the manager calls it at each activation.
  void Clear() { last_room_id_ = 0; }
  // When the manager last handed it out (Unix seconds).
  time_t activating_time() const { return activating_time_; }
  void set_activating_time(time_t when) { activating_time_ = when; }

 private:
  // What the robot knows of its room when it answers.
  TableView ViewTable();

  PlayerFactory::ReleaseCallback release_callback_;
  RobotDice& dice_;
  int32_t last_room_id_ = 0;
  time_t activating_time_ = 0;
  RobotScript script_;
};
