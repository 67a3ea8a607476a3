// Settlement of whole rounds on a stacked deal: payouts and fees against a player banker and a
// system banker, the jackpot, a void round, and the money of many random rounds adding up.

#include <algorithm>
#include <memory>
#include <random>

#include "Common/RedisWrapper.h"
#include "harness/redis_outage.h"
#include "stakes_fixture.h"
#include "support/service_test.h"

namespace hundredtest {
namespace {

class SettlementTest : public StakesTest {
 protected:
  // A system banker's room at a 5 % fee whose profit goes half to the reservoir (1000), a tenth
  // to the jackpot (100) and a tenth to the agents; the first round's deal makes area 2 lose
  // and area 3 win.
  RoomUnderTest* OpenSplittingRoom() {
    StackDeal({kKings, kNineHigh1, kAces, kNineHigh2, kNineHigh3});
    SetConfigRow(kFund, {{"into_reservoir", "50"},
                         {"into_jackpot", "10"},
                         {"into_return_agent", "10"},
                         {"jackpot", "100"},
                         {"reservoir", "1000"}});
    RoomUnderTest* room = OpenRoom();
    room->SetCostRate(5);
    return room;
  }
};

TEST_F(SettlementTest, APlayerBankerPaysWinnersLessTheirFeeAndTakesTheLosingStakes) {
  StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
  FakePlayer* banker = Player(1001, 1000);
  RoomUnderTest* room = OpenWithPlayerBanker(banker);
  room->SetCostRate(5);
  const auto [p1, p2] = Pair(Members(room, {1002, 1003}, 1000));
  ASSERT_EQ(0, Bet(p1, 100, {{2, "100"}}).err());
  ASSERT_EQ(0, Bet(p2, 80, {{3, "50"}, {4, "30"}}).err());
  AdvanceTo(RoundAt(2, kResults));

  // P1 gets 200 back less 5 % of his net 100; the banker loses 100 - 80 without a fee.
  EXPECT_EQ(fund_type(1095), Fund(p1));
  EXPECT_EQ(fund_type(920), Fund(p2));
  EXPECT_EQ(fund_type(980), Fund(banker));
  EXPECT_EQ(fund_type(5), room->round_fees());
  EXPECT_EQ(fund_type(980), room->dealer_info().ClubFund);
  // Half the fee goes to the losers' pool, the rest is P1's own fee record.
  EXPECT_EQ(1u, StatementsWith({"`gold_log`", ", 1002, -2.5,", ", 17,"}).size());
  EXPECT_TRUE(ledger_.records().empty()) << "fund records of the round are gone";
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(SettlementTest, ASystemBankersProfitIsSplitIntoReservoirJackpotAgentsAndSystem) {
  RoomUnderTest* room = OpenSplittingRoom();
  const auto [p1, p2] = Pair(Members(room, {1002, 1003}, 1000));
  AdvanceTo(RoundAt(1, kBetting));
  const fund_type shown = room->dealer_info().ClubFund;
  ASSERT_EQ(0, Bet(p1, 100, {{2, "100"}}).err());
  ASSERT_EQ(0, Bet(p2, 40, {{3, "40"}}).err());
  AdvanceTo(RoundAt(1, kResults));

  // The banker nets 60: reservoir 30, jackpot 6, agents 6, system 18.
  EXPECT_EQ(fund_type(900), Fund(p1));
  EXPECT_EQ(fund_type(1038), Fund(p2)) << "80 back less a fee of 2";
  EXPECT_EQ(std::make_pair(fund_type(106), fund_type(1030)), Pools());
  EXPECT_EQ(fund_type(6), room->agents_share());
  EXPECT_EQ(fund_type(18), room->system_gain());
  EXPECT_EQ(fund_type(2), room->round_fees());
  EXPECT_EQ(shown + fund_type(48), room->dealer_info().ClubFund);
  EXPECT_EQ(1u, StatementsWith({"`vantor_app_log`.`gold_log`", "18.0", ", 61,"}).size());
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(SettlementTest, TheSystemsGainGoesToTheCountriesThePlayersHaveAtTheSettlement) {
  StackDeal({kKings, kNineHigh1, kAces, kNineHigh2, kNineHigh3});
  SetConfigRow(kFund, {{"into_reservoir", "50"}, {"reservoir", "1000"}});
  RoomUnderTest* room = OpenRoom();
  const auto [loser, winner] = Pair(Members(room, {1052, 1053}, 1000));
  const std::string profile = CRedisWrapper::kKey_UserBasicInfo + "1052";
  auto round = [&, loser = loser, winner = winner](int n) {
    AdvanceTo(RoundAt(n, kBetting));
    ASSERT_EQ(0, Bet(loser, 100, {{2, "100"}}).err());
    ASSERT_EQ(0, Bet(winner, 40, {{3, "40"}}).err());
    AdvanceTo(RoundAt(n, kResults));
  };
  auto gain_rows_of = [&](const std::string& country) {
    return StatementsWith({"`gold_log`", ", 61,", "'" + country + "');"}).size();
  };

  ASSERT_EQ(0, CRedisWrapper::getInstance()->hset(profile, "parent_country", "NZ"));
  round(1);
  EXPECT_EQ(1u, gain_rows_of("NZ")) << "the loser's country takes the gain";
  // The web site moves him to another country during his session.
  ASSERT_EQ(0, CRedisWrapper::getInstance()->hset(profile, "parent_country", "AU"));
  round(2);
  EXPECT_EQ(1u, gain_rows_of("NZ"));
  EXPECT_EQ(1u, gain_rows_of("AU"));
  bool ignored = false;
  CRedisWrapper::getInstance()->del({profile}, ignored);
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(SettlementTest, ASystemBankersLossIsPaidByTheReservoir) {
  StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
  SetConfigRow(kFund, {{"reservoir", "1000"}});
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1002}, 1000)[0];
  AdvanceTo(RoundAt(1, kBetting));
  const fund_type shown = room->dealer_info().ClubFund;
  ASSERT_EQ(0, Bet(p, 20, {{2, "20"}}).err());
  AdvanceTo(RoundAt(1, kResults));
  EXPECT_EQ(fund_type(1020), Fund(p));
  EXPECT_EQ(fund_type(980), Pools().second);
  EXPECT_EQ(shown - fund_type(20), room->dealer_info().ClubFund);
}

TEST_F(SettlementTest, GoldRoomsPayWholeUnitsAndRecordTheFee) {
  StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
  SetConfigRow(kGold);
  RoomUnderTest* room = OpenRoom(kGold);
  room->SetCostRate(5);
  FakePlayer* p = Members(room, {1002}, 1000)[0];
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(p, 10, {{2, "10"}}).err());
  EXPECT_EQ(proto::ERROR_BET_FUND, Bet(p, 3, {{3, "2.5"}, {4, "0.5"}}).err());
  AdvanceTo(RoundAt(1, kResults));
  // A net win of 10 at 5 % is 0.5, raised to 1 in gold.
  EXPECT_EQ(1009, ledger_.Gold(1002));
  EXPECT_EQ(1u, StatementsWith({"`card_log`", ", 17,"}).size());
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(SettlementTest, TheBankersStraightFlushTakesItsShareWithoutStakes) {
  StackDeal({"5s 6s 7s 8s 9s", kAces, "2c 3d 5h 7c 9c", kNineHigh2, kNineHigh3});
  SetConfigRow(kFund, {{"jackpot", "1000"}, {"reservoir", "500"}, {"ths", "7"}});
  RoomUnderTest* room = OpenRoom();
  AdvanceTo(RoundAt(1, kBetting));
  const fund_type shown = room->dealer_info().ClubFund;
  AdvanceTo(RoundAt(1, kResults));
  // A system banker's prize stays with the system: from the jackpot into the reservoir.
  EXPECT_EQ(std::make_pair(fund_type(930), fund_type(570)), Pools());
  EXPECT_EQ(shown + fund_type(70), room->dealer_info().ClubFund);
  EXPECT_EQ(1u, StatementsWith({"texas_hundred_prize_log", "19, 70.0"}).size());
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(SettlementTest, AreasWithJackpotHandsShareOnePoolValueByStake) {
  StackDeal({kKings, "9s 9h 9d 9c 2s", "Ts Th Td Tc 3s", "2h 3h 5c 7d Jh", "Jc Qd 4d 6d 8d"});
  SetConfigRow(kFund, {{"jackpot", "1000"}, {"st", "5"}});
  RoomUnderTest* room = OpenRoom();
  const auto [p1, p2, p3] = Triple(Members(room, {1002, 1003, 1004}, 1000));
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(p1, 10, {{2, "10"}}).err());
  ASSERT_EQ(0, Bet(p2, 30, {{3, "30"}}).err());
  ASSERT_EQ(0, Bet(p3, 10, {{3, "10"}}).err());
  AdvanceTo(RoundAt(1, kResults));
  // Each area's prize is 5 % of 1000; Hearts' 50 is shared 37.5 / 12.5.
  EXPECT_EQ(fund_type(1000 + 10 + 50), Fund(p1));
  EXPECT_EQ(fund_type(1000 + 30 + 37.5), Fund(p2));
  EXPECT_EQ(fund_type(1000 + 10 + 12.5), Fund(p3));
  EXPECT_EQ(fund_type(900), Pools().first);
}

TEST_F(SettlementTest, PrizesAboveThePoolAreCutToIt) {
  const auto [p1, p2] = TwoFoursRound("100", "60");
  EXPECT_EQ(fund_type(1070), Fund(p1));
  EXPECT_EQ(fund_type(1050), Fund(p2)) << "60 % for the first, the 40 left for the second";
  EXPECT_EQ(fund_type(0), Pools().first);
}

// A pool of 0.7 and then 0.1 more, shared by two areas of four of a kind at a percent.
struct TenthsCase {
  const char* percent;
  fund_type first_share;
  fund_type second_share;
};

class PoolInTenthsTest : public SettlementTest, public ::testing::WithParamInterface<TenthsCase> {};

TEST_P(PoolInTenthsTest, PaysItsLastTenth) {
  // 0.7 and 0.1 make 0.8 exactly: the guarded debit of the prizes finds the very pool it read,
  // whatever the binary sum of the two would be.
  const TenthsCase& c = GetParam();
  const auto [p1, p2] = TwoFoursRound("0.7", c.percent, 0.1);
  EXPECT_EQ(fund_type(1010) + c.first_share, Fund(p1)) << "even money and the share";
  EXPECT_EQ(fund_type(1010) + c.second_share, Fund(p2));
  EXPECT_EQ(fund_type(0), Pools().first);
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

INSTANTIATE_TEST_SUITE_P(Shares, PoolInTenthsTest,
                         ::testing::Values(TenthsCase{"50", 0.4, 0.4},
                                           TenthsCase{"100", 0.8, 0}),
                         [](const ::testing::TestParamInfo<TenthsCase>& info) {
                           return std::string("Percent") + info.param.percent;
                         });

TEST_F(SettlementTest, APlayerBankersCoverPaysHisRoundWhateverHisAccountDoesMeanwhile) {
  StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
  FakePlayer* banker = Player(1001, 1000);
  RoomUnderTest* room = OpenWithPlayerBanker(banker);
  // His whole fund is set aside for the round: parked, taken, shown and the table's cap.
  const std::string record = AccountStore::TableFundKey(kClub, 1001, kFund);
  EXPECT_EQ(fund_type(0), Fund(banker));
  ASSERT_EQ(1u, ledger_.records().count(record));
  EXPECT_EQ(fund_type(1000), ledger_.records().at(record));
  EXPECT_EQ(fund_type(1000), room->table_cap());
  EXPECT_EQ(fund_type(1000), room->dealer_info().ClubFund);
  const auto [p1, p2] = Pair(Members(room, {1002, 1003}, 1000));
  ASSERT_EQ(0, Bet(p1, 100, {{2, "100"}}).err());
  ASSERT_EQ(0, Bet(p2, 30, {{3, "30"}}).err());
  // Another table of the platform cannot take what is set aside.
  fund_type after = 0;
  EXPECT_NE(MoneyOutcome::kApplied,
            ledger_.ChangeClubFund(
                FundChange::Of(1001, -950, kClub, 1000, 0, 23, 0, Tracer::emGameWin, "", "", ""),
                &after));
  AdvanceTo(RoundAt(2, kResults));
  EXPECT_EQ(fund_type(1100), Fund(p1));
  EXPECT_EQ(fund_type(970), Fund(p2));
  EXPECT_EQ(fund_type(930), Fund(banker)) << "his cover less the 70 he lost";
  EXPECT_EQ(fund_type(930), room->dealer_info().ClubFund);
  EXPECT_TRUE(ledger_.records().empty());
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(SettlementTest, APayoutThatCannotBeCreditedStaysInTheWinnersRecordUntilPaid) {
  StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1002}, 1000)[0];
  const std::string record = AccountStore::TableFundKey(kClub, 1002, kFund);
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(p, 20, {{2, "20"}}).err());
  ledger_.SetFailingFor(1002, true);  // his account cannot be written at the settlement
  AdvanceTo(RoundAt(1, kResults));
  EXPECT_EQ(fund_type(980), Fund(p));
  ASSERT_EQ(1u, ledger_.records().count(record)) << "the start-up refund would pay it";
  EXPECT_EQ(fund_type(40), ledger_.records().at(record));

  ledger_.SetFailingFor(1002, false);
  AdvanceTo(RoundAt(2, kBetting));
  ASSERT_EQ(0, Bet(p, 10, {{3, "10"}}).err());
  EXPECT_EQ(fund_type(50), ledger_.records().at(record)) << "the new stake is added to it";
  AdvanceTo(RoundAt(2, kResults));
  EXPECT_EQ(fund_type(980 - 10 + 40), Fund(p)) << "paid at the next settlement";
  EXPECT_TRUE(ledger_.records().empty());
}

TEST_F(SettlementTest, ABankersGainThatCannotBeCreditedStaysInHisRecord) {
  StackDeal({kAces, kKings, kNineHigh1, kNineHigh2, kNineHigh3});
  FakePlayer* banker = Player(1001, 1000);
  RoomUnderTest* room = OpenWithPlayerBanker(banker);
  FakePlayer* p = Members(room, {1002}, 1000)[0];
  ASSERT_EQ(0, Bet(p, 30, {{2, "30"}}).err());
  ledger_.SetFailingFor(1001, true);
  AdvanceTo(RoundAt(2, kResults));
  // He wins 30 less the banker's least fee of 1.
  const std::string record = AccountStore::TableFundKey(kClub, 1001, kFund);
  ASSERT_EQ(1u, ledger_.records().count(record));
  EXPECT_EQ(fund_type(1029), Fund(banker) + ledger_.records().at(record));
  EXPECT_EQ(fund_type(970), Fund(p));
}

// Deals rich in jackpot hands: every shuffle of a fresh pack stacks a new deal of five hands
// in which each position holds four of a kind, a straight flush or a royal flush now and then,
// the rest of its cards drawn at random.
class JackpotDeals : public RandomSource {
 public:
  explicit JackpotDeals(uint64_t seed) : random_(seed) {}

  uint32_t Uniform(uint32_t bound) override {
    if (deck_ == nullptr) deck_ = std::make_unique<roomtest::StackedDeck>(NextDeal(), random_());
    const uint32_t j = deck_->Uniform(bound);
    if (bound == 2) deck_.reset();  // the shuffle is complete
    return j;
  }

 private:
  std::vector<std::string> NextDeal() {
    static const std::string kRanks = "23456789TJQKA";
    static const std::string kSuits = "cdhs";
    std::vector<std::string> free;
    for (char rank : kRanks) {
      for (char suit : kSuits) free.push_back(std::string(1, rank) + suit);
    }
    std::shuffle(free.begin(), free.end(), random_);
    auto take = [&free](const std::string& card) {
      auto it = std::find(free.begin(), free.end(), card);
      if (it == free.end()) return false;
      free.erase(it);
      return true;
    };
    std::vector<std::string> deal;
    for (int position = 0; position < 5; ++position) {
      std::vector<std::string> hand;
      const int roll = static_cast<int>(random_() % 10);
      const char suit = kSuits[random_() % 4];
      if (roll < 2) {  // four of a kind
        const char rank = kRanks[random_() % 13];
        for (char s : kSuits) hand.push_back(std::string(1, rank) + s);
      } else if (roll < 4) {  // a straight flush, from ten up a royal one
        const size_t low = random_() % 9;
        for (size_t r = low; r < low + 5; ++r) hand.push_back(std::string(1, kRanks[r]) + suit);
      }
      if (!std::all_of(hand.begin(), hand.end(),
                       [&free](const std::string& c) {
                         return std::find(free.begin(), free.end(), c) != free.end();
                       })) {
        hand.clear();  // its cards went to another position: a random hand instead
      }
      for (const std::string& card : hand) take(card);
      while (hand.size() < 5) {
        hand.push_back(free.back());
        free.pop_back();
      }
      deal.insert(deal.end(), hand.begin(), hand.end());
    }
    return deal;
  }

  std::mt19937_64 random_;
  std::unique_ptr<roomtest::StackedDeck> deck_;
};

// A round that settles while Redis is away: nobody is paid with his stake record still there
// (it would be paid again at the next start); each record is brought to what the round owes
// him once Redis is back, and the start-up refund pays exactly that.
TEST_F(SettlementTest, ARoundSettledWhileRedisIsDownPaysEveryWinnerOnce) {
  roomtest::RedisOutage redis(&ledger_, real_store_);
  if (!redis.Started()) VANTOR_SERVICE_UNAVAILABLE(redis.error());
  StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
  FakePlayer* banker = Player(1001, 1000);
  RoomUnderTest* room = OpenWithPlayerBanker(banker);
  room->SetCostRate(5);
  const auto [p1, p2] = Pair(Members(room, {1002, 1003}, 1000));
  ASSERT_EQ(fund_type(1000), redis.Claim(kClub, 1001)) << "the banker's cover, set aside";
  const fund_type before = ledger_.Total() + 1000;
  ASSERT_EQ(0, Bet(p1, 100, {{2, "100"}}).err());
  ASSERT_EQ(0, Bet(p2, 80, {{3, "50"}, {4, "30"}}).err());
  redis.GoDown();
  AdvanceTo(RoundAt(2, kResults));

  EXPECT_EQ(fund_type(900), Fund(p1)) << "his win waits for his record";
  EXPECT_EQ(fund_type(920), Fund(p2));
  EXPECT_EQ(fund_type(0), Fund(banker)) << "his cover less his loss waits too";
  ASSERT_TRUE(redis.ComeBack()) << redis.error();
  EXPECT_EQ(fund_type(195), redis.Claim(kClub, 1002)) << "200 back less a fee of 5";
  EXPECT_EQ(std::nullopt, redis.Claim(kClub, 1003)) << "a lost stake leaves no claim";
  EXPECT_EQ(fund_type(980), redis.Claim(kClub, 1001)) << "1000 less the 20 he lost";

  EXPECT_EQ(2, redis.RefundAtStart());
  EXPECT_EQ(fund_type(1095), Fund(p1));
  EXPECT_EQ(fund_type(920), Fund(p2));
  EXPECT_EQ(fund_type(980), Fund(banker));
  EXPECT_TRUE(ledger_.Conserves(before, room->round_fees()));
}

// A system banker wins a round that settles while Redis is away, and the process dies before it
// is back. The records still claim the stakes, which the next start refunds: the losers' stakes
// must not have reached the pools meanwhile, or they would be there and back in the accounts.
TEST_F(SettlementTest, ThePoolsGainOnlyOnceTheRoundsRecordsAreWritten) {
  roomtest::RedisOutage redis(&ledger_, real_store_);
  if (!redis.Started()) VANTOR_SERVICE_UNAVAILABLE(redis.error());
  RoomUnderTest* room = OpenSplittingRoom();
  const auto [p1, p2] = Pair(Members(room, {1002, 1003}, 1000));
  AdvanceTo(RoundAt(1, kBetting));
  ASSERT_EQ(0, Bet(p1, 100, {{2, "100"}}).err());
  ASSERT_EQ(0, Bet(p2, 40, {{3, "40"}}).err());
  redis.GoDown();
  AdvanceTo(RoundAt(1, kResults));
  EXPECT_EQ(std::make_pair(fund_type(100), fund_type(1000)), Pools()) << "the gains wait";

  redis.ProcessDies();
  ASSERT_TRUE(redis.ComeBack()) << redis.error();
  EXPECT_EQ(2, redis.RefundAtStart());
  EXPECT_EQ(fund_type(1000), Fund(p1));
  EXPECT_EQ(fund_type(1000), Fund(p2));
  EXPECT_EQ(std::make_pair(fund_type(100), fund_type(1000)), Pools());
}

// Random stakes over many rounds: every round's money adds up, the players' changes against
// the pools, fees, agents' share and system gain. A player banker's fund is changed between
// his rounds as other tables would change it; jackpot-rich deals make the prizes reach the
// pool, which never goes below 0 and is stored as the room holds it.
struct RandomCase {
  const char* name;
  bool player_banker;
  bool jackpot_deals;
};

class RandomRoundsTest : public SettlementTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomRoundsTest, EveryRoundsMoneyAddsUp) {
  const RandomCase& c = GetParam();
  const std::map<std::string, std::string> settings = {
      {"jackpot", c.jackpot_deals ? "50" : "5000"},
      {"reservoir", "2000"},
      {"into_jackpot", "10"},
      {"into_reservoir", "50"},
      {"st", c.jackpot_deals ? "60" : "20"},
      {"ths", c.jackpot_deals ? "80" : "30"},
      {"hjths", "100"}};
  FakePlayer* banker = Player(2000, 100000);
  RoomUnderTest* room = nullptr;
  int first = 1;
  if (c.player_banker) {
    std::map<std::string, std::string> extra = settings;
    extra.emplace("banker_num", "1000");
    extra.emplace("banker_down_max", "1");
    room = OpenWithPlayerBanker(banker, extra);
    first = 2;
  } else {
    SetConfigRow(kFund, settings);
    room = OpenRoom();
  }
  room->SetCostRate(5);
  SeededRandom seeded(7);
  JackpotDeals rich(7);
  room->SetRandomSource(c.jackpot_deals ? static_cast<RandomSource&>(rich) : seeded);
  const std::vector<FakePlayer*> players = Members(room, {2001, 2002, 2003, 2004}, 3000);

  std::mt19937 random(11);
  auto total_funds = [&] {
    fund_type sum = Fund(banker);
    for (FakePlayer* p : players) sum += Fund(p);
    for (const auto& [key, parked] : ledger_.records()) sum += parked;
    return sum;
  };
  int emptied = 0;  // rounds whose prizes took the whole pool
  for (int round = first; round < first + 60; ++round) {
    if (c.player_banker) {
      // Between his rounds other tables take from or add to his fund; at 1 or less he steps
      // down, and he queues again once he has the least to bank.
      AdvanceTo(RoundAt(round, -1));
      const int fund = static_cast<int>(Fund(banker).GetValue());
      const int change = static_cast<int>(random() % 3001) - std::min(fund, 2500);
      ledger_.SetFund(2000, kClub, fund + change);
      Send(banker, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
    }
    AdvanceTo(RoundAt(round, -0.1));  // the clock moves in tenths of a second
    const fund_type funds_before = total_funds();
    const auto pools_before = Pools();
    AdvanceTo(RoundAt(round, kBetting));
    if (room->dealer_kind() == HundredRoom::emDlt_PlyDealer) {
      EXPECT_EQ(room->dealer_info().ClubFund, room->table_cap()) << "round " << round;
      EXPECT_EQ(room->table_cap(),
                ledger_.records().at(AccountStore::TableFundKey(kClub, 2000, kFund)))
          << "the cap is the cover set aside, round " << round;
    }
    for (FakePlayer* p : players) {
      const int area = 2 + static_cast<int>(random() % 4);
      const int other = 2 + static_cast<int>(random() % 4);
      const int a = 1 + static_cast<int>(random() % 40);
      const int b = static_cast<int>(random() % 3) * 5;
      if (b > 0 && other != area) {
        // Two halves make a whole total.
        Bet(p, a + b + 1,
            {{area, std::to_string(a) + ".5"}, {other, std::to_string(b) + ".5"}});
      } else {
        Bet(p, a, {{area, std::to_string(a)}});
      }
    }
    AdvanceTo(RoundAt(round, kResults));
    const auto pools_after = Pools();
    const fund_type moved = (total_funds() - funds_before) +
                            (pools_after.first - pools_before.first) +
                            (pools_after.second - pools_before.second) + room->round_fees() +
                            room->agents_share() + room->system_gain();
    ASSERT_EQ(fund_type(0), moved) << "round " << round;
    ASSERT_GE(pools_after.first, fund_type(0)) << "round " << round;
    ASSERT_EQ(room->settings().priPool, pools_after.first) << "round " << round;
    emptied += pools_before.first > fund_type(0) && pools_after.first == fund_type(0);
  }
  if (c.jackpot_deals) {
    EXPECT_GT(emptied, 0) << "no round's prizes reached the pool";
  }
  EXPECT_TRUE(ledger_.records().empty());
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

INSTANTIATE_TEST_SUITE_P(Bankers, RandomRoundsTest,
                         ::testing::Values(RandomCase{"SystemBanker", false, false},
                                           RandomCase{"PlayerBanker", true, false},
                                           RandomCase{"SystemBankerJackpots", false, true},
                                           RandomCase{"PlayerBankerJackpots", true, true}),
                         [](const ::testing::TestParamInfo<RandomCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace hundredtest
