// A robot's account: loading from its `robot` row, its money read and changed in the
// database, and the club-fund operations that do nothing for a robot.

#include <gtest/gtest.h>

#include <string>

#include "Common/game_client.pb.h"
#include "robot_accounts.h"
#include "robot_dice.h"
#include "src/Robot.h"

namespace {

using robots_test::QueuedDice;

// Runs robots against rows in the real database. AddRobot inserts a row, Serialize(true) loads it
// into the robot, and Score reads the row back, so a test can compare the stored money with the
// robot's own copy.
class RobotAccountTest : public robots_test::RobotAccountsTest {
 protected:
  QueuedDice dice_;
};

TEST_F(RobotAccountTest, LoadsItsProfileAndMoneyFromItsRow) {
  AddRobot(1, 123.4, "Lucky");
  Robot robot(Mid(1), nullptr, dice_);
  ASSERT_EQ(0, robot.Serialize(true));
  EXPECT_EQ(robot.GetLoginData().nickname(), "Lucky");
  // AddRobot writes sex 2 for its robots and builds the icon from the robot's number, here 1.
  EXPECT_EQ(robot.GetLoginData().gender(), 2);
  EXPECT_EQ(robot.GetLoginData().img_url(), "http://img/1");
  EXPECT_EQ(robot.GetScore(), fund_type(123.4));
  EXPECT_TRUE(IsRobot(&robot));
}

TEST_F(RobotAccountTest, ARobotWithoutARowFailsToLoad) {
  Robot robot(Mid(2), nullptr, dice_);
  EXPECT_EQ(-1, robot.Serialize(true));
}

TEST_F(RobotAccountTest, SavingWritesNothing) {
  AddRobot(1, 50);
  Robot robot(Mid(1), nullptr, dice_);
  ASSERT_EQ(0, robot.Serialize(true));
  // Changes the row behind the loaded robot, which still holds 50. A save that wrote anything back
  // would overwrite the 70.
  ExecSql("UPDATE `bramel_pk`.`robot` SET `score` = 70 WHERE `mid` = " + std::to_string(Mid(1)));
  EXPECT_EQ(0, robot.Serialize(false));
  EXPECT_EQ(Score(1), "70.0");
}

TEST_F(RobotAccountTest, MoneyIsReadFromTheDatabaseEachTime) {
  AddRobot(1, 123.4);
  Robot robot(Mid(1), nullptr, dice_);
  // The robot was not loaded with Serialize, so the amount can only come from the row.
  EXPECT_EQ(robot.get_club_fund(77), fund_type(123.4)) << "the club id is ignored";
  // The count drops the fraction instead of rounding: 123.4 gives 123, and 9.9 below gives 9.
  EXPECT_EQ(robot.GetCardCount(), 123);
  ExecSql("UPDATE `bramel_pk`.`robot` SET `score` = 9.9 WHERE `mid` = " + std::to_string(Mid(1)));
  EXPECT_EQ(robot.get_club_fund(0), fund_type(9.9));
  EXPECT_EQ(robot.GetCardCount(), 9);

  Robot missing(Mid(3), nullptr, dice_);
  // A missing row reads as zero money, so a caller cannot tell it from a robot that has lost
  // everything.
  EXPECT_EQ(missing.get_club_fund(0), fund_type(0));
  EXPECT_EQ(missing.GetCardCount(), 0);
}

TEST_F(RobotAccountTest, AMoneyChangeMovesTheRowAndTheLoadedScore) {
  AddRobot(1, 100);
  Robot robot(Mid(1), nullptr, dice_);
  ASSERT_EQ(0, robot.Serialize(true));
  EXPECT_TRUE(robot.ChangeCardCount(-30, 3, "room", "x"));
  EXPECT_EQ(Score(1), "70.0");
  // 100 - 30 = 70 has to show in both places, since GetScore answers from the loaded copy and not
  // from the row.
  EXPECT_EQ(robot.GetScore(), fund_type(70));
}

TEST_F(RobotAccountTest, AFailedMoneyChangeLeavesTheScore) {
  AddRobot(1, 100);
  Robot robot(Mid(1), nullptr, dice_);
  ASSERT_EQ(0, robot.Serialize(true));
  // Without its row the change has nothing to update. The loaded score must then stay at 100 and
  // not move to 150.
  ExecSql("DELETE FROM `bramel_pk`.`robot` WHERE `mid` = " + std::to_string(Mid(1)));
  EXPECT_FALSE(robot.ChangeCardCount(50, 0, "", ""));
  EXPECT_EQ(robot.GetScore(), fund_type(100));
}

TEST_F(RobotAccountTest, ClubFundOperationsChangeAndRecordNothing) {
  AddRobot(1, 100);
  Robot robot(Mid(1), nullptr, dice_);
  ASSERT_EQ(0, robot.Serialize(true));
  std::string param = "1", param2 = "2";
  // The call reports success although it moves nothing, so callers can treat a robot like a
  // player. Had the -40 been applied, the row would show 60.
  EXPECT_EQ(MoneyOutcome::kApplied,
            robot.update_club_fund(fund_type(-40), 5, fund_type(0), 23, 1, 3, param, param2));
  EXPECT_EQ(0, robot.insert_gold_log(fund_type(-40), 5, fund_type(0), 23, 1, 3, param, param2));
  EXPECT_EQ(Score(1), "100.0");
  EXPECT_EQ(robot.GetScore(), fund_type(100));
}

}  // namespace
