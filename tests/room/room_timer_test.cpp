// The shared room timer service: timers named by room, kind and seat, on a manual clock.

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <memory>
#include <tuple>
#include <vector>

#include "harness/manual_room_clock.h"
#include "src/RoomTimer.h"
#include "src/Table.h"

namespace {

using Type = RoomTimerContext::TimerType;
using Fired = std::tuple<int32_t, int, int32_t>;  // room, kind, seat number

// Arms timers on a real RoomTimer and checks which of them fire, are refused or are cancelled,
// without waiting for real time. Arm and Cancel name a timer by room, kind and seat, and the
// handler from Record appends the same three values to fired_. PassAfter moves the manual clock
// first and then has the service fire what is due, so the tests see the results as soon as it
// returns. The service is torn down while the io service and the clock it was given still exist.
class RoomTimerTest : public ::testing::Test {
 protected:
  RoomTimerTest() : timer_(std::make_unique<RoomTimer>(io_, clock_)), table_(9) {
    EXPECT_EQ(timer_->Init(), 0);
  }
  ~RoomTimerTest() override {
    // Done by hand rather than left to the member destructors, because the io service has to run
    // once more after the timer service is gone.
    timer_.reset();
    io_.poll();  // lets the closed queue free itself
  }

  AlarmHandler_type Record() {
    return [this](std::shared_ptr<vantor2::timer2::TimerContext> ctx) {
      // The service hands back the context under its base type. The cast relies on timers made
      // through NewTimer carrying an EventTimerContext.
      const auto& event = static_cast<const EventTimerContext&>(*ctx);
      fired_.emplace_back(event.room_, event.type_, event.seat_no_);
    };
  }
  // Seat 0 does not exist, so At(0) is null and the default arms a timer for the whole room. Such
  // a timer is recorded with seat number 0.
  int32_t Arm(long ms, int32_t room, Type type, int seat = 0) {
    return timer_->NewTimer(ms, Record(), room, type, table_.At(seat));
  }
  bool Cancel(int32_t room, Type type, int seat = 0) {
    // The context built here is only a key. Its handler is null while the armed timer has one, and
    // the two still match, so the handler takes no part in the comparison.
    return timer_->CancelTimer(EventTimerContext(nullptr, room, type, table_.At(seat)));
  }
  void PassAfter(long ms) {
    clock_.AdvanceMs(ms);
    timer_->FireDue();
  }

  // The io service and the clock are declared before the timer service, whose constructor is given
  // both.
  boost::asio::io_service io_;
  roomtest::ManualRoomClock clock_;
  std::unique_ptr<RoomTimer> timer_;
  Table table_;
  std::vector<Fired> fired_;
};

TEST_F(RoomTimerTest, ALiveTimerOfTheSameRoomKindAndSeatIsRefused) {
  EXPECT_EQ(Arm(1000, 101, RoomTimerContext::DZ_ONE_SECOND), 0);
  // The refusal leaves the first timer as it was: it still fires after 1000 ms, once, and is not
  // moved to 5000. Room 102 can use the same kind at the same time.
  EXPECT_EQ(Arm(5000, 101, RoomTimerContext::DZ_ONE_SECOND), -2);
  EXPECT_EQ(Arm(1000, 102, RoomTimerContext::DZ_ONE_SECOND), 0);
  PassAfter(1000);
  EXPECT_EQ(fired_, (std::vector<Fired>{{101, 47, 0}, {102, 47, 0}}));
}

TEST_F(RoomTimerTest, EachSeatHasItsOwnTimerBesideTheRoomWideOne) {
  EXPECT_EQ(Arm(100, 101, RoomTimerContext::HANGE_UP_GAME, 3), 0);
  EXPECT_EQ(Arm(200, 101, RoomTimerContext::HANGE_UP_GAME, 4), 0);
  EXPECT_EQ(Arm(300, 101, RoomTimerContext::HANGE_UP_GAME), 0);
  EXPECT_EQ(timer_->LiveTimers(101), 3u);
  EXPECT_TRUE(Cancel(101, RoomTimerContext::HANGE_UP_GAME, 4));
  // One step of 300 ms makes the timers of 100 and 300 ms due together, and they fire in the order
  // of their due times: seat 3 and then the room-wide one. The cancelled timer of seat 4 would
  // have come between them.
  PassAfter(300);
  EXPECT_EQ(fired_, (std::vector<Fired>{{101, 52, 3}, {101, 52, 0}}));
  EXPECT_EQ(timer_->LiveTimers(101), 0u);
}

TEST_F(RoomTimerTest, RefusedArmings) {
  // A delay has to be above zero and the room number must not be 0. Both cases give -1, which
  // differs from the -2 for a timer that is already live.
  EXPECT_EQ(Arm(0, 101, RoomTimerContext::DZ_ONE_SECOND), -1);
  EXPECT_EQ(Arm(-5, 101, RoomTimerContext::DZ_ONE_SECOND), -1);
  EXPECT_EQ(Arm(1000, 0, RoomTimerContext::DZ_ONE_SECOND), -1);  // an idle room
  EXPECT_FALSE(Cancel(101, RoomTimerContext::DZ_ONE_SECOND));
  EXPECT_EQ(timer_->LiveTimers(101), 0u);
  EXPECT_EQ(timer_->LiveTimers(0), 0u);

  RoomTimer uninitialised(io_, clock_);
  // The arguments are all acceptable here, so the -1 comes from the missing Init alone.
  EXPECT_EQ(uninitialised.NewTimer(10, Record(), 101, RoomTimerContext::DZ_ONE_SECOND, nullptr),
            -1);
}

TEST_F(RoomTimerTest, AHandlerMayArmItsOwnKindAgain) {
  int ticks = 0;
  // The handler captures itself and the counter by reference, so both have to live until the last
  // tick has fired.
  AlarmHandler_type tick = [&](std::shared_ptr<vantor2::timer2::TimerContext>) {
    if (++ticks < 3) {
      // Answers 0 and not -2 because the timer being fired no longer counts as live when its
      // handler runs.
      EXPECT_EQ(timer_->NewTimer(1000, tick, 101, RoomTimerContext::DZ_ONE_SECOND, nullptr), 0);
    }
  };
  ASSERT_EQ(timer_->NewTimer(1000, tick, 101, RoomTimerContext::DZ_ONE_SECOND, nullptr), 0);
  // Five seconds pass but only three ticks come: the third does not arm again, so the last two
  // steps find nothing due.
  for (int i = 0; i < 5; ++i) PassAfter(1000);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(timer_->LiveTimers(101), 0u);
}

TEST_F(RoomTimerTest, TheSweepCancelsEveryKindAndSeatOfOneRoomOnly) {
  Arm(100, 101, RoomTimerContext::DZ_ONE_SECOND);
  Arm(100, 101, RoomTimerContext::BUY_INSURE, 2);
  Arm(100, 101, RoomTimerContext::HANGE_UP_GAME, 9);
  Arm(100, 101, RoomTimerContext::BP_PLAYING_TIME, 5);  // a per-seat kind the old sweep missed
  Arm(100, 101, RoomTimerContext::TIMER_TYPE_END);
  Arm(100, 202, RoomTimerContext::DZ_ONE_SECOND);
  // Counts what it cancelled: the five timers of room 101, whatever their kind or seat. A second
  // sweep finds none, and room 202 keeps its timer of the same kind and still fires.
  EXPECT_EQ(timer_->CancelRoomTimers(101), 5u);
  EXPECT_EQ(timer_->CancelRoomTimers(101), 0u);
  PassAfter(100);
  EXPECT_EQ(fired_, (std::vector<Fired>{{202, 47, 0}}));
}

TEST_F(RoomTimerTest, ContextsAreEqualByRoomKindAndSeatNumberNotByPointer) {
  // A second table gives a different seat object with the same number 3, which separates comparing
  // by number from comparing by pointer.
  Table other(9);
  const EventTimerContext a(nullptr, 101, RoomTimerContext::BUY_INSURE, table_.At(3));
  const EventTimerContext same_number(nullptr, 101, RoomTimerContext::BUY_INSURE, other.At(3));
  const EventTimerContext room_wide(nullptr, 101, RoomTimerContext::BUY_INSURE, nullptr);
  const EventTimerContext other_room(nullptr, 102, RoomTimerContext::BUY_INSURE, table_.At(3));
  const EventTimerContext other_kind(nullptr, 101, RoomTimerContext::HANGE_UP_GAME, table_.At(3));
  EXPECT_TRUE(a.Equal(&same_number));
  // Equal contexts need equal hashes, or a look-up by hash would miss the live timer.
  EXPECT_EQ(a.Hash(), same_number.Hash());
  // The room-wide context has no seat. It is compared from both sides, so the null seat has to be
  // handled whether it is on the left or on the right.
  EXPECT_FALSE(a.Equal(&room_wide));
  EXPECT_FALSE(room_wide.Equal(&a));
  EXPECT_FALSE(a.Equal(&other_room));
  EXPECT_FALSE(a.Equal(&other_kind));
}

TEST_F(RoomTimerTest, DestroyingTheServiceDropsLiveTimersWithoutFiring) {
  Arm(100, 101, RoomTimerContext::DZ_ONE_SECOND);
  timer_.reset();
  // Takes the clock well past the due time before polling, so a timer that had survived the reset
  // would have had its chance to fire.
  clock_.AdvanceMs(1000);
  io_.poll();
  EXPECT_TRUE(fired_.empty());
}

}  // namespace
