#pragma once
// Rooms and players for the room listeners' tests, on the room harness: a stand-in room that
// keeps the raw notices a listener hands it for a player (RoomBase::SendTo drops them), and a
// player whose game record (gold) and gold payments the test controls.

#include <memory>
#include <string>
#include <vector>

#include "harness/room_fixture.h"
#include "protocol/MaJiangMemberGame.pb.h"
#include "vantor2/stream.h"

namespace plugintest {

class NoticeRoom : public roomtest::StandInRoom {
 public:
  using StandInRoom::StandInRoom;

  void SendTo(PlayerInterface* player, const vantor2::Stream& packet) override {
    notices_.push_back(
        {player->GetUID(), std::make_shared<vantor2::NativeStream>(packet.GetNativeStream())});
  }
  // The notices of `cmd` sent for player `mid`, in order, opened for reading their fields.
  std::vector<vantor2::Stream> To(uid_type mid, int16_t cmd) const {
    std::vector<vantor2::Stream> out;
    for (const auto& [to, packet] : notices_) {
      vantor2::Stream stream(packet);
      if (to == mid && stream.GetCmd() == cmd) out.push_back(stream);
    }
    return out;
  }
  size_t notice_count() const { return notices_.size(); }

  void set_game_start_time(time_t when) { game_start_time_ = when; }

 private:
  std::vector<std::pair<uid_type, vantor2::NativeStreamPtr>> notices_;
};

class TablePlayer : public roomtest::FakePlayer {
 public:
  TablePlayer(uid_type mid, bool robot)
      : FakePlayer(mid, robot ? ROBOT_TYPE : REAL_PLAYER_TYPE) {
    game_.set_mid(static_cast<int32_t>(mid));
  }

  // Payments move the gold of the game record unless refused.
  bool GoldPay(chips_type gold) override {
    if (refuse_pay) return false;
    paid.push_back(gold);
    game_.set_gold(game_.gold() + gold);
    return true;
  }
  int32_t UpdateGameData(const MaJiangMemberGame& incr) override {
    if (refuse_pay) return -1;
    paid.push_back(incr.money());
    game_.set_money(game_.money() + incr.money());
    return 0;
  }
  const MaJiangMemberGame& GetGameInfo() override { return game_; }
  void set_gold(int64_t gold) { game_.set_gold(gold); }

  bool refuse_pay = false;
  std::vector<chips_type> paid;

 private:
  MaJiangMemberGame game_;
};

class ListenerFixture : public roomtest::RoomFixture {
 protected:
  ~ListenerFixture() override {
    for (auto& player : players_) {
      if (RoomInterface* room = player->GetRoomObject()) room->Leave(player.get());
    }
  }

  // A room of the kind named `type` whose award factors are 2, 5 and 8.
  NoticeRoom* Room(const std::string& type, int32_t roomid = 123456) {
    RoomInfo cfg = RoomConfig(23, 9);
    cfg.type = type;
    cfg.fan_200 = 2;
    cfg.fan_500 = 5;
    cfg.fan_800 = 8;
    rooms_.push_back(std::make_unique<NoticeRoom>(roomid, cfg, io_, timer_.get()));
    auto* room = static_cast<NoticeRoom*>(rooms_.back().get());
    room->Init(kick_, nullptr);
    return room;
  }
  // A player on the fixture's clock seated in `room` on its next seat (none: in no room).
  TablePlayer* Join(NoticeRoom* room, uid_type mid, bool robot = false) {
    players_.push_back(std::make_unique<TablePlayer>(mid, robot));
    TablePlayer* player = players_.back().get();
    player->SetWallClock([this] { return clock_.WallNow(); });
    if (room != nullptr) {
      Enter(player, room);
      EXPECT_TRUE(room->SeatPlayer(player, room->GetSeatPlayerCount() + 1, 0)) << mid;
    }
    return player;
  }
  // The player stands up, leaves his room and takes the next seat of `to`.
  void Move(TablePlayer* player, NoticeRoom* to) {
    auto* from = static_cast<NoticeRoom*>(player->GetRoomObject());
    from->StandUp(player);
    from->Leave(player);
    Enter(player, to);
    EXPECT_TRUE(to->SeatPlayer(player, to->GetSeatPlayerCount() + 1, 0));
  }
  // Moves the clock on by whole seconds.
  void AdvanceSeconds(long seconds) { AdvanceMs(seconds * 1000LL); }

  std::vector<std::unique_ptr<TablePlayer>> players_;
};

}  // namespace plugintest
