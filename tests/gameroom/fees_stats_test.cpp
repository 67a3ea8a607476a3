// Service-fee rows, the end-of-session statistics and the club chat notice, with every record
// executed against the real schema as the logger service would.

#include "Common/club.pb.h"
#include "game_room_fixture.h"
#include "harness/sql_capture.h"
#include "support/log_capture.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

// Rooms send their records to sql_, which runs them against the database. The tests then look at
// the captured text, and an empty Failures() means that no statement was rejected.
class FeesStatsTest : public GameRoomTest {
 protected:
  void SetUp() override {
    std::string error;
    if (!sql_.Connect(&error, "vantor_app_log")) VANTOR_SERVICE_UNAVAILABLE(error);
  }

  // The `change` value of every fee row sent, by player.
  std::map<int, std::string> FeeRows() const {
    // Keyed by player id, so a second row for the same player would replace the first; the map
    // shows who was charged, not how many rows were sent.
    std::map<int, std::string> rows;
    for (const SqlCapture::Record& r : sql_.records()) {
      if (r.sql.find("INSERT INTO `gold_log`") == std::string::npos) continue;
      const size_t values = r.sql.find("VALUE(");
      int club = 0, mid = 0;
      char change[32] = {};
      // Reads the first two values as club and player, then the third as text up to the comma. The
      // limit of 31 leaves room for the terminator in the 32-byte buffer. Keeping text lets the
      // tests compare the exact rounding.
      sscanf(r.sql.c_str() + values, "VALUE(%d, %d, %31[^,]", &club, &mid, change);
      rows[mid] = change;
    }
    return rows;
  }

  SqlCapture sql_;
};

// The losses are 55 and 45, 100 in all, and the losers bear 2.5. That gives 2.5 * 55 / 100 =
// 1.375, written as -1.4, and 2.5 * 45 / 100 = 1.125, written as -1.1.
TEST_F(FeesStatsTest, TheLosersShareTheHalfInProportion) {
  StandInGameRoom* room = OpenRoom(Options());
  room->SetCostRate(5);
  FakePlayer* stays = Player(1001);
  Enter(stays, room);
  ledger_.SetFund(1002, kClub, 80);  // left the room: known by id only
  room->SetHandLosers({{1001, {-55, 100}}, {1002, {-45, 50}}}, 2.5);
  EXPECT_EQ(0, room->LogLoserServiceFee(0));
  EXPECT_EQ("", sql_.Failures());
  EXPECT_EQ((std::map<int, std::string>{{1001, "-1.4"}, {1002, "-1.1"}}), FeeRows());
}

TEST_F(FeesStatsTest, NoLoserRowsInAGoldRoomOrWithoutAFee) {
  StandInGameRoom* room = OpenRoom(Options());
  room->SetCostRate(5);
  room->SetHandLosers({{1001, {-55, 100}}}, 0);
  room->LogLoserServiceFee(0);
  room->SetHandLosers({}, 2.5);
  room->LogLoserServiceFee(0);
  room->set_gold_type(GameRoom::emGt_Gold);
  // Loser and fee are valid again, so only the gold type can hold the row back.
  room->SetHandLosers({{1001, {-55, 100}}}, 2.5);
  room->LogLoserServiceFee(0);
  EXPECT_TRUE(sql_.records().empty());
}

TEST_F(FeesStatsTest, AWinnersRowButNoneForARobotANullFeeOrANegativeOne) {
  StandInGameRoom* room = OpenRoom(Options());
  FakePlayer* winner = Player(1001);
  FakePlayer* robot = Player(1003, 500, true);
  Enter(winner, room);
  Enter(robot, room);
  testsupport::LogCapture log;
  EXPECT_EQ(0, room->LogPlayerServiceFee(winner, 1.3, 310, 0));
  EXPECT_EQ(0, room->LogPlayerServiceFee(robot, 1.3, 310, 0));
  EXPECT_EQ(0, room->LogPlayerServiceFee(winner, 0, 310, 0));
  // A negative fee returns 0 just like a zero fee, but it leaves an error in the log; only the
  // missing player below returns -1.
  EXPECT_EQ(0, room->LogPlayerServiceFee(winner, -1, 310, 0));
  EXPECT_EQ(-1, room->LogPlayerServiceFee(nullptr, 1, 0, 0));
  EXPECT_EQ("", sql_.Failures());
  EXPECT_EQ((std::map<int, std::string>{{1001, "-1.3"}}), FeeRows());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "negative service fee")) << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "LogWinnerServiceFee failed, player is nullptr!"));
}

TEST_F(FeesStatsTest, AClearedRoomThatPlayedRecordsItsStatistics) {
  proto::CProtoPlayType options = Options();
  // The pay type selects the column of the club statistics: with president pay, the card sum of 4
  // is added to president_pay_cards.
  options.mutable_m_comm()->set_m_paytype(proto::CProtoCommonOption::emPayType_PresidentPay);
  StandInGameRoom* room = OpenRoom(options);
  // A room with no game played records nothing, so the count has to be set before clearing.
  room->set_game_count(3);
  room->set_card_cost_sum(4);
  room->ClearRoom(false, false);
  ASSERT_EQ(2u, sql_.records().size());
  EXPECT_EQ("", sql_.Failures());
  EXPECT_NE(std::string::npos, sql_.records()[0].sql.find("`vantor_play_log`.`room_log`"));
  EXPECT_NE(std::string::npos, sql_.records()[1].sql.find("`president_pay_cards` + 4"));
}

TEST_F(FeesStatsTest, NoStatisticsWithoutPlayClubOrPlayLog) {
  OpenRoom(Options())->ClearRoom(false, false);  // no game played
  StandInGameRoom* no_cards = OpenRoom(Options());
  no_cards->set_game_count(1);
  no_cards->ClearRoom(false, false);  // no club statistics without cards
  // The first room sent nothing, so this single record is the play log of the second one.
  ASSERT_EQ(1u, sql_.records().size());
  EXPECT_NE(std::string::npos, sql_.records()[0].sql.find("`room_log`"));

  testsupport::LogCapture log;
  StandInGameRoom* omaha = OpenRoom(Options(6, "1", 24));  // no play log configured for 24
  omaha->set_game_count(1);
  omaha->set_card_cost_sum(2);
  omaha->ClearRoom(false, false);
  // The third room adds one record, not two: its play log is replaced by an error in the log, yet
  // its club statistics are still written.
  ASSERT_EQ(2u, sql_.records().size());
  EXPECT_NE(std::string::npos, sql_.records()[1].sql.find("`club_stat`"));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "no room_log record")) << log.Dump();
  EXPECT_EQ("", sql_.Failures());
}

TEST_F(FeesStatsTest, ANewClubRoomIsAnnouncedToTheClubChat) {
  StandInGameRoom* room = OpenRoom(Options());
  room->SendAddChatMessage();
  auto sent = gateways_.Of(pt_club::ReqAddChatMessage);
  ASSERT_EQ(1u, sent.size());
  pt_club::CProtoReqAddChatMessage notice;
  ASSERT_TRUE(sent[0].As(&notice));
  EXPECT_EQ(kClub, notice.club_id());
  EXPECT_EQ(5, notice.info().type());
  EXPECT_EQ(1001, notice.info().mid());
  EXPECT_EQ(kRoomId, notice.info().info().room_id());
  // The notice counts one player although nobody has entered the room yet.
  EXPECT_EQ(1, notice.info().info().cur_player());

  proto::CProtoPlayType no_club = Options();
  no_club.mutable_m_comm()->set_m_club_id(0);
  OpenRoom(no_club)->SendAddChatMessage();
  // Still the one message of the first room: with club id 0 there is no chat to announce to.
  EXPECT_EQ(1u, gateways_.Of(pt_club::ReqAddChatMessage).size());
}

}  // namespace
}  // namespace roomtest
