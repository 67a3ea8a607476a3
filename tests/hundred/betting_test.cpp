// Stakes in a running room: what an accepted stake books and who hears of it, and that a
// refused or failed one books nothing.

#include "stakes_fixture.h"

namespace hundredtest {
namespace {

class BettingTest : public StakesTest {
 protected:
  void SetUp() override {
    StakesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetConfigRow(kFund, {{"banker_system_show", "150"}});
  }
  // The Redis fund record of `player` in the room's club; -1 when there is none.
  fund_type Parked(FakePlayer* player) {
    const auto it = ledger_.records().find(
        AccountStore::TableFundKey(kClub, static_cast<int>(player->GetUID()), kFund));
    return it == ledger_.records().end() ? fund_type(-1) : it->second;
  }
};

TEST_F(BettingTest, AnAcceptedStakeIsParkedTakenBookedAndAnswered) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1001}, 500)[0];
  AdvanceTo(RoundAt(1, kBetting));
  p->set_offline_count(3);

  proto_hundred::CProtoRspUserBetting rsp = Bet(p, 30, {{4, "20"}, {2, "10"}});
  ASSERT_EQ(0, rsp.err());
  EXPECT_EQ(1001, rsp.m_reqmid());
  EXPECT_EQ("470.0", rsp.m_reqfund());
  EXPECT_EQ("30.0", rsp.m_totalbet());
  EXPECT_EQ("30.0", rsp.m_usertotalbet());
  ASSERT_EQ(2, rsp.m_curbetinfo_size());
  EXPECT_EQ(4, rsp.m_curbetinfo(0).position());
  EXPECT_EQ("20.0", rsp.m_curbetinfo(0).bet());
  ASSERT_EQ(4, rsp.m_allbetinfo_size());
  EXPECT_EQ("10.0", rsp.m_allbetinfo(0).bet());
  EXPECT_EQ("0.0", rsp.m_allbetinfo(1).bet());
  ASSERT_EQ(2, rsp.m_userallbetinfo_size());
  EXPECT_EQ(2, rsp.m_userallbetinfo(0).position());

  EXPECT_EQ(fund_type(470), Fund(p));
  EXPECT_EQ(fund_type(30), Parked(p));
  EXPECT_EQ(0, p->get_offline_count());
  const roomtest::Ledger::Call debit = ledger_.LastChange();
  EXPECT_EQ(fund_type(-30), debit.change);
  EXPECT_EQ(Tracer::emHundredBetting, debit.type);
  EXPECT_EQ(1u, StatementsWith({"texas_hundred_player_log", "'pos:4|bet:20|pos:2|bet:10|'",
                                "-30.0"})
                    .size());

  // A second stake adds up: the record holds the round's total.
  rsp = Bet(p, 5, {{2, "5"}});
  ASSERT_EQ(0, rsp.err());
  EXPECT_EQ("35.0", rsp.m_usertotalbet());
  EXPECT_EQ("15.0", rsp.m_allbetinfo(0).bet());
  EXPECT_EQ(fund_type(35), Parked(p));
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

// The step row notes the stakes as the player wrote them, in as many entries as he sent: a note
// longer than its column is recorded cut, never refused by the logger.
TEST_F(BettingTest, AStakeNotedLongerThanItsColumnIsRecordedCut) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1001}, 500)[0];
  AdvanceTo(RoundAt(1, kBetting));
  Entries entries(90, {2, "1"});
  entries.push_back({3, "1." + std::string(2000, '0')});
  ASSERT_EQ(0, Bet(p, 91, entries).err());
  EXPECT_EQ(fund_type(409), Fund(p));
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
  EXPECT_EQ(1u, StatementsWith({"texas_hundred_player_log", "'pos:2|bet:1|pos:2|bet:1|", "-91.0"})
                    .size());
}

TEST_F(BettingTest, AShownPlayersStakeIsToldToTheRoomAnUnshownOnesToHimAlone) {
  RoomUnderTest* room = OpenRoom();
  const auto [shown, watcher] = Pair(Members(room, {1001, 1002}, 500));
  AdvanceTo(RoundAt(1, kBetting));
  FakePlayer* late = Members(room, {1003}, 500)[0];  // came after the table was shown
  ASSERT_EQ(1u, room->shown_players().count(1001));

  watcher->ClearReceived();
  ASSERT_EQ(0, Bet(shown, 10, {{2, "10"}}).err());
  EXPECT_EQ(1, watcher->Count(proto_hundred::RspUserBetting));
  watcher->ClearReceived();
  ASSERT_EQ(0, Bet(late, 10, {{3, "10"}}).err());
  EXPECT_EQ(0, watcher->Count(proto_hundred::RspUserBetting));
}

TEST_F(BettingTest, RefusedStakesBookNothing) {
  RoomUnderTest* room = OpenRoom();
  const auto [p, q] = Pair(Members(room, {1001, 1002}, 500));
  AdvanceTo(4);
  EXPECT_EQ(proto::ERROR_BET_GAME_STATE, Bet(p, 10, {{2, "10"}}).err());
  AdvanceTo(RoundAt(1, kBetting));
  EXPECT_EQ(proto::ERROR_BET_FUND, Bet(p, 3, {{2, "1.25"}, {3, "1.75"}}).err());
  EXPECT_EQ(proto::ERROR_BET_DEALER_POSITION, Bet(p, 10, {{6, "10"}}).err());

  // The configured banker shows 150: the table takes 150 in all, not one unit more.
  ASSERT_EQ(0, Bet(p, 100, {{2, "100"}}).err());
  proto_hundred::CProtoRspUserBetting over = Bet(q, 51, {{3, "51"}});
  EXPECT_EQ(proto::ERROR_BET_MORE_MAX_BET, over.err());
  EXPECT_EQ("100.0", over.m_totalbet());
  EXPECT_EQ("500.0", over.m_reqfund());
  EXPECT_EQ(0, over.m_curbetinfo_size());
  EXPECT_EQ(fund_type(500), Fund(q));
  EXPECT_EQ(fund_type(-1), Parked(q));
  EXPECT_EQ(0, Bet(q, 50, {{3, "50"}}).err());
}

// Stakes are taken from the moment betting opens, two seconds into a round, until the betting
// time runs out fifteen seconds later; not while the banker is chosen, nor once the hands are
// being dealt and settled, nor in the pause before the next round.
TEST_F(BettingTest, StakesAreTakenOnlyWhileBettingIsOpen) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1001}, 500)[0];
  struct Case {
    const char* when;
    int round;
    double offset;
    int err;
  } cases[] = {
      {"the banker is being chosen", 1, 1.9, proto::ERROR_BET_GAME_STATE},
      {"betting opens", 1, 2, 0},
      {"the last moment of betting", 1, 16.9, 0},
      {"betting time is up", 1, 17, proto::ERROR_BET_GAME_STATE},
      {"the results are shown", 1, 26, proto::ERROR_BET_GAME_STATE},
      {"the pause before the next round", 1, 30, proto::ERROR_BET_GAME_STATE},
      {"the next round opens", 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    AdvanceTo(RoundAt(c.round, c.offset));
    const fund_type before = Fund(p);
    EXPECT_EQ(c.err, Bet(p, 10, {{2, "10"}}).err());
    EXPECT_EQ(c.err == 0 ? before - fund_type(10) : before, Fund(p));
  }
}

TEST_F(BettingTest, AFailedDebitAnswersLackOfMoneyAndBooksNothing) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1001}, 500)[0];
  AdvanceTo(RoundAt(1, kBetting));
  ledger_.SetFailing(true);
  EXPECT_EQ(proto::ERROR_BET_FUND_LACK, Bet(p, 10, {{2, "10"}}).err());
  ledger_.SetFailing(false);
  EXPECT_EQ(fund_type(500), Fund(p));
  EXPECT_EQ(fund_type(-1), Parked(p));
  // Nothing of the failed stake is on the table.
  EXPECT_EQ("20.0", Bet(p, 20, {{2, "20"}}).m_totalbet());
}

TEST_F(BettingTest, APlayerBankerMayNotStake) {
  FakePlayer* banker = Player(1001, 1000);
  RoomUnderTest* room = OpenWithPlayerBanker(banker);
  FakePlayer* p = Members(room, {1002}, 500)[0];
  EXPECT_EQ(proto::ERROR_BET_DEALER_NOT_PERMIT, Bet(banker, 10, {{2, "10"}}).err());
  EXPECT_EQ(0, Bet(p, 10, {{2, "10"}}).err());
}

TEST_F(BettingTest, FiveRoundsInARowCloseAnAreaUntilTheNextRoundWithoutIt) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1001}, 500)[0];
  for (int round = 1; round <= 5; ++round) {
    AdvanceTo(RoundAt(round, kBetting));
    ASSERT_EQ(0, Bet(p, 1, {{3, "1"}}).err()) << "round " << round;
  }
  AdvanceTo(RoundAt(6, kBetting));
  EXPECT_EQ(proto::ERROR_BET_POST_MORE_FOUR, Bet(p, 2, {{2, "1"}, {3, "1"}}).err());
  EXPECT_EQ(0, Bet(p, 1, {{2, "1"}}).err());
  AdvanceTo(RoundAt(7, kBetting));
  EXPECT_EQ(0, Bet(p, 1, {{3, "1"}}).err()) << "a round without Hearts restarts the count";
}

}  // namespace
}  // namespace hundredtest
