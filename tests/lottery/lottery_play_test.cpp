// Playing the lottery: the bet checks, the booking of stakes, settlement with its money moves
// and records, the banker list, on known pre-flop odds.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Common/Tracer.h"
#include "harness/redis_outage.h"
#include "lottery_play_fixture.h"
#include "src/Player.h"
#include "support/service_test.h"

namespace lotterytest {
namespace {

TEST_F(LotteryPlayTest, BetChecksInTheirOrder) {
  Start();
  if (HasFailure()) return;
  AddPlayer(kC, 5);
  OpenView(kC);
  struct Case {
    int mid;
    const char* bet;
    int type;
    int err;
  } cases[] = {
      {kA, "0.5", 2, proto::ERROR_NOT_BETTING_TIME},
      {kA, "abc", 2, proto::ERROR_NOT_BETTING_TIME},
      {kPersona, "10", 2, proto::ERROR_DEALER_NO_BETTING},
      {kA, "10", 10, proto::ERROR_NOT_BETTING_CARDTYPE},
      {kA, "10", 7, proto::ERROR_NOT_BETTING_CARDTYPE},  // offered at odds 0
      {kA, "10", 4, proto::ERROR_NOT_BETTING_CARDTYPE},  // not offered
      {kC + 50, "10", 2, proto::ERROR_REQ_PARAM_ERROR},  // the room does not know him
      {kC, "10", 2, proto::ERROR_CHIP_NOT_ENOUGH},
      {kA, "490", 1, 0},
      {kA, "10", 1, 0},  // 500: the cap itself is allowed
      {kA, "10.1", 1, proto::ERROR_CHIP_OVER_LIMIT},
      {kA, "1", 2, proto::ERROR_CHIP_OVER_LIMIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bet) + " on " + std::to_string(c.type));
    EXPECT_EQ(c.err, Bet(c.mid, c.bet, c.type));
  }
  EXPECT_EQ(500, Fund(kA).GetValue());
  EXPECT_EQ(fund_type(500), room_->pots().TotalStakes(kA));
  auto replies = Of<proto_lottery::CProtoRspUserBetting>(proto_lottery::RspUserBetting, kA);
  const auto& last_accepted = replies[replies.size() - 3];
  EXPECT_EQ("500.0", last_accepted.rest_chip());
  EXPECT_EQ("10.0", last_accepted.cur_bet_info().bet());
  EXPECT_EQ("500.0", last_accepted.total_bet());
  // His stakes sit in his fund record until settlement.
  EXPECT_EQ(fund_type(500), ledger_.records().at(AccountStore::TableFundKey(kClub, kA, 0)));
  // The bet pool goes out on the next tick, once.
  RunSeconds(2);
  auto pools = Of<proto_lottery::CProtoNotifyUpdateBetPool>(proto_lottery::NotifyUpdateBetPool, kA);
  ASSERT_EQ(1u, pools.size());
  ASSERT_EQ(1, pools[0].pool_size());
  EXPECT_EQ("500.0", pools[0].pool(0).bet());
}

// Bets are taken in the three betting windows only: not while the cards are shown, not once a
// window has closed, not during settlement, and not before the next round's first window.
TEST_F(LotteryPlayTest, BetsAreTakenOnlyInsideTheBettingWindows) {
  Open({"2c", "7d", "9h", "Js", "4d", "Kc", "2s"});
  if (HasFailure()) return;
  AddPlayer(kA, 1000);
  OpenView(kA);
  struct Case {
    const char* when;
    int second;
    bool open;
  } cases[] = {
      {"the hole cards are shown", 2, false},
      {"the first window opens", 3, true},
      {"its last second", 17, true},
      {"it has closed", 18, false},
      {"the flop is shown", 20, false},
      {"the second window", 22, true},
      {"it has closed", 37, false},
      {"the third window", 41, true},
      {"the river is shown", 58, false},
      {"settlement begins", 60, false},
      {"the last second of settlement", 74, false},
      {"the next round's hole cards are shown", 76, false},
      {"the next round's first window", 77, true},
  };
  fund_type staked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.when) + " at " + std::to_string(c.second));
    RunSeconds(c.second - elapsed_);
    // A type open in the latest window (the window is checked before the type).
    const auto windows =
        Of<proto_lottery::CProtoNotifyUserBetting>(proto_lottery::NotifyUserBetting, kA);
    const int type = windows.empty() || windows.back().enable_card_type().empty()
                         ? proto_lottery::HighCard
                         : windows.back().enable_card_type(0);
    EXPECT_EQ(c.open ? 0 : proto::ERROR_NOT_BETTING_TIME, Bet(kA, "1", type));
    if (c.open) staked += 1;
  }
  EXPECT_EQ(fund_type(1), room_->pots().TotalStakes(kA)) << "the second round's stake alone";
  EXPECT_EQ(fund_type(5), staked);
}

// A player who takes the empty bank before the room's first start starts the first round; the
// first start then finds it running and starts no second one beside it, whose timers would
// open and close windows and settle the same bets twice.
TEST_F(LotteryPlayTest, TakingTheEmptyBankBeforeTheFirstStartStartsOneRound) {
  Sql("DELETE FROM lottery_sys_dealer_player");
  Open({"2c", "7d", "9h", "Js", "4d", "Kc", "2s"});
  if (HasFailure()) return;
  AddPlayer(kA, 1000);
  OpenView(kA);
  Send(kA, proto_lottery::ReqEnterDealerList);  // the first start is a second away
  ASSERT_EQ(LotteryRoom::Preflop, room_->GetGameState());
  RunSeconds(76);
  EXPECT_EQ((std::vector<int>{0, 74}), Times(proto_lottery::NotifyStartGame));
  EXPECT_EQ((std::vector<int>{2, 21, 40, 76}), Times(proto_lottery::NotifyUserBetting));
  EXPECT_EQ((std::vector<int>{59}), Times(proto_lottery::NotifySettleAccounts));
  EXPECT_EQ(2, room_->GetGameCount());
}

TEST_F(LotteryPlayTest, NoBankerNoBet) {
  Sql("DELETE FROM lottery_sys_dealer_player");
  Start();
  if (HasFailure()) return;
  EXPECT_EQ(proto::ERROR_REQ_PARAM_ERROR, Bet(kA, "10", 2));
}

TEST_F(LotteryPlayTest, AFailedDebitBooksNothing) {
  Start();
  if (HasFailure()) return;
  ledger_.refuse_debits_of = kA;
  EXPECT_EQ(proto::ERROR_CHIP_NOT_ENOUGH, Bet(kA, "10", 2));
  EXPECT_EQ(fund_type(0), room_->pots().TotalStakes(0));
  EXPECT_EQ(0u, ledger_.records().count(AccountStore::TableFundKey(kClub, kA, 0)));
  EXPECT_EQ(1000, Fund(kA).GetValue());
}

TEST_F(LotteryPlayTest, TheBankerMustCoverTheTypeAsSettlementPaysIt) {
  Sql("UPDATE lottery_sys_dealer_player SET score = 77");
  Start();
  if (HasFailure()) return;
  EXPECT_EQ(0, Bet(kA, "15.5", 6));  // 15.5 at 25 pays 38.7
  // 38.7 + 38.7 = 77.4 > 77; counted as 1.5 x 25 the first would have been 37.5.
  EXPECT_EQ(proto::ERROR_DEALER_CHIP_NOT_ENOUGH, Bet(kB, "15.5", 6));
  EXPECT_EQ(0, Bet(kB, "15", 6));  // 38.7 + 37.5 = 76.2
}

TEST_F(LotteryPlayTest, ARoundSettlesWithFeesAndTheBankersResultAndConservesChips) {
  Start();
  if (HasFailure()) return;
  ASSERT_EQ(0, Bet(kA, "10", 2));  // pair at 15: wins 15.0
  ASSERT_EQ(0, Bet(kA, "10", 5));  // straight at 40: lost
  ASSERT_EQ(0, Bet(kB, "10", 3));  // two pairs at 30: lost
  RunSeconds(57);                  // settlement at 60
  ASSERT_EQ(LotteryRoom::SettleAccounts, room_->GetGameState());

  // A: net 5.0, fee 0.2, return 24.8. B: loses 10; the banker's fee on it 0.5.
  EXPECT_EQ(fund_type(1004.8), Fund(kA));
  EXPECT_EQ(fund_type(990), Fund(kB));
  const fund_type banker = room_->dealers().front()->GetChip(false);
  EXPECT_EQ(fund_type(1000004.5), banker);
  const fund_type fees = fund_type(0.2) + fund_type(0.5);
  EXPECT_EQ(fund_type(0), (Fund(kA) - 1000) + (Fund(kB) - 1000) + (banker - 1000000) + fees);
  EXPECT_TRUE(ledger_.records().empty());  // the stake records went with the settlement

  auto to_a =
      Of<proto_lottery::CProtoNotifySettleAccounts>(proto_lottery::NotifySettleAccounts, kA);
  ASSERT_EQ(1u, to_a.size());
  EXPECT_EQ("4.8", to_a[0].win_chip());
  EXPECT_EQ("24.8", to_a[0].return_chip());
  EXPECT_EQ("1004.8", to_a[0].after_chip());
  ASSERT_EQ(2, to_a[0].win_info_size());
  EXPECT_EQ("15.0", to_a[0].win_info(0).win_bet());
  EXPECT_EQ("-10.0", to_a[0].win_info(1).win_bet());
  EXPECT_EQ("1000004.5", to_a[0].dealer_chip());
  EXPECT_EQ("5.0", to_a[0].dealer_win_chip());
  auto to_b =
      Of<proto_lottery::CProtoNotifySettleAccounts>(proto_lottery::NotifySettleAccounts, kB);
  ASSERT_EQ(1u, to_b.size());
  EXPECT_EQ("0.0", to_b[0].return_chip());
  EXPECT_EQ("-10.0", to_b[0].win_chip());
  auto tops = All<proto_lottery::CProtoNotifyTopThree>(proto_lottery::NotifyTopThree);
  ASSERT_FALSE(tops.empty());
  ASSERT_EQ(2, tops.back().users_size());
  EXPECT_EQ(kA, tops.back().users(0).mid());
  EXPECT_EQ("15.0", tops.back().users(0).chip());
  EXPECT_EQ(2, tops.back().cardtype());
  EXPECT_EQ((std::vector<int>{60, 60}), Times(proto_lottery::NotifyGameEnd));  // A and B

  // The banker's records add up to his applied result; fees are booked per share.
  const std::string gold = T("gold_log");
  EXPECT_EQ("25.0", Rows("SELECT SUM(`change`) FROM " + gold + " WHERE type = 66"));
  EXPECT_EQ("4.5", Rows("SELECT SUM(`change`) FROM " + gold + " WHERE type = 67"));
  EXPECT_EQ("-5.0", Rows("SELECT `change` FROM " + gold + " WHERE type = 67 AND param2 = '" +
                         std::to_string(kA) + "'"));
  EXPECT_EQ("-0.7", Rows("SELECT SUM(`change`) FROM " + gold + " WHERE type = 17"));
  EXPECT_EQ("0", Rows("SELECT COUNT(*) FROM " + gold + " WHERE type = 17 AND mid NOT IN (0, " +
                      std::to_string(kA) + ", " + std::to_string(kB) + ")"));
  // A system banker's lines carry mid 0.
  EXPECT_EQ("0", Rows("SELECT COUNT(*) FROM " + gold + " WHERE type IN (66, 67) AND mid <> 0"));

  RunSeconds(15);  // the round's records at its end
  const std::string players = T("lottery_player_log");
  EXPECT_EQ("4.8", Rows("SELECT score FROM " + players + " WHERE mid = " + std::to_string(kA)));
  EXPECT_EQ("-10.0", Rows("SELECT score FROM " + players + " WHERE mid = " + std::to_string(kB)));
  EXPECT_EQ("0",
            Rows("SELECT COUNT(*) FROM " + players + " WHERE mid = " + std::to_string(kPersona)));
  EXPECT_EQ("2", Rows("SELECT COUNT(*) FROM " + T("lottery_player_game_log") +
                      " WHERE mid = " + std::to_string(kA)));
  EXPECT_EQ("25.0",
            Rows("SELECT pay FROM " + T("lottery_player_game_log") + " WHERE card_type = 2"));
  EXPECT_EQ("3", Rows("SELECT COUNT(*) FROM " + T("lottery_game_stat_log")));
  EXPECT_EQ("1", Rows("SELECT COUNT(*) FROM " + T("game_log") + " WHERE game_id = 1"));
  EXPECT_EQ("1", Rows("SELECT COUNT(*) FROM " + T("room_log")));
}

TEST_F(LotteryPlayTest, ARealBankersCoverPaysHisRoundWhateverHisAccountDoesMeanwhile) {
  BankerB(2000);
  if (HasFailure()) return;
  ASSERT_EQ(kB, room_->dealers().front()->GetID());
  ASSERT_EQ(LotteryRoom::Betting1, room_->GetGameState());
  // His whole fund is set aside for the round: parked, taken, and shown as his chips.
  const std::string record = AccountStore::TableFundKey(kClub, kB, 0);
  EXPECT_EQ(fund_type(0), Fund(kB));
  ASSERT_EQ(1u, ledger_.records().count(record));
  EXPECT_EQ(fund_type(2000), ledger_.records().at(record));
  OpenView(kC);
  EXPECT_EQ("2000.0", Of<proto_lottery::CProtoRspOpenLottery>(proto_lottery::RspOpenLottery, kC)
                          .back()
                          .dealer()
                          .chip());
  ASSERT_EQ(0, Bet(kA, "100", 2));  // wins 150.0
  ledger_.refuse_debits_of = kB;    // nothing can be taken from his account meanwhile
  RunSeconds(57);
  EXPECT_EQ(fund_type(900 + 242.5), Fund(kA)) << "250 less a fee of 7.5";
  EXPECT_EQ(fund_type(1850), Fund(kB)) << "his cover less the 150 he lost";
  EXPECT_TRUE(ledger_.records().empty());
  // His gold-log line of what he paid A shows the cover he banked with as his chips, not the
  // account it was taken from.
  EXPECT_EQ("2000.0",
            Rows("SELECT after_gold FROM " + T("gold_log") + " WHERE mid = " + std::to_string(kB) +
                 " AND type = " + std::to_string(Tracer::emLotterySysPay)));
}

TEST_F(LotteryPlayTest, ARealBankersLinesStateHisCoverAndHisFundAsTheyStand) {
  BankerB(2000);
  if (HasFailure()) return;
  ASSERT_EQ(kB, room_->dealers().front()->GetID());
  ASSERT_EQ(0, Bet(kA, "100", 2));  // wins 150.0: the banker pays a share of A's fee
  // Another table of the server pays him 250 while he banks this round.
  ASSERT_EQ(MoneyOutcome::kApplied,
            Player::update_club_fund_(kB, 250, kClub, 0, 0, 23, 1, 4, "7", "0", ""));
  RunSeconds(57);
  // His fee line and his payment line both show the cover he banks with and the 250 now in
  // his fund: nothing he holds is left out, nothing read before the credit.
  for (int type :
       {static_cast<int>(Tracer::emRecordCost), static_cast<int>(Tracer::emLotterySysPay)}) {
    SCOPED_TRACE(type);
    EXPECT_EQ("2250.0", Rows("SELECT after_gold FROM " + T("gold_log") + " WHERE mid = " +
                             std::to_string(kB) + " AND type = " + std::to_string(type)));
  }
  EXPECT_EQ(fund_type(1850 + 250), Fund(kB));
}

// A round that settles while Redis is away: nobody is paid while his record still claims his
// stakes or cover (the next start would pay them again); once Redis is back each record claims
// what the round owes him, and the start-up refund pays exactly that.
TEST_F(LotteryPlayTest, ARoundSettledWhileRedisIsDownPaysEveryoneOnce) {
  roomtest::RedisOutage redis(&ledger_, previous_store_);
  if (!redis.Started()) VANTOR_SERVICE_UNAVAILABLE(redis.error());
  BankerB(2000);
  if (HasFailure()) return;
  ASSERT_EQ(kB, room_->dealers().front()->GetID());
  ASSERT_EQ(0, Bet(kA, "100", 2));  // wins 150.0
  ASSERT_EQ(fund_type(100), redis.Claim(kClub, kA));
  redis.GoDown();
  RunSeconds(57);
  ASSERT_EQ(LotteryRoom::SettleAccounts, room_->GetGameState());
  EXPECT_EQ(fund_type(900), Fund(kA)) << "his return waits for his record";
  EXPECT_EQ(fund_type(0), Fund(kB)) << "his cover too";

  ASSERT_TRUE(redis.ComeBack()) << redis.error();
  EXPECT_EQ(fund_type(242.5), redis.Claim(kClub, kA)) << "250 less a fee of 7.5";
  EXPECT_EQ(fund_type(1850), redis.Claim(kClub, kB)) << "his cover less the 150 he lost";
  EXPECT_EQ(2, redis.RefundAtStart());
  EXPECT_EQ(fund_type(900 + 242.5), Fund(kA));
  EXPECT_EQ(fund_type(1850), Fund(kB));
}

struct ReturnRefusedCase {
  const char* name;
  bool banks_next;
  bool answer_lost_first;
};

class ReturnRefusedTest : public LotteryPlayTest,
                          public ::testing::WithParamInterface<ReturnRefusedCase> {
 protected:
  void ReturnRefusedThenNextRound(bool banks_next, bool answer_lost_first);
};

// A return whose credit is refused stays claimed in the player's fund record; what he sets at
// the table in the next round (a stake, or his whole fund as a banker's cover) is claimed beside
// it, never instead of it, and that round's settlement pays both. So it is when the credit's
// answer is lost first and the retry, finding it not made, has it refused outright.
void ReturnRefusedTest::ReturnRefusedThenNextRound(bool banks_next, bool answer_lost_first) {
  SetConfig("dealer_max_game = 1");
  Start();
  if (HasFailure()) return;
  const fund_type start = banks_next ? 2000 : 1000;
  if (banks_next) {
    ledger_.SetFund(kA, kClub, start);  // enough to bank
    Send(kA, proto_lottery::ReqEnterDealerList);
    const auto joined =
        Of<proto_lottery::CProtoRspEnterDealerList>(proto_lottery::RspEnterDealerList, kA);
    ASSERT_EQ(1u, joined.size());
    ASSERT_EQ(0, joined[0].error());
  }
  ASSERT_EQ(0, Bet(kA, "10", 2));  // the pair wins
  if (answer_lost_first) ledger_.LoseNextAnswerOf(kA);
  ledger_.SetFailingFor(kA, true);
  RunSeconds(57);  // settlement at 60
  if (answer_lost_first) {
    EXPECT_NE("", ledger_.PendingOf(AccountStore::TableFundKey(kClub, kA, 0)));
    // Found not made, made again and refused: left to the money retry, which the account
    // refuses too while it fails.
    EXPECT_FALSE(MoneyChanges::SettleAll());
    EXPECT_EQ("", ledger_.PendingOf(AccountStore::TableFundKey(kClub, kA, 0)));
  }
  ledger_.SetFailingFor(kA, false);
  const std::string record = AccountStore::TableFundKey(kClub, kA, 0);
  ASSERT_EQ(1u, ledger_.records().count(record));
  const fund_type owed = ledger_.records().at(record);
  EXPECT_LT(fund_type(10), owed) << "his return";
  EXPECT_EQ(start - fund_type(10), Fund(kA));

  RunSeconds(17);  // the next round's first window; as the banker his fund is his cover
  fund_type set_at_table = start - fund_type(10);
  if (banks_next) {
    ASSERT_EQ(kA, room_->dealers().front()->GetID());
  } else {
    ASSERT_EQ(0, Bet(kA, "10", 2));
    set_at_table = 10;
  }
  ASSERT_EQ(1u, ledger_.records().count(record));
  EXPECT_EQ(owed + set_at_table, ledger_.records().at(record));

  RunSeconds(60);  // the second round settles
  const auto settled =
      Of<proto_lottery::CProtoNotifySettleAccounts>(proto_lottery::NotifySettleAccounts, kA);
  ASSERT_EQ(2u, settled.size());
  const fund_type second(std::stod(settled.back().return_chip()));
  EXPECT_EQ(start - fund_type(banks_next ? 10 : 20) + owed + second, Fund(kA));
  EXPECT_EQ(0u, ledger_.records().count(record));
}

TEST_P(ReturnRefusedTest, AReturnNotCreditedIsClaimedBesideWhatHeSetsNext) {
  ReturnRefusedThenNextRound(GetParam().banks_next, GetParam().answer_lost_first);
}

INSTANTIATE_TEST_SUITE_P(
    Returns, ReturnRefusedTest,
    ::testing::Values(ReturnRefusedCase{"RefusedThenAStake", false, false},
                      ReturnRefusedCase{"RefusedThenACover", true, false},
                      ReturnRefusedCase{"LostThenRefusedThenAStake", false, true},
                      ReturnRefusedCase{"LostThenRefusedThenACover", true, true}),
    [](const ::testing::TestParamInfo<ReturnRefusedCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(LotteryPlayTest, BetsAgainstARealBankerStopAtHisCover) {
  BankerB(1000);
  if (HasFailure()) return;
  ASSERT_EQ(kB, room_->dealers().front()->GetID());
  ledger_.SetFund(kB, kClub, 100000);  // money that reaches him meanwhile covers no bet
  EXPECT_EQ(proto::ERROR_DEALER_CHIP_NOT_ENOUGH, Bet(kA, "400.5", 6));  // 400.5 at 25 pays 1001.2
  EXPECT_EQ(0, Bet(kA, "400", 6));                                      // 1000.0
}

// A banker who cannot set his cover aside when his round is due: his fund fell below
// down_dealer_gold, or it cannot be taken.
struct NoCoverCase {
  const char* name;
  fund_type fund;
  bool refused;
};

class NoCoverTest : public LotteryPlayTest, public ::testing::WithParamInterface<NoCoverCase> {};

TEST_P(NoCoverTest, TheBankerStepsDownBeforeHisRoundAndAPersonaBanks) {
  SetConfig("dealer_max_game = 1");
  Start();
  if (HasFailure()) return;
  ledger_.SetFund(kB, kClub, 2000);
  Send(kB, proto_lottery::ReqEnterDealerList);
  RunSeconds(70);
  ledger_.SetFund(kB, kClub, GetParam().fund);
  ledger_.refuse_debits_of = GetParam().refused ? kB : 0;
  RunSeconds(4);  // the next round starts at 75
  EXPECT_EQ(kPersona, room_->dealers().front()->GetID());
  const auto downs = Of<proto_lottery::CProtoNotifyDownDealer>(proto_lottery::NotifyDownDealer, kA);
  ASSERT_FALSE(downs.empty());
  EXPECT_EQ(kB, downs.back().mid());
  EXPECT_EQ(GetParam().fund, Fund(kB));
  EXPECT_TRUE(ledger_.records().empty());
}

INSTANTIATE_TEST_SUITE_P(Bankers, NoCoverTest,
                         ::testing::Values(NoCoverCase{"BelowTheLeast", 99.9, false},
                                           NoCoverCase{"NotTaken", 2000, true}),
                         [](const ::testing::TestParamInfo<NoCoverCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LotteryPlayTest, TheBankerList) {
  Start();
  if (HasFailure()) return;
  ledger_.SetFund(kA, kClub, 999.9);
  ledger_.SetFund(kB, kClub, 1000);
  Send(kA, proto_lottery::ReqEnterDealerList);
  Send(kB, proto_lottery::ReqEnterDealerList);
  Send(kB, proto_lottery::ReqEnterDealerList);
  Send(kPersona, proto_lottery::ReqEnterDealerList);
  Send(kC, proto_lottery::ReqEnterDealerList);
  auto err = [&](int mid) {
    std::vector<int> out;
    for (const auto& r :
         Of<proto_lottery::CProtoRspEnterDealerList>(proto_lottery::RspEnterDealerList, mid)) {
      out.push_back(r.error());
    }
    return out;
  };
  EXPECT_EQ((std::vector<int>{proto::ERROR_CHIP_NOT_ENOUGH}), err(kA));
  EXPECT_EQ((std::vector<int>{0, proto::ERROR_EXSIT_DEALER}), err(kB));
  EXPECT_EQ((std::vector<int>{proto::ERROR_EXSIT_DEALER}), err(kPersona));
  EXPECT_EQ((std::vector<int>{proto::ERROR_LOAD_DATA_FAILED}), err(kC));

  Send(kA, proto_lottery::ReqDealerList);
  auto list = Of<proto_lottery::CProtoRspDealerList>(proto_lottery::RspDealerList, kA);
  ASSERT_EQ(1u, list.size());
  ASSERT_EQ(2, list[0].user_list_size());
  EXPECT_EQ(kPersona, list[0].user_list(0).mid());
  EXPECT_EQ(kB, list[0].user_list(1).mid());
  EXPECT_EQ(1, list[0].continu_count());

  for (int mid : {kPersona, kC, kB}) Send(mid, proto_lottery::ReqLeaveDealerList);
  auto left = [&](int mid) {
    return Of<proto_lottery::CProtoRspLeaveDealerList>(proto_lottery::RspLeaveDealerList, mid)
        .back()
        .error();
  };
  EXPECT_EQ(proto::ERROR_NOT_DOWN_DEALER, left(kPersona));
  EXPECT_EQ(proto::ERROR_NOT_DOWN_DEALER, left(kC));
  EXPECT_EQ(0, left(kB));
  auto nums = Of<proto_lottery::CProtoNotifyDealerNum>(proto_lottery::NotifyDealerNum, kA);
  EXPECT_EQ(1, nums.back().dealer_num());
  EXPECT_EQ("1000.0", nums.back().min_sz_chip());
}

TEST_F(LotteryPlayTest, AJoinToAnIdleEmptyBankStartsARound) {
  Sql("DELETE FROM lottery_sys_dealer_player");
  Start();
  if (HasFailure()) return;
  ASSERT_EQ(LotteryRoom::Waiting, room_->GetGameState());
  ledger_.SetFund(kA, kClub, 1000);
  Send(kA, proto_lottery::ReqEnterDealerList);
  EXPECT_EQ(LotteryRoom::Preflop, room_->GetGameState());
  auto up = Of<proto_lottery::CProtoNotifyUpDealer>(proto_lottery::NotifyUpDealer, kB);
  ASSERT_EQ(1u, up.size());
  EXPECT_EQ(kA, up[0].dealer().mid());
  EXPECT_EQ(1u,
            Of<proto_lottery::CProtoNotifyStartGame>(proto_lottery::NotifyStartGame, kB).size());
}

TEST_F(LotteryPlayTest, FixedCardRoundsTakeNoRealMoney) {
  LotteryCfgReader cfg = Cfg();
  cfg.use_debug_cards_ = 1;
  cfg.debug_cards_ = "2,7;2,1";  // 2c 7d
  Open({}, cfg);
  if (HasFailure()) return;
  AddPlayer(kA, 1000);
  OpenView(kA);
  RunSeconds(3);
  EXPECT_EQ(proto::ERROR_NOT_BETTING_TIME, Bet(kA, "10", 2));
  EXPECT_EQ(1000, Fund(kA).GetValue());
}

TEST_F(LotteryPlayTest, ViewButtonAndLogout) {
  Start();
  if (HasFailure()) return;
  ASSERT_EQ(0, Bet(kA, "10", 2));
  Send(kA, proto_lottery::ReqLotteryButton);
  auto button = Of<proto_lottery::CProtoRspLotteryButton>(proto_lottery::RspLotteryButton, kA);
  ASSERT_EQ(1u, button.size());
  EXPECT_EQ(3, button[0].game_state());
  EXPECT_EQ(15, button[0].time_len());
  EXPECT_EQ(2, button[0].state());
  // A second look at the view shows his stakes and the window's odds.
  OpenView(kA);
  auto views = Of<proto_lottery::CProtoRspOpenLottery>(proto_lottery::RspOpenLottery, kA);
  ASSERT_EQ(2u, views.size());
  ASSERT_EQ(1, views[1].user_bet_info_size());
  EXPECT_EQ("10.0", views[1].user_total_bet());
  EXPECT_EQ(2, views[1].hold_cards_size());
  EXPECT_EQ(kPersona, views[1].dealer().mid());
  // Logged out while his bet rides: settled all the same, dropped from the view at the end.
  Send(kA, 2002);
  RunSeconds(57);
  // 10 at 15 wins 15.0; fee 0.7; 24.3 back.
  EXPECT_EQ(fund_type(1014.3), Fund(kA));
  RunSeconds(15);
  Send(kB, proto_lottery::ReqCloseLottery);
  RunSeconds(2);  // the next round's notices reach nobody who left
  EXPECT_TRUE(
      Of<proto_lottery::CProtoNotifyUserBetting>(proto_lottery::NotifyUserBetting, kA).size() == 1);
}

// A player who opens the view again is still one viewer: every notice reaches him once.
TEST_F(LotteryPlayTest, AViewOpenedTwiceHearsEachNoticeOnce) {
  Start();
  if (HasFailure()) return;
  OpenView(kA);
  RunSeconds(20);  // the flop's cards and the second window
  using Cards = proto_lottery::CProtoNotifyShowCard;
  using Window = proto_lottery::CProtoNotifyUserBetting;
  ASSERT_LT(0u, Of<Cards>(proto_lottery::NotifyShowCard, kB).size());
  EXPECT_EQ(Of<Cards>(proto_lottery::NotifyShowCard, kB).size(),
            Of<Cards>(proto_lottery::NotifyShowCard, kA).size());
  EXPECT_EQ(Of<Window>(proto_lottery::NotifyUserBetting, kB).size(),
            Of<Window>(proto_lottery::NotifyUserBetting, kA).size());
}

TEST_F(LotteryPlayTest, ABettorOfTheFlopWindowOnly) {
  Start();
  if (HasFailure()) return;
  RunSeconds(19);  // the second window (22)
  ASSERT_EQ(LotteryRoom::Betting2, room_->GetGameState());
  auto windows = Of<proto_lottery::CProtoNotifyUserBetting>(proto_lottery::NotifyUserBetting, kA);
  ASSERT_EQ(2u, windows.size());
  ASSERT_GE(windows[1].enable_card_type_size(), 2);
  const int first = windows[1].enable_card_type(0);
  const int second = windows[1].enable_card_type(1);
  ASSERT_EQ(0, Bet(kA, "10", first));
  ASSERT_EQ(0, Bet(kA, "20", second));
  RunSeconds(53);  // the round's end (75)

  EXPECT_EQ("2", Rows("SELECT COUNT(*) FROM " + T("lottery_player_game_log") +
                      " WHERE mid = " + std::to_string(kA)));
  proto_lottery::CProtoGameRecord record;
  ASSERT_TRUE(record.ParseFromString(
      Rows("SELECT data FROM " + T("lottery_player_log") + " WHERE mid = " + std::to_string(kA))));
  ASSERT_EQ(2, record.game_list_size());
  EXPECT_TRUE(record.game_list(0).is_dealer());
  EXPECT_EQ(kPersona, record.game_list(0).mid());
  const auto& entry = record.game_list(1);
  EXPECT_EQ(10, entry.wins_size());
  EXPECT_EQ(7, entry.cards_size());
  ASSERT_EQ(10, entry.bet_info1_size());
  ASSERT_EQ(10, entry.bet_info2_size());
  ASSERT_EQ(10, entry.bet_info3_size());
  EXPECT_EQ("0", entry.bet_info1(1).bet());
  EXPECT_EQ("1.5", entry.bet_info1(1).odds());  // the pre-flop offer of a pair
  EXPECT_EQ("10.0", entry.bet_info2(first - 1).bet());
  EXPECT_EQ("20.0", entry.bet_info2(second - 1).bet());
  EXPECT_EQ("0", entry.bet_info3(first - 1).bet());
}

// Random rounds against a real banker whose fund other tables change between his rounds:
// every bet his cover cannot pay is refused, and after every settlement the players' funds,
// the parked amounts and the service fees booked add up to what there was plus what came from
// outside.
TEST_F(LotteryPlayTest, RandomRoundsAgainstARealBankerAddUp) {
  SetConfig("dealer_max_game = 1000, `interval` = 3");
  Sql("DELETE FROM lottery_sys_dealer_player");  // B banks from the start, every round
  Open({});                                      // every round dealt at random
  if (HasFailure()) return;
  for (int mid : {kA, kB, kC}) {
    AddPlayer(mid, 3000);
    OpenView(mid);
  }
  RunSeconds(2);
  Send(kB, proto_lottery::ReqEnterDealerList);
  std::mt19937 random(5);
  fund_type outside = 0;  // what other tables added to the banker's fund
  auto holdings = [&] {
    fund_type sum = Fund(kA) + Fund(kB) + Fund(kC);
    for (const auto& [key, parked] : ledger_.records()) sum += parked;
    return sum;
  };
  auto fees_booked = [&] {
    const std::string sum =
        Rows("SELECT COALESCE(SUM(`change`), 0) FROM " + T("gold_log") + " WHERE type = 17");
    return fund_type(std::stod(sum));
  };
  int settled = 0;
  int last_state = room_->GetGameState();
  for (int second = 0; second < 40 * 60 && settled < 40; ++second) {
    RunSeconds(1);
    const int state = room_->GetGameState();
    const bool entered = state != last_state;
    last_state = state;
    if (!entered) continue;
    const bool betting = state == LotteryRoom::Betting1 || state == LotteryRoom::Betting2 ||
                         state == LotteryRoom::Betting3;
    if (betting && room_->dealers().front()->GetID() == kB) {
      for (int mid : {kA, kC}) {
        const int type = 1 + static_cast<int>(random() % 9);
        const int bet = 1 + static_cast<int>(random() % 150);
        Bet(mid, std::to_string(bet), type);  // refusals book nothing
      }
    }
    if (state != LotteryRoom::SettleAccounts) continue;
    ++settled;
    ASSERT_EQ(fund_type(9000) + outside + fees_booked(), holdings()) << "round " << settled;
    // Before his next round other tables take from or add to his fund.
    const fund_type fund = Fund(kB);
    const fund_type now = fund_type(1000 + static_cast<int>(random() % 4000));
    outside += now - fund;
    ledger_.SetFund(kB, kClub, now);
  }
  EXPECT_EQ(40, settled);
  EXPECT_EQ(kB, room_->dealers().front()->GetID());
}

}  // namespace
}  // namespace lotterytest
