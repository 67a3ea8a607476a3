// The robot manager on the real MariaDB: the pool made at start-up, official rooms' requests,
// buy-in amounts, refusals, bankers, releases and shut-down.

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "robot_accounts.h"
#include "robot_dice.h"
#include "robot_room.h"
#include "src/MessageProxy.h"
#include "src/Player.h"
#include "src/RobotMgr.h"
#include "src/ServerGlobals.h"
#include "support/log_capture.h"

namespace {

using robots_test::QueuedDice;
using robots_test::RobotRoom;

// Runs a real RobotMgr on database rows, in-memory rooms, queued dice and a clock the test sets
// through `now_`. Start adds the rows and makes the pool; room events and the robot alarm then
// move robots from the pool into rooms, and the kick callback brings them back. Robots leave from
// the front of the pool and return at its back, so IdleIds shows both who served and in which
// order they came back.
class RobotMgrTest : public robots_test::RobotAccountsTest {
 protected:
  void SetUp() override {
    RobotAccountsTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    // Must be set before Init, which finds the play type, and through it the robots to pool, by
    // this server's row.
    g_server_id = server_id_;
    AddServerRow();
  }
  void TearDown() override {
    // The manager goes first: its shut-down kicks active robots through the callback, while the
    // rooms, the proxy and the data layer still exist.
    mgr_.reset();
    MessageProxy::Destroy();
    RobotAccountsTest::TearDown();
  }

  // A started manager with robots 0 .. count-1.
  void Start(int count) {
    // The rows have to be there before Init, because the pool is read once at start-up.
    for (int n = 0; n < count; ++n) AddRobot(n, 500);
    // The clock callback reads `now_` at each call, so a test moves the manager's time by
    // assigning to it.
    mgr_ = std::make_unique<RobotMgr>(io_, Kick(), &dice_, [this] { return now_; });
    ASSERT_EQ(0, mgr_->Init());
  }

  // The server core's kick: the player leaves his room, and a robot without a room goes back
  // to its pool.
  KickCallBackFun Kick() {
    return [this](PlayerInterface* player, bool notify) {
      kicks_.emplace_back(player->GetUID(), notify);
      if (RoomInterface* room = player->GetRoomObject()) room->Leave(player);
      // The room is read again after Leave, because only a robot that really left may go back.
      // Destroy returns it to the manager's pool instead of freeing it.
      if (player->GetRoomObject() == nullptr) player->Destroy();
      return 0;
    };
  }

  // The room asks for `count` robots buying in `carry`.
  void AskOfficialRobots(RobotRoom& room, int count, int carry) {
    RoomListener::Context ctx(&room, nullptr, count, carry, "");
    mgr_->OnEvent(RoomListener::REQ_ROBOT_OFFICIAL, &ctx);
  }

  // A room that outlives the manager, as the server's rooms do.
  RobotRoom& NewRoom(int32_t id, const std::string& type = "", uint64_t max_robots = 0) {
    // A std::list keeps its elements in place as it grows, so references returned earlier and the
    // pointers held by robots stay valid. `rooms_` is also declared before `mgr_` and is thus
    // destroyed after it.
    return rooms_.emplace_back(id, io_, type, max_robots);
  }

  std::vector<uid_type> Mids(std::initializer_list<int> numbers) const {
    std::vector<uid_type> mids;
    for (int n : numbers) mids.push_back(Mid(n));
    return mids;
  }

  boost::asio::io_service io_;
  std::list<RobotRoom> rooms_;
  QueuedDice dice_;
  time_t now_ = 1700000000;
  std::unique_ptr<RobotMgr> mgr_;
  std::vector<std::pair<uid_type, bool>> kicks_;
};

TEST_F(RobotMgrTest, StartUpPoolsEveryRobotOfThePlayTypeInTheDicesOrder) {
  testsupport::LogCapture log;
  // Robot 50 is first added with this test's play type and then moved to the next one. Its number
  // stays within 0 to 99, so the clean-up still finds it.
  AddRobot(50, 10);
  ASSERT_EQ("",
            ExecSql("UPDATE `bramel_pk`.`robot` SET `game_id` = " + std::to_string(game_id_ + 1) +
                    " WHERE `mid` = " + std::to_string(Mid(50))));
  Start(3);
  EXPECT_EQ(mgr_->game_id(), game_id_);
  // The queued dice shuffle by reversing, so rows loaded as 0, 1, 2 are pooled as 2, 1, 0. The
  // other tests rely on this: the highest number serves first.
  EXPECT_EQ(mgr_->IdleIds(), Mids({2, 1, 0})) << "robots of another play type stay out";
  // The logged ids are those of the loaded order, before the shuffle, hence robot 0 first and
  // robot 2 last.
  EXPECT_TRUE(log.Contains("Init|get robot size:3,first id:" + std::to_string(Mid(0)) +
                           ",last id:" + std::to_string(Mid(2))))
      << log.Dump();
}

TEST_F(RobotMgrTest, StartUpFailsWithoutThisServersRow) {
  testsupport::LogCapture log;
  // Above every server id a test process lists (a neighbouring process's row would be found).
  g_server_id = server_id_ + 100000;
  RobotMgr mgr(io_, Kick(), &dice_);
  EXPECT_EQ(-1, mgr.Init());
  EXPECT_TRUE(log.Contains("ASSERT(game_id_ > 0)")) << log.Dump();
}

TEST_F(RobotMgrTest, AnOfficialRequestLargerThanThePoolTakesThePool) {
  Start(3);
  RobotRoom& room = NewRoom(555);
  AskOfficialRobots(room, 5, 100);
  EXPECT_EQ(room.sit_downs.size(), 3u);
  EXPECT_EQ(mgr_->ActiveCount(555), 3u);
  EXPECT_TRUE(mgr_->IdleIds().empty());
  for (uid_type mid : Mids({0, 1, 2})) {
    PlayerInterface* robot = mgr_->GetRobot(mid);
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->GetRoomObject(), &room);
    EXPECT_EQ(robot->GetLoginData().nickname(), "bot") << "loaded before it entered";
  }
}

TEST_F(RobotMgrTest, BuyInIsTheRoomsAmountOrOneToTwoTimesIt) {
  struct Case {
    int roll;
    int multiple;  // the Between draw, when the roll asks for one
    int carry;
  };
  // The rolls sit on both sides of the limit: up to 699 the robot brings the room's amount, from
  // 700 it adds a drawn number of tenths. For 100 a draw of 1 gives 110, 5 gives 150 and 10 gives
  // 200.
  const Case cases[] = {{0, 0, 100}, {699, 0, 100}, {700, 1, 110}, {850, 5, 150}, {999, 10, 200}};
  // One robot for each case, since a robot that sat down stays in its room and does not serve the
  // next one.
  Start(static_cast<int>(std::size(cases)));
  int room_id = 600;
  for (const Case& c : cases) {
    RobotRoom& room = NewRoom(++room_id);
    dice_.Then(c.roll);
    if (c.multiple) dice_.Then(c.multiple);
    // Forgets the bounds recorded for earlier cases, so the check below sees only the draw of this
    // request.
    dice_.betweens.clear();
    AskOfficialRobots(room, 1, 100);
    ASSERT_EQ(room.sit_downs.size(), 1u) << "roll " << c.roll;
    EXPECT_EQ(room.sit_downs[0].second, c.carry) << "roll " << c.roll;
    if (c.multiple) {
      EXPECT_EQ(dice_.betweens, (std::vector<std::pair<int, int>>{{1, 10}}));
    }
  }
}

TEST_F(RobotMgrTest, ARefusedRobotGoesToTheBackOfThePool) {
  Start(3);
  RobotRoom& room = NewRoom(555);
  room.refuse_with = -10;
  AskOfficialRobots(room, 1, 100);
  // From the pool 2, 1, 0 the front robot 2 is tried and refused. Putting it at the back lets
  // another robot serve the next request.
  EXPECT_EQ(mgr_->IdleIds(), Mids({1, 0, 2}));
  EXPECT_TRUE(room.sit_downs.empty());
  EXPECT_EQ(mgr_->ActiveCount(555), 0u);
}

TEST_F(RobotMgrTest, ARobotWhoseRowIsGoneGoesToTheBackAndTheNextOneServes) {
  Start(3);
  // The pool already holds robot 2, so the missing row shows only when the robot is loaded for a
  // room.
  ASSERT_EQ("", ExecSql("DELETE FROM `bramel_pk`.`robot` WHERE `mid` = " + std::to_string(Mid(2))));
  RobotRoom& room = NewRoom(555);
  AskOfficialRobots(room, 1, 100);
  EXPECT_TRUE(room.sit_downs.empty()) << "one request, one try";
  AskOfficialRobots(room, 1, 100);
  ASSERT_EQ(room.sit_downs.size(), 1u);
  EXPECT_EQ(room.sit_downs[0].first, Mid(1));
  // The failed try turned 2, 1, 0 into 1, 0, 2; the second request then took robot 1 from the
  // front.
  EXPECT_EQ(mgr_->IdleIds(), Mids({0, 2}));
}

TEST_F(RobotMgrTest, ARobotThatLeavesItsRoomForGoodComesBack) {
  Start(2);
  RobotRoom& room = NewRoom(555);
  AskOfficialRobots(room, 1, 100);
  PlayerInterface* robot = mgr_->GetRobot(Mid(1));
  ASSERT_NE(robot, nullptr);
  // Plays the part of the server core: the robot leaves the room and, having none, is handed back.
  // The pool held only 0, so 1 joins behind it.
  Kick()(robot, true);
  EXPECT_EQ(mgr_->ActiveCount(555), 0u);
  EXPECT_EQ(mgr_->GetRobot(Mid(1)), nullptr);
  EXPECT_EQ(mgr_->IdleIds(), Mids({0, 1}));
}

TEST_F(RobotMgrTest, ABankerIsLentUnlistedAndReturnsToThePool) {
  Start(2);
  PlayerInterface* banker = mgr_->PopRobot();
  ASSERT_NE(banker, nullptr);
  EXPECT_EQ(banker->GetUID(), Mid(1));
  // The banker comes with its profile loaded, although no room has asked for it.
  EXPECT_EQ(banker->GetLoginData().nickname(), "bot");
  EXPECT_EQ(mgr_->GetRobot(Mid(1)), nullptr) << "bankers are not active robots";
  banker->Destroy();
  EXPECT_EQ(mgr_->IdleIds(), Mids({0, 1}));
}

TEST_F(RobotMgrTest, ReleasingAnIdleRobotAgainChangesNothing) {
  Start(2);
  PlayerInterface* banker = mgr_->PopRobot();
  banker->Destroy();
  // The second release must not add robot 1 again, or the pool could hand the same robot out
  // twice.
  banker->Destroy();
  EXPECT_EQ(mgr_->IdleIds(), Mids({0, 1}));
}

TEST_F(RobotMgrTest, AnEmptyPoolGivesNothing) {
  Start(1);
  PlayerInterface* banker = mgr_->PopRobot();
  ASSERT_NE(banker, nullptr);
  EXPECT_EQ(mgr_->PopRobot(), nullptr);
  RobotRoom& room = NewRoom(555);
  AskOfficialRobots(room, 2, 100);
  EXPECT_TRUE(room.sit_downs.empty());
  // Returns the banker before the manager shuts down, since a robot still lent out would not be
  // freed.
  banker->Destroy();
}

TEST_F(RobotMgrTest, ShutDownKicksActiveRobotsAndFreesThePool) {
  testsupport::LogCapture log;
  Start(4);
  RobotRoom& room = NewRoom(555);
  AskOfficialRobots(room, 2, 100);  // robots 3 and 2 play; 1 and 0 stay idle
  // Ends the manager early so that its shut-down can be observed; the reset in TearDown then finds
  // nothing to do.
  mgr_.reset();
  // Only the two robots in the room are kicked, in the order they entered. The idle ones are freed
  // without a kick.
  EXPECT_EQ(kicks_, (std::vector<std::pair<uid_type, bool>>{{Mid(3), true}, {Mid(2), true}}));
  EXPECT_EQ(room.GetPlayer(Mid(3)), nullptr);
  EXPECT_EQ(room.GetPlayer(Mid(2)), nullptr);
  EXPECT_FALSE(log.Contains("robots still out")) << log.Dump();
}

TEST_F(RobotMgrTest, ALentRobotOutlivesTheManagerAndItsLateReleaseDoesNothing) {
  testsupport::LogCapture log;
  Start(2);
  // The test takes ownership, because the manager does not free a robot that is still out when it
  // shuts down.
  std::unique_ptr<PlayerInterface> banker(mgr_->PopRobot());
  ASSERT_NE(banker, nullptr);
  mgr_.reset();
  EXPECT_TRUE(log.Contains("robots still out at shut-down, not freed:1")) << log.Dump();
  banker->Destroy();  // its manager is gone: nothing happens
}

TEST_F(RobotMgrTest, EventsOtherThanRobotRequestsAreIgnored) {
  Start(2);
  RobotRoom& room = NewRoom(555);
  // The context asks for two robots, the whole pool, so an event wrongly taken for a request would
  // show as a smaller pool.
  RoomListener::Context ctx(&room, nullptr, 2, 100, "");
  for (int event : {RoomListener::GAME_OVER, RoomListener::CREATE_ROOM, RoomListener::LEAVE_ROOM,
                    RoomListener::PLAYER_SITDOWN}) {
    mgr_->OnEvent(event, &ctx);
  }
  EXPECT_EQ(mgr_->IdleIds().size(), 2u);
}

TEST_F(RobotMgrTest, APlainRobotRequestEntersHiddenRobotsWithoutBuyingIn) {
  Start(2);
  RobotRoom& room = NewRoom(555);
  RoomListener::Context ctx(&room, nullptr, 1, 0, "");
  mgr_->OnEvent(RoomListener::REQ_ROBOT, &ctx);
  EXPECT_EQ(mgr_->ActiveCount(555), 1u);
  // Unlike an official request, this one only enters the room: the robot is active and hidden but
  // has no seat and no chips.
  EXPECT_TRUE(room.sit_downs.empty());
  EXPECT_EQ(mgr_->GetRobot(Mid(1))->get_hide(), 1);
}

// The robot alarm's room work (no room of this server is ever scheduled for it).

TEST_F(RobotMgrTest, TheAlarmFillsADueRoomUpToItsRobotAmount) {
  Start(3);
  RobotRoom& room = NewRoom(555, "", 1);  // no type: the general rule, never its first letter
  mgr_->SetRoomDelay(&room, 2);
  // A default error code means that the wait ended normally, so the alarm does its work. The clock
  // has not moved, so the delay of 2 s is still running.
  mgr_->OnRobotAlarm({});
  EXPECT_EQ(mgr_->ActiveCount(555), 0u) << "not due yet";
  now_ += 2;
  dice_.Then(0);  // no extra robot wanted
  mgr_->OnRobotAlarm({});
  ASSERT_EQ(mgr_->ActiveCount(555), 1u);
  ASSERT_TRUE(room.SeatPlayer(mgr_->GetRobot(Mid(2)), 1, fund_type(100)));
  dice_.Then(0);
  // The room is due and already has the one robot it may hold, so this alarm must not add robot 1
  // or 0.
  mgr_->OnRobotAlarm({});
  EXPECT_EQ(mgr_->ActiveCount(555), 1u) << "the room holds its robot amount";
  room.StandUp(mgr_->GetRobot(Mid(2)));
}

TEST_F(RobotMgrTest, TheAlarmJoinsALonePlayerOfAnERoomAndTakesTheRobotOutAfterTheHand) {
  Start(1);
  RobotRoom& room = NewRoom(555, "E1");
  // A real player, not a robot, with a number that no pooled robot has. Seated alone, he is what
  // makes the alarm send a robot.
  Player player(Mid(90));
  room.Enter(&player);
  ASSERT_TRUE(room.SeatPlayer(&player, 1, fund_type(100)));
  mgr_->SetRoomDelay(&room, 0);
  mgr_->OnRobotAlarm({});
  ASSERT_EQ(mgr_->ActiveCount(555), 1u);
  // Places the end of the hand 5 s ahead; the next line moves the clock to 9 s after that end.
  room.set_game_over_time(now_ + 5);
  now_ += 5 + 9;
  dice_.Then(599).Then(1);  // within its playing time; 9 + 1 s after the hand
  mgr_->OnRobotAlarm({});
  EXPECT_EQ(mgr_->ActiveCount(555), 1u) << "9 s after the hand it stays";
  now_ += 1;
  // The alarm draws afresh each time, so the same answers are queued again. Now 10 s have passed
  // since the hand, which meets 9 + 1, and the robot is taken out.
  dice_.Then(599).Then(1);
  mgr_->OnRobotAlarm({});
  EXPECT_EQ(mgr_->ActiveCount(555), 0u);
  EXPECT_EQ(kicks_, (std::vector<std::pair<uid_type, bool>>{{Mid(0), true}}));
  EXPECT_EQ(mgr_->IdleIds(), Mids({0}));
  room.StandUp(&player);
  room.Leave(&player);
}

TEST_F(RobotMgrTest, AFailedAlarmWaitDoesNothing) {
  Start(2);
  RobotRoom& room = NewRoom(555, "", 5);
  // The room is due at once and has space for five robots, so only the error code can keep the
  // alarm from filling it.
  mgr_->SetRoomDelay(&room, 0);
  mgr_->OnRobotAlarm(boost::asio::error::operation_aborted);
  EXPECT_EQ(mgr_->ActiveCount(555), 0u);
}

TEST_F(RobotMgrTest, ChipsResetOfARoomWithoutMinimumRollsNoEmptyDie) {
  Start(1);
  RobotRoom& room = NewRoom(555, "X");
  PlayerInterface* robot = mgr_->PopRobot();
  // Calls the reset directly on a robot outside the room, since only the dice it asks for matter
  // here.
  mgr_->ResetChips(&room, robot);
  // A die without faces has no valid result, so a room without a minimum must not lead to a roll
  // with 0 as its bound. The loop checks the faces recorded for each roll.
  for (int faces : dice_.rolls) EXPECT_GT(faces, 0);
  robot->Destroy();
}

}  // namespace
