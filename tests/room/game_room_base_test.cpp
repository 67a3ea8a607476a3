// Room timers as the rooms arm them, the end-of-session sweep, desk ids and the real-player
// test, on the stand-in room and the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "harness/room_fixture.h"

namespace {

using roomtest::FakePlayer;
using roomtest::StandInRoom;
using Fired = StandInRoom::Fired;
using Type = RoomTimerContext::TimerType;

// Checks how a room arms, restarts, cancels and sweeps its timers, how it numbers its desks, and
// when it counts a human as present. Tests arm timers through the room, move the manual clock with
// AdvanceMs, then compare the room's list of fired (type, seat) pairs. Nothing fires until the
// clock is moved, so the order of arming, clearing and advancing is the scenario itself. Ending a
// session means ClearRoom, and reuse means SetID followed by CreateRoom.
class GameRoomBaseTest : public roomtest::RoomFixture {
 protected:
  GameRoomBaseTest() : room_(MakeRoom(123456, 9, 23)) {}
  // Seats count from 1. A timer armed with nullptr belongs to the room itself and is recorded
  // under seat 0.
  Seat* SeatNo(int no) { return room_->table()->At(no); }

  StandInRoom* room_;
};

// The first timer would be due at 1000 ms. Re-armed at 600 with a delay of 5000, it is due at
// 5600, so nothing may fire up to 5599. A live count of 1 shows the old timer was replaced, not
// joined by a second.
TEST_F(GameRoomBaseTest, ArmingALiveTimerRestartsItWithTheNewDelay) {
  ASSERT_EQ(room_->NewTimer(1000, RoomTimerContext::DZ_ONE_SECOND, nullptr), 0);
  AdvanceMs(600);
  ASSERT_EQ(room_->NewTimer(5000, RoomTimerContext::DZ_ONE_SECOND, nullptr), 0);
  AdvanceMs(4999);
  EXPECT_TRUE(room_->fired.empty());
  EXPECT_EQ(timer_->LiveTimers(room_->GetID()), 1u);
  AdvanceMs(1);
  EXPECT_EQ(room_->fired, (std::vector<Fired>{{RoomTimerContext::DZ_ONE_SECOND, 0}}));
}

TEST_F(GameRoomBaseTest, ADelayBelowOneMillisecondOnlyCancels) {
  ASSERT_EQ(room_->NewTimer(1000, RoomTimerContext::HANGE_UP_GAME, SeatNo(3)), 0);
  // The -1 means that no timer was armed, not that the cancel failed: it comes back whether or not
  // one was live.
  EXPECT_EQ(room_->NewTimer(0, RoomTimerContext::HANGE_UP_GAME, SeatNo(3)), -1);
  EXPECT_EQ(room_->NewTimer(0, RoomTimerContext::HANGE_UP_GAME, SeatNo(4)), -1);  // none live
  AdvanceMs(2000);
  EXPECT_TRUE(room_->fired.empty());
  // False because the zero delay above already removed the timer, so nothing is left to cancel.
  EXPECT_FALSE(room_->CancelTimer(RoomTimerContext::HANGE_UP_GAME, SeatNo(3)));
}

TEST_F(GameRoomBaseTest, SeatTimersAreTheirSeatsAndTheHandlerMayArmAgain) {
  int ticks = 0;
  room_->on_timer = [&](const RoomTimerContext& timer) {
    // Re-arms after ticks 1 and 2 only, which gives ticks at 1000, 2000 and 3000 ms. Arming inside
    // the handler works only if the fired timer is already out of the way when the handler runs.
    if (timer.type_ == RoomTimerContext::DZ_ONE_SECOND && ++ticks < 3) {
      EXPECT_EQ(room_->NewTimer(1000, RoomTimerContext::DZ_ONE_SECOND, nullptr), 0);
    }
  };
  room_->NewTimer(1000, RoomTimerContext::DZ_ONE_SECOND, nullptr);
  room_->NewTimer(1500, RoomTimerContext::BUY_INSURE, SeatNo(2));
  room_->NewTimer(2500, RoomTimerContext::BUY_INSURE, SeatNo(5));
  // Five seconds leave room for an unwanted fourth tick. Seat 2 falls due at 1500 and seat 5 at
  // 2500, so each must land between two ticks even though the clock moves in whole seconds.
  for (int i = 0; i < 5; ++i) AdvanceMs(1000);
  EXPECT_EQ(room_->fired, (std::vector<Fired>{{47, 0}, {55, 2}, {47, 0}, {55, 5}, {47, 0}}));
}

TEST_F(GameRoomBaseTest, TheSweepCancelsEveryKindOnEverySeatAndNoOtherRoom) {
  StandInRoom* other = MakeRoom(654321);
  other->NewTimer(100, RoomTimerContext::DZ_ONE_SECOND, nullptr);
  for (Type type : {RoomTimerContext::DZ_ONE_SECOND, RoomTimerContext::DISMISS_TIMEOUT_TIMER,
                    RoomTimerContext::CHECK_OVER_TIMER}) {
    room_->NewTimer(100, type, nullptr);
  }
  for (int seat = 1; seat <= 9; ++seat) {
    room_->NewTimer(100, RoomTimerContext::HANGE_UP_GAME, SeatNo(seat));
    room_->NewTimer(100, RoomTimerContext::BP_PLAYING_TIME, SeatNo(seat));
  }
  room_->table()->reset(6);  // hidden seats keep their timers until the sweep
  // Three room timers plus two kinds on each of nine seats: 3 + 9 * 2 = 21.
  EXPECT_EQ(room_->CancelAllTimers(), 21u);
  AdvanceMs(100);
  EXPECT_TRUE(room_->fired.empty());
  EXPECT_EQ(other->fired.size(), 1u);
}

// The old delays of 100, 300 and 500 lie on both sides of the new 400, so a leftover would show up
// before or after the one timer expected.
TEST_F(GameRoomBaseTest, NothingOfAnEndedSessionFiresInTheReusedRoom) {
  room_->NewTimer(100, RoomTimerContext::DZ_AUTO_GIVEUP, nullptr);
  room_->NewTimer(300, RoomTimerContext::HANGE_UP_GAME, SeatNo(4));
  room_->NewTimer(500, RoomTimerContext::BP_PLAYING_TIME, SeatNo(2));
  room_->ClearRoom(false, false);
  room_->SetID(123456);  // the pool hands the same number out again
  room_->CreateRoom(0, 1001, false);
  room_->NewTimer(400, RoomTimerContext::DZ_ONE_SECOND, nullptr);
  AdvanceMs(1000);
  EXPECT_EQ(room_->fired, (std::vector<Fired>{{RoomTimerContext::DZ_ONE_SECOND, 0}}));
}

TEST_F(GameRoomBaseTest, AStaleContextThatStillFiresIsDropped) {
  ASSERT_EQ(room_->NewTimer(100, RoomTimerContext::DZ_AUTO_FLOW, nullptr), 0);
  AdvanceMs(100);
  ASSERT_EQ(room_->fired.size(), 1u);
  // The shared pointer keeps the context alive past ClearRoom, so it can be triggered by hand in
  // the next session. Room number and object are the same again by then, so neither can tell the
  // stale timer apart.
  std::shared_ptr<vantor2::timer2::TimerContext> stale = room_->last_fired_context;
  ASSERT_NE(stale, nullptr);

  room_->ClearRoom(false, false);
  room_->SetID(123456);
  room_->CreateRoom(0, 1001, false);
  stale->trigger_(stale);  // as a firing pass still holding it would
  EXPECT_EQ(room_->fired.size(), 1u);
}

TEST_F(GameRoomBaseTest, TimersOfAnIdleRoomAreRefused) {
  // Room number 0 marks the room as idle.
  room_->SetID(0);
  EXPECT_EQ(room_->NewTimer(100, RoomTimerContext::DZ_ONE_SECOND, nullptr), -1);
  EXPECT_EQ(timer_->LiveTimers(0), 0u);
}

TEST_F(GameRoomBaseTest, DeskIdsCarryTheSecondAndTheRoomAndOnlyRise) {
  StandInRoom* other = MakeRoom(123460);
  const int64_t now = clock_.WallNow();
  room_->GenerateDeskID();
  other->GenerateDeskID();
  // The wall second sits above the low 32 bits and the room number within them. The parentheses
  // matter, since + binds tighter than <<. Rooms 123456 and 123460 opened in the same second
  // therefore differ by 4.
  EXPECT_EQ(room_->GetDeskID(), (now << 32) + 123456);
  EXPECT_EQ(other->GetDeskID() - room_->GetDeskID(), 4);

  // Reopened within the same second: the next second is taken, the room number kept.
  const int64_t first = room_->GetDeskID();
  room_->GenerateDeskID();
  EXPECT_EQ(room_->GetDeskID(), ((now + 1) << 32) + 123456);
  // A smaller room number in the same second still rises.
  room_->SetID(100001);
  room_->GenerateDeskID();
  EXPECT_GT(room_->GetDeskID(), first);
  EXPECT_EQ(room_->GetDeskID() & 0xffffffff, 100001);

  // This room last used second `now`, so once the clock has passed it the id takes the real second
  // again, with no step added.
  clock_.AdvanceSeconds(10);
  other->GenerateDeskID();
  EXPECT_EQ(other->GetDeskID(), ((now + 10) << 32) + 123460);
}

TEST_F(GameRoomBaseTest, HasRealPlayerLooksAtTheShownSeats) {
  EXPECT_FALSE(room_->HasRealPlayer());
  FakePlayer* robot = NewPlayer(2001, 0, 0, true);
  FakePlayer* human = NewPlayer(1001);
  Enter(robot, room_);
  Enter(human, room_);
  room_->SeatPlayer(robot, 1, 100);
  // The human has entered but not sat down, and being in the room is not enough.
  EXPECT_FALSE(room_->HasRealPlayer());
  room_->SeatPlayer(human, 8, 100);
  EXPECT_TRUE(room_->HasRealPlayer());
  // Shrinking the table to six seats hides seat 8, so the human sitting there no longer counts.
  room_->table()->reset(6);
  EXPECT_FALSE(room_->HasRealPlayer());
}

TEST_F(GameRoomBaseTest, CollectingTakesTheAmountsOnce) {
  EXPECT_EQ(room_->CollectTaxes(), 0);
  EXPECT_EQ(room_->CollectRobotGoldIncr(), 0);
  // Compares addresses, not contents: both accessors must lead to the same sub-message, so that a
  // change made through one is seen through the other.
  EXPECT_EQ(room_->GetCommPlayType(), room_->GetPlayType().mutable_m_comm());
  EXPECT_EQ(room_->GetGameState(), RoomInterface::Waiting);
  EXPECT_EQ(room_->GetRoomState(), RoomInterface::emRoomState_End);  // idle: never opened
  EXPECT_TRUE(room_->PeekWall().empty());
}

}  // namespace
