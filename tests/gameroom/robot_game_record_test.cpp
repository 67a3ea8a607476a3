/*
 * Follows a recorded poker hand from its stored text to the table: the key of a room kind, the
 * next dealer seat, the parsing of cards, groups and steps, the check against the table, and the
 * random load that joins them. The first tests work on plain values. The LoadRobotGameTest ones
 * write rows into MariaDB and read them back through DataLayer, which has to be initialised from a
 * configuration first. Their rows share one table and are told apart by the player count inside
 * the room key.
 */
#include "src/RobotGameRecord.h"

#include <gtest/gtest.h>

#include "Common/game_client.pb.h"
#include "db/DataLayer.h"
#include "poker/RandomSource.h"
#include "support/log_capture.h"
#include "support/service_test.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace {

std::string Names(const Cards& cards) {
  std::string text;
  for (const CardPtr& card : cards) text += (card ? card->getName() : "??") + " ";
  return text;
}

// The key is game, player count, blind and base score, the last two with one decimal: a blind of
// 0.25 comes out as 0.2. Games 25 and 26 put 0.0 in place of the blind, and so does a blind that
// cannot be read, such as "x".
TEST(RoomCfgKeyTest, GameCountBlindAndBaseScore) {
  struct Case {
    int game_id;
    int players;
    const char* small_blind;
    const char* base_score;
    const char* key;
  };
  const Case cases[] = {
      {23, 6, "1", "0", "23_6_1.0_0.0"},
      {24, 9, "0.25", "2", "24_9_0.2_2.0"},
      {25, 3, "5", "10", "25_3_0.0_10.0"},  // Big Pineapple shows no blind
      {26, 8, "5", "1", "26_8_0.0_1.0"},
      {23, 2, "x", "", "23_2_0.0_0.0"},
  };
  for (const Case& c : cases) {
    proto::CProtoPlayType options;
    options.mutable_m_comm()->set_m_gameid(c.game_id);
    options.mutable_m_comm()->set_m_playercount(c.players);
    options.mutable_m_comm()->set_m_basescore(c.base_score);
    options.mutable_m_dezhou()->set_m_small_blind(c.small_blind);
    EXPECT_EQ(c.key, RoomCfgKey(options));
  }
}

// Seats count from 1, so a last dealer of 0 leads to seat 1, and seat 6 of 6 wraps to 1. A table
// of 0 players has no seat to give and answers 0.
TEST(NextDealerSeatTest, RunsOneToTheCountAndRoundAgain) {
  EXPECT_EQ(1, NextDealerSeat(0, 6));
  EXPECT_EQ(6, NextDealerSeat(5, 6));
  EXPECT_EQ(1, NextDealerSeat(6, 6));
  EXPECT_EQ(2, NextDealerSeat(1, 2));
  EXPECT_EQ(0, NextDealerSeat(3, 0));
}

// An underscore joins the cards of a group and a comma separates groups. Steps are seat_step
// pairs, collected under their seat in the order written.
TEST(RecordParsingTest, CardsGroupsAndSteps) {
  Cards board;
  EXPECT_TRUE(ParseCardsFromCfg("Ah_Kd_7c_2s_9h", board));
  EXPECT_EQ("Ah Kd 7c 2s 9h ", Names(board));

  std::vector<Cards> holes;
  EXPECT_TRUE(ParseRobotHoldCardsFromCfg("As_Kd,Qh_Jc,", holes));
  ASSERT_EQ(2u, holes.size()) << "a trailing comma adds no group";
  EXPECT_EQ("Qh Jc ", Names(holes[1]));

  std::map<int, std::vector<int>> steps;
  // "bad" has one piece and "2_x_1" has three, so both are skipped without stopping the rest, and
  // seat 2 gets no entry. 3_2 and 3_4 become {2, 4} under seat 3.
  ParseRobotStepsFromCfg("3_2,3_4,bad,1_1,2_x_1", steps);
  EXPECT_EQ((std::map<int, std::vector<int>>{{1, {1}}, {3, {2, 4}}}), steps);
}

TEST(RecordParsingTest, AnEmptyOrUnknownNameIsRefused) {
  testsupport::LogCapture log;
  Cards empty_piece;
  EXPECT_FALSE(ParseCardsFromCfg("Ah__Kd", empty_piece));
  std::vector<Cards> holes;
  // The parser lets an empty group through and counts it. Refusing such a hand is left to
  // RecordFitsTable, which is tested with the same kind of text below.
  EXPECT_TRUE(ParseRobotHoldCardsFromCfg("As_Kd,,Qh_Jc", holes));
  ASSERT_EQ(3u, holes.size()) << "two commas make an empty group";
  EXPECT_TRUE(holes[1].empty());
  Cards cards;
  EXPECT_FALSE(ParseCardsFromCfg("Ah_Xz", cards));
  // Cards read before the bad name stay in the output, so a caller must look at the result before
  // using them.
  EXPECT_EQ("Ah ", Names(cards));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "invalid_argument:=Xz")) << log.Dump();
}

// Both texts must parse here, so a false from RecordFitsTable comes from the check itself and not
// from a mistyped card.
OffiRobotGameCfg Record(const std::string& holes, const std::string& board) {
  OffiRobotGameCfg record;
  EXPECT_TRUE(ParseRobotHoldCardsFromCfg(holes, record.hold_cards));
  EXPECT_TRUE(ParseCardsFromCfg(board, record.center_cards));
  return record;
}

// Game 23 needs two cards a player and game 24 four, with five on the board and one group for each
// player. A card may not repeat between two hands (As) or between a hand and the board (Kd). Empty
// groups fail even when the number of groups is right, and an empty record fails even for 0
// players.
TEST(RecordFitsTableTest, GroupsMatchThePlayersAndNoCardRepeats) {
  EXPECT_TRUE(RecordFitsTable(Record("As_Kd,Qh_Jc", "Ah_Kh_7c_2s_9h"), 23, 2));
  EXPECT_FALSE(RecordFitsTable(Record("As_Kd,Qh_Jc", "Ah_Kh_7c_2s_9h"), 23, 3));
  EXPECT_FALSE(RecordFitsTable(Record("As_Kd,Qh", "Ah_Kh_7c_2s_9h"), 23, 2));
  EXPECT_FALSE(RecordFitsTable(Record("As_Kd,Qh_Jc", "Ah_Kh_7c_2s_9h_3d"), 23, 2));
  EXPECT_FALSE(RecordFitsTable(Record("As_Kd,Qh_As", "Ah_Kh_7c_2s_9h"), 23, 2));
  EXPECT_FALSE(RecordFitsTable(Record("As_Kd,Qh_Jc", "Ah_Kh_7c_2s_Kd"), 23, 2));
  EXPECT_TRUE(RecordFitsTable(Record("As_Kd_2c_3c,Qh_Jc_4c_5c", "Ah_Kh_7c_2s_9h"), 24, 2));
  EXPECT_FALSE(RecordFitsTable(Record("As_Kd,Qh_Jc", "Ah_Kh_7c_2s_9h"), 24, 2));
  EXPECT_FALSE(RecordFitsTable(Record("As_Kd,,Qh_Jc", "Ah_Kh_7c_2s_9h"), 23, 3));
  EXPECT_FALSE(RecordFitsTable(OffiRobotGameCfg(), 23, 0));
}

// Loading from `game_bramel_log` through the data layer on the real MariaDB. Each test uses
// a player count of its own, so tests running side by side never see each other's rows.
class LoadRobotGameTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the endpoints are used.
    if (IsSkipped() || HasFailure()) return;
    Configure cfg;
    cfg.Load(dir_.Write(
        "cfg.xml", "<config><DB host=\"" + endpoints().mysql_host + "\" port=\"" +
                       std::to_string(endpoints().mysql_port) + "\" user=\"" +
                       endpoints().mysql_user + "\" passwd=\"" + endpoints().mysql_password +
                       "\" game_db=\"" + endpoints().mysql_database +
                       "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\"/></config>"));
    ASSERT_EQ(0, DataLayer::getInstance()->Init(nullptr, cfg));
  }

  void TearDown() override {
    ExecSql("DELETE FROM `game_bramel_log`.`texas_game_steps_log` WHERE `room_key` LIKE '" +
            Prefix() + "%'");
  }

  // Built from players_, which a test therefore sets before its first Insert or Load. TearDown
  // deletes by the same prefix, so changing players_ halfway would leave rows behind.
  std::string Prefix() const { return "23_" + std::to_string(players_) + "_"; }

  // Adds one hand under the key that Load asks for and returns its id, by which a test recognises
  // the row it gets back.
  int Insert(int dealer, const std::string& holes, const std::string& board,
             const std::string& steps) {
    EXPECT_EQ("", ExecSql("INSERT INTO `game_bramel_log`.`texas_game_steps_log`(`room_key`, "
                          "`dealer`, `hold_cards`, `center_cards`, `seat_steps`) VALUES ('" +
                          Prefix() + "1.0_0.0', " + std::to_string(dealer) + ", '" + holes +
                          "', '" + board + "', '" + steps + "')"));
    // Other tests insert into the same table at the same time: read back this test's
    // own newest row, not the table's.
    return std::stoi(QueryScalar("SELECT MAX(`id`) FROM `game_bramel_log`.`texas_game_steps_log` "
                                 "WHERE `room_key` LIKE '" + Prefix() + "%'"));
  }

  int Load(int dealer, OffiRobotGameCfg* out) {
    return LoadRandomRobotGame(Prefix() + "1.0_0.0", 23, players_, dealer, random_, out);
  }

  testsupport::TempDir dir_;
  // A fixed seed makes the choice among several rows repeat from run to run.
  SeededRandom random_{7};
  int players_ = 2;
};

TEST_F(LoadRobotGameTest, LoadsAHandOfTheDealerSeat) {
  players_ = 2;
  // A decoy for another dealer: the load below must filter by dealer seat and not just take a row
  // with the right key.
  Insert(1, "2c_3c,4c_5c", "6c_7c_8c_9c_Tc", "1_1");
  const int id = Insert(2, "As_Kd,Qh_Jc", "Ah_Kh_7c_2s_9h", "1_3,2_1,1_5");
  OffiRobotGameCfg record;
  ASSERT_EQ(0, Load(2, &record));
  EXPECT_EQ(id, record.id);
  EXPECT_EQ(2, record.dealer);
  ASSERT_EQ(2u, record.hold_cards.size());
  EXPECT_EQ("As Kd ", Names(record.hold_cards[0]));
  EXPECT_EQ("Ah Kh 7c 2s 9h ", Names(record.center_cards));
  // 1_3 and 1_5 are not adjacent in the text, yet both land under seat 1 in their order.
  EXPECT_EQ((std::map<int, std::vector<int>>{{1, {3, 5}}, {2, {1}}}), record.seat_steps);
}

TEST_F(LoadRobotGameTest, NoHandOfThatDealer) {
  players_ = 3;
  Insert(1, "2c_3c,4c_5c,6c_7c", "8c_9c_Tc_Jc_Qc", "1_1");
  testsupport::LogCapture log;
  OffiRobotGameCfg record;
  // A leftover value, to show that a failed load resets the record instead of leaving the caller's
  // old one in place.
  record.id = 99;
  EXPECT_EQ(-1, Load(2, &record));
  EXPECT_EQ(0, record.id);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "GetRandomRobotGameCfg failed! room_key:23_3_1.0_0.0"))
      << log.Dump();
}

// Hands that fail to parse and hands that parse but do not fit end the same way: -1, an empty
// record and one error line.
TEST_F(LoadRobotGameTest, AHandThatDoesNotParseOrFitIsNotDealt) {
  players_ = 4;
  const char* bad[][2] = {
      {"As_Kd,Qh_Jc,2c_3c,4c_Zz", "8c_9c_Tc_Jd_Qc"},  // not a card
      {"As_Kd,Qh_Jc,2c_3c,4c_As", "8c_9c_Tc_Jd_Qc"},  // a card twice
      {"As_Kd,Qh_Jc,2c_3c", "8c_9c_Tc_Jd_Qc"},        // a group short
  };
  for (const auto& hand : bad) {
    SCOPED_TRACE(hand[0]);
    // The bad hand has to be the only row of its key. With an earlier one still there, the random
    // choice could test the wrong hand.
    ExecSql("DELETE FROM `game_bramel_log`.`texas_game_steps_log` WHERE `room_key` LIKE '" +
            Prefix() + "%'");
    Insert(1, hand[0], hand[1], "1_1");
    testsupport::LogCapture log;
    OffiRobotGameCfg record;
    EXPECT_EQ(-1, Load(1, &record));
    // The first hand has three good groups before 4c_Zz, and none of them may remain in the
    // record.
    EXPECT_TRUE(record.hold_cards.empty());
    EXPECT_EQ(0, record.id);
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "does not fit the table")) << log.Dump();
  }
}

TEST_F(LoadRobotGameTest, EveryMatchingHandMayBeChosen) {
  players_ = 5;
  std::set<int> ids;
  for (int i = 0; i < 3; ++i) {
    ids.insert(Insert(3, "As_Kd,Qh_Jc,2c_3c,4c_5c,6c_7c", "8c_9c_Tc_Jd_Qd", "1_1"));
  }
  std::set<int> chosen;
  // With an even choice among three rows, 60 draws miss a given row with a chance of (2/3)^60,
  // about 3 in 10^11. The hands are identical, so only the ids tell them apart.
  for (int i = 0; i < 60; ++i) {
    OffiRobotGameCfg record;
    ASSERT_EQ(0, Load(3, &record));
    chosen.insert(record.id);
  }
  EXPECT_EQ(ids, chosen);
}

}  // namespace
