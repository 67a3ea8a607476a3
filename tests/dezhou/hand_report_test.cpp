// The hand's result as the table hears it (5210) and as the text history keeps it.

#include "settle_fixture.h"

namespace roomtest {
namespace {

using Report = proto_dezhou::CProtoNotifyCalScoreDZ;

// Settles a hand and checks two accounts of it: the notice sent to the table, read with Heard, and
// the text history's closing step, read with Account. Both exist only once SettleRound has run, so
// each test first sets stakes and winners. The notice gives what a seat takes from the pot, its
// own stake included, while the written account gives the net gain or loss. Both are after the
// fee, 5 % of the winnings.
class HandReportTest : public SettleTest {
 protected:
  // The written account of the hand: the text history's last step.
  static proto_dezhou::CProtoAccountGuideCal Account(SettleRoom* room) {
    const auto& steps = room->log_game_detail_text_dz_.m_oper();
    EXPECT_FALSE(steps.empty());
    EXPECT_EQ(proto_dezhou::CProtoStepsInfoDZ::emText, steps.rbegin()->m_opttype());
    return steps.empty() ? proto_dezhou::CProtoAccountGuideCal() : steps.rbegin()->m_text();
  }
};

TEST_F(HandReportTest, AFoldOutReportsTheSurvivorAloneWithHisHandHidden) {
  for (const bool remaining_board_bought : {false, true}) {
    SettleRoom* room = Open();
    Sit(room, 1, 100);
    Sit(room, 2, 100);
    Bet(room, 1, 10, kFold);
    Bet(room, 2, 20, kLive);
    // Gives the survivor a ranked hand, so that the missing max_rank below shows it being withheld
    // and not merely absent.
    room->GetPokerData(2)->m_card.m_iRank = 17;
    room->m_iWinner = {{2}};
    room->show_remain_card = remaining_board_bought;
    room->SettleRound();
    const Report report = Heard<Report>(proto_dezhou::NotifyCalScoreDZ);
    ASSERT_EQ(1, report.m_score_size());
    EXPECT_EQ(2, report.m_score(0).m_iseatno());
    EXPECT_EQ("29.5", report.m_score(0).m_ithescore());  // 30 less the fee of 5 % of 10
    EXPECT_TRUE(report.m_score(0).m_bwinner());
    EXPECT_EQ(0, report.m_score(0).m_ixuhao());
    // 100 less the stake of 20 plus the 29.5 taken. The fee falls on the 10 won from the other
    // seat, not on his own chips.
    EXPECT_EQ("109.5", report.m_score(0).m_itotalscore());
    // Showing the remaining board adds 2 to the wait of 4.
    EXPECT_EQ(remaining_board_bought ? 6 : 4, report.add_second());
    EXPECT_FALSE(report.m_bend());
    ASSERT_EQ(1, report.max_winner_size());
    EXPECT_EQ("9.5", report.max_winner(0).max_win_score());  // the net after the fee
    EXPECT_FALSE(report.max_winner(0).has_max_rank());
  }
}

// With 50 folded, the pot of 250 gives each winner 125, a gain of 25 with a fee of 1.25. That
// leaves 123.75 to take and 23.75 net, reported to one decimal as 123.8 and 23.8. With nothing
// folded there is no gain and so no fee, and both still count as biggest winners at 0.0.
TEST_F(HandReportTest, BiggestWinnersIncludeEveryTieEvenAtNothingWon) {
  struct Case {
    const char* what;
    double folded;          // what a third seat put in before folding
    const char* the_score;  // each winner's share after the fee
    const char* biggest;    // the net of the biggest winners
  };
  const Case cases[] = {
      {"two split the folded chips", 50, "123.8", "23.8"},
      {"two get their own chips back", 0, "100.0", "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettleRoom* room = Open();
    Sit(room, 1, 500);
    Sit(room, 2, 500);
    Sit(room, 3, 500);
    Bet(room, 1, 100, kLive);
    Bet(room, 2, 100, kLive);
    Bet(room, 3, c.folded, kFold);
    // The two hands differ in suits only, which makes the tie.
    Show(room, 1, "As 3h");
    Show(room, 2, "Ad 3c");
    Showdown(room);
    room->SettleRound();
    const Report report = Heard<Report>(proto_dezhou::NotifyCalScoreDZ);
    ASSERT_EQ(2, report.m_score_size());
    EXPECT_EQ(c.the_score, report.m_score(0).m_ithescore());
    EXPECT_EQ(0, report.m_score(1).m_ixuhao());  // one group of equals
    ASSERT_EQ(2, report.max_winner_size());
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(i + 1, report.max_winner(i).max_seatno());
      EXPECT_EQ(c.biggest, report.max_winner(i).max_win_score());
      EXPECT_EQ(11, report.max_winner(i).max_rank());  // ace high, shown down
    }
  }
}

// Unlike a fold-out, a showdown lists the loser too, with nothing won and in the second group
// (m_ixuhao 1), but he stays out of max_winner.
TEST_F(HandReportTest, ShowdownLosersAreNoBiggestWinners) {
  SettleRoom* room = Open();
  Sit(room, 1, 500);
  Sit(room, 2, 500);
  Bet(room, 1, 100, kLive);
  Bet(room, 2, 100, kLive);
  Show(room, 1, "Kc Ks");
  Show(room, 2, "4c 5d");
  Showdown(room);
  room->SettleRound();
  const Report report = Heard<Report>(proto_dezhou::NotifyCalScoreDZ);
  ASSERT_EQ(2, report.m_score_size());
  EXPECT_EQ(1, report.m_score(0).m_iseatno());
  EXPECT_EQ(1, report.m_score(1).m_ixuhao());
  EXPECT_FALSE(report.m_score(1).m_bwinner());
  EXPECT_EQ("0.0", report.m_score(1).m_ithescore());
  ASSERT_EQ(1, report.max_winner_size());
  EXPECT_EQ(1, report.max_winner(0).max_seatno());
}

TEST_F(HandReportTest, TheWrittenAccountListsLiveSeatsThenTheFolded) {
  SettleRoom* room = Open();
  Sit(room, 1, 500);
  Sit(room, 2, 500);
  FakePlayer* folder = Sit(room, 3, 500);
  Bet(room, 1, 100, kLive);
  Bet(room, 2, 100, kLive);
  Bet(room, 3, 40, kFold);
  // Bet only marks the seat as folded, so the record of the fold is made by hand. It is keyed by
  // player id, not by seat, and its nickname and loss are what the account's last row must show.
  GameRoom::SeatDZ folded;
  folded.no_ = 3;
  folded.nickname = "folder";
  folded.fold_win_score = -40;
  room->fold_seat[static_cast<int>(folder->GetUID())] = folded;
  Show(room, 1, "Kc Ks");
  Show(room, 2, "4c 5d");
  Showdown(room);
  room->SettleRound();
  const proto_dezhou::CProtoAccountGuideCal account = Account(room);
  ASSERT_EQ(3, account.m_text_size());
  EXPECT_EQ(1, account.m_text(0).seatno());
  EXPECT_EQ("133.0", account.m_text(0).win_score());  // 140 won less the fee of 7
  EXPECT_FALSE(account.m_text(0).give_up());
  EXPECT_EQ(2, account.m_text(1).seatno());
  EXPECT_EQ("-100.0", account.m_text(1).win_score());
  EXPECT_EQ(3, account.m_text(2).seatno());
  EXPECT_EQ("folder", account.m_text(2).nickname());
  EXPECT_EQ("-40.0", account.m_text(2).win_score());
  EXPECT_TRUE(account.m_text(2).give_up());
  EXPECT_FALSE(account.has_baoxian_pot());  // no insurance in this hand
}

}  // namespace
}  // namespace roomtest
