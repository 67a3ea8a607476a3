#pragma once
// A started room manager whose pool holds stand-in rooms, with the players' money on a
// ledger and a server core that frees rooms through the manager, as the game manager does.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "harness/fake_server_core.h"
#include "harness/ledger.h"
#include "harness/stand_in_room.h"
#include "room_mgr_fixture.h"
#include "src/RoomKinds.h"

namespace roompooltest {

const int kHoldem = 23;
const int kHundred = 26;

// A stand-in whose session state, banker and crowd a test sets directly.
class RecordRoom : public roomtest::StandInRoom {
 public:
  using StandInRoom::StandInRoom;
  void set_room_state(RoomState state) { room_state_ = state; }
  void set_dealer_type(int type) { dealer_type_ = type; }
  // `count` people in the room (ids 1..count; the manager never dereferences them).
  void set_crowd(int count) {
    crowd_.clear();
    for (int i = 1; i <= count; ++i) crowd_[i] = nullptr;
  }
  // `count` players on seats; robot games and leavers with winnings as a test sets them.
  void set_seated(int count) { seated_ = count; }
  void set_robot_game(bool robot_game) { robot_game_ = robot_game; }
  void add_leave_winner(int mid) { leave_winners_[mid] = 1; }
  using StandInRoom::RaiseEvent;

  // What the manager asked of the room.
  int robot_games_started = 0;
  int config_changes = 0;

  const std::map<uint32_t, PlayerInterface*>& GetPlayers() const override { return crowd_; }
  int32_t GetSeatPlayerCount() const override { return seated_; }
  const std::map<int, decimal_double>& GetLeaveWinPlayers() const override {
    return leave_winners_;
  }
  bool IsOffiRobotGame() override { return robot_game_; }
  int OffiRoomAddRobot() override {
    ++robot_games_started;
    return 0;
  }
  void SetChangeConfig() override { ++config_changes; }
  int GetDealerType() override { return dealer_type_; }
  int GetMinBaseScore() override { return 10; }
  int GetMaxBaseSore() override { return 500; }
  int GetGoldType() override { return 1; }

 private:
  std::map<uint32_t, PlayerInterface*> crowd_;
  std::map<int, decimal_double> leave_winners_;
  int dealer_type_ = 0;
  int seated_ = 0;
  bool robot_game_ = false;
};

// Frees rooms through the manager under test.
class PoolCore : public roomtest::FakeServerCore {
 public:
  using FakeServerCore::FakeServerCore;
  void FreeRoom(RoomInterface* room) override {
    freed_rooms.push_back(room);
    mgr->FreeRoom(room);
  }
  RoomMgr* mgr = nullptr;  // set before any room is opened
};

class PooledRoomsTest : public RoomMgrTest {
 protected:
  void SetUp() override {
    RoomMgrTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    previous_store_ = AccountStore::Install(&ledger_);
  }
  void TearDown() override {
    mgr_.reset();
    RoomKinds::Unregister(play_type_);
    if (previous_store_ != nullptr) AccountStore::Install(previous_store_);
    RoomMgrTest::TearDown();
  }

  // Registers the room kind of `play_type` (the stand-in's unless `register_kind` registers the
  // game's own) and starts a manager with `rooms` rooms.
  void Start(int rooms, int play_type = kHoldem, RoomNumbers::Draw draw = RoomNumbers::Draw(),
             const std::function<void()>& register_kind = nullptr) {
    play_type_ = play_type;
    if (register_kind) {
      register_kind();
    } else {
      RoomKinds::Register(play_type, MakeRoom, nullptr);
    }
    ServerRow(play_type, rooms);
    mgr_ = MakeMgr(std::move(draw));
    core_.mgr = mgr_.get();
    ASSERT_EQ(0, mgr_->Initialize(core_.KickCallback(), nullptr));
  }

  static std::unique_ptr<RoomInterface> MakeRoom(int32_t roomid, const RoomInfo& cfg,
                                                 boost::asio::io_service& ios, RoomTimer* timer) {
    return std::make_unique<RecordRoom>(roomid, cfg, ios, timer);
  }

  // Allocates a room for creator `mid` (limit 10) and opens it; null when refused.
  RecordRoom* Open(uid_type mid, int club = 0, int league = 0) {
    RoomInterface* room = nullptr;
    if (mgr_->AllocEmptyRoom(mid, play_type_, room, 10) != 0) return nullptr;
    room->SetClubID(club);
    room->SetLeagueID(league);
    std::string club_name = "club " + std::to_string(club);
    room->SetClubName(club_name);
    room->SetCreaterName("O'Neil \\ creator", "http://img/1.png");
    room->CreateRoom(0, static_cast<int>(mid), false);
    return static_cast<RecordRoom*>(room);
  }

  int play_type_ = kHoldem;
  roomtest::Ledger ledger_;
  AccountStore* previous_store_ = nullptr;
  PoolCore core_;
  std::unique_ptr<RoomMgr> mgr_;
};

}  // namespace roompooltest
