// A robot's input: the room's notices become delayed requests that reach the room dispatch
// after the thinking delay, read against the robot's own table.

#include <gtest/gtest.h>

#include "Common/dezhou.pb.h"
#include "Common/hundred.pb.h"
#include "proxy_fixture.h"
#include "src/HoldemRounds.h"

namespace {

using robots_test::Delivered;
using robots_test::RobotRoom;

// Feeds room notices to a robot and looks at the requests it sends back. SendProto lets the robot
// choose an answer with the queued dice and push it to the proxy with a delay; AfterSeconds then
// delivers it to the dispatch set here. The robot must be in a room to answer, and the room's play
// type and street influence what it sends.
class RobotInputTest : public robots_test::ProxyTest {
 protected:
  RobotInputTest() {
    // Replaces the base fixture's dispatch. It keeps the message as well, so tests can check the
    // contents of a request, and it no longer throws for kThrowingCmd.
    proxy()->SetDispatch([this](int cmd, PlayerInterface* player,
                                const std::shared_ptr<google::protobuf::Message>& msg) {
      delivered_.push_back({cmd, player->GetUID(), player->GetRoomObject()->GetID()});
      messages_.push_back(msg);
    });
  }

  // A turn notice: call 10, raise from 3, 100 chips at the table.
  static proto_dezhou::CProtoRspUserOperationDZ Turn() {
    proto_dezhou::CProtoRspUserOperationDZ notice;
    notice.set_m_ifactor("10.0");
    notice.set_m_sfactor("3.0");
    notice.set_m_efactor("100.0");
    return notice;
  }

  RobotRoom room_{7, io_};
  Robot robot_{1001, nullptr, dice_};
  std::vector<std::shared_ptr<google::protobuf::Message>> messages_;
};

TEST_F(RobotInputTest, AScriptedCallReachesTheRoomAfterItsDelay) {
  room_.Enter(&robot_);
  robot_.set_robot_game_steps({7});
  dice_.Then(3);  // think 3 s
  auto notice = Turn();
  EXPECT_TRUE(robot_.SendProto(proto_dezhou::RspUserOperationDZ, &notice));
  // One second short of the queued delay of 3, so nothing may have arrived yet.
  AfterSeconds(2);
  EXPECT_TRUE(delivered_.empty());
  AfterSeconds(1);
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{proto_dezhou::ReqFlowDZ, 1001, 7}}));
  EXPECT_EQ(robot_.get_robot_next_step(), 7) << "past the end of a script without fold: call";
}

TEST_F(RobotInputTest, ARaiseIsSizedByTheRoomsBlindsAndStreet) {
  room_.Enter(&robot_);
  // A small blind of 1.0 makes the big blind 2.0. With amounts at the high bound the raise is 4 *
  // 2.0 = 8.0, which lies within the 3 to 100 of the notice.
  room_.GetPlayType().mutable_m_dezhou()->set_m_small_blind("1.0");
  room_.betting_round = HoldemRounds::Flop;
  robot_.set_robot_game_steps({3});
  dice_.AmountsAt(robots_test::QueuedDice::Pick::kHigh);
  auto notice = Turn();
  robot_.SendProto(proto_dezhou::RspUserOperationDZ, &notice);
  // No thinking time is queued, so the draw falls back to its low answer, and six seconds are
  // enough for the request to arrive.
  AfterSeconds(6);
  ASSERT_EQ(messages_.size(), 1u);
  // The cast to a reference throws on a different type, so it also checks that the robot chose to
  // raise.
  const auto& raise = dynamic_cast<const proto_dezhou::CProtoReqDoubleDZ&>(*messages_[0]);
  EXPECT_EQ(raise.m_ifactor(), "8.0") << "4 big blinds of 2.0 on the flop";
}

TEST_F(RobotInputTest, AHundredPlayerBetFollowsTheRoomsMoney) {
  room_.Enter(&robot_);
  room_.GetPlayType().mutable_m_dezhou()->set_m_gold_type(1);
  // The draws take these values in order; the second one, 55, is the bet, which the request
  // carries as text.
  dice_.Then(3).Then(55);
  proto_hundred::CProtoNotifyUserBetting notice;
  robot_.SendProto(proto_hundred::NotifyUserBetting, &notice);
  AfterSeconds(2);
  ASSERT_EQ(messages_.size(), 1u);
  const auto& bet = dynamic_cast<const proto_hundred::CProtoReqUserBetting&>(*messages_[0]);
  EXPECT_EQ(bet.m_betinfo(0).bet(), "55");
}

TEST_F(RobotInputTest, ARobotWithoutARoomAnswersNothing) {
  robot_.set_robot_game_steps({7});
  auto notice = Turn();
  // True does not mean that an answer was queued: the robot returns it here without a room and
  // below for a message it ignores.
  EXPECT_TRUE(robot_.SendProto(proto_dezhou::RspUserOperationDZ, &notice));
  EXPECT_EQ(proxy()->Pending(&robot_), 0);
}

TEST_F(RobotInputTest, OtherMessagesAreIgnored) {
  room_.Enter(&robot_);
  proto_dezhou::CProtoNotifyDoubleDZ other;
  EXPECT_TRUE(robot_.SendProto(proto_dezhou::NotifyDoubleDZ, &other));
  EXPECT_EQ(proxy()->Pending(&robot_), 0);
}

TEST_F(RobotInputTest, DestroyHandsTheRobotBackAndDropsItsRequests) {
  std::vector<PlayerInterface*> released;
  // This release callback only records the robot, which is a local object and must not be freed by
  // it.
  Robot robot(
      1002, [&](PlayerInterface* p) { released.push_back(p); }, dice_);
  room_.Enter(&robot);
  proto_dezhou::CProtoNotifyInsuranceInfo offer;
  robot.SendProto(proto_dezhou::NotifyInsuranceInfo, &offer);
  // Makes sure that a request is waiting, or the check after Destroy would pass without proving
  // anything.
  ASSERT_EQ(proxy()->Pending(&robot), 1);
  robot.Destroy();
  EXPECT_EQ(released, std::vector<PlayerInterface*>({&robot}));
  EXPECT_EQ(proxy()->Pending(&robot), 0);
  AfterSeconds(10);
  EXPECT_TRUE(delivered_.empty());
}

TEST_F(RobotInputTest, TheRoomItEntersIsRememberedUntilCleared) {
  room_.Enter(&robot_);
  room_.Leave(&robot_);
  // Leaving keeps the remembered room; only Clear sets it back to 0.
  EXPECT_EQ(robot_.GetLastRoomID(), 7);
  robot_.Clear();
  EXPECT_EQ(robot_.GetLastRoomID(), 0);
}

}  // namespace
