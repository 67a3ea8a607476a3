// A stake while a store is away is answered "try again" (ERROR_SERVER_ERROR), never a lack of
// money the member has: a balance read as 0 for want of an answer, or a stake whose record Redis
// could not take, says nothing of his fund. Nothing is taken meanwhile, and once the store is
// back the same stake goes through. On the member's real account (MariaDB behind the relay, his
// fund record in a Redis of the test's own), the data layer watched as the server watches it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "harness/away_for_one_read.h"
#include "harness/money_faults.h"
#include "harness/money_test.h"
#include "stakes_fixture.h"
#include "support/eventually.h"

namespace hundredtest {
namespace {

using roomtest::MoneyFaults;

constexpr uid_type kMember = 1002;

class HundredStoreAwayTest : public StakesTest {
 protected:
  void SetUp() override {
    StakesTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    money_ = std::make_unique<MoneyFaults>(db_, kClub);
    if (!MoneyStarted(*money_)) return;
    money_->Open(static_cast<int>(kMember), 1000);
    SetConfigRow(kFund, {{"reservoir", "1000"}, {"jackpot", "1000"}});
    DataLayer::getInstance()->WatchAvailability(
        [this](std::function<void()> task) { io_.post(std::move(task)); }, nullptr);
  }
  void TearDown() override {
    money_.reset();  // puts the fixture's account store and data layer back
    StakesTest::TearDown();
  }

  // A room whose system banker holds the first round only and whose bank takes a member from
  // 100, with the member in it, a second into the first betting step.
  RoomUnderTest* BankableRoom(FakePlayer** member) {
    SetConfigRow(kFund, {{"reservoir", "1000"},
                         {"jackpot", "1000"},
                         {"banker_up_min", "100"},
                         {"banker_down_max", "10"},
                         {"banker_num", "1"}});
    RoomUnderTest* room = OpenRoom();
    *member = Members(room, {kMember}, 1000)[0];
    AdvanceTo(RoundAt(1, kBetting));
    return room;
  }
  // `player` asks to bank: the answer's code.
  int ApplyForTheBank(FakePlayer* player) {
    Send(player, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
    return player->Last<proto_hundred::CProtoRspApplyUpDeal>(proto_hundred::RspApplyUpDeal).err();
  }

  // The stores answer again, as the server's loop would be told.
  bool StoresBack() {
    return testsupport::Eventually([this] {
      io_.poll();
      io_.restart();
      return DataLayer::getInstance()->Answering();
    });
  }

  std::unique_ptr<MoneyFaults> money_;
};

TEST_F(HundredStoreAwayTest, AStakeIsAnsweredTryAgainAndGoesThroughOnceTheStoreIsBack) {
  struct Away {
    const char* what;
    MoneyFaults::Refusal refusal;
  };
  const Away aways[] = {{"the database cannot be reached", MoneyFaults::Refusal::kDatabaseAway},
                        {"Redis is away", MoneyFaults::Refusal::kRedisAway}};
  RoomUnderTest* room = OpenRoom();
  FakePlayer* member = Members(room, {kMember}, 1000)[0];
  AdvanceTo(RoundAt(1, kBetting));
  for (const Away& away : aways) {
    SCOPED_TRACE(away.what);
    ASSERT_TRUE(money_->BeginRefusal(away.refusal)) << money_->error();
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, Bet(member, 20, {{2, "20"}}).err())
        << "not ERROR_BET_FUND_LACK";
    ASSERT_TRUE(money_->EndRefusal(away.refusal)) << money_->error();
    ASSERT_TRUE(StoresBack());
    EXPECT_EQ(fund_type(1000), money_->Fund(static_cast<int>(kMember))) << "nothing taken";
    EXPECT_EQ(std::nullopt, money_->Claim(static_cast<int>(kMember))) << "nothing claimed";
  }
  EXPECT_EQ(0, Bet(member, 20, {{2, "20"}}).err());
  EXPECT_EQ(fund_type(980), money_->Fund(static_cast<int>(kMember)));
  // A stake beyond his fund, with the stores answering, is a lack of it.
  EXPECT_EQ(proto::ERROR_BET_FUND_LACK, Bet(member, 990, {{2, "990"}}).err());
}

// A stake or a bank application whose balance the data layer refused to read (the database
// believed away), every store answering again by the time the room decides, is answered "try
// again": his balance was never read. Nothing is taken, nobody queued, and asked again, each goes
// through.
TEST_F(HundredStoreAwayTest, AStakeOrABankApplicationOnABalanceNotReadIsTryAgain) {
  struct Request {
    const char* what;
    std::function<int(FakePlayer*)> ask;  // the answer's code
  };
  const Request requests[] = {
      {"a stake", [this](FakePlayer* p) { return Bet(p, 20, {{2, "20"}}).err(); }},
      {"a bank application", [this](FakePlayer* p) { return ApplyForTheBank(p); }},
  };
  FakePlayer* member = nullptr;
  BankableRoom(&member);
  const int mid = static_cast<int>(kMember);
  for (const Request& r : requests) {
    SCOPED_TRACE(r.what);
    const fund_type held = money_->Fund(mid);
    const std::optional<fund_type> claim = money_->Claim(mid);
    {
      roomtest::AwayForOneRead away(money_.get(), io_);
      EXPECT_EQ(proto::ERROR_SERVER_ERROR, r.ask(member)) << "not a lack of money";
      EXPECT_TRUE(away.Met()) << away.error();
    }
    EXPECT_EQ(held, money_->Fund(mid)) << "nothing taken";
    EXPECT_EQ(claim, money_->Claim(mid)) << "nothing claimed";
    EXPECT_EQ(0, r.ask(member));
  }
  EXPECT_EQ(fund_type(980), money_->Fund(mid)) << "the one stake";
}

// A member queued for the bank whose balance the data layer refused to read as the next round
// chose its banker (the database believed away), every store answering again: nobody read what he
// holds, so he keeps his place in the queue and banks the round as he asked.
TEST_F(HundredStoreAwayTest, AQueuedBankerWhoseBalanceWasNotReadKeepsHisPlace) {
  FakePlayer* member = nullptr;
  RoomUnderTest* room = BankableRoom(&member);
  ASSERT_EQ(0, ApplyForTheBank(member));
  AdvanceTo(RoundAt(1, kResults));
  {
    roomtest::AwayForOneRead away(money_.get(), io_);
    AdvanceTo(RoundAt(2, kBetting));  // the system banker's one round is over
    EXPECT_TRUE(away.Met()) << away.error();
  }
  EXPECT_EQ(HundredRoom::emDlt_PlyDealer, room->dealer_kind());
  EXPECT_EQ(static_cast<int>(kMember), room->dealer_info().Playerid);
}

}  // namespace
}  // namespace hundredtest
