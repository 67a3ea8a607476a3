// The round's result notices and the win/lose history.

#include "stakes_fixture.h"

namespace hundredtest {
namespace {

// Plays rounds with a fixed deal and checks what each member is told at the results phase and what
// the history returns afterwards. SetUp stacks the cards so that position 1, the banker, holds
// kings, position 2 aces and the other three a nine high: a stake on 2 wins and one on 3 to 5
// loses. Results turns a player's latest score notice into a map by player id, which the tests
// then compare with the stakes placed. Idle counts must be read before the clock reaches the
// results, since settling a round changes them.
class ResultsTest : public StakesTest {
 protected:
  void SetUp() override {
    StakesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    StackDeal({kKings, kAces, kNineHigh1, kNineHigh2, kNineHigh3});
    SetConfigRow(kFund);
  }
  // The 5808 `player` got in the last round, with the entries by player id.
  static std::map<int, proto_hundred::CsubCalScoreHR> Results(FakePlayer* player) {
    // Last picks the newest notice, so results of earlier rounds do not mix in.
    std::map<int, proto_hundred::CsubCalScoreHR> by_mid;
    const auto msg =
        player->Last<proto_hundred::CProtoNotifyCalScoreHR>(proto_hundred::NotifyCalScoreHR);
    for (const auto& entry : msg.m_playerwininfo()) by_mid[entry.m_mid()] = entry;
    return by_mid;
  }
};

TEST_F(ResultsTest, TheCardsAndTheBankersResultGoToEverybody) {
  RoomUnderTest* room = OpenRoom();
  const auto [p, watcher] = Pair(Members(room, {1001, 1002}, 500));
  AdvanceTo(RoundAt(1, kBetting));
  // Aces win the 10 on position 2 and the nine high loses the 20 on position 3, which gives the
  // banker one winning and one losing seat.
  ASSERT_EQ(0, Bet(p, 30, {{2, "10"}, {3, "20"}}).err());
  AdvanceTo(RoundAt(1, kResults));

  const auto cards =
      watcher->Last<proto_hundred::CProtoNotifyEndShowCardHR>(proto_hundred::NotifyEndShowCardHR);
  // Betting ends at second 22 and the next round starts at 37, which leaves 15 seconds.
  EXPECT_EQ(15, cards.m_nextstarttime());
  ASSERT_EQ(5, cards.m_postcards_size());
  EXPECT_EQ(1, cards.m_postcards(0).m_position());
  EXPECT_EQ(12, cards.m_postcards(0).m_ranking());
  // A state of 1 marks a position that beat the banker and -1 one that lost to him.
  EXPECT_EQ(1, cards.m_postcards(1).m_state());
  EXPECT_EQ(-1, cards.m_postcards(2).m_state());
  EXPECT_EQ("As", cards.m_postcards(1).m_cards(0));
  EXPECT_EQ(1u, StatementsWith({"texas_hundred_player_log", "pos:1|KcKd"}).size());

  const auto banker =
      watcher->Last<proto_hundred::CProtoNotifyDealerScore>(proto_hundred::NotifyDealerScore);
  EXPECT_EQ("20.0", banker.m_dealerwinbet());
  EXPECT_EQ("10.0", banker.m_dealerlosebet());
  // The system banker's net 10 less the system's own gain of it (0.3).
  EXPECT_EQ("9.7", banker.m_winbet());
  // The four entries are positions 2 to 5 seen from the banker's side, so entry 0 is false where
  // position 2 won.
  ASSERT_EQ(4, banker.m_iter_size());
  EXPECT_FALSE(banker.m_iter(0).m_istatus()) << "Spades beat the banker";
  EXPECT_TRUE(banker.m_iter(1).m_istatus());
  EXPECT_EQ(0, watcher->Count(proto_hundred::NotifyPrizeAward)) << "no jackpot, no 5826";
}

TEST_F(ResultsTest, EachMemberHearsHisOwnResultAndThoseOfShownPlayersWhoStaked) {
  RoomUnderTest* room = OpenRoom();
  // 1001 and 1002 are shown as the richest; 1003 watches; 1004 came late and is not shown.
  const auto [rich, shown_idle, watcher] = Triple(Members(room, {1001, 1002, 1003}, 500));
  AdvanceTo(RoundAt(1, kBetting));
  // He joins once betting is open, after the shown players were chosen, yet he can still stake.
  FakePlayer* late = Members(room, {1004}, 500)[0];
  ASSERT_EQ(0, Bet(rich, 10, {{2, "10"}}).err());
  ASSERT_EQ(0, Bet(late, 5, {{3, "5"}}).err());
  const int watcher_idle = watcher->get_offline_count();
  AdvanceTo(RoundAt(1, kResults));

  auto seen = Results(watcher);
  // The size is asserted first because the lookups below use operator[], which would insert a
  // blank entry for a missing id.
  ASSERT_EQ(1u, seen.size()) << "only the shown player who staked";
  EXPECT_EQ("10.0", seen[1001].m_winmoney());
  EXPECT_EQ(0, seen[1001].m_iself());
  // The stake of 10 comes back with 10 won: 500 - 10 + 20 = 510.
  EXPECT_EQ("510.0", seen[1001].m_goldnum());
  EXPECT_EQ(watcher_idle + 1, watcher->get_offline_count());
  EXPECT_FALSE(watcher->Last<proto_hundred::CProtoNotifyCalScoreHR>(proto_hundred::NotifyCalScoreHR)
                   .has_m_lasttotalbet());

  seen = Results(late);
  // His own entry and that of 1001, the shown player who staked.
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(1, seen[1004].m_iself());
  EXPECT_EQ("-5.0", seen[1004].m_winmoney());
  const auto own =
      late->Last<proto_hundred::CProtoNotifyCalScoreHR>(proto_hundred::NotifyCalScoreHR);
  EXPECT_EQ("5.0", own.m_lasttotalbet());
  ASSERT_EQ(1, own.m_betinfo_size());
  EXPECT_EQ(3, own.m_betinfo(0).position());

  EXPECT_EQ(0u, Results(rich).count(1002)) << "a shown player who did not stake is in no 5808";
  EXPECT_EQ(0, late->get_offline_count());
}

TEST_F(ResultsTest, APlayerBankerIsNeverCountedIdle) {
  FakePlayer* banker = Player(1001, 1000);
  RoomUnderTest* room = OpenWithPlayerBanker(banker);
  FakePlayer* watcher = Members(room, {1002}, 500)[0];
  const int banker_idle = banker->get_offline_count();
  const int watcher_idle = watcher->get_offline_count();
  // Neither of the two stakes. The watcher's count going up by one proves that a round was
  // counted, so the banker's unchanged count means he was passed over.
  AdvanceTo(RoundAt(2, kResults));
  EXPECT_EQ(banker_idle, banker->get_offline_count());
  EXPECT_EQ(watcher_idle + 1, watcher->get_offline_count());
}

TEST_F(ResultsTest, TheHistoryKeepsTheLastTwentyRoundsNewestFirst) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Members(room, {1001}, 500)[0];
  // Spades win every round but the last, which Hearts win.
  roomtest::StackedDeck last_deal(DealOf({kKings, kNineHigh1, kAces, kNineHigh2, kNineHigh3}));
  // Twenty-five rounds are five more than the history holds, so rounds 1 to 5 must have dropped
  // out.
  for (int round = 1; round <= 25; ++round) {
    // Swapped while the clock still stands at the results of round 24, before the cards of round
    // 25 are dealt.
    if (round == 25) room->SetRandomSource(last_deal);
    AdvanceTo(RoundAt(round, kResults));
    p->set_offline_count(0);  // a member who only watches would be let go after five rounds
  }
  Send(p, proto_hundred::ReqHistoryList, proto_hundred::CProtoReqHistoryList());
  const auto history = p->Last<proto_hundred::CProtoRspHistoryList>(proto_hundred::RspHistoryList);
  ASSERT_EQ(20, history.m_historyinfo_size());
  for (int i = 0; i < 20; ++i) {
    const auto& round = history.m_historyinfo(i);
    EXPECT_EQ(0, round.m_logid());
    ASSERT_EQ(5, round.m_loginfo_size());
    EXPECT_EQ(1, round.m_loginfo(0).m_iposition());
    // Entry 0 is round 25 and entry 19 is round 6. Only entry 0 has position 2 losing and position
    // 3 winning.
    EXPECT_EQ(i != 0, round.m_loginfo(1).m_istatus()) << "round " << i << " from the newest";
    EXPECT_EQ(i == 0, round.m_loginfo(2).m_istatus()) << "round " << i << " from the newest";
  }
}

TEST_F(ResultsTest, TheJackpotNoticeNamesTheLowestJackpotSeat) {
  FakePlayer* p1 = TwoFoursRound("1000", "5").first;
  const auto award =
      p1->Last<proto_hundred::CProtoNotifyPrizeAward>(proto_hundred::NotifyPrizeAward);
  EXPECT_EQ("100.0", award.m_totalaward());
  EXPECT_EQ(18, award.ranking());
  ASSERT_EQ(5, award.cards_size());
  EXPECT_EQ('9', award.cards(0)[0]);
  ASSERT_EQ(2, award.m_awardlist_size());
  // The notice carries one hand and one ranking but two winners; the first listed is 1002.
  EXPECT_EQ(1002, award.m_awardlist(0).m_iprizewinner());
  EXPECT_EQ("p1002", award.m_awardlist(0).m_iprizename());
}

}  // namespace
}  // namespace hundredtest
