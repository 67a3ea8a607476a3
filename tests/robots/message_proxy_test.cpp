// The delayed-message proxy: replay order, refused delays, and requests of robots that left
// their room, were forgotten or freed before their second came.

#include <gtest/gtest.h>

#include "proxy_fixture.h"
#include "support/log_capture.h"

namespace {

using robots_test::Delivered;
using robots_test::RobotRoom;

// Puts robot 1001 into room 7 on the fixture's manual clock, so no test waits in real time. A test
// queues requests with Push, and AfterSeconds moves the clock and hands over what is due. What
// arrives is recorded in `delivered_` with the room the robot is in at that moment, so tests can
// change the robot's room between the two steps.
class MessageProxyTest : public robots_test::ProxyTest {
 protected:
  MessageProxyTest() { room_.Enter(&robot_); }

  RobotRoom room_{7, io_};
  Robot robot_{1001, nullptr, dice_};
};

TEST_F(MessageProxyTest, ReplaysByDueSecondAndInPushOrderWithinASecond) {
  Push(robot_, 1, 2);
  Push(robot_, 2, 1);
  Push(robot_, 3, 2);
  EXPECT_EQ(proxy()->Pending(&robot_), 3);
  AfterSeconds(1);
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{2, 1001, 7}}));
  AfterSeconds(1);
  // Commands 1 and 3 fall due in the same second and keep their push order, although command 2,
  // pushed between them, has already gone out.
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{2, 1001, 7}, {1, 1001, 7}, {3, 1001, 7}}));
  EXPECT_EQ(proxy()->Pending(&robot_), 0);
}

TEST_F(MessageProxyTest, DelaysBelowOneSecondAreDropped) {
  Push(robot_, 1, 0);
  Push(robot_, 2, -3);
  EXPECT_EQ(proxy()->Pending(&robot_), 0);
  // Going well past both delays shows that the requests were dropped and not merely left out of
  // the pending count.
  AfterSeconds(10);
  EXPECT_TRUE(delivered_.empty());
}

TEST_F(MessageProxyTest, ARobotThatLeftItsRoomLosesItsRequests) {
  Push(robot_, 1, 3);
  room_.Leave(&robot_);
  AfterSeconds(3);
  EXPECT_TRUE(delivered_.empty());
  EXPECT_EQ(proxy()->Pending(&robot_), 0);
}

TEST_F(MessageProxyTest, ARobotMovedToAnotherRoomHasItsRequestHandedToThatRoom) {
  RobotRoom other(8, io_);
  Push(robot_, 1, 2);
  room_.Leave(&robot_);
  other.Enter(&robot_);
  AfterSeconds(2);
  // The recorded room is 8, not 7: the room is looked up when the request falls due, not when it
  // is pushed.
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{1, 1001, 8}}));
}

TEST_F(MessageProxyTest, AForgottenRobotLosesWhatItQueuedBefore) {
  Push(robot_, 1, 1);
  Push(robot_, 2, 2);
  proxy()->ForgetPlayer(&robot_);
  EXPECT_EQ(proxy()->Pending(&robot_), 0);
  // Forgetting drops what is queued but does not bar the robot. This request shares its due second
  // with the forgotten command 2, and only the new one may arrive.
  Push(robot_, 3, 2);
  AfterSeconds(2);
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{3, 1001, 7}}));
}

TEST_F(MessageProxyTest, AFreedRobotLeavesNothingBehind) {
  auto* doomed = new Robot(1002, nullptr, dice_);
  room_.Enter(doomed);
  Push(*doomed, 1, 1);
  // A request of another robot in the same second shows that freeing `doomed` removes its own
  // entries only.
  Push(robot_, 2, 1);
  room_.Leave(doomed);
  room_.Enter(doomed);  // back in a room, so only its freeing can stop the request
  delete doomed;
  AfterSeconds(1);
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{2, 1001, 7}}));
}

TEST_F(MessageProxyTest, AThrowingRoomDoesNotStopTheQueue) {
  testsupport::LogCapture log;
  Push(robot_, kThrowingCmd, 1);
  // Due in the same second as the throwing request and queued behind it, so it arrives only if the
  // exception is caught for each request.
  Push(robot_, 2, 1);
  AfterSeconds(1);
  EXPECT_EQ(delivered_, (std::vector<Delivered>{{2, 1001, 7}}));
  EXPECT_EQ(log.Count(google::GLOG_ERROR,
                      "request failed, cmd:=666, mid:=1001, roomid:=7, exception:=room refused"),
            1)
      << log.Dump();
}

TEST_F(MessageProxyTest, WithoutARoomDispatchDueMessagesAreDroppedAndLogged) {
  testsupport::LogCapture log;
  proxy()->SetDispatch(nullptr);
  Push(robot_, 5, 1);
  AfterSeconds(1);
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "no room dispatch, cmd:=5"), 1) << log.Dump();
}

TEST_F(MessageProxyTest, ASecondInitIsRefused) {
  // The fixture's constructor has already called Init with the manual clock. The refused call must
  // leave that clock and queue in place, or the push below would not arrive after one second.
  EXPECT_EQ(-1, proxy()->Init(io_));
  Push(robot_, 1, 1);
  AfterSeconds(1);
  EXPECT_EQ(delivered_.size(), 1u) << "the first queue still serves";
}

}  // namespace
