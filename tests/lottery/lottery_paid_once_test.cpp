// The lottery room's money on the players' real accounts (MariaDB behind a relay, fund records in
// a Redis of the test's own), each money statement meeting every fate: its answer lost and looked
// up, stalled, found out by the retry or never before the process stops, the process stopping
// with it on its way or with what completes it, or the room's Redis writes carried out late;
// or Redis taking no record (refusing writes, or away) until the path is over, and again
// either while the process lives on or only after it stopped.
// Players act through the room as they would; after the stop, the next start's refund leaves
// every account with exactly what the round moved for good. The same paths, their statements
// answered, also stop between every two of their steps: each stop's next start leaves every
// account as the path's start or its end does.
#include <gtest/gtest.h>

#include "harness/fated_room_test.h"
#include "harness/redis_outage.h"
#include "lottery_play_fixture.h"

namespace lotterytest {
namespace {

using roomtest::Fate;

class LotteryPaidOnceTest;

// A money path of the room: the statement that meets the fate, the one that completes it once
// it is found out, and what A (1000 before) and B (2000 before) hold after the next start.
struct Path {
  const char* name;
  const char* marker;
  const char* completion;
  bool credit;
  void (*run)(LotteryPaidOnceTest& test);
  fund_type a_after;
  fund_type b_after;
};

class LotteryPaidOnceTest : public roomtest::FatedRoomTest<LotteryPlayTest, Path> {
 public:
  void SetUp() override {
    LotteryPlayTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    CloneTables(db_, endpoints().mysql_database, {"money_changes"});
    CloneProcedures(db_, endpoints().mysql_database, {"ChangeClubFund"});
    if (!StartMoney(db_, kClub)) return;
    money_->Open(kA, 1000);
    money_->Open(kB, 2000);
  }

  using LotteryPlayTest::Start;
  using LotteryRoomTest::Bet;
  using LotteryRoomTest::RunSeconds;
  using LotteryRoomTest::Send;
  using LotteryRoomTest::SetConfig;
};

const Path kPaths[] = {
    {"ABet", "`ChangeClubFund`(-10.0,", "`ChangeClubFund`(10.0,", false,
     [](LotteryPaidOnceTest& t) {
       t.Start();
       t.Arm();
       t.Bet(kA, "10", 2);
     },
     1000, 2000},
    // 10 on the pair at 15 wins 15.0 less a fee of 0.7.
    {"AReturn", "`ChangeClubFund`(24.3,", "`ChangeClubFund`(24.3,", true,
     [](LotteryPaidOnceTest& t) {
       t.Start();
       ASSERT_EQ(0, t.Bet(kA, "10", 2));
       t.Arm();
       t.RunSeconds(57);  // settlement at 60
     },
     1014.3, 2000},
    // The return meets the fate and A bets again in the next round, before the stop: his next
    // stake is claimed beside what is still owed him, never instead of it.
    {"AReturnThenABet", "`ChangeClubFund`(24.3,", "`ChangeClubFund`(24.3,", true,
     [](LotteryPaidOnceTest& t) {
       t.Start();
       ASSERT_EQ(0, t.Bet(kA, "10", 2));
       t.Arm();
       t.RunSeconds(57);  // settlement at 60
       t.RunSeconds(17);  // the next round's first window
       // Redis has carried out what it held, if it did: the bet's record is written. A Redis
       // that is away holds nothing.
       const Fate fate = std::get<1>(t.GetParam());
       if (fate != Fate::kRedisAway && fate != Fate::kRedisAwayThenAStop) {
         ASSERT_NO_FATAL_FAILURE(t.LateWritesLand());
       }
       t.Bet(kA, "10", 2);
     },
     1014.3, 2000},
    // B's whole fund is his cover for the second round.
    {"ABankersCover", "`ChangeClubFund`(-2000.0,", "`ChangeClubFund`(2000.0,", false,
     [](LotteryPaidOnceTest& t) {
       t.SetConfig("dealer_max_game = 1");
       t.Start();
       t.Send(kB, proto_lottery::ReqEnterDealerList);
       t.Arm();
       t.RunSeconds(74);
     },
     1000, 2000},
    // B banks the second round with his 2000; A's 100 on the pair wins 150, which B pays, and A
    // is paid 250 less a fee of 7.5.
    {"ABankersReturn", "`ChangeClubFund`(1850.0,", "`ChangeClubFund`(1850.0,", true,
     [](LotteryPaidOnceTest& t) {
       t.SetConfig("dealer_max_game = 1");
       t.Start();
       t.Send(kB, proto_lottery::ReqEnterDealerList);
       t.RunSeconds(74);
       ASSERT_EQ(0, t.Bet(kA, "100", 2));
       t.Arm();
       t.RunSeconds(57);
     },
     1142.5, 1850},
};

TEST_P(LotteryPaidOnceTest, MovesMoneyOnceWhateverBecomesOfItsStatement) {
  // Plain names, not a structured binding: the lambdas below capture them, which C++17 does
  // not allow of a binding (clang refuses it).
  const Path& path = std::get<0>(GetParam());
  const Fate fate = std::get<1>(GetParam());
  // A stop while Redis takes no record leaves every account as opened: no debit is made that
  // its record cannot name, and a round settled in memory only is undone, its stakes given back.
  const bool undone = fate == Fate::kRedisRefusesThenAStop || fate == Fate::kRedisAwayThenAStop;
  Play([&] { path.run(*this); },
       [&] {
         EXPECT_EQ(undone ? fund_type(1000) : path.a_after, money_->Fund(kA));
         EXPECT_EQ(undone ? fund_type(2000) : path.b_after, money_->Fund(kB));
       });
}

INSTANTIATE_TEST_SUITE_P(PathsAndFates, LotteryPaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(roomtest::kFates)),
                         roomtest::PathAndFateName<Path>);
INSTANTIATE_TEST_SUITE_P(PathsUnderRedisFaults, LotteryPaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(roomtest::kRedisFaults)),
                         roomtest::PathAndFateName<Path>);
INSTANTIATE_TEST_SUITE_P(PathsStopped, LotteryPaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::Values(Fate::kStopped)),
                         roomtest::PathAndFateName<Path>);

}  // namespace
}  // namespace lotterytest
