// Where requests and timers go: the checked message types, the ready request and the
// one-second tick.

#include <string>

#include "bp_room_fixture.h"
#include "support/log_capture.h"

namespace roomtest {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class DispatchTest : public BpRoomTest {};

// OnMessage is called directly so that a mistyped or null message can be passed in. It answers 0
// even for a dropped request, so the missing ready notice at seat 2 is what shows that no handler
// acted.
TEST_F(DispatchTest, ARequestOfTheWrongTypeIsDroppedBeforeItsHandler) {
  BpRoom* room = SeatedRoom(2);
  proto::CProtoReqStartNewGame wrong;
  EXPECT_EQ(room->OnMessage(At(1), proto::ReqReady, &wrong), 0);
  EXPECT_EQ(room->OnMessage(At(1), proto::ReqReady, nullptr), 0);
  EXPECT_EQ(room->OnMessage(At(1), proto_bigpinea::ReqUserPlaceCards, &wrong), 0);
  EXPECT_EQ(At(2)->Count(proto::RspReady), 0);
}

// Waiting and Freezing accept a change, Playing and Readying do not. A refused request is still
// answered 0, so the bit and the notice to seat 2 tell the outcome.
TEST_F(DispatchTest, TheReadyBitChangesOnlyBetweenHands) {
  BpRoom* room = SeatedRoom(2);
  struct Case {
    const char* what;
    RoomInterface::GameState state;
    bool ready_before;
    int ready;
    bool ready_after;
    // Whether seat 2 is notified, which happens only when the bit really changes.
    bool told;
  };
  for (const Case& c : {
           Case{"ready while waiting", RoomInterface::Waiting, false, 1, true, true},
           Case{"any non-zero value", RoomInterface::Waiting, false, 2, true, true},
           Case{"ready again", RoomInterface::Waiting, true, 1, true, false},
           Case{"not ready", RoomInterface::Waiting, true, 0, false, true},
           Case{"just after a hand", RoomInterface::Freezing, false, 1, true, true},
           Case{"during a hand", RoomInterface::Playing, false, 1, false, false},
           Case{"before the next hand", RoomInterface::Readying, false, 1, false, false},
       }) {
    SCOPED_TRACE(c.what);
    room->game_state_ = c.state;
    room->GetSeatData(1)->status_.set(SeatData::emStatus_Ready, c.ready_before);
    // One room serves all the cases and its notices pile up, so each case compares with the count
    // before it.
    const int told = At(2)->Count(proto::RspReady);
    proto::CProtoReqReady req;
    req.set_m_pos(1);
    req.set_m_ready(c.ready);
    ASSERT_EQ(0, Send(At(1), proto::ReqReady, req));
    EXPECT_EQ(room->GetSeatData(1)->status_.test(SeatData::emStatus_Ready), c.ready_after);
    EXPECT_EQ(At(2)->Count(proto::RspReady), told + (c.told ? 1 : 0));
  }
}

// The room's own lines for a mark already as asked (the value asked shown as sent) and for a
// request from no seat of the player's.
TEST_F(DispatchTest, ARefusedReadyRequestIsLoggedInTheRoomsOwnWords) {
  BpRoom* room = SeatedRoom(2);
  FakePlayer* watcher = Player(2001);
  Enter(watcher, room);
  // With the room waiting, neither request can be refused on account of a running hand.
  room->game_state_ = RoomInterface::Waiting;
  room->GetSeatData(1)->status_.set(SeatData::emStatus_Ready, true);
  proto::CProtoReqReady req;
  req.set_m_pos(1);
  req.set_m_ready(3);
  // Capturing starts after the seating, so the count of 2 covers just the two requests below.
  testsupport::LogCapture log;
  ASSERT_EQ(0, Send(At(1), proto::ReqReady, req));
  // The watcher names seat 1 but sits nowhere, hence IsValidSeat:0.
  ASSERT_EQ(0, Send(watcher, proto::ReqReady, req));
  EXPECT_EQ(log.Count(google::GLOG_WARNING, "OnReady|"), 2) << log.Dump();
  EXPECT_TRUE(log.Contains("OnReady|ready already set to mid:1001 stat:3")) << log.Dump();
  EXPECT_TRUE(log.Contains("OnReady| OnReay roomid:" + std::to_string(room->GetID()) +
                           " IsValidSeat:0"))
      << log.Dump();
}

TEST_F(DispatchTest, TheOneSecondTickReportsPlayingTimeOnlyDuringAHand) {
  BpRoom* room = SeatedRoom(2);
  gateways_.Clear();
  AdvanceMs(1000);
  EXPECT_TRUE(gateways_.Of(proto::ReqAddTaskValue).empty());
  StartRoom(room);
  // Drops what the start itself sent, leaving one second's deliveries to examine.
  gateways_.Clear();
  AdvanceMs(1000);
  std::vector<int> reported;
  for (const standin::Delivery& d : gateways_.Of(proto::ReqAddTaskValue)) {
    proto::CProtoReqAddTaskValue task;
    ASSERT_TRUE(d.As(&task));
    // Other task types are passed over, so they cannot upset the comparison.
    if (task.m_tasktype() == 1) reported.push_back(task.m_mid());
  }
  // The vector comparison demands one report per player, in seat order.
  EXPECT_EQ(reported, (std::vector<int>{1001, 1002}));
}

}  // namespace
}  // namespace roomtest
