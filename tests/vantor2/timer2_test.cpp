// The millisecond timer queue, driven by a manual clock and explicit firing passes; the last
// tests let the real alarm run on an event loop.

#include "vantor2/timer2.h"

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/manual_clock.h"

namespace {

using vantor2::timer2::TimerContext;
using vantor2::timer2::TimerQueue;

// A timer named by an integer key. With `collide` every key hashes alike, so the queue must
// tell timers apart through Equal alone.
class KeyContext : public TimerContext {
 public:
  KeyContext(Trigger_type trigger, int key, bool collide)
      : TimerContext(std::move(trigger)), key_(key), collide_(collide) {}
  bool Equal(const TimerContext* other) const override {
    auto* keyed = dynamic_cast<const KeyContext*>(other);
    return keyed != nullptr && keyed->key_ == key_;
  }
  std::size_t Hash() const override { return collide_ ? 7 : std::hash<int>()(key_); }
  int key() const { return key_; }

 private:
  int key_;
  bool collide_;
};

// A timer equal to no other, itself included (a one-off delayed action).
class OneOffContext : public TimerContext {
 public:
  using TimerContext::TimerContext;
  bool Equal(const TimerContext*) const override { return false; }
  std::size_t Hash() const override { return 0; }
};

enum class Hashing { kSpread, kColliding };

class MsTimerQueueTest : public ::testing::TestWithParam<Hashing> {
 protected:
  MsTimerQueueTest() : queue_(new TimerQueue(io_, [this] { return clock_.Now(); })) {}
  ~MsTimerQueueTest() override {
    if (queue_ != nullptr) queue_->Destroy();
    io_.poll();  // lets aborted alarm waits complete, which frees the queue
  }

  std::shared_ptr<KeyContext> Context(int key) {
    return std::make_shared<KeyContext>(
        [this](std::shared_ptr<TimerContext> fired) {
          int key = static_cast<KeyContext&>(*fired).key();
          fired_.push_back(key);
          if (on_fire_.count(key)) on_fire_[key]();
        },
        key, GetParam() == Hashing::kColliding);
  }
  int Arm(int key, long ms) { return queue_->NewTimer(Context(key), ms); }
  bool Cancel(int key) {
    std::shared_ptr<TimerContext> out;
    return queue_->CancelTimer(*Context(key), out);
  }
  // Moves the clock on and runs a firing pass, as the alarm would.
  void PassAfter(long ms) {
    clock_.AdvanceMs(ms);
    queue_->FireDue();
  }
  TimerQueue::Clock::time_point At(long ms) const { return start_ + std::chrono::milliseconds(ms); }

  boost::asio::io_service io_;
  testsupport::ManualClock clock_;
  const TimerQueue::Clock::time_point start_ = clock_.Now();
  TimerQueue* queue_;
  std::vector<int> fired_;
  std::map<int, std::function<void()>> on_fire_;  // extra work a trigger does, by key
};

TEST_P(MsTimerQueueTest, RefusesDelaysBelowOneMillisecond) {
  for (long ms : {0L, -1L, -1000L}) {
    EXPECT_EQ(Arm(1, ms), -1) << ms;
  }
  EXPECT_EQ(queue_->size(), 0u);
  EXPECT_FALSE(queue_->alarm_due());
}

TEST_P(MsTimerQueueTest, EqualContextIsRefusedAndFirstKeepsItsDeadline) {
  EXPECT_EQ(Arm(1, 100), 0);
  EXPECT_EQ(Arm(1, 50), -2);
  EXPECT_EQ(Arm(2, 50), 0);
  PassAfter(50);
  EXPECT_EQ(fired_, std::vector<int>({2}));
  PassAfter(50);
  EXPECT_EQ(fired_, std::vector<int>({2, 1}));
  PassAfter(1000);
  EXPECT_EQ(fired_.size(), 2u);
}

TEST_P(MsTimerQueueTest, CancelHandsBackTheQueuedContextAndFreesItsName) {
  auto queued = Context(1);
  ASSERT_EQ(queue_->NewTimer(queued, 100), 0);
  std::shared_ptr<TimerContext> out;
  EXPECT_TRUE(queue_->CancelTimer(*Context(1), out));
  EXPECT_EQ(out, queued);
  EXPECT_EQ(queue_->size(), 0u);

  EXPECT_EQ(Arm(1, 200), 0);
  PassAfter(100);
  EXPECT_TRUE(fired_.empty());  // the cancelled deadline is gone
  PassAfter(100);
  EXPECT_EQ(fired_, std::vector<int>({1}));
}

TEST_P(MsTimerQueueTest, CancelOfAnUnknownTimerLeavesTheOutParameter) {
  ASSERT_EQ(Arm(1, 100), 0);
  auto sentinel = Context(99);
  std::shared_ptr<TimerContext> out = sentinel;
  EXPECT_FALSE(queue_->CancelTimer(*Context(2), out));
  EXPECT_EQ(out, sentinel);
  PassAfter(100);
  EXPECT_FALSE(Cancel(1));  // already fired
  EXPECT_EQ(fired_, std::vector<int>({1}));
}

TEST_P(MsTimerQueueTest, FiresByDeadlineThenInArrivalOrder) {
  struct Arming {
    int key;
    long ms;
  };
  const std::vector<Arming> armings = {{1, 30}, {2, 10}, {3, 30}, {4, 20}, {5, 10}, {6, 30}};
  for (const Arming& a : armings) ASSERT_EQ(Arm(a.key, a.ms), 0);
  PassAfter(30);
  EXPECT_EQ(fired_, std::vector<int>({2, 5, 4, 1, 3, 6}));
}

TEST_P(MsTimerQueueTest, AnEarlierHeadMovesTheAlarmAndALaterTimerDoesNot) {
  ASSERT_EQ(Arm(1, 1000), 0);
  EXPECT_EQ(queue_->alarm_due(), At(1000));
  ASSERT_EQ(Arm(2, 500), 0);
  EXPECT_EQ(queue_->alarm_due(), At(500));
  ASSERT_EQ(Arm(3, 1500), 0);
  EXPECT_EQ(queue_->alarm_due(), At(500));

  PassAfter(500);
  EXPECT_EQ(fired_, std::vector<int>({2}));
  EXPECT_EQ(queue_->alarm_due(), At(1000));
  PassAfter(1000);
  EXPECT_EQ(fired_, std::vector<int>({2, 1, 3}));
  EXPECT_FALSE(queue_->alarm_due());
}

TEST_P(MsTimerQueueTest, ALatePassFiresEverythingDueAndRearmsFromItsOwnReading) {
  ASSERT_EQ(Arm(1, 10), 0);
  ASSERT_EQ(Arm(2, 20), 0);
  ASSERT_EQ(Arm(3, 100), 0);
  PassAfter(25);
  EXPECT_EQ(fired_, std::vector<int>({1, 2}));
  EXPECT_EQ(queue_->alarm_due(), At(100));
}

TEST_P(MsTimerQueueTest, ATriggerMayArmItsOwnContextAgain) {
  on_fire_[1] = [this] { EXPECT_EQ(Arm(1, 100), 0); };
  ASSERT_EQ(Arm(1, 100), 0);
  PassAfter(100);
  EXPECT_EQ(fired_, std::vector<int>({1}));  // not again in the same pass
  EXPECT_EQ(queue_->alarm_due(), At(200));
  on_fire_.erase(1);
  PassAfter(100);
  EXPECT_EQ(fired_, std::vector<int>({1, 1}));
}

TEST_P(MsTimerQueueTest, ATriggerCancelsALaterTimerDueInTheSamePass) {
  on_fire_[1] = [this] { EXPECT_TRUE(Cancel(3)); };
  ASSERT_EQ(Arm(1, 10), 0);
  ASSERT_EQ(Arm(2, 20), 0);
  ASSERT_EQ(Arm(3, 30), 0);
  ASSERT_EQ(Arm(4, 40), 0);
  PassAfter(40);
  EXPECT_EQ(fired_, std::vector<int>({1, 2, 4}));
  EXPECT_EQ(Arm(3, 10), 0);  // its name is free again
}

TEST_P(MsTimerQueueTest, ATriggerMayQueueANewHeadDuringThePass) {
  on_fire_[1] = [this] { EXPECT_EQ(Arm(5, 5), 0); };
  ASSERT_EQ(Arm(1, 10), 0);
  ASSERT_EQ(Arm(2, 100), 0);
  PassAfter(10);
  EXPECT_EQ(fired_, std::vector<int>({1}));
  EXPECT_EQ(queue_->alarm_due(), At(15));
  PassAfter(5);
  EXPECT_EQ(fired_, std::vector<int>({1, 5}));
}

TEST_P(MsTimerQueueTest, OneOffContextsNeverCollideAndEachFiresOnce) {
  std::vector<int> order;
  auto one_off = [&order](int n) {
    return std::make_shared<OneOffContext>(
        [&order, n](std::shared_ptr<TimerContext>) { order.push_back(n); });
  };
  ASSERT_EQ(queue_->NewTimer(one_off(1), 20), 0);
  ASSERT_EQ(queue_->NewTimer(one_off(2), 10), 0);
  ASSERT_EQ(queue_->NewTimer(one_off(3), 20), 0);
  PassAfter(10);
  EXPECT_EQ(order, std::vector<int>({2}));
  EXPECT_EQ(queue_->size(), 2u);
  PassAfter(10);
  EXPECT_EQ(order, std::vector<int>({2, 1, 3}));
  EXPECT_EQ(queue_->size(), 0u);
}

TEST_P(MsTimerQueueTest, DestroyWhileArmedRunsNoTriggerAndReleasesOnTheAbortedWait) {
  auto context = Context(1);
  std::weak_ptr<TimerContext> watch = context;
  ASSERT_EQ(queue_->NewTimer(std::move(context), 1), 0);
  clock_.AdvanceMs(10);
  queue_->Destroy();
  queue_ = nullptr;
  EXPECT_FALSE(watch.expired());  // the wait is still outstanding, so is the queue
  EXPECT_EQ(io_.poll(), 1u);      // the aborted wait completes and frees the queue
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(fired_.empty());
}

TEST_P(MsTimerQueueTest, DestroyOfANeverArmedQueueReleasesAtOnce) {
  queue_->Destroy();
  queue_ = nullptr;
  EXPECT_EQ(io_.poll(), 0u);  // nothing was left to complete into it
}

TEST_P(MsTimerQueueTest, DestroyFromATriggerStopsThePass) {
  on_fire_[1] = [this] {
    queue_->Destroy();
    queue_ = nullptr;
  };
  ASSERT_EQ(Arm(1, 10), 0);
  ASSERT_EQ(Arm(2, 10), 0);
  TimerQueue* queue = queue_;
  clock_.AdvanceMs(10);
  queue->FireDue();
  EXPECT_EQ(fired_, std::vector<int>({1}));
}

INSTANTIATE_TEST_SUITE_P(Hashing, MsTimerQueueTest,
                         ::testing::Values(Hashing::kSpread, Hashing::kColliding));

// The real alarm on a running event loop: every timer fires once, in deadline order, and the
// loop runs out of work when the queue is empty.
TEST(MsTimerQueueAlarmTest, TheAlarmDrivesPassesUntilTheQueueIsEmpty) {
  boost::asio::io_service io;
  auto* queue = new TimerQueue(io);
  std::vector<int> fired;
  auto context = [&fired](int key) {
    return std::make_shared<KeyContext>(
        [&fired, key](std::shared_ptr<TimerContext>) { fired.push_back(key); }, key, false);
  };
  ASSERT_EQ(queue->NewTimer(context(1), 30), 0);
  ASSERT_EQ(queue->NewTimer(context(2), 3), 0);
  ASSERT_EQ(queue->NewTimer(context(3), 15), 0);
  io.run();
  EXPECT_EQ(fired, std::vector<int>({2, 3, 1}));
  queue->Destroy();
  EXPECT_EQ(io.poll(), 0u);
}

// Many tables' timers due at once: a pass the alarm runs hands the loop back once it has run
// longer than its budget, so the links are read between the timers (the rest fire in a later
// turn, still in order); a pass a test drives directly still fires everything due.
TEST(MsTimerQueueAlarmTest, ALongPassLetsTheLoopRunOtherWorkBetweenTimers) {
  struct Case {
    bool by_alarm;
    std::vector<std::string> order;
  };
  for (const Case& c : {Case{true, {"1", "posted", "2", "3"}},
                        Case{false, {"1", "2", "3", "posted"}}}) {
    boost::asio::io_service io;
    testsupport::ManualClock clock;
    auto* queue = new TimerQueue(io, [&clock] { return clock.Now(); });
    std::vector<std::string> order;
    auto context = [&](int key) {
      return std::make_shared<KeyContext>(
          [&, key](std::shared_ptr<TimerContext>) {
            order.push_back(std::to_string(key));
            if (key != 1) return;
            std::this_thread::sleep_for(2 * TimerQueue::kPassBudget);
            io.post([&order] { order.push_back("posted"); });
          },
          key, false);
    };
    for (int key : {1, 2, 3}) ASSERT_EQ(queue->NewTimer(context(key), 1), 0);
    clock.AdvanceMs(1);
    if (c.by_alarm) {
      io.run();
    } else {
      queue->FireDue();
      io.poll();
    }
    EXPECT_EQ(order, c.order) << (c.by_alarm ? "by the alarm" : "driven directly");
    queue->Destroy();
    io.restart();
    io.poll();
  }
}

}  // namespace
