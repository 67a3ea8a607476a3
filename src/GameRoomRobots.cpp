// The robot games of official club rooms: the request for robots and their buy-ins, their
// departure when the schedule's period ends, and the recorded hand each scripted hand replays.

#include "Common/func_log.h"
#include "poker/RandomSource.h"
#include "src/GameRoom.h"
#include "src/ServerCore.h"

// Runs robot games around one flag that marks the room as playing one. OffiRoomAddRobot sets it
// and raises the event asking for robots, and RobotDelaySitDown buys in those without a seat. When
// the scheduler no longer matches the room's key, CheckQuitRobot has OffiRoomQuitRobot take them
// out and clear the flag. The seat tests at the end serve other room code too.
std::string GameRoom::GetRoomCfgKey() { return RoomCfgKey(GetPlayType()); }

int GameRoom::OffiRoomAddRobot() {
  if (!GetOfficialClubRoom()) return -1;
  SetOffiClubRobotGame(true);
  robot_count_ = GetCommPlayType()->m_playercount();
  const int carry = static_cast<int>(GetMinGold().GetValue());
  // With a player count of 6 this asks for six robots, each to bring the room's minimum. The 0
  // returned below means the request was raised, not that robots came.
  RaiseEvent(RoomListener::REQ_ROBOT_OFFICIAL, nullptr, robot_count_, carry);
  FLOG(INFO) << "robot join room, roomid:" << GetID() << ",room_key:" << GetRoomCfgKey();
  return 0;
}

int GameRoom::RobotSitDown(PlayerInterface* player, int robot_carry_gold) {
  proto::CProtoReqApplyScoreBoard request;
  request.set_gold(robot_carry_gold);
  OnApplyScoreBoard(player, &request, false);
  return 0;
}

int GameRoom::RobotDelaySitDown() {
  CancelTimer(RoomTimerContext::ROBOT_DELAY_SITDOWN, nullptr);
  const int carry = static_cast<int>(GetMinGold().GetValue());
  // Ids are gathered first because sitting down may change all_players_ under the loop; the second
  // lookup skips a robot that has gone meanwhile.
  std::vector<uint32_t> ids;
  for (const auto& [id, player] : all_players_) {
    if (IsRobot(player) && player->GetSeat() == 0) ids.push_back(id);
  }
  for (uint32_t id : ids) {
    if (PlayerInterface* robot = GetPlayer(id)) RobotSitDown(robot, carry);
  }
  return 0;
}

int GameRoom::CheckQuitRobot() {
  const std::string key = GetRoomCfgKey();
  if (!ServerCore::Get().IsHitRobotScheduler(key, Now())) {
    OffiRoomQuitRobot();
    FLOG(INFO) << "robot quit room, roomid:" << GetID() << ",room_key:" << key;
  }
  return 0;
}

int GameRoom::OffiRoomQuitRobot() {
  if (!IsOffiRobotGame()) return 0;
  std::vector<PlayerInterface*> robots;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (IsValidSeat(*it) && IsRobot(it->data_->player_)) robots.push_back(it->data_->player_);
  }
  for (PlayerInterface* robot : robots) {
    SitUp(robot, 0);
    // May release the robot: it is not touched afterwards.
    ServerCore::Get().LeaveRoom(robot, true, 0);
  }
  // If a robot is still in players_, the flag stays set, so the next CheckQuitRobot outside the
  // schedule gets past the guard above and tries again.
  const int rest = GetSeatRobotCount();
  if (rest == 0) {
    SetOffiClubRobotGame(false);
  } else {
    FLOG(ERROR) << "OffiRoomQuitRobot failed, rest_robot_size:" << rest;
  }
  return 0;
}

int GameRoom::GetRandomRobotGameCfg() {
  if (!IsOffiRobotGame()) return -1;
  // Cleared before the checks, so a refusal below leaves no earlier hand behind to be replayed.
  offi_robot_game_cfg_.Clear();
  const proto::CProtoCommonOption& comm = *GetCommPlayType();
  if (HasRealPlayer() || comm.m_playercount() <= 0) {
    FLOG(ERROR) << "no recorded hand for this table, roomid:" << GetID()
                << ",players:" << comm.m_playercount();
    return -1;
  }
  return LoadRandomRobotGame(GetRoomCfgKey(), comm.m_gameid(), comm.m_playercount(),
                             NextDealerSeat(last_dealer_id_, comm.m_playercount()),
                             GameRandom(), &offi_robot_game_cfg_);
}

int GameRoom::GetJoinGamePlayers() {
  int count = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (NewIsValidSeat(*it)) ++count;
  }
  return count;
}

int GameRoom::GetSeatRobotCount() {
  int count = 0;
  for (const auto& [id, player] : players_) count += IsRobot(player) ? 1 : 0;
  return count;
}

// Accepts null, so the result of GetSeat can be passed straight in. After true, data_->player_ may
// be dereferenced.
bool GameRoom::IsValidSeat(const Seat* seat) {
  return seat != nullptr && seat->poker_data_ != nullptr && seat->data_ != nullptr &&
         seat->data_->player_ != nullptr;
}

// A player seated but not Ready passes IsValidSeat and fails here, so GetJoinGamePlayers does not
// count him.
bool GameRoom::NewIsValidSeat(const Seat* seat) {
  return IsValidSeat(seat) && seat->data_->status_.test(SeatData::emStatus_Ready);
}
