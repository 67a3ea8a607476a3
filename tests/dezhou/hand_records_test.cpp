// What a hand leaves in the logs: the players' statistics, the money log lines, the hand, room
// and player rows, and the final report, every record run by the logger on the real schema.

#include "settle_fixture.h"

namespace roomtest {
namespace {

// Settles hands with set stakes and reads back the SQL statements that settling sent. A test seats
// players, places stakes with Bet, fixes the winner through Show and Showdown or by filling
// m_iWinner, then calls SettleRound; the first test calls UpdatePlayerGameStat directly. Sent
// picks statements by their opening text out of all those gathered so far, so counts add up across
// the rooms of one test. Counters then cuts the flags out of a Log_Round call. Matching text alone
// is not enough: sql_.Failures() must also stay empty.
class HandRecordsTest : public SettleTest {
 protected:
  // The statements sent that start with `head`.
  std::vector<std::string> Sent(const std::string& head) const {
    std::vector<std::string> out;
    for (const std::string& sql : sql_.Statements()) {
      if (sql.rfind(head, 0) == 0) out.push_back(sql);
    }
    return out;
  }
};

// The counters of Log_Round after the profit: put in, raised early, all-in, flop, turn, river,
// stayed, three-bet, calls, raises, showdown, won.
std::string Counters(const std::string& call) {
  // Skips four separators, those after the player id, the two numbers behind it and the profit,
  // then stops at the last separator, so the closing argument is left out. The call must hold at
  // least five separators, since a failed find is not checked.
  size_t at = 0;
  for (int comma = 0; comma < 4; ++comma) at = call.find(", ", at) + 2;
  return call.substr(at, call.rfind(", ") - at);
}

// The same three raises count as a three-bet for the fold on the turn but not for the fold before
// the flop, where every counter stays 0. Two raises are not enough even on the river. The street
// of the fold counts as reached: a fold on the turn gives flop 1, turn 1, river 0.
TEST_F(HandRecordsTest, StatisticsFlagsFollowWhereAndHowThePlayerLeftTheHand) {
  struct Case {
    const char* what;
    int round;        // the street of the fold
    bool fold;        // recorded by the fold, else at the hand's end
    int raises_before_flop;
    const char* counters;
  };
  const Case cases[] = {
      {"folds before the flop", DeZhouRoom::Preflop, true, 3, "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"},
      {"folds on the turn after a three-bet", DeZhouRoom::Turn, true, 3,
       "0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0"},
      {"folds on the river", DeZhouRoom::River, true, 2, "0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettleRoom* room = Open();
    FakePlayer* player = Sit(room, 1, 100);
    Sit(room, 2, 100);
    room->betting_round_ = static_cast<DeZhouRoom::BettingRound>(c.round);
    room->preflop_raise_count = c.raises_before_flop;
    // Rows of the earlier cases are still among the statements, so the check is for exactly one
    // more than before, and back() is the row of this case.
    const size_t before = Sent("CALL `Log_Round`").size();
    room->UpdatePlayerGameStat(player, c.fold);
    const std::vector<std::string> calls = Sent("CALL `Log_Round`");
    ASSERT_EQ(before + 1, calls.size());
    EXPECT_EQ(c.counters, Counters(calls.back()));
  }
  EXPECT_EQ("", sql_.Failures());
}

// Only 50 of the winner's 100 is matched, so he wins 50 and pays a fee of 5 % of it, 2.5, for a
// net of 47.5; the unmatched 50 costs him nothing.
TEST_F(HandRecordsTest, AShowdownWinnerAndAFoldOutSurvivorAreCountedApart) {
  SettleRoom* room = Open();
  FakePlayer* winner = Sit(room, 1, 100);
  FakePlayer* loser = Sit(room, 2, 100);
  room->game_count_ = 1;
  // Set by hand because no betting is played here. They come back as the leading 1 and the 2 calls
  // in the winner's counters, while the loser, left without them, shows 0 in both places.
  room->GetPokerData(1)->m_data_dz.enter_bet = true;
  room->GetPokerData(1)->m_data_dz.call_count = 2;
  Bet(room, 1, 100, kAllin);
  Bet(room, 2, 50, kLive);
  Show(room, 1, "Kc Ks");
  Show(room, 2, "4c 5d");
  Showdown(room);
  room->SettleRound();
  const std::vector<std::string> rounds = Sent("CALL `Log_Round`");
  ASSERT_EQ(2u, rounds.size());
  const std::string first_hand = ", 1, 1, ";
  // Finding the text at position 0 pins the start of the call from the player id through the net
  // profit; Counters covers what follows.
  EXPECT_EQ(0u, rounds[0].find("CALL `Log_Round`(" + std::to_string(winner->GetUID()) +
                               first_hand + "47.5, "));
  EXPECT_EQ("1, 0, 1, 1, 1, 1, 1, 0, 2, 0, 1, 1", Counters(rounds[0]));
  EXPECT_EQ(0u, rounds[1].find("CALL `Log_Round`(" + std::to_string(loser->GetUID()) +
                               first_hand + "-50.0, "));
  EXPECT_EQ("0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0", Counters(rounds[1]));
  const std::vector<std::string> records = Sent("CALL `Log_Record`");
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ("CALL `Log_Record`(" + std::to_string(winner->GetUID()) + ", 8, 0.0, 2.5, 1, 47.5);",
            records[0]);
  // The table amounts in Redis.
  ASSERT_EQ(2u, ledger_.records().size());
  // His 100 at the start plus the net of 47.5.
  EXPECT_EQ(fund_type(147.5), ledger_.records().begin()->second);
  EXPECT_EQ("", sql_.Failures());

  // A hand won by folds is no showdown.
  SettleRoom* next = Open();
  FakePlayer* survivor = Sit(next, 1, 100);
  Sit(next, 2, 100);
  Bet(next, 1, 10, kLive);
  Bet(next, 2, 10, kFold);
  // No Showdown is run, so the winner is written in directly: one group holding seat 1. His
  // counters then end in showdown 0, won 1, where the winner above had 1 and 1.
  next->m_iWinner = {{1}};
  next->SettleRound();
  // The head includes the survivor's id because the two rows of the first room are still among the
  // statements.
  const std::vector<std::string> later = Sent("CALL `Log_Round`(" + std::to_string(survivor->GetUID()));
  ASSERT_EQ(1u, later.size());
  EXPECT_EQ("0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1", Counters(later[0]));
}

TEST_F(HandRecordsTest, GoldRoomsUseTheGoldProceduresAndRobotsNone) {
  SettleRoom* room = Open(5, true);
  Sit(room, 1, 100);
  // The robot is seated without Sit, so the test sets his ready mark, start_factor and the live
  // count itself. He takes part in the hand like the other seat, yet of the two only the human
  // gets a row from each gold procedure.
  FakePlayer* robot = NewPlayer(771900, 100, kClub, true);
  Seat(room, robot, 2, 100);
  room->GetSeatData(2)->status_.set(SeatData::emStatus_Ready);
  room->GetPokerData(2)->m_data_dz.start_factor = 100;
  room->liveplayers_ = 2;
  Bet(room, 1, 10, kLive);
  Bet(room, 2, 10, kFold);
  room->m_iWinner = {{1}};
  room->SettleRound();
  EXPECT_TRUE(Sent("CALL `Log_Round`").empty());
  EXPECT_TRUE(Sent("CALL `Log_Record`").empty());
  EXPECT_EQ(1u, Sent("CALL `LogRoundGold`").size());
  EXPECT_EQ(1u, Sent("CALL `LogRecordGold`").size());
  EXPECT_EQ("", sql_.Failures());
}

TEST_F(HandRecordsTest, TheHandsRowsRunAndTheFinalReportKeepsWhoLeft) {
  SettleRoom* room = Open();
  // The quote and the backslash would break a statement that did not escape them. The final report
  // must still carry the name exactly as given here.
  room->SetCreaterName("O'Neil \\ co", "");
  FakePlayer* ann = Sit(room, 1, 100);
  FakePlayer* bob = Sit(room, 2, 100);
  ann->login_data().set_nickname("Ann's");
  for (FakePlayer* p : {ann, bob}) {
    p->set_normal_game(true);
    room->round_mids.insert(static_cast<int>(p->GetUID()));
  }
  room->game_count_ = 1;
  Bet(room, 1, 10, kLive);
  Bet(room, 2, 10, kFold);
  room->m_iWinner = {{1}};
  room->SettleRound();

  const std::vector<std::string> hands = Sent("INSERT INTO `vantor_play_log`.`game_log`");
  ASSERT_EQ(1u, hands.size());
  // A bar follows each id, the last one included.
  const std::string mids = std::to_string(ann->GetUID()) + "|" + std::to_string(bob->GetUID()) + "|";
  EXPECT_NE(std::string::npos, hands[0].find("'" + mids + "', 23, ")) << hands[0];
  // The pot is both stakes, 10 + 10, before the fee; the winner's score below is his net, 10 less
  // 5 % of it.
  EXPECT_EQ("20.0", room->log_game_detail_text_dz_.m_pot());
  ASSERT_EQ(1, room->log_game_brief_.items_size());  // the folded seat left no snapshot
  EXPECT_EQ("9.5", room->log_game_brief_.items(0).score());
  EXPECT_EQ("20.0", room->log_game_brief_.pot());
  const std::vector<std::string> rooms = Sent("REPLACE INTO `vantor_play_log`.`room_log`");
  ASSERT_EQ(2u, rooms.size());  // at creation and after the hand
  EXPECT_NE(std::string::npos, rooms[1].find(",1,'"));  // played
  const std::vector<std::string> players =
      Sent("REPLACE INTO `vantor_play_log`.`player_room_log`");
  ASSERT_EQ(1u, players.size());  // one row per player counted for a club: Bob folded
  // In the statement itself the quote of the nickname stands behind a backslash.
  EXPECT_NE(std::string::npos, players[0].find("'Ann\\'s'")) << players[0];

  // Bob leaves; the final report still counts him.
  ASSERT_EQ(0, room->Leave(bob));
  room->FinalReport(true);
  // Read from Ann, who is still in the room. Bob's entry comes second although he left before the
  // report was made.
  const auto report =
      ann->Last<proto_dezhou::CProtoNotifyFinalReportDZ>(proto_dezhou::NotifyFinalReportDZ);
  ASSERT_EQ(2, report.m_info_size());
  EXPECT_EQ(static_cast<int>(bob->GetUID()), report.m_info(1).m_userinfo().m_userid());
  EXPECT_EQ("9.5", report.m_info(0).m_iwinscore());
  EXPECT_EQ("0.5", report.m_info(0).m_ifuwuscore());
  EXPECT_TRUE(report.m_brightnow());
  EXPECT_EQ(1, report.game_count());
  EXPECT_EQ("20.0", report.max_pool());
  EXPECT_EQ("O'Neil \\ co", report.creater_name());
  // Counted from the start of the test: the one row written after the hand and one more since.
  EXPECT_EQ(2u, Sent("REPLACE INTO `vantor_play_log`.`player_room_log`").size());
  EXPECT_EQ("", sql_.Failures());
}

}  // namespace
}  // namespace roomtest
