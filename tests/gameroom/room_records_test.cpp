/*
 * Covers the records a room writes about money and its end: the service fee row, the split of a
 * fee among the losers, the club statistics and the finished mark of the room log. The first tests
 * compare statement texts and computed values without a database. The RecordsOnSchemaTest ones run
 * the same statements on the real schema and read the columns back, which also proves that names,
 * quoting and escaping are accepted there.
 */
#include "src/RoomRecords.h"

#include <gtest/gtest.h>

#include "Common/game_client.pb.h"
#include "support/log_capture.h"
#include "support/service_test.h"

namespace {

// A complete row in which only the fee varies, so a difference in the statement comes from the
// fee.
ServiceFeeRow Fee(double fee) {
  ServiceFeeRow row;
  row.club_id = 8;
  row.mid = 1001;
  row.fee = fee;
  row.after_gold = 120.5;
  row.game_fund = 300;
  row.game_id = 23;
  row.game_count = 4;
  row.room_id = 654321;
  row.agent_id = 77;
  row.rate = "0.3";
  row.country = "CN";
  return row;
}

// The row holds the fee as a positive amount, and the minus sign appears only in the statement.
// Amounts keep a decimal (300 becomes 300.0), while the room and agent numbers are written as
// quoted texts.
TEST(ServiceFeeStatementTest, WritesTheFeeNegatedAsTypeSeventeen) {
  EXPECT_EQ(
      "INSERT INTO `gold_log`(`club_id`, `mid`,`change`,`after_gold`,`game_fund`,`type`,"
      "`game_id`,`game_count`,`param`, `param2`, `rate`,`country`) VALUE(8, 1001, -2.5, 120.5, "
      "300.0, 17, 23, 4, '654321', '77', '0.3', 'CN');",
      ServiceFeeStatement(Fee(2.5)));
}

// A fee of 0 is normal and passes silently. A negative one would be booked as a gain after the
// negation, so it is refused with an error naming the player.
TEST(ServiceFeeStatementTest, NoRowForANullOrNegativeFee) {
  testsupport::LogCapture log;
  EXPECT_EQ("", ServiceFeeStatement(Fee(0)));
  EXPECT_EQ(0, log.Count(google::GLOG_ERROR, "negative service fee"));
  EXPECT_EQ("", ServiceFeeStatement(Fee(-1)));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "negative service fee, mid:1001")) << log.Dump();
}

// A fee of 0 decides first and gives "0.0" whatever the flag says. Then the flag gives "1.0", and
// only after that does the configured text count.
TEST(ServiceFeeStatementTest, RateText) {
  EXPECT_EQ("0.0", ServiceFeeRate(0, false, "0.3"));
  EXPECT_EQ("0.0", ServiceFeeRate(0, true, "0.3"));
  EXPECT_EQ("1.0", ServiceFeeRate(5, true, "0.3"));
  EXPECT_EQ("0.3", ServiceFeeRate(5, false, "0.3"));
}

struct SplitCase {
  const char* what;
  LoserLosses losers;
  double total;
  int cost_rate;
  std::map<int, double> shares;
  const char* error;  // an ERROR line expected, or null
};

// Each loser starts with loss x rate / 200, cut to tenths: 50 at 5 is 1.25, so 1.2. Two of these
// make 2.4, and the missing 0.1 goes to id 2. In the third case 0.5 + 2.0 is 2.2 over the total of
// 0.3: the larger share drops to 0 and the other gives up the last 0.2.
TEST(SplitLoserFeeTest, SharesAddUpToTheLosersHalf) {
  const SplitCase cases[] = {
      {"the remainder goes to the largest share", {{1, {-55, 10}}, {2, {-45, 0}}}, 2.5, 5,
       {{1, 1.4}, {2, 1.1}}, nullptr},
      {"equal shares: the highest id takes the remainder", {{1, {-50, 0}}, {2, {-50, 0}}}, 2.5, 5,
       {{1, 1.2}, {2, 1.3}}, nullptr},
      {"a negative remainder larger than the largest share moves on to the next",
       {{1, {-10, 0}}, {2, {-40, 0}}}, 0.3, 10, {{1, 0.3}, {2, 0}}, nullptr},
      {"exact shares need no correction", {{3, {-100, 0}}}, 2.5, 5, {{3, 2.5}}, nullptr},
      {"a gain gets no share", {{1, {-100, 0}}, {2, {20, 0}}}, 2.5, 5, {{1, 2.5}}, nullptr},
      {"a total of 0 takes every share back", {{1, {-10, 0}}}, 0, 10, {{1, 0}}, nullptr},
      {"no share at all stops the correction", {{1, {20, 0}}}, 1, 10, {},
       "no share left to correct"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    std::map<int, fund_type> shares = SplitLoserFee(c.losers, c.total, c.cost_rate);
    std::map<int, double> got;
    // A winner has no entry at all, while a loser whose share was taken back stays in the map with
    // 0. Comparing whole maps keeps the two apart.
    for (const auto& [mid, share] : shares) got[mid] = share.GetValue();
    EXPECT_EQ(c.shares, got);
    if (c.error != nullptr) {
      EXPECT_EQ(1, log.Count(google::GLOG_ERROR, c.error)) << log.Dump();
    } else {
      EXPECT_EQ(0, log.Count(google::GLOG_ERROR, "LogLoserServiceFee")) << log.Dump();
    }
  }
}

// President pay gives 2 even while create_for_other is set. That flag gives 3 only without it, and
// everything else is 1.
TEST(ClubStatPayerKindTest, PresidentPayComesFirst) {
  proto::CProtoCommonOption options;
  EXPECT_EQ(1, ClubStatPayerKind(options));
  options.set_create_for_other(true);
  EXPECT_EQ(3, ClubStatPayerKind(options));
  options.set_m_paytype(proto::CProtoCommonOption::emPayType_PresidentPay);
  EXPECT_EQ(2, ClubStatPayerKind(options));
  options.set_create_for_other(false);
  options.set_m_paytype(proto::CProtoCommonOption::emPayType_AA);
  EXPECT_EQ(1, ClubStatPayerKind(options));
}

TEST(EndStatementsTest, NoStatementWithoutAPlainDatabaseName) {
  testsupport::LogCapture log;
  EXPECT_EQ("", ClubStatStatement("", 1, 8, 3));
  EXPECT_EQ("", ClubStatStatement("app`; DROP TABLE x; --", 1, 8, 3));
  // This name is fine, but 4 is not one of the payer kinds 1 to 3, so it adds the third error
  // line.
  EXPECT_EQ("", ClubStatStatement("vantor_app_log", 4, 8, 3));
  EXPECT_EQ(3, log.Count(google::GLOG_ERROR, "StatClubData|no club_stat record")) << log.Dump();
  EXPECT_EQ("", RoomLogFinishedStatement("", 1, 2));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "RoomStat|no room_log record")) << log.Dump();
}

// The statements as the logger service runs them, against the real schema.
class RecordsOnSchemaTest : public testsupport::MySqlTest {};

TEST_F(RecordsOnSchemaTest, FeeRowIsStoredWithItsTexts) {
  ServiceFeeRow row = Fee(1.4);
  row.mid = 880001;
  // A quote and a backslash, both special inside an SQL string. The text must come back unchanged,
  // so the statement has to escape them.
  row.country = "O'Land\\";
  ASSERT_EQ("", ExecSql("DELETE FROM `vantor_app_log`.`gold_log` WHERE `mid` = 880001"));
  // The statement names `gold_log` without a database, so the database is chosen in the same call.
  ASSERT_EQ("", ExecSql("USE vantor_app_log; " + ServiceFeeStatement(row)));
  EXPECT_EQ("-1.4", QueryScalar("SELECT `change` FROM `vantor_app_log`.`gold_log` WHERE `mid` = 880001"));
  EXPECT_EQ("17", QueryScalar("SELECT `type` FROM `vantor_app_log`.`gold_log` WHERE `mid` = 880001"));
  EXPECT_EQ("O'Land\\", QueryScalar("SELECT `country` FROM `vantor_app_log`.`gold_log` WHERE `mid` = 880001"));
}

// Payer kind 2 with 3 cards adds to the row of today: 2 + 1 rooms and 5 + 3 cards. The columns of
// the other payers stay at 0.
TEST_F(RecordsOnSchemaTest, ClubStatCountsTheRoomUnderThePayer) {
  ASSERT_EQ("", ExecSql("DELETE FROM `vantor_app_log`.`club_stat` WHERE `club_id` = 88"));
  ASSERT_EQ("", ExecSql("INSERT INTO `vantor_app_log`.`club_stat`(`club_id`, `date`, "
                        "`president_pay_rooms`, `president_pay_cards`) VALUES (88, CURDATE(), 2, 5)"));
  ASSERT_EQ("", ExecSql(ClubStatStatement("vantor_app_log", 2, 88, 3)));
  EXPECT_EQ("3,8,0,0",
            QueryScalar("SELECT CONCAT_WS(',', `president_pay_rooms`, `president_pay_cards`, "
                        "`owner_pay_rooms`, `cfo_cards`) FROM `vantor_app_log`.`club_stat` "
                        "WHERE `club_id` = 88"));
}

TEST_F(RecordsOnSchemaTest, RoomLogRowIsMarkedFinished) {
  // Wider than 32 bits, so a desk number cut short on its way into the statement would no longer
  // find the row.
  const int64_t desk = (int64_t{1700000000} << 32) + 654321;
  ASSERT_EQ("", ExecSql("DELETE FROM `vantor_play_log`.`room_log` WHERE `roomid` = 654321"));
  ASSERT_EQ("", ExecSql("INSERT INTO `vantor_play_log`.`room_log`(`desk_guid`, `roomid`, "
                        "`status`) VALUES (" + std::to_string(desk) + ", 654321, 1)"));
  ASSERT_EQ("", ExecSql(RoomLogFinishedStatement("vantor_play_log", desk, 654321)));
  EXPECT_EQ("2", QueryScalar("SELECT `status` FROM `vantor_play_log`.`room_log` WHERE "
                             "`roomid` = 654321"));
}

}  // namespace
