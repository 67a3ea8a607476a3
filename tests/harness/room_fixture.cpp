#include "harness/room_fixture.h"

#include "src/RefusalLine.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"

namespace roomtest {

RoomFixture::RoomFixture()
    : timer_(std::make_unique<RoomTimer>(io_, clock_)),
      real_store_(AccountStore::Install(&ledger_)),
      kick_(core_.KickCallback()) {
  EXPECT_EQ(timer_->Init(), 0);
}

RoomFixture::~RoomFixture() {
  rooms_.clear();
  // Records a test left due, and payments it left to the retry, are no business of the next.
  FundRecords::ForgetDue();
  MoneyChanges::ForgetAll();
  // Each test counts its own refused requests' lines, whatever earlier tests of the program spent.
  RefusalLine::ForgetAll();
  AccountStore::Install(real_store_);
  timer_.reset();
  io_.poll();  // lets the closed timer queue free itself
}

RoomInfo RoomFixture::RoomConfig(int play_type, int seats) {
  RoomInfo cfg;
  cfg.type_id_ = play_type;
  cfg.seat = static_cast<uint64_t>(seats);
  cfg.maxplayer = static_cast<uint64_t>(seats);
  return cfg;
}

StandInRoom* RoomFixture::MakeRoom(int32_t roomid, int seats, int play_type) {
  rooms_.push_back(
      std::make_unique<StandInRoom>(roomid, RoomConfig(play_type, seats), io_, timer_.get()));
  StandInRoom* room = rooms_.back().get();
  room->Init(kick_, nullptr);
  return room;
}

FakePlayer* RoomFixture::NewPlayer(uid_type mid, fund_type fund, int club_id, bool robot) {
  ledger_.SetFund(static_cast<int>(mid), club_id, fund);
  ledger_.SetGold(static_cast<int>(mid), static_cast<int>(fund.GetValue()));
  return core_.AddPlayer(mid, robot);
}

void RoomFixture::Enter(PlayerInterface* player, RoomInterface* room) {
  EXPECT_EQ(room->Enter(player), 0) << "player " << player->GetUID();
}

void RoomFixture::AdvanceMs(long long ms) {
  clock_.AdvanceMs(ms);
  timer_->FireDue();
}

void RoomFixture::AdvanceStepwiseMs(long long ms, long long step_ms) {
  while (ms > 0) {
    const long long step = ms < step_ms ? ms : step_ms;
    AdvanceMs(step);
    ms -= step;
  }
}

}  // namespace roomtest
