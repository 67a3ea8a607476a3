// The hundred-player room's money on the players' real accounts (MariaDB behind a relay, fund
// records in a Redis of the test's own), each money statement meeting every fate: its answer
// lost and looked up, stalled, found out by the retry or never before the process stops, the
// process stopping with it on its way or with what completes it, or the room's Redis writes
// carried out late. Players act through the room as they would; after the stop, the next
// start's refund leaves every account, and the reservoir, with exactly what the round moved
// for good. The same paths, their statements answered, also stop between every two of their
// steps: each stop's next start leaves the accounts and the pools as the path's start or its
// end does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "harness/fated_room_test.h"
#include "db/DataLayer.h"
#include "harness/redis_outage.h"
#include "stakes_fixture.h"

namespace hundredtest {
namespace {

class HundredPaidOnceTest;

// A money path of the room: the statement that meets the fate, the one that completes it once
// it is found out, and what the player (1000 before) and the reservoir (1000 before) hold
// after the next start.
struct Path {
  const char* name;
  const char* marker;
  const char* completion;
  bool credit;
  void (*run)(HundredPaidOnceTest& test);
  fund_type player_after;
  fund_type reservoir_after;
};

constexpr uid_type kPlayer = 1002;
constexpr uid_type kOther = 1003;

class HundredPaidOnceTest : public roomtest::FatedRoomTest<StakesTest, Path> {
 public:
  void SetUp() override {
    StakesTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    if (!StartMoney(db_, kClub)) return;
    money_->Open(static_cast<int>(kPlayer), 1000);
    // The banker's pair of kings loses to the aces of the first area.
    StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
    SetConfigRow(kFund, {{"reservoir", "1000"},
                         {"banker_up_min", "100"},
                         {"banker_down_max", "10"},
                         {"banker_num", "1"}});
  }

  // The player, in a room opened now.
  FakePlayer* Open() {
    room_ = OpenRoom();
    return Members(room_, {kPlayer}, 1000)[0];
  }
  // Another player with 1000, in that room.
  FakePlayer* Other() {
    money_->Open(static_cast<int>(kOther), 1000);
    return Members(room_, {kOther}, 1000)[0];
  }

  // The pools, and the rows of the changes made (the pools' own among them) as they stand.
  std::map<std::string, fund_type> OtherHoldings() override {
    const auto [jackpot, reservoir] = Pools();
    return {{"jackpot", jackpot}, {"reservoir", reservoir}};
  }
  std::vector<std::string> HoldingsPutBack() override {
    const auto [jackpot, reservoir] = Pools();
    std::vector<std::string> sql = {
        "UPDATE `texas_100_game_config` SET `jackpot` = " + jackpot.str(1) + ", `reservoir` = " +
            reservoir.str(1) + " WHERE `type` = " + std::to_string(kFund),
        "DELETE FROM `money_changes`"};
    auto rows = DataLayer::getInstance()->Query("SELECT `id`, `applied` FROM `money_changes`");
    for (size_t i = 0; rows != nullptr && i < rows->RowCount(); ++i) {
      sql.push_back("INSERT INTO `money_changes`(`id`, `applied`) VALUES ('" +
                    rows->GetItemString(i, "id") + "', " + rows->GetItemString(i, "applied") +
                    ")");
    }
    return sql;
  }

  using StakesTest::AdvanceTo;
  using StakesTest::Bet;
  using StakesTest::kBetting;
  using StakesTest::kResults;
  using StakesTest::RoundAt;
  using StakesTest::Send;

 private:
  RoomUnderTest* room_ = nullptr;
};

const Path kPaths[] = {
    {"AStake", "`club_fund` + -20.0", "`club_fund` + 20.0", false,
     [](HundredPaidOnceTest& t) {
       FakePlayer* player = t.Open();
       t.AdvanceTo(t.RoundAt(1, HundredPaidOnceTest::kBetting));
       t.Arm();
       t.Bet(player, 20, {{2, "20"}});
     },
     1000, 1000},
    // The aces pay the stake of 20 twice over, the reservoir the 20 won.
    {"APayout", "`club_fund` + 40.0", "`club_fund` + 40.0", true,
     [](HundredPaidOnceTest& t) {
       FakePlayer* player = t.Open();
       t.AdvanceTo(t.RoundAt(1, HundredPaidOnceTest::kBetting));
       ASSERT_EQ(0, t.Bet(player, 20, {{2, "20"}}).err());
       t.Arm();
       t.AdvanceTo(t.RoundAt(1, HundredPaidOnceTest::kResults));
     },
     1020, 980},
    // The payout meets the fate and the player stakes again in the next round, before the
    // stop: his stake is claimed beside what is still owed him, never instead of it.
    {"APayoutThenAStake", "`club_fund` + 40.0", "`club_fund` + 40.0", true,
     [](HundredPaidOnceTest& t) {
       FakePlayer* player = t.Open();
       t.AdvanceTo(t.RoundAt(1, HundredPaidOnceTest::kBetting));
       ASSERT_EQ(0, t.Bet(player, 20, {{2, "20"}}).err());
       t.Arm();
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kBetting));
       // Redis has carried out what it held, if it did: the stake's record is written.
       ASSERT_TRUE(roomtest::WrapperAnswersAgain());
       t.Bet(player, 50, {{2, "20"}, {3, "30"}});
     },
     1020, 980},
    // His whole fund is the cover of the round he banks.
    {"ABankersCover", "`club_fund` + -1000.0", "`club_fund` + 1000.0", false,
     [](HundredPaidOnceTest& t) {
       FakePlayer* banker = t.Open();
       t.Send(banker, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
       t.Arm();
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kBetting));
     },
     1000, 1000},
    // He banks the second round with his 1000, and pays the 20 another player wins on the aces.
    {"ABankersReturn", "`club_fund` + 980.0", "`club_fund` + 980.0", true,
     [](HundredPaidOnceTest& t) {
       FakePlayer* banker = t.Open();
       t.Send(banker, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kBetting));
       FakePlayer* other = t.Other();
       ASSERT_EQ(0, t.Bet(other, 20, {{2, "20"}}).err());
       t.Arm();
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kResults));
     },
     980, 1000},
};

TEST_P(HundredPaidOnceTest, MovesMoneyOnceWhateverBecomesOfItsStatement) {
  const Path& path = std::get<0>(GetParam());
  Play([&] { path.run(*this); },
       [&] {
         EXPECT_EQ(path.player_after, money_->Fund(static_cast<int>(kPlayer)));
         EXPECT_EQ(path.reservoir_after, Pools().second);
       });
}

INSTANTIATE_TEST_SUITE_P(PathsAndFates, HundredPaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(roomtest::kFates)),
                         roomtest::PathAndFateName<Path>);
INSTANTIATE_TEST_SUITE_P(PathsStopped, HundredPaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<Path>);

}  // namespace
}  // namespace hundredtest
