/*
 * Files start rows and odds ratios in database tables, has Load read them, and checks what tables_
 * then answers by key, banker and type. Lookups answer from the last Load that took effect, so a
 * test that changes rows must call Load again before it asks. The club tests differ: they pass
 * layer_ to the lookup and need no Load. Log lines are matched by severity and text, so rewording
 * a message in the loader breaks these tests.
 */
#include <gtest/gtest.h>

#include "lottery_tables_fixture.h"
#include "support/log_capture.h"

namespace {

using lotterytest::LotteryTablesTest;

// "type:count" of every row of a start, in type order.
std::string Rows(const LotteryCardTypeDB::TypeRows& rows) {
  std::string out;
  for (const auto& [type, row] : rows) {
    out += (out.empty() ? "" : " ") + std::to_string(type) + ":" + std::to_string(row.count);
    // The text built above shows the map key alone, so a row filed under the wrong type would go
    // unseen without this check.
    EXPECT_EQ(type, row.cardtype);
  }
  return out;
}

TEST_F(LotteryTablesTest, AStartAnswersInBothOrders) {
  AddStart("As,Kd", {{1, 400, 2000}, {2, 900, 2000}});
  SetRatioForAllTypes(0, 9000);
  Load();
  EXPECT_EQ("1:400 2:900", Rows(tables_.FindCardType("As,Kd")));
  EXPECT_EQ("1:400 2:900", Rows(tables_.FindCardType("Kd,As")));
  EXPECT_EQ("As,Kd", tables_.FindCardType("Kd,As").at(1).key);
  EXPECT_EQ(2000, tables_.FindCardType("Kd,As").at(2).sumcount);
}

TEST_F(LotteryTablesTest, BothOrdersFiledAnswerWithEachOthersRows) {
  AddStart("As,Kd", {{1, 400, 2000}});
  AddStart("Kd,As", {{1, 500, 2000}});
  Load();
  // With both orders filed, the rows of the swapped key win over the key's own: the 500 filed
  // under Kd,As answers As,Kd, and the 400 goes the other way.
  EXPECT_EQ("1:500", Rows(tables_.FindCardType("As,Kd")));
  EXPECT_EQ("1:400", Rows(tables_.FindCardType("Kd,As")));
}

TEST_F(LotteryTablesTest, TheLaterRowOfAKeyAndTypeWins) {
  // Type 5 is filed twice, first with 10 and then with 30; the row of type 6 between them must
  // survive the replacement.
  AddStart("As,Kd", {{5, 10, 2000}, {6, 20, 2000}, {5, 30, 2000}});
  Load();
  EXPECT_EQ("5:30 6:20", Rows(tables_.FindCardType("As,Kd")));
}

TEST_F(LotteryTablesTest, AnUnknownKeyLogsAndAnswersNothing) {
  AddStart("As,Kd", {{1, 400, 2000}});
  Load();
  // The capture starts after Load, so the count covers the lookup alone.
  testsupport::LogCapture log;
  EXPECT_TRUE(tables_.FindCardType("2c,7d").empty());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "(ERROR) FindCardType|lottery_card_type.key:2c,7d not exist"))
      << log.Dump();
}

TEST_F(LotteryTablesTest, RatiosFallBackToBankerZeroAndAMissingOneIsZero) {
  AddStart("As,Kd", {{1, 400, 2000}});
  SetRatios(0, {{6, 9100}, {7, 9200}});
  SetRatios(1234, {{7, 8000}});
  Load();
  EXPECT_EQ(8000, tables_.GetOddsRatio(7, 1234));
  EXPECT_EQ(0, tables_.GetOddsRatio(6, 1234));  // 1234 has rows: no fallback per type
  EXPECT_EQ(9200, tables_.GetOddsRatio(7, 99));
  EXPECT_EQ(9100, tables_.GetOddsRatio(6, 99));
  // Banker 99 has no rows, so banker 0 is asked, and type 8 is missing there too.
  EXPECT_EQ(0, tables_.GetOddsRatio(8, 99));
}

TEST_F(LotteryTablesTest, AReloadWithoutBankerZeroKeepsTheOldDefaults) {
  AddStart("As,Kd", {{1, 400, 2000}});
  SetRatios(5, {{7, 8000}});
  Load();
  EXPECT_EQ(0, tables_.GetOddsRatio(7, 99));  // no defaults at start-up

  SetRatios(0, {{7, 9200}});
  Load();
  Sql("DELETE FROM lottery_odds_ratio WHERE mid = 0");
  SetRatios(5, {{7, 7000}});
  Load();
  // Banker 0 is gone from the database by now, yet its 9200 from the second Load still serves
  // bankers without rows, while banker 5 has moved from 8000 to 7000.
  EXPECT_EQ(9200, tables_.GetOddsRatio(7, 99));
  EXPECT_EQ(7000, tables_.GetOddsRatio(7, 5));
}

TEST_F(LotteryTablesTest, ABankerWithoutTenTypesIsReportedAndUsed) {
  AddStart("As,Kd", {{1, 400, 2000}});
  SetRatioForAllTypes(0, 9000);
  SetRatioForAllTypes(77, 8000);
  Sql("DELETE FROM lottery_odds_ratio WHERE mid = 77 AND cardtype = 10");
  // Here the capture must exist before Load, because the lines counted below are written while
  // loading.
  testsupport::LogCapture log;
  Load();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) Load|lottery_odds_ratio.mid:77 data error"))
      << log.Dump();
  EXPECT_EQ(0, log.Count(google::GLOG_ERROR, "lottery_odds_ratio.mid:0 "));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "(INFO) Load|load_lottery_cardtypes:2"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "(INFO) Load|mid:77,cardtype:9,ratio:8000"));
  EXPECT_EQ(8000, tables_.GetOddsRatio(9, 77));
  EXPECT_EQ(0, tables_.GetOddsRatio(10, 77));
}

TEST_F(LotteryTablesTest, FailedOrEmptyReadsKeepWhatWasLoaded) {
  AddStart("As,Kd", {{1, 400, 2000}});
  SetRatios(0, {{1, 9000}});
  Load();

  // An empty ratio table keeps the ratios; the starts are read again.
  Sql("DELETE FROM lottery_odds_ratio");
  AddStart("Qs,Qd", {{2, 100, 2000}});
  testsupport::LogCapture log;
  Load();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) Load|SELECT * FROM lottery_odds_ratio;"))
      << log.Dump();
  // Banker 5 has no rows of its own, so this reads the kept ratio of banker 0 through the
  // fallback.
  EXPECT_EQ(9000, tables_.GetOddsRatio(1, 5));
  EXPECT_EQ("2:100", Rows(tables_.FindCardType("Qd,Qs")));

  // An empty start table keeps both tables, even when the ratios changed.
  Sql("DELETE FROM lottery_card_type");
  SetRatios(0, {{1, 5000}});
  Load();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "(ERROR) Load|read lottery_card_type failed,sql:SELECT * FROM "
                         "lottery_card_type;"))
      << log.Dump();
  EXPECT_EQ("1:400", Rows(tables_.FindCardType("Kd,As")));
  // The new 5000 was in the database when Load ran; 9000 shows that a failed read of the starts
  // also holds back the ratios.
  EXPECT_EQ(9000, tables_.GetOddsRatio(1, 5));

  // A table that cannot be read at all: the same.
  Sql("DROP TABLE lottery_card_type");
  Load();
  EXPECT_EQ("1:400", Rows(tables_.FindCardType("As,Kd")));
}

TEST_F(LotteryTablesTest, TheOfficialClubIsTheFirstOfClubTypeOne) {
  Sql("CREATE TABLE club (club_id INT NOT NULL PRIMARY KEY, club_type INT NOT NULL)");
  testsupport::LogCapture log;
  EXPECT_EQ(0, tables_.GetOfficialClubID(layer_));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "(ERROR) GetOfficialClubID|sql:SELECT `club_id` FROM `club` where "
                         "`club_type` = 1;"))
      << log.Dump();

  // Club 100 is passed over for its type 0, and of the two clubs of type 1 the answer is 205, not
  // 300.
  Sql("INSERT INTO club VALUES (100, 0), (205, 1), (300, 1)");
  EXPECT_EQ(205, tables_.GetOfficialClubID(layer_));
}

TEST_F(LotteryTablesTest, NoClubTableLogsAndGivesZero) {
  testsupport::LogCapture log;
  // No club table was created in this test, so the query itself fails, where the test above first
  // meets an empty table; both give 0.
  EXPECT_EQ(0, tables_.GetOfficialClubID(layer_));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) GetOfficialClubID|sql:")) << log.Dump();
}

}  // namespace
