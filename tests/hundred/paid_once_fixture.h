#pragma once
// The money paths of the hundred-player room on the players' real accounts (MariaDB behind a
// relay, fund records in a Redis of the test's own): a table of paths, each run by players
// through the room as they would, its statement meeting a fate (roomtest::FatedRoomTest), and
// the accounts and pools the next start leaves.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "harness/fated_room_test.h"
#include "harness/redis_outage.h"
#include "stakes_fixture.h"

namespace hundredtest {

class HundredPaidOnceTest;

// A money path of the room: the statement that meets the fate, the one that completes it once
// it is found out, and what the player (1000 before) and the reservoir (1000 before) hold
// after the next start, the player's jackpot prize aside; or, where more accounts move, `check`
// expects what they hold.
struct Path {
  const char* name;
  const char* marker;
  const char* completion;
  bool credit;
  void (*run)(HundredPaidOnceTest& test);
  fund_type player_after;
  fund_type reservoir_after;
  void (*check)(HundredPaidOnceTest& test) = nullptr;
  fund_type player_prize = 0;
};

// The pools' change as the room sends it (the call of its procedure): the statement of a path
// that pays out of the pools.
constexpr const char* kPoolStatement = "`ChangePools`";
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
                         {"jackpot", "1000"},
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
  FakePlayer* Other() { return Account(kOther); }
  // Player `mid` with 1000, in that room.
  FakePlayer* Account(uid_type mid) {
    money_->Open(static_cast<int>(mid), 1000);
    return Members(room_, {mid}, 1000)[0];
  }
  // The player banks round 2 of a room opened now with the jackpot at 1000, 5 % of it for four
  // of a kind.
  FakePlayer* OpenBankedWithAJackpot() {
    FakePlayer* banker = Player(kPlayer, 1000);
    room_ = OpenWithPlayerBanker(banker, {{"jackpot", "1000"}, {"st", "5"}, {"reservoir", "1000"}});
    return banker;
  }
  fund_type Fund(uid_type mid) { return money_->Fund(static_cast<int>(mid)); }
  // In a room opened now, the player stakes 20 on the first area and the other 10 on the
  // second, then the round settles: the system banker loses 10 where the first area beats him
  // and the second does not.
  void SystemBankerLoses10() {
    StakeAgainstTheSystemBanker();
    Arm();
    AdvanceTo(RoundAt(1, kResults));
  }
  // The stakes of that round, up to its results.
  void StakeAgainstTheSystemBanker() {
    FakePlayer* player = Open();
    FakePlayer* other = Other();
    AdvanceTo(RoundAt(1, kBetting));
    ASSERT_EQ(0, Bet(player, 20, {{2, "20"}}).err());
    ASSERT_EQ(0, Bet(other, 10, {{3, "10"}}).err());
  }
  // The system banker's loss of 10 goes to Spades' four tens, which also win 5 % of the
  // jackpot: the reservoir pays the 10, the jackpot the prize, in one change.
  void DealFourTensAgainstTheSystemBanker() {
    StackDeal({kKings, "Ts Th Td Tc 8s", kNineHigh1, kNineHigh2, kNineHigh3});
    SetConfigRow(kFund, {{"reservoir", "1000"}, {"jackpot", "1000"}, {"st", "5"}});
  }
  // Spades' four nines and Hearts' four tens each win 5 % of the jackpot (1000): members 1003,
  // 1004 and 1005 stake 10 on Spades, 30 and 10 on Hearts, in round 2, which the player banks;
  // his cover pays the stakes. Up to the round's results.
  void StakeOnTwoFoursOfAKind() {
    StackDeal({kKings, "9s 9h 9d 9c 2s", "Ts Th Td Tc 3s", "2h 3h 5c 7d Jh", "Jc Qd 4d 6d 8d"});
    OpenBankedWithAJackpot();
    FakePlayer* spades = Account(1003);
    FakePlayer* hearts = Account(1004);
    FakePlayer* hearts_too = Account(1005);
    ASSERT_EQ(0, Bet(spades, 10, {{2, "10"}}).err());
    ASSERT_EQ(0, Bet(hearts, 30, {{3, "30"}}).err());
    ASSERT_EQ(0, Bet(hearts_too, 10, {{3, "10"}}).err());
  }
  // Those stakes doubled and each prize of 50 shared by stake; the jackpot 100 less.
  void ExpectTwoFoursOfAKindPaid() {
    EXPECT_EQ(fund_type(1000 + 10) + 50, Fund(1003)) << "his stake doubled and Spades' prize";
    EXPECT_EQ(fund_type(1000 + 30) + 37.5, Fund(1004));
    EXPECT_EQ(fund_type(1000 + 10) + 12.5, Fund(1005));
    EXPECT_EQ(fund_type(1000) - 100, Pools().first);
  }
  // The same players stake 20 and 10 on nine-highs: the system banker wins 30, of which the
  // reservoir takes 50 % and the jackpot (at 1000) 20 %.
  void SystemBankerWins30() {
    SetConfigRow(kFund, {{"reservoir", "1000"},
                         {"jackpot", "1000"},
                         {"into_reservoir", "50"},
                         {"into_jackpot", "20"}});
    FakePlayer* player = Open();
    FakePlayer* other = Other();
    AdvanceTo(RoundAt(1, kBetting));
    ASSERT_EQ(0, Bet(player, 20, {{3, "20"}}).err());
    ASSERT_EQ(0, Bet(other, 10, {{4, "10"}}).err());
    Arm();
    AdvanceTo(RoundAt(1, kResults));
  }

  // Where the path's steps are stopped at from (the fate kStopped), and where its statement
  // meets its fate (any other), when the two differ: the stops begin where a next start leaves
  // every account as opened.
  void StopsFromHere() {
    if (Stopped()) Arm();
  }
  void FateFromHere() {
    if (!Stopped()) Arm();
  }
  bool Stopped() const { return std::get<1>(GetParam()) == roomtest::Fate::kStopped; }

  // The faults a path goes through before its statement: the database cannot be reached, Redis
  // refuses writes, or holds them past the wrapper's time-out (carried out once it answers again).
  void DatabaseAway(bool away) {
    if (away) {
      money_->CutDatabase();
    } else {
      money_->RestoreDatabase();
    }
  }
  void RedisRefusesWrites(bool refuse) { ASSERT_TRUE(money_->redis().RefuseWrites(refuse)); }
  // Redis holds every write until it answers again: the wrapper gives each up after 300 ms.
  void RedisAnswersLate() { ASSERT_TRUE(money_->HoldRedisWrites()); }
  void RedisAnswersAgain() { ASSERT_TRUE(money_->ReleaseRedisWrites()); }
  // The process lives on through the money retry's rounds.
  static void Retried() { roomtest::MoneyFaults::RetryRounds(); }
  // A player leaves the room, which then closes: an administrator dismisses it.
  void LeaveRoom(FakePlayer* player) { ASSERT_EQ(0, room_->Leave(player)); }
  void Dismiss() { room_->GmDismiss(); }
  // The room closed is opened again, as the server gives a freed room to a new session: a new
  // table with the same members' records.
  void OpenAgain() { Reopen(room_); }
  // The fund records left, read straight from Redis.
  int Records() { return money_->Records(); }
  // Nothing moved: every account holds what it was opened with, and the pools their 1000.
  void ExpectNothingMoved() {
    for (const auto& [mid, account] : money_->opened()) {
      EXPECT_EQ(account.fund, money_->Fund(mid)) << mid << "'s account as opened";
    }
    EXPECT_EQ(fund_type(1000), Pools().first);
    EXPECT_EQ(fund_type(1000), Pools().second);
  }
  // Nothing of a round found not made is booked: from the armed statement on, no row of the
  // system (the pools, its gain by country, its prize), no service fee and no jackpot prize.
  void ExpectNothingBooked() {
    EXPECT_EQ("", records_->FundRows({{armed_.first, records_->Now()}},
                                     "`mid` = 0 OR `type` = " +
                                         std::to_string(Tracer::emRecordCost)));
    EXPECT_TRUE(StatementsWith({"texas_hundred_prize_log"}).empty())
        << StatementsWith({"texas_hundred_prize_log"}).front();
  }

  // The pools' records tell how they moved, as the accounts' do theirs: a row for each change
  // made, none for one found not made. A pools' change that only the next start finds made
  // goes unbooked (its row of applied changes keeps nothing to book it by): where the path's
  // own statement is the pools' and the process stops before it is found out, the pools'
  // records are not read.
  roomtest::MoneyRecords::Reading RecordReading() override {
    const auto& [path, fate] = GetParam();
    const bool pools_statement = std::string(path.marker) == kPoolStatement;
    if (pools_statement && fate == roomtest::Fate::kCrash) return {};
    return roomtest::MoneyRecords::Reading::HundredPools();
  }

  // The pools as they stand (the rows of the changes made, the pools' own among them, are put
  // back with the accounts).
  std::map<std::string, fund_type> OtherHoldings() override {
    const auto [jackpot, reservoir] = StoredPools();
    return {{"jackpot", jackpot}, {"reservoir", reservoir}};
  }
  std::vector<std::string> HoldingsPutBack() override {
    const auto [jackpot, reservoir] = StoredPools();
    return {"UPDATE `texas_100_game_config` SET `jackpot` = " + jackpot.str(1) +
            ", `reservoir` = " + reservoir.str(1) + " WHERE `type` = " + std::to_string(kFund)};
  }

  // The pools, read on a connection of the test's own: whether or not the room's database can
  // be reached.
  std::pair<fund_type, fund_type> StoredPools() {
    const std::string row =
        " FROM `" + db_ + "`.`texas_100_game_config` WHERE `type` = " + std::to_string(kFund);
    return {fund_type(std::stod(money_->Scalar("SELECT `jackpot`" + row))),
            fund_type(std::stod(money_->Scalar("SELECT `reservoir`" + row)))};
  }

  using StakesTest::AdvanceTo;
  using StakesTest::Bet;
  using StakesTest::kBetting;
  using StakesTest::kFund;
  using StakesTest::kResults;
  using StakesTest::Pools;
  using StakesTest::RoundAt;
  using StakesTest::Send;
  using StakesTest::SetConfigRow;
  using StakesTest::StackDeal;

 private:
  RoomUnderTest* room_ = nullptr;
};

}  // namespace hundredtest
