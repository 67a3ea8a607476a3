#pragma once
// The base of the hold'em room tests: the room harness with hold'em rooms opened as the room
// manager opens them, on this folder's configuration (cfg.xml, global.xml), and the verbs of
// the tests: seating a player with a buy-in, reading what a player received.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dezhou/DeZhouRoom.h"
#include "harness/room_fixture.h"
#include "src/ConfigMgr.h"
#include "src/RoomListener.h"

namespace roomtest {

// Records the events a room raises.
struct EventRecorder : RoomListener {
  void OnEvent(int32_t event, Context* ctx) override {
    events.push_back(event);
    players.push_back(ctx->player_ != nullptr ? static_cast<int>(ctx->player_->GetUID()) : 0);
  }
  int Count(int event) const {
    int n = 0;
    for (int e : events) n += e == event ? 1 : 0;
    return n;
  }
  std::vector<int> events;
  std::vector<int> players;  // the player of each event, 0 for none
};

// Gives the tests the room's protected state.
class TestDeZhouRoom : public DeZhouRoom {
 public:
  using DeZhouRoom::DeZhouRoom;
  using DeZhouRoom::cur_op_time;
  using DeZhouRoom::game_count_;
  using DeZhouRoom::game_state_;
  using DeZhouRoom::room_state_;
  using DeZhouRoom::total_gold;
  using GameRoom::cache_seat;
  using RoomBase::leave_fond_mids_;
  using RoomBase::leave_win_fond_mids;
  // The hand's state.
  using DeZhouRoom::activeplayer_;
  using DeZhouRoom::bb_;
  using DeZhouRoom::betting_round_;
  using DeZhouRoom::bGuo;
  using DeZhouRoom::Center_Cards_;
  using DeZhouRoom::chips_pool;
  using DeZhouRoom::dealer_;
  using DeZhouRoom::liveplayers_;
  using DeZhouRoom::log_game_detail_dz_;
  using DeZhouRoom::preflop_raise;
  using DeZhouRoom::room_pause;
  using DeZhouRoom::sb_;
  using GameRoom::insurance_round_;
  using GameRoomBase::poker_card_generator_;
  // The insurers' balances and the records that carry them.
  using DeZhouRoom::baoxian_pot;
  using DeZhouRoom::log_game_detail_text_dz_;
  using DeZhouRoom::xitong_pay;
  using GameRoom::log_room_brief_;
};

class DeZhouRoomTest : public RoomFixture {
 protected:
  static constexpr int kClub = 8;
  static constexpr int32_t kRoomId = 654321;
  static constexpr uid_type kCreator = 1001;

  static void SetUpTestSuite() {
    ASSERT_EQ(0, ConfigMgr::getInstance()->Load(false));
    DeZhouRoom::InitGlobalPlayCfg();
  }

  // Club-fund room options: `players` seats, small blind `sb`, ante 0, multiples 1 and 2 (so
  // buy-ins of 200 x sb to 400 x sb), 60 minutes.
  static proto::CProtoPlayType Options(int players = 6, const char* sb = "1", int game = 23) {
    proto::CProtoPlayType options;
    proto::CProtoCommonOption* comm = options.mutable_m_comm();
    comm->set_create_for_other(false);
    comm->set_m_roundcount(0);
    comm->set_m_aa(false);
    comm->set_m_basescore("0");
    comm->set_m_playercount(players);
    comm->set_m_gameid(game);
    comm->set_m_club_id(kClub);
    comm->set_m_cost_rate(5);
    proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
    dz->set_m_room_name("table");
    dz->set_m_small_blind(sb);
    dz->set_m_game_time(60);
    dz->set_m_min_multiple(1);
    dz->set_m_max_multiple(2);
    dz->set_m_gold_type(0);
    return options;
  }

  // A pooled room of the options' play type, opened as the room manager opens one.
  TestDeZhouRoom* OpenRoom(const proto::CProtoPlayType& options, uid_type creator = kCreator,
                           bool official = false) {
    const int play_type = options.m_comm().m_gameid();
    rooms_dz_.push_back(
        std::make_unique<TestDeZhouRoom>(0, RoomConfig(play_type, 9), io_, timer_.get()));
    TestDeZhouRoom* room = rooms_dz_.back().get();
    room->Init(kick_, nullptr);
    room->RegisterRoomEventObserver(&events_);
    room->SetID(kRoomId);
    room->GetPlayType() = options;
    room->SetClubID(options.m_comm().m_club_id());
    room->SetOfficialClubRoom(official);
    room->SetCreaterPayer(static_cast<int>(creator), static_cast<int>(creator));
    room->CreateRoom(0, static_cast<int>(creator), false);
    return room;
  }

  // A player of the server with `fund` in the club.
  FakePlayer* Player(uid_type mid, fund_type fund = 1000) { return NewPlayer(mid, fund, kClub); }

  // `player` enters and takes seat `seat` with `chips` from his club fund (his room cards in a
  // gold room), as an approved buy-in does (charged, then seated; the carry record counts it).
  void Seat(TestDeZhouRoom* room, FakePlayer* player, int seat, fund_type chips) {
    if (player->GetRoomObject() != room) Enter(player, room);
    ASSERT_EQ(0, room->SitDown(player, seat));
    std::string param = std::to_string(room->GetID());
    std::string agent = "0";
    const int cards = static_cast<int>(chips.GetValue());
    ASSERT_EQ(MoneyOutcome::kApplied,
              room->IsFundRoom()
                  ? player->update_club_fund(-chips, room->GetClubID(), chips, 23, 0, 3, param,
                                             agent)
                  : player->UpdateCardGold(-cards, room->GetClubID(), cards, 0, 3, param));
    MaJiangSeatData* data = room->GetSeatData(seat);
    data->final_score_ = chips;
    data->seat_state_ = SeatData::emStatus_SitDown;
    player->SetSitDown(PlayerInterface::Sit_Down);
    PlayerInterface::PlayerCarryInfo carry;
    carry.roomid = room->GetID();
    carry.carry_bet = chips;
    player->addCarryInfo(carry);
  }

  // A hand in which the seated players are dealt in and have put `stakes` (seat -> amount)
  // into the pot.
  void PlayHand(TestDeZhouRoom* room, const std::map<int, fund_type>& stakes) {
    room->game_state_ = RoomInterface::Playing;
    room->room_state_ = RoomInterface::emRoomState_Playing;
    for (const auto& [seat, amount] : stakes) {
      MaJiangSeatData* data = room->GetSeatData(seat);
      data->status_.set(SeatData::emStatus_Ready);
      data->final_score_ -= amount;
      room->GetPokerData(seat)->m_data_dz.factor_list_.push_back(amount);
    }
  }

  // The chips a room holds of its players: stacks, pending buy-ins and stakes in the hand.
  static fund_type ChipsOnTable(TestDeZhouRoom* room) {
    fund_type chips = 0;
    for (int no = 1; no <= 9; ++no) {
      MaJiangSeatData* data = room->GetSeatData(no);
      if (data == nullptr) continue;
      chips += data->final_score_ + data->add_score_ + room->GetSeatHandStake(room->GetSeat(no));
    }
    return chips;
  }

  // The players credited with a task unit (command 1266), in order.
  std::vector<int> TaskUnits() const {
    std::vector<int> mids;
    for (const standin::Delivery& d : gateways_.Of(proto::ReqAddTaskValue)) {
      proto::CProtoReqAddTaskValue task;
      EXPECT_TRUE(d.As(&task));
      EXPECT_EQ(1, task.m_tasktype());
      mids.push_back(task.m_mid());
    }
    return mids;
  }

  EventRecorder events_;
  std::vector<std::unique_ptr<TestDeZhouRoom>> rooms_dz_;
};

}  // namespace roomtest
