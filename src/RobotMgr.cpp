/*
 * Moves robots between the idle pool and rooms, and decides when they join, leave and get gold.
 * HandOut loads the front robot; EnterRoom then files it under the room's id, or puts it back if
 * the room refuses. The way back runs through the kick callback and the robot's release callback
 * to RemoveRobot, which drops the room entry and refills the pool. Init must run first, since it
 * finds the play type, makes the robots and arms the alarm. The alarm re-arms itself after each
 * tick and works on the rooms in active_rooms_.
 */
#include "src/RobotMgr.h"

#include <algorithm>
#include <cassert>
#include <climits>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/PlayerInterface.h"
#include "src/Robot.h"
#include "src/RobotDice.h"
#include "src/ServerGlobals.h"

namespace {

// The first letter of the room's type, which names its robot rules; 0 for no type.
char RoomKind(const RoomInterface* room) {
  // Both a null room and an empty type give 0, which matches none of the letter rules.
  if (room == nullptr) return 0;
  const std::string& type = room->getRoomCfg().type;
  return type.empty() ? 0 : type[0];
}

bool HasRealPlayer(const RoomInterface* room) {
  const auto& players = room->GetPlayers();
  return std::any_of(players.begin(), players.end(),
                     [](const auto& entry) { return !IsRobot(entry.second); });
}

// A roll of `faces` faces for an amount of chips (at most INT_MAX faces).
int RollChips(RobotDice& dice, chips_type faces) {
  // Clamped before the cast, so a large chip amount cannot turn into a negative number of faces.
  return dice.Roll(static_cast<int>(std::min<chips_type>(faces, INT_MAX)));
}

}  // namespace

RobotMgr::RobotMgr(boost::asio::io_service& ios, KickCallBackFun kick_callback, RobotDice* dice,
                   WallClock now)
    : kick_callback_(std::move(kick_callback)),
      dice_(dice != nullptr ? *dice : RobotDice::Process()),
      now_(now ? std::move(now) : WallClock([] { return time(nullptr); })),
      robot_timer_(ios),
      self_(std::make_shared<RobotMgr*>(this)) {}

RobotMgr::~RobotMgr() {
  const auto active = active_robots_;  // the kicks return robots to the pool meanwhile
  for (const auto& entry : active) kick_callback_(entry.second, true);
  active_robots_.clear();
  // Must follow the kicks: the release callbacks lock this handle to reach RemoveRobot, and
  // without it the kicked robots would not return to the pool. Resetting it before the timer is
  // cancelled keeps a late alarm handler away from this object.
  self_.reset();
  robot_timer_.cancel();
  // Robots made minus robots in the pool leaves those lent out or still in a room.
  const size_t out = robot_count_ - idle_robot_pool_.size();
  if (out > 0) FLOG(ERROR) << "robots still out at shut-down, not freed:" << out;
  for (Robot* robot : idle_robot_pool_) delete robot;
  idle_robot_pool_.clear();
}

int RobotMgr::Init() {
  if (ReadGameID() != 0) return -1;
  std::vector<uid_type> ids;
  auto rows = DataLayer::getInstance()->Query(
      Sprintf("select `mid` from `robot` where `game_id` = %d order by `mid` asc;", game_id_));
  for (size_t i = 0; rows != nullptr && i < rows->RowCount(); ++i) {
    ids.push_back(static_cast<uid_type>(rows->GetItemLong(i, "mid")));
  }
  if (!ids.empty()) {
    FLOG(INFO) << "get robot size:" << ids.size() << ",first id:" << ids.front()
               << ",last id:" << ids.back();
  }
  // The pool is filled in this order, so robots are not handed out by ascending id.
  dice_.Shuffle(ids);
  std::weak_ptr<RobotMgr*> weak = self_;
  for (uid_type id : ids) {
    auto release = [weak](PlayerInterface* player) {
      if (auto self = weak.lock()) (*self)->RemoveRobot(player);
    };
    // Robots consult no room factor.
    auto* robot = dynamic_cast<Robot*>(PlayerFactory::CreateRobot(id, release, nullptr));
    if (robot != nullptr) idle_robot_pool_.push_back(robot);
  }
  // Taken while the whole set is still in the pool; the destructor and RemoveRobot measure against
  // it.
  robot_count_ = idle_robot_pool_.size();
  EnableRobotAlarm(1);
  return 0;
}

int RobotMgr::ReadGameID() {
  server_id_ = g_server_id;
  auto rows =
      DataLayer::getInstance()->Query("SELECT * FROM `game_servers` ORDER BY `begin_room_id`;");
  if (rows == nullptr || rows->RowCount() == 0) {
    FLOG(ERROR) << "ReadRoomCfg Query error,";
    return -1;
  }
  for (size_t i = 0; i < rows->RowCount(); ++i) {
    if (rows->GetItemLong(i, "server_id") == server_id_) {
      game_id_ = static_cast<int>(rows->GetItemLong(i, "play_type"));
      break;
    }
  }
  // With no row for this server, game_id_ keeps its initial 0 and ends here.
  if (game_id_ <= 0) {
    FLOG(ERROR) << "ASSERT(game_id_ > 0), server_id:=" << server_id_;
    return -1;
  }
  return 0;
}

void RobotMgr::OnEvent(int32_t event, Context* ctx) {
  switch (event) {
    case REQ_ROBOT:
      OnCreateRoom(ctx->room_, ctx->param_);
      break;
    case REQ_ROBOT_OFFICIAL:
      OnStartOfficialRobotGame(ctx->room_, ctx->param_, ctx->param2_);
      break;
    default:
      break;
  }
}

void RobotMgr::OnCreateRoom(RoomInterface* room, int robot_count) {
  // A failed load does not end the loop: HandOut has moved that robot to the back, so the next
  // round tries another one.
  for (int i = 0; i < robot_count; ++i) ActivateRobot(room);
}

void RobotMgr::OnStartOfficialRobotGame(RoomInterface* room, int robot_count,
                                        int robot_carry_gold) {
  for (int i = 0; i < robot_count; ++i) ActivateOfficialRobot(room, robot_carry_gold);
}

Robot* RobotMgr::HandOut() {
  if (idle_robot_pool_.empty()) return nullptr;
  Robot* robot = idle_robot_pool_.front();
  idle_robot_pool_.pop_front();
  if (robot->Serialize(true) != 0) {
    // Queued at the back, so one robot without a row does not block the front of the pool.
    idle_robot_pool_.push_back(robot);
    return nullptr;
  }
  // Forgets the previous room, so a later release does not search under a stale id.
  robot->Clear();
  robot->set_activating_time(now_());
  return robot;
}

bool RobotMgr::EnterRoom(RoomInterface* room, Robot* robot) {
  if (room->Enter(robot) != 0) {
    idle_robot_pool_.push_back(robot);
    return false;
  }
  // The key must equal the id that Robot::SetRoomObject remembered, because RemoveRobot looks the
  // robot up by it.
  active_robots_.emplace(room->GetID(), robot);
  return true;
}

void RobotMgr::ActivateRobot(RoomInterface* room) {
  Robot* robot = HandOut();
  if (robot == nullptr || !EnterRoom(room, robot)) return;
  robot->update_hide_time();
  robot->set_hide(true);
}

void RobotMgr::ActivateOfficialRobot(RoomInterface* room, int robot_carry_gold) {
  Robot* robot = HandOut();
  if (robot == nullptr || !EnterRoom(room, robot)) return;
  int carry = robot_carry_gold;
  // Three robots in ten bring 1.1 to 2 times the minimum buy-in.
  if (dice_.Roll(1000) > 699) carry = static_cast<int>(carry * (1 + dice_.Between(1, 10) / 10.0));
  room->RobotSitDown(robot, carry);
}

// A lent robot gets no entry in active_robots_, so its release merely puts it back in the pool.
PlayerInterface* RobotMgr::PopRobot() { return HandOut(); }

void RobotMgr::RemoveRobot(PlayerInterface* player) {
  auto* robot = dynamic_cast<Robot*>(player);
  if (robot == nullptr) {
    FLOG(ERROR) << "not a robot, mid:=" << (player != nullptr ? player->GetUID() : 0);
    return;
  }
  // A second entry in the pool would let the same robot be handed out to two rooms.
  if (std::find(idle_robot_pool_.begin(), idle_robot_pool_.end(), robot) !=
      idle_robot_pool_.end()) {
    return;  // released twice: it is idle already
  }
  auto range = active_robots_.equal_range(robot->GetLastRoomID());
  for (auto it = range.first; it != range.second; ++it) {
    // Several robots can share a room id, so the pointer decides which entry goes.
    if (it->second == robot) {
      active_robots_.erase(it);
      break;
    }
  }
  idle_robot_pool_.push_back(robot);
  assert(idle_robot_pool_.size() <= robot_count_);
}

PlayerInterface* RobotMgr::GetRobot(uid_type mid) {
  // The map is keyed by room, so finding a robot by its own id takes a walk over the entries.
  for (const auto& entry : active_robots_) {
    if (entry.second->GetUID() == mid) return entry.second;
  }
  return nullptr;
}

std::vector<uid_type> RobotMgr::IdleIds() const {
  std::vector<uid_type> ids;
  for (Robot* robot : idle_robot_pool_) ids.push_back(robot->GetUID());
  return ids;
}

void RobotMgr::SetRoomDelay(RoomInterface* room, time_t delay) {
  const time_t now = now_();
  // Scheduling a room again replaces its earlier due time.
  active_rooms_[room] = DelayTime{now, now + delay};
}

void RobotMgr::OnEnterRoom(RoomInterface* room, PlayerInterface*) {
  SetRoomDelay(room, dice_.Roll(3) + 1);
}

void RobotMgr::OnLeaveRoom(RoomInterface* room, PlayerInterface*) {
  if (!room->GetPlayers().empty()) SetRoomDelay(room, dice_.Roll(3) + 1);
}

void RobotMgr::EnableRobotAlarm(long expires_from_now) {
  // Setting a new expiry cancels a wait still pending, so at most one tick is armed.
  robot_timer_.expires_after(std::chrono::seconds(expires_from_now));
  std::weak_ptr<RobotMgr*> weak = self_;
  robot_timer_.async_wait([weak](const boost::system::error_code& error) {
    if (auto self = weak.lock()) (*self)->OnRobotAlarm(error);
  });
}

void RobotMgr::OnRobotAlarm(const boost::system::error_code& error) {
  // A cancelled wait arrives here as an error and must not arm another tick.
  if (error) return;
  const time_t now = now_();
  // Due rooms are collected first, so rescheduling a room during the work below cannot disturb the
  // walk over the map.
  std::vector<RoomInterface*> due;
  for (const auto& entry : active_rooms_) {
    if (entry.second.target_time_ <= now) due.push_back(entry.first);
  }
  for (RoomInterface* room : due) {
    if (RoomKind(room) == 'E') {
      // An 'E' room gets a robot just when one seat is taken and a real player is present. Other
      // rooms compare their whole head count, not just robots, with a limit that varies: with
      // max_robot_amount 5 and a roll of 2, a robot joins while fewer than 7 are present.
      if (HasRealPlayer(room) && room->GetSeatPlayerCount() == 1) ActivateRobot(room);
    } else if (room->GetPlayers().size() <
               room->getRoomCfg().max_robot_amount + static_cast<uint64_t>(dice_.Roll(5))) {
      ActivateRobot(room);
    }
    ClearRoom(room);
  }
  EnableRobotAlarm(1);
}

void RobotMgr::ClearRoom(RoomInterface* room) {
  const time_t now = now_();
  const bool e_room = RoomKind(room) == 'E';
  auto range = active_robots_.equal_range(room->GetID());
  for (auto it = range.first; it != range.second; ++it) {
    Robot* robot = it->second;
    RoomInterface* in = robot->GetRoomObject();
    // Robots are taken out between hands, not while a game is running.
    if (in == nullptr || in->GetGameState() != RoomInterface::Waiting) continue;
    const time_t playing = now - robot->activating_time();
    // The roll shifts the limit by -300 to 299 seconds and is drawn anew for each robot checked.
    // With 3600 and a roll of 100, a robot is over its time after more than 3400 seconds.
    const bool over = playing_time_upper_limit_ + (dice_.Roll(600) - 300) < playing;
    // Outside 'E' rooms a robot that holds a seat stays, however long it has played.
    if (over && (e_room || robot->GetSeat() == 0)) {
      kick_callback_(robot, true);  // may release the robot: no entry is touched afterwards
      return;
    }
    if (e_room) {
      // Counting from the later of the two times gives a robot that has just come in its full
      // wait, even if the last hand ended long ago.
      const time_t since = std::max(robot->activating_time(), room->GetGameOverTime());
      // The wait is 9 to 18 seconds, drawn again at each check, so robots do not leave on a fixed
      // beat.
      if (now - since >= dice_.Roll(10) + 9) {
        kick_callback_(robot, true);
        return;
      }
    }
  }
}

void RobotMgr::OnGameOver(RoomInterface* room) {
  const chips_type minchips = room->getRoomCfg().minchips;
  const auto players = room->GetPlayers();  // kicks change the room's map
  for (const auto& entry : players) {
    PlayerInterface* player = entry.second;
    // A robot holding exactly the minimum stays.
    if (!IsRobot(player) || player->GetGameInfo().gold() >= minchips) continue;
    if (RoomKind(player->GetRoomObject()) == 'E' || player->GetSeat() == 0) {
      kick_callback_(player, true);
    }
  }
}

void RobotMgr::ResetChips(RoomInterface* room, PlayerInterface* robot) {
  const RoomInfo& cfg = room->getRoomCfg();
  chips_type gold = robot->GetGameInfo().gold();
  if (RoomKind(room) == 'B') {
    // Pays 0.5 to 1.4 times maxchips on top of what the robot holds: with maxchips 1000 and a roll
    // of 3, 800 is added. Above maxchips nothing is paid.
    if (gold <= cfg.maxchips) robot->GoldPay(cfg.maxchips * (dice_.Roll(10) + 5) / 10);
    return;
  }
  chips_type target = 0;
  if (cfg.type == "E0") {
    // Both bounds are strict, so a robot holding exactly the minimum or maximum is set anew.
    if (cfg.minchips < gold && gold < cfg.maxchips) return;
    // Three to seven times the minimum plus up to 9999: minimum 1000 with rolls of 2 and 500 gives
    // 5500.
    target = cfg.minchips * (dice_.Roll(5) + 3) + dice_.Roll(10000);
  } else {
    // Three times the minimum widens the accepted range when maxchips is smaller than that.
    if (cfg.minchips < gold && gold < std::max(cfg.maxchips, 3 * cfg.minchips)) return;
    // A room without minimum chips gets no random part rather than a roll of no face.
    target = cfg.minchips + (cfg.minchips > 0 ? RollChips(dice_, cfg.minchips) : 0);
  }
  // The difference is negative when the robot holds more than the target.
  robot->GoldPay(target - gold);
  gold = robot->GetGameInfo().gold();
  // Takes off what exceeds a full hundred: 5534 loses 34 and becomes 5500.
  robot->GoldPay(-(gold % 100));
}
