// The play-log records of the seated rooms, run by the stand-in logger against the real schema
// of the private MariaDB: every record form executes and stores what it says.

#include "src/PlayLogRecords.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "Common/Tracer.h"
#include "Common/dezhou.pb.h"
#include "harness/sql_capture.h"
#include "support/log_capture.h"
#include "support/service_test.h"

namespace {

constexpr char kDb[] = "vantor_play_log";
// Ids of this test alone, so that parallel test programs never touch its rows.
// A desk of this test process's own: the tests run as parallel processes on the same tables.
const int64_t kDesk = (int64_t{1700000000} << 32) + getpid();
constexpr int kMid = 771001;
constexpr int kStatsMid = 771011;  // the statistics test's player alone
constexpr int kGiftMid = 771021;   // the gift test's sender alone

class PlayLogRecordsTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    std::string error;
    // The logger's default database is the application log, where the procedures live.
    ASSERT_TRUE(logger_.Connect(&error, "vantor_app_log")) << error;
    const std::string desk = std::to_string(kDesk);
    const std::string mids = " IN (" + std::to_string(kMid) + ", " + std::to_string(kMid + 1) + ")";
    for (const std::string& sql :
         {"DELETE FROM `vantor_play_log`.`room_log` WHERE `desk_guid` = " + desk,
          "DELETE FROM `vantor_play_log`.`game_log` WHERE `desk_guid` = " + desk,
          "DELETE FROM `vantor_play_log`.`player_room_log` WHERE `desk_guid` = " + desk,
          "DELETE FROM `vantor_app_log`.`record_log` WHERE `mid`" + mids,
          "DELETE FROM `vantor_app_log`.`record_gold_log` WHERE `mid`" + mids}) {
      ASSERT_EQ("", ExecSql(sql)) << sql;
    }
  }

  // Sends `sql` as the room does and expects the logger to have run it.
  void Log(const std::string& sql) {
    ASSERT_FALSE(sql.empty());
    const size_t before = logger_.records().size();
    Tracer::getInstance()->WriteLog(sql);
    ASSERT_EQ(before + 1, logger_.records().size());
    EXPECT_EQ("", logger_.records().back().error) << sql;
  }
  // The same for each statement of a record, in order.
  void Log(const std::vector<std::string>& statements) {
    ASSERT_FALSE(statements.empty());
    for (const std::string& sql : statements) Log(sql);
  }

  static proto_dezhou::CProtoPlayerGold Gold(int mid, const std::string& gold) {
    proto_dezhou::CProtoPlayerGold message;
    auto* entry = message.add_item();
    entry->set_mid(mid);
    entry->set_gold(gold);
    return message;
  }

  roomtest::SqlCapture logger_;
};

TEST(PlayLogIdListTest, AscendingIdsEachClosedByABar) {
  EXPECT_EQ("", PlayLogIdList({}));
  EXPECT_EQ("1001|1002|", PlayLogIdList({1002, 1001}));
}

TEST(PlayLogRecordsNoDbTest, NoStatementWithoutAPlayLogDatabase) {
  testsupport::LogCapture log;
  EXPECT_TRUE(RoomLogStatements("", RoomLogRow()).empty());
  EXPECT_TRUE(HandLogStatements("play`log", HandLogRow()).empty());
  EXPECT_EQ("", PlayerRoomStatement("", PlayerRoomRow()));
  EXPECT_EQ("", GiftStatement("", 1, 2, 3));
  EXPECT_EQ(4, log.Count(google::GLOG_ERROR, "no play log database")) << log.Dump();
}

TEST_F(PlayLogRecordsTest, RoomRowIsReplacedAndKeepsNamesAndBlobsVerbatim) {
  const std::string name = "O'Brien's \\ table";
  proto::CProtoRspHistoryRecord::CProtoCellData summary;
  summary.set_m_deskid(771001);
  const char creator[] = "quote ' and \\ and \0 nul";
  summary.set_m_creater_name(std::string(creator, sizeof(creator) - 1));
  const auto gold = Gold(kMid, "200.0");

  RoomLogRow row;
  row.desk_guid = kDesk;
  row.room_name = name;
  row.room_id = 771001;
  row.summary = &summary;
  row.creater_mid = 4000000000u;  // creator ids are unsigned
  row.club_id = 9;
  row.player_max = 9;
  row.game_id = 23;
  Log(RoomLogStatements(kDb, row));  // at creation: nobody yet, no applications, no chips

  const std::string where = " FROM `vantor_play_log`.`room_log` WHERE `desk_guid` = " +
                            std::to_string(kDesk);
  EXPECT_EQ("|0||", QueryScalar("SELECT CONCAT_WS('|', `mids`, `status`, `apply_data`, "
                                 "`gold_data`)" + where));

  row.mids = {kMid + 1, kMid};
  row.status = 1;
  row.gold = &gold;
  Log(RoomLogStatements(kDb, row));
  EXPECT_EQ("1", QueryScalar("SELECT COUNT(*)" + where));
  EXPECT_EQ(std::to_string(kMid) + "|" + std::to_string(kMid + 1) + "|",
            QueryScalar("SELECT `mids`" + where));
  EXPECT_EQ(name, QueryScalar("SELECT `room_name`" + where));
  EXPECT_EQ("4000000000", QueryScalar("SELECT `creater_mid`" + where));
  proto::CProtoRspHistoryRecord::CProtoCellData stored;
  ASSERT_TRUE(stored.ParsePartialFromString(QueryScalar("SELECT `data`" + where)));
  EXPECT_EQ(summary.SerializePartialAsString(), stored.SerializePartialAsString());

  const auto later = Gold(kMid, "180.5");
  Log(RoomGoldStatement(kDb, later, kDesk));
  EXPECT_EQ(later.SerializePartialAsString(), QueryScalar("SELECT `gold_data`" + where));
}

TEST_F(PlayLogRecordsTest, HandRowsKeepTheirThreeBlobsApart) {
  proto_dezhou::CProtoRspTextGuide text;
  text.set_m_pot("30.0");
  proto_dezhou::CProtoRspReplayDZ replay;
  replay.add_m_userinfo()->set_m_userid(kMid);
  proto::CProtoGameBreif brief;
  brief.set_room_name("it's \\ mine");

  HandLogRow row;
  row.desk_guid = kDesk;
  row.hand_no = 3;
  row.text = &text;
  row.replay = &replay;
  row.brief = &brief;
  row.mids = {kMid, kMid + 1};
  row.game_type = 23;
  row.room_id = 771001;
  row.time_len = 42;
  row.creater_mid = kMid;
  row.robot_game = true;
  Log(HandLogStatements(kDb, row));

  const std::string where = " FROM `vantor_play_log`.`game_log` WHERE `desk_guid` = " +
                            std::to_string(kDesk) + " AND `game_id` = 3";
  EXPECT_EQ(text.SerializePartialAsString(), QueryScalar("SELECT `text_data`" + where));
  EXPECT_EQ(replay.SerializePartialAsString(), QueryScalar("SELECT `data`" + where));
  EXPECT_EQ(brief.SerializePartialAsString(), QueryScalar("SELECT `brief`" + where));
  EXPECT_EQ(std::to_string(kMid) + "|" + std::to_string(kMid + 1) + "|,23,771001,42,1",
            QueryScalar("SELECT CONCAT_WS(',', `mids`, `game_type`, `room_id`, `time_len`, "
                        "`is_robot_game`)" + where));
}

// A room row of a long session lists every player who played, and a hand row every step: rows
// whose blobs outgrow a packet to the logger go out in parts that each fit, and the rows end as
// one statement would have left them.
TEST_F(PlayLogRecordsTest, RowsTooLongForOnePacketAreStoredWholeFromTheirParts) {
  proto::CProtoRspHistoryRecord::CProtoCellData summary;
  proto_dezhou::CProtoPlayerGold gold;
  for (int i = 0; i < 600; ++i) {
    auto* info = summary.add_m_info();
    info->set_m_uid(kMid + i);
    info->set_m_nickname(std::string("O'Brien \\ \0 \xE4\xB8\xAD\xF0\x9F\x82\xA1 ", 19) +
                         std::to_string(i));
    info->set_m_score("-120.5");
    gold.add_item()->set_gold("\xFF\x00'", 3);
  }
  RoomLogRow room;
  room.desk_guid = kDesk;
  room.room_name = "long session";
  room.summary = &summary;
  room.gold = &gold;
  const std::vector<std::string> room_parts = RoomLogStatements(kDb, room);
  EXPECT_GT(room_parts.size(), 2u);
  for (const std::string& sql : room_parts) EXPECT_LE(sql.size(), Tracer::LongestRecord());
  Log(room_parts);
  const std::string room_where = " FROM `vantor_play_log`.`room_log` WHERE `desk_guid` = " +
                                 std::to_string(kDesk);
  EXPECT_EQ(summary.SerializePartialAsString(), QueryScalar("SELECT `data`" + room_where));
  EXPECT_EQ(gold.SerializePartialAsString(), QueryScalar("SELECT `gold_data`" + room_where));
  EXPECT_EQ("long session|", QueryScalar("SELECT CONCAT(`room_name`, '|', `apply_data`)" +
                                         room_where));

  proto_dezhou::CProtoRspReplayDZ replay;
  for (int i = 0; i < 2000; ++i) replay.add_m_userinfo()->set_m_userid(kMid + i);
  HandLogRow hand;
  hand.desk_guid = kDesk;
  hand.hand_no = 4;
  hand.replay = &replay;
  hand.brief = &summary;
  Log(HandLogStatements(kDb, hand));
  const std::string hand_where = " FROM `vantor_play_log`.`game_log` WHERE `desk_guid` = " +
                                 std::to_string(kDesk) + " AND `game_id` = 4";
  EXPECT_EQ("1", QueryScalar("SELECT COUNT(*)" + hand_where));
  EXPECT_EQ(replay.SerializePartialAsString(), QueryScalar("SELECT `data`" + hand_where));
  EXPECT_EQ(summary.SerializePartialAsString(), QueryScalar("SELECT `brief`" + hand_where));
}

TEST_F(PlayLogRecordsTest, PlayerRowIsOnePerPlayerAndClubWhateverTheNames) {
  PlayerRoomRow row;
  row.desk_guid = kDesk;
  row.room_type = 2;
  row.room_id = 771001;
  row.room_time = 60;
  row.room_name = "Ann's \\ room";
  row.create_name = "c'r";
  row.nickname = "n\\'k";
  row.club_name = "club 'x'";
  row.mid = kMid;
  row.club_id = 9;
  row.sblind = 0.5;
  row.take_out = 212.5;
  row.win_score = -12.5;
  row.fuwu_rate = 5;
  row.begin_time = 1700000000;
  row.end_time = 1700003600;
  const std::string statement = PlayerRoomStatement(kDb, row);
  EXPECT_NE(std::string::npos, statement.find(",212.500000,")) << statement;
  Log(statement);
  row.take_out = 230;  // the next hand REPLACEs the row
  Log(PlayerRoomStatement(kDb, row));
  row.club_id = 10;  // the same player under another club has a row of its own
  Log(PlayerRoomStatement(kDb, row));

  const std::string where = " FROM `vantor_play_log`.`player_room_log` WHERE `desk_guid` = " +
                            std::to_string(kDesk) + " AND `mid` = " + std::to_string(kMid);
  EXPECT_EQ("2", QueryScalar("SELECT COUNT(*)" + where));
  EXPECT_EQ("Ann's \\ room|c'r|n\\'k|club 'x'|230.0|-12.5|0.5|1700003600",
            QueryScalar("SELECT CONCAT_WS('|', `room_name`, `create_name`, `nickname`, "
                        "`club_name`, `take_out`, `win_score`, `sblind`, `end_time`)" + where +
                        " AND `club_id` = 9"));
}

TEST_F(PlayLogRecordsTest, GiftRow) {
  // A sender of its own: the tests run beside each other, and clearing a shared sender's rows
  // in every set-up would delete this test's row before it is read.
  const std::string sender = " WHERE `sender_id` = " + std::to_string(kGiftMid);
  ASSERT_EQ("", ExecSql("DELETE FROM `vantor_play_log`.`giftgiving_log`" + sender));
  Log(GiftStatement(kDb, kGiftMid, kMid + 1, 7));
  EXPECT_EQ(std::to_string(kMid + 1) + ",7",
            QueryScalar("SELECT CONCAT_WS(',', `receiver_id`, `item_id`) FROM "
                        "`vantor_play_log`.`giftgiving_log`" + sender));
}

TEST_F(PlayLogRecordsTest, StatisticsAddUpPerDayClubAndMoneyKind) {
  // The other tests' set-up clears kMid's statistics while they run beside this one, which
  // adds its rows up across several statements: a player of its own, cleared here.
  for (const char* table : {"record_log", "record_gold_log"}) {
    ASSERT_EQ("", ExecSql(std::string("DELETE FROM `vantor_app_log`.`") + table +
                          "` WHERE `mid` = " + std::to_string(kStatsMid)));
  }
  HandStatRow won;
  won.mid = kStatsMid;
  won.first_hand = 1;
  won.profit = 12.5;
  won.put_in = 1;
  won.allin = 1;
  won.saw_flop = won.saw_turn = won.saw_river = won.stayed = 1;
  won.calls = 2;
  won.showdown = 1;
  won.won = 1;
  HandStatRow folded;
  folded.mid = kStatsMid;
  folded.profit = -2;
  folded.put_in = 1;
  folded.raised_early = 1;
  folded.raises = 1;
  EXPECT_EQ("CALL `Log_Round`(771011, 1, 1, 12.5, 1, 0, 1, 1, 1, 1, 1, 0, 2, 0, 1, 1, 9);",
            LogRoundStatement(won, false, 9));
  EXPECT_EQ("CALL `LogRecordGold`(771011, 100.0, 1.0, 1, -2.0);",
            LogRecordStatement(kStatsMid, true, 9, 100, 1, -2));

  Log(LogRoundStatement(won, false, 9));
  Log(LogRoundStatement(folded, false, 9));
  Log(LogRecordStatement(kStatsMid, false, 9, 100, 0.5, 12.5));
  Log(LogRecordStatement(kStatsMid, false, 9, 0, 0, -2));
  Log(LogRoundStatement(folded, false, 10));  // another club
  Log(LogRoundStatement(won, true, 9));        // gold rooms know no club
  Log(LogRecordStatement(kStatsMid, true, 9, 50, 1, 12));

  const std::string mid = " WHERE `mid` = " + std::to_string(kStatsMid);
  EXPECT_EQ("1,2,10.5,2,1,1,1,1,1,2,1,1,1,1,1,100.0,0.5",
            QueryScalar("SELECT CONCAT_WS(',', `room_count`, `game_count`, `score`, "
                        "`bet_count`, `preflop_count`, `allin_count`, `win_count`, "
                        "`show_card_count`, `allin_win_count`, `call_count`, `raise_count`, "
                        "`show_win_count`, `bet_win_count`, `flop_count`, `stay_count`, `bubi`, "
                        "`fuwu_cost`) FROM `vantor_app_log`.`record_log`" + mid +
                        " AND `club_id` = 9 AND `date` = CURDATE()"));
  EXPECT_EQ("1,0", QueryScalar("SELECT CONCAT_WS(',', `game_count`, `win_count`) FROM "
                               "`vantor_app_log`.`record_log`" + mid + " AND `club_id` = 10"));
  EXPECT_EQ("0,1,12.0,50.0,1.0",
            QueryScalar("SELECT CONCAT_WS(',', `club_id`, `game_count`, `score`, `bubi`, "
                        "`fuwu_cost`) FROM `vantor_app_log`.`record_gold_log`" + mid));
}

}  // namespace
