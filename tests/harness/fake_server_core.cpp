/*
 * Owns the test's players in two containers: players_ for those in the server, robot_pool_ for
 * idle robots. LeaveRoom takes a player out of his room and, once he has none, calls Destroy; the
 * release callback given to him at creation then erases him or moves him to the pool. PopRobot
 * moves a robot the other way. Several calls also append to public vectors that a test reads
 * afterwards.
 */
#include "harness/fake_server_core.h"

namespace roomtest {

FakeServerCore::FakeServerCore() : previous_(Install(this)) {}

FakeServerCore::~FakeServerCore() {
  // Players still in a room keep a pointer to it; it is theirs no more.
  for (auto& held : players_) held.second->SetRoomObject(nullptr);
  Install(previous_);
}

FakePlayer* FakeServerCore::AddPlayer(uid_type mid, bool robot) {
  auto player = std::make_unique<FakePlayer>(
      mid, robot ? PlayerInterface::ROBOT_TYPE : PlayerInterface::REAL_PLAYER_TYPE,
      [this](FakePlayer* released) { players_.erase(released->GetUID()); });
  FakePlayer* raw = player.get();
  players_[mid] = std::move(player);
  return raw;
}

FakePlayer* FakeServerCore::AddPoolRobot(uid_type mid) {
  auto robot = std::make_unique<FakePlayer>(mid, PlayerInterface::ROBOT_TYPE,
                                            [this](FakePlayer* released) {
                                              auto it = players_.find(released->GetUID());
                                              if (it == players_.end()) return;
                                              // Moved out before the erase, which would otherwise
                                              // destroy the robot; the object stays the same, so
                                              // the pointer AddPoolRobot returned remains good.
                                              robot_pool_.push_back(std::move(it->second));
                                              players_.erase(it);
                                            });
  FakePlayer* raw = robot.get();
  robot_pool_.push_back(std::move(robot));
  return raw;
}

KickCallBackFun FakeServerCore::KickCallback() {
  // The callback captures this core, so a room must not call it once the core is gone.
  return [this](PlayerInterface* player, bool notify) {
    LeaveRoom(player, notify, 0);
    return 0;
  };
}

void FakeServerCore::FreeRoom(RoomInterface* room) {
  freed_rooms.push_back(room);
  room->SetID(0);
}

PlayerInterface* FakeServerCore::GetPlayer(uid_type mid) {
  auto it = players_.find(mid);
  return it == players_.end() ? nullptr : it->second.get();
}

void FakeServerCore::LeaveRoom(PlayerInterface* player, bool notify, int type) {
  const uid_type mid = player->GetUID();
  left.push_back(Left{mid, notify, type});
  if (RoomInterface* room = player->GetRoomObject()) room->Leave(player);
  // Out of every room: the player is released, as the game manager does. Destroy frees a real
  // player and hands a pool robot back to its pool.
  if (player->GetRoomObject() == nullptr && Holds(mid)) player->Destroy();
}

int FakeServerCore::OfficialClubChangeRoom(PlayerInterface* player, int, int, int) {
  room_changes.push_back(player->GetUID());
  return change_room_result_;
}

bool FakeServerCore::IsHitRobotScheduler(const std::string& key, time_t ts) {
  auto it = schedule_.find(key);
  if (it == schedule_.end()) return false;
  for (const auto& period : it->second) {
    // The end is excluded: for a period from 100 to 200, ts 100 hits and ts 200 does not.
    if (period.first <= ts && ts < period.second) return true;
  }
  return false;
}

// Takes from the front while a release appends at the back, so robots rotate: with 1 and 2 pooled,
// the first pop gives 1 and, after his release, the next gives 2.
PlayerInterface* FakeServerCore::PopRobot(const RoomInfo&) {
  if (robot_pool_.empty()) return nullptr;
  std::unique_ptr<FakePlayer> robot = std::move(robot_pool_.front());
  robot_pool_.pop_front();
  FakePlayer* raw = robot.get();
  players_[raw->GetUID()] = std::move(robot);
  return raw;
}

}  // namespace roomtest
