// What a settled round makes the event loop wait for, against the real MySQL and Redis: the
// members' money in club_members, their fund records in Redis; the records state the funds the
// moves left and the record worker reads their countries. Only the round trips whose answer decides what the room does
// next, or that a restart needs before the room goes on, are left on the loop.
#include <gtest/gtest.h>

#include <string>

#include "db/DataLayer.h"
#include "harness/loop_waits.h"
#include "src/PlayerCountries.h"
#include "src/RecordWorker.h"
#include "stakes_fixture.h"

namespace hundredtest {
namespace {

using roomtest::LoopWaits;
using roomtest::LoopWaitsOf;
using vantor2::BlockingCalls;

class RoundTripsTest : public StakesTest {
 protected:
  void SetUp() override {
    StakesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Sql("CREATE TABLE IF NOT EXISTS club_members (`id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
        "`club_id` INT NOT NULL, `mid` INT UNSIGNED NOT NULL, `club_fund` DECIMAL(16,1) NOT NULL "
        "DEFAULT 0, UNIQUE KEY `club_mid` (`club_id`, `mid`)); DELETE FROM club_members;");
    AccountStore::Install(real_store_);  // the fixture puts it back as well
    BlockingCalls::MarkLoopThread();
    ASSERT_TRUE(RecordWorker::Get().Start(io_, DataLayer::getInstance()->OpenConnection()));
  }
  void TearDown() override {
    RecordWorker::Get().Stop();
    for (uid_type mid : {kWinner, kLoser}) PlayerCountries::Forget(static_cast<int>(mid));
    StakesTest::TearDown();
  }

  // A member of `room` with `fund` in the club's table of the database.
  FakePlayer* Member(RoomUnderTest* room, uid_type mid, int fund) {
    FakePlayer* player = Player(mid, fund);
    Sql("INSERT INTO club_members (club_id, mid, club_fund) VALUES (" + std::to_string(kClub) +
        "," + std::to_string(mid) + "," + std::to_string(fund) + ")");
    Join(player, room);
    return player;
  }
  std::string FundOf(uid_type mid) {
    return SqlValue("SELECT club_fund FROM club_members WHERE mid = " + std::to_string(mid));
  }

  static constexpr uid_type kWinner = 1002;
  static constexpr uid_type kLoser = 1003;
};

TEST_F(RoundTripsTest, ASettledRoundWaitsOnlyForTheMoneyMovesAndTheirRecords) {
  StackDeal({kKings, kNineHigh1, kAces, kNineHigh2, kNineHigh3});
  SetConfigRow(kFund, {{"reservoir", "1000"}});
  RoomUnderTest* room = OpenRoom();
  room->SetCostRate(5);
  FakePlayer* winner = Member(room, kWinner, 1000);
  FakePlayer* loser = Member(room, kLoser, 1000);
  auto stakes = [&] {
    ASSERT_EQ(0, Bet(winner, 40, {{3, "40"}}).err());
    ASSERT_EQ(0, Bet(loser, 100, {{2, "100"}}).err());
  };
  // A first round, which the counted one follows.
  AdvanceTo(RoundAt(1, kBetting));
  stakes();
  AdvanceTo(RoundAt(1, kResults));

  const LoopWaits start = LoopWaitsOf(*logger_, [&] { AdvanceTo(RoundAt(2, kBetting)); });
  const LoopWaits bets = LoopWaitsOf(*logger_, stakes);
  const LoopWaits settlement = LoopWaitsOf(*logger_, [&] { AdvanceTo(RoundAt(2, kResults)); });
  RecordWorker::Get().Drain();

  // The round's start ranks the members by their funds: one reading each.
  EXPECT_EQ(2u, start.mysql);
  EXPECT_EQ(0u, start.redis);
  // Each stake: the member's balance and the guarded debit; his stake record written naming the
  // debit (as the last round's writes left it, so not read again).
  EXPECT_EQ(4u, bets.mysql);
  EXPECT_EQ(2u, bets.redis);
  // The settlement: the jackpot's and the reservoir's shares in one change, the winner's fund
  // and his credit, each member's fund for his result notice; every claim set in one write
  // (naming the pools' change), then the winner's lowered before his credit. No country, agent
  // or fund read for a fee row.
  EXPECT_EQ(5u, settlement.mysql);
  EXPECT_EQ(2u, settlement.redis);

  // Each round the winner gets 80 back less a fee of 2; the loser's 100 go to the banker.
  EXPECT_EQ("1076.0", FundOf(kWinner));
  EXPECT_EQ("800.0", FundOf(kLoser));
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

// A round whose jackpot pays a prize: every member's record names the pool's debit in the one
// write of the round's claims, so the prize costs no round trip of its own beside its credit.
TEST_F(RoundTripsTest, AJackpotPrizeIsNamedInTheRoundsOneWriteOfClaims) {
  StackDeal({kKings, "Ts Th Td Tc 8s", kNineHigh1, kNineHigh2, kNineHigh3});
  // None of the system banker's profit goes into the jackpot: it pays the prize alone.
  SetConfigRow(kFund,
               {{"reservoir", "1000"}, {"jackpot", "1000"}, {"st", "5"}, {"into_jackpot", "0"}});
  RoomUnderTest* room = OpenRoom();
  room->SetCostRate(0);
  FakePlayer* winner = Member(room, kWinner, 1000);
  FakePlayer* loser = Member(room, kLoser, 1000);
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(winner, 40, {{2, "40"}}).err());
  ASSERT_EQ(0, Bet(loser, 100, {{3, "100"}}).err());

  const LoopWaits settlement = LoopWaitsOf(*logger_, [&] { AdvanceTo(RoundAt(1, kResults)); });
  RecordWorker::Get().Drain();

  // Every claim named in one write, then the winner's record lowered before each of his two
  // credits, the payout and the prize.
  EXPECT_EQ(3u, settlement.redis);
  EXPECT_EQ("1090.0", FundOf(kWinner)) << "80 back and 5 % of the jackpot";
  EXPECT_EQ("900.0", FundOf(kLoser));
  EXPECT_EQ(fund_type(950), Pools().first);
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

}  // namespace
}  // namespace hundredtest
