// One hold'em hand at a full table, from the deal to the settlement and the next deal: nine
// players check or call every street down to the showdown, on the room harness (a manual clock,
// the players' ledger, the stand-in server core). Reports hands per second on one core.
#include <benchmark/benchmark.h>
#include <glog/logging.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "dezhou/DeZhouRoom.h"
#include "harness/fake_server_core.h"
#include "harness/gateway_capture.h"
#include "harness/ledger.h"
#include "harness/manual_room_clock.h"
#include "src/money/AccountStore.h"
#include "src/ConfigMgr.h"

namespace {

constexpr int kSeats = 9;
constexpr int kClub = 8;
constexpr uid_type kCreator = 1001;

class BenchRoom : public DeZhouRoom {
 public:
  using DeZhouRoom::DeZhouRoom;
  // PlayHand watches this count: a change means that the next hand has been dealt.
  int hands() const { return game_count_; }
};

// A nine-seat club-fund room, blinds 1 and 2, every seat taken with 10000.
class FullTable {
 public:
  // The ledger becomes the account store before the room is created and before AddPlayer fills in
  // the first balances.
  FullTable() : timer_(io_, clock_), previous_store_(AccountStore::Install(&ledger_)) {
    timer_.Init();
    RoomInfo cfg;
    cfg.type_id_ = 23;
    cfg.seat = kSeats;
    cfg.maxplayer = kSeats;
    room_ = std::make_unique<BenchRoom>(0, cfg, io_, &timer_);
    KickCallBackFun kick = core_.KickCallback();
    room_->Init(kick, nullptr);
    room_->SetID(654321);
    proto::CProtoPlayType& options = room_->GetPlayType();
    proto::CProtoCommonOption* comm = options.mutable_m_comm();
    comm->set_create_for_other(false);
    comm->set_m_roundcount(0);
    comm->set_m_aa(false);
    comm->set_m_basescore("0");
    comm->set_m_playercount(kSeats);
    comm->set_m_gameid(23);
    comm->set_m_club_id(kClub);
    comm->set_m_cost_rate(5);
    proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
    dz->set_m_room_name("bench");
    dz->set_m_small_blind("1");
    dz->set_m_game_time(100000);
    dz->set_m_min_multiple(1);
    dz->set_m_max_multiple(100);
    dz->set_m_gold_type(0);
    room_->SetClubID(kClub);
    room_->SetCreaterPayer(kCreator, kCreator);
    room_->CreateRoom(0, kCreator, false);
    // The creator enters but takes no seat, so all nine seats go to players 2001 to 2009.
    creator_ = AddPlayer(kCreator, 1000000);
    room_->Enter(creator_);
    for (int no = 1; no <= kSeats; ++no) {
      roomtest::FakePlayer* player = AddPlayer(2000 + no, 1000000);
      room_->Enter(player);
      room_->SitDown(player, no);
      MaJiangSeatData* data = room_->GetSeatData(no);
      // The stack and the seated state are written straight into the seat data, so the setup sends
      // no buy-in request.
      data->final_score_ = 10000;
      data->seat_state_ = SeatData::emStatus_SitDown;
      players_.push_back(player);
    }
    // Sent only once every seat is filled, so the first hand starts with the full table.
    proto::CProtoReqStartNewGame start;
    room_->OnMessage(creator_, proto::ReqStartNewGame, &start);
  }
  // The body runs before the members are destroyed, so the earlier store is back in place while
  // ledger_ still exists.
  ~FullTable() { AccountStore::Install(previous_store_); }

  // Plays until the next hand is dealt; false when it never comes.
  bool PlayHand() {
    // Each step moves the manual clock by 500 ms, fires the due timers and lets the current seat
    // act. The limit of 400 steps allows 200 seconds of room time, so a stuck hand ends the loop
    // instead of hanging the benchmark.
    const int hand = room_->hands();
    proto_dezhou::CProtoReqFlowDZ call;
    for (int step = 0; step < 400 && room_->hands() == hand; ++step) {
      clock_.AdvanceMs(500);
      timer_.FireDue();
      // Looked up again after the timers have fired, since they may change whose turn it is;
      // between turns there may be no seat or player to act for.
      Seat* seat = room_->GetSeat(room_->GetCurrentSeat());
      if (seat != nullptr && seat->data_->player_ != nullptr) {
        room_->OnMessage(seat->data_->player_, proto_dezhou::ReqFlowDZ, &call);
      }
    }
    // Captured messages are dropped after every hand, so they do not pile up over the iterations.
    // This clearing is part of the measured time.
    for (roomtest::FakePlayer* player : players_) player->ClearReceived();
    creator_->ClearReceived();
    gateways_.Clear();
    return room_->hands() != hand;
  }

 private:
  // Both the club fund and the gold are set before the player is added.
  roomtest::FakePlayer* AddPlayer(uid_type mid, int fund) {
    ledger_.SetFund(static_cast<int>(mid), kClub, fund);
    ledger_.SetGold(static_cast<int>(mid), fund);
    return core_.AddPlayer(mid, false);
  }

  // Declaration order matters: timer_ is built from io_ and clock_, and room_, declared after the
  // timer, ledger and core it works with, is destroyed before them.
  boost::asio::io_service io_;
  roomtest::ManualRoomClock clock_;
  RoomTimer timer_;
  roomtest::Ledger ledger_;
  AccountStore* previous_store_;
  roomtest::FakeServerCore core_;
  roomtest::GatewayCapture gateways_;
  std::unique_ptr<BenchRoom> room_;
  roomtest::FakePlayer* creator_ = nullptr;
  std::vector<roomtest::FakePlayer*> players_;
};

void BM_FullTableHand(benchmark::State& state) {
  // The working directory changes for the whole process and is not restored; the configuration is
  // loaded from there.
  if (chdir(VANTOR_DEZHOU_CONFIG_DIR) != 0 || ConfigMgr::getInstance()->Load(false) != 0) {
    state.SkipWithError("the hold'em test configuration cannot be read");
    return;
  }
  DeZhouRoom::InitGlobalPlayCfg();
  // Log lines below FATAL are suppressed, so writing them does not count in the timing.
  FLAGS_minloglevel = google::GLOG_FATAL;
  // Built outside the loop, so the setup is not timed. One table serves all iterations, each
  // continuing from the hand the last one left dealt.
  FullTable table;
  for (auto _ : state) {
    if (!table.PlayHand()) {
      state.SkipWithError("a hand did not end");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hands/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullTableHand)->Unit(benchmark::kMicrosecond);

}  // namespace
