#pragma once
// The base of the common poker-room tests: the room harness with stand-in game rooms opened on
// this folder's configuration (cfg.xml, global.xml), and a few verbs of the tests.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "harness/room_fixture.h"
#include "harness/stand_in_game_room.h"
#include "src/ConfigMgr.h"
#include "src/RoomListener.h"

namespace roomtest {

// Every event a room raises, with what the server core had done when it came.
struct EventLog : RoomListener {
  struct Event {
    int event;
    int32_t room_id;        // the room's number then
    size_t freed_rooms;     // rooms the core had freed then
    size_t released;        // players the core had taken out of their rooms then
    int param;
    int param2;
    std::string template_sign;          // the room's official template then
    RoomInterface::RoomState room_state;  // the room's state then
  };
  explicit EventLog(FakeServerCore* core) : core_(core) {}
  void OnEvent(int32_t event, Context* ctx) override {
    events.push_back(Event{event, ctx->room_->GetID(), core_->freed_rooms.size(),
                           core_->left.size(), ctx->param_, ctx->param2_,
                           ctx->room_->GetClubAuto(), ctx->room_->GetRoomState()});
  }
  int Count(int event) const {
    int n = 0;
    for (const Event& e : events) n += e.event == event ? 1 : 0;
    return n;
  }
  std::vector<Event> events;
  FakeServerCore* core_;
};

class GameRoomTest : public RoomFixture {
 protected:
  static constexpr int kClub = 8;
  static constexpr int32_t kRoomId = 654321;

  static void SetUpTestSuite() { ASSERT_EQ(0, ConfigMgr::getInstance()->Load(false)); }

  // A hold'em club-fund room of `players` seats, small blind `sb`, buy-in multiples 1 and 2.
  static proto::CProtoPlayType Options(int players = 6, const char* sb = "1", int game = 23) {
    proto::CProtoPlayType options;
    proto::CProtoCommonOption* comm = options.mutable_m_comm();
    comm->set_create_for_other(false);
    comm->set_m_roundcount(0);
    comm->set_m_aa(false);
    comm->set_m_basescore("1");
    comm->set_m_playercount(players);
    comm->set_m_gameid(game);
    comm->set_m_club_id(kClub);
    proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
    dz->set_m_room_name("table");
    dz->set_m_small_blind(sb);
    dz->set_m_game_time(30);
    dz->set_m_min_multiple(1);
    dz->set_m_max_multiple(2);
    dz->set_m_gold_type(0);
    return options;
  }

  // A room of the options' game opened by `creator`, listened to by events_.
  StandInGameRoom* OpenRoom(const proto::CProtoPlayType& options, uid_type creator = 1001) {
    game_rooms_.push_back(std::make_unique<StandInGameRoom>(
        0, RoomConfig(options.m_comm().m_gameid(), 9), io_, timer_.get()));
    StandInGameRoom* room = game_rooms_.back().get();
    room->Init(kick_, nullptr);
    room->RegisterRoomEventObserver(&events_);
    room->Open(kRoomId, options, creator);
    return room;
  }

  // `player` enters `room` and sits in `seat` with `chips` taken from his club fund, as a
  // sit-down would.
  void Seat(StandInGameRoom* room, FakePlayer* player, int seat, fund_type chips) {
    if (player->GetRoomObject() != room) Enter(player, room);
    ASSERT_EQ(0, room->SitDown(player, seat));
    std::string param = std::to_string(room->GetID());
    std::string agent = "0";
    ASSERT_EQ(MoneyOutcome::kApplied,
              player->update_club_fund(-chips, kClub, chips, 23, 0, 3, param, agent));
    MaJiangSeatData* data = room->GetSeatData(seat);
    data->final_score_ = chips;
    data->seat_state_ = SeatData::emStatus_SitDown;
    data->status_.set(SeatData::emStatus_Ready);
  }

  // A player of the server with `fund` in the club (and as gold) whose messages are kept by
  // the fixture, so they can be read after the room released (and freed) him.
  FakePlayer* Player(uid_type mid, fund_type fund = 500, bool robot = false) {
    FakePlayer* player = NewPlayer(mid, fund, kClub, robot);
    player->on_receive = [this, player](int) { mail_[player->GetUID()].push_back(player->received().back()); };
    return player;
  }
  // The messages of `cmd` that player `mid` received, parsed into T.
  template <typename T>
  std::vector<T> MailOf(uid_type mid, int cmd) {
    std::vector<T> out;
    for (const FakePlayer::Message& m : mail_[mid]) {
      if (m.cmd != cmd) continue;
      out.emplace_back();
      EXPECT_TRUE(out.back().ParseFromString(m.bytes)) << "cmd " << cmd;
    }
    return out;
  }
  template <typename T>
  T LastMail(uid_type mid, int cmd) {
    std::vector<T> all = MailOf<T>(mid, cmd);
    EXPECT_FALSE(all.empty()) << "no message " << cmd << " to player " << mid;
    return all.empty() ? T() : all.back();
  }
  size_t MailCount(uid_type mid, int cmd) {
    size_t n = 0;
    for (const FakePlayer::Message& m : mail_[mid]) n += m.cmd == cmd ? 1 : 0;
    return n;
  }

  std::map<uid_type, std::vector<FakePlayer::Message>> mail_;
  EventLog events_{&core_};
  std::vector<std::unique_ptr<StandInGameRoom>> game_rooms_;
};

}  // namespace roomtest
