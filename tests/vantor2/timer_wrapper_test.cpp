// The second timer queue, driven by a manual clock and explicit firing passes.

#include "vantor2/timer_wrapper.h"

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <memory>
#include <vector>

#include "support/manual_clock.h"

namespace {

using vantor2::timer_wapper::Context;
using SecondTimerQueue = vantor2::timer_wapper::TimerQueue;

struct Tag : Context {
  explicit Tag(int n) : n(n) {}
  int n;
};

class SecondTimerQueueTest : public ::testing::Test {
 protected:
  // The clock starts at a whole second, 104 s after its epoch.
  SecondTimerQueueTest()
      : clock_(SecondTimerQueue::Clock::time_point{} + std::chrono::seconds(104)),
        queue_(new SecondTimerQueue(io_, [this] { return clock_.Now(); })) {}
  ~SecondTimerQueueTest() override {
    if (queue_ != nullptr) queue_->Destroy();
    io_.poll();  // lets aborted alarm waits complete, which frees the queue
  }

  int Arm(int n, time_t seconds) { return Arm(std::make_shared<Tag>(n), seconds); }
  int Arm(std::shared_ptr<Context> tag, time_t seconds) {
    return queue_->NewTimer(seconds, std::move(tag), [this](std::shared_ptr<Context> fired) {
      fired_.push_back(static_cast<Tag&>(*fired).n);
    });
  }
  void PassAfterMs(long ms) {
    clock_.AdvanceMs(ms);
    queue_->FireDue();
  }

  boost::asio::io_service io_;
  testsupport::ManualClock clock_;
  SecondTimerQueue* queue_;
  std::vector<int> fired_;
};

TEST_F(SecondTimerQueueTest, RefusesDelaysBelowOneSecond) {
  EXPECT_EQ(Arm(1, 0), -1);
  EXPECT_EQ(Arm(1, -3), -1);
  EXPECT_EQ(queue_->size(), 0u);
}

TEST_F(SecondTimerQueueTest, AHeadFiresItsFullDelayAfterBeingQueued) {
  ASSERT_EQ(Arm(1, 5), 0);
  EXPECT_EQ(queue_->alarm_delay(), 5);
  PassAfterMs(4999);
  EXPECT_TRUE(fired_.empty());
  PassAfterMs(1);
  EXPECT_EQ(fired_, std::vector<int>({1}));
  EXPECT_EQ(queue_->alarm_delay(), 0);
}

TEST_F(SecondTimerQueueTest, DeadlinesCountFromTheWholeSecondOfQueuing) {
  ASSERT_EQ(Arm(1, 1), 0);  // at 104.0 s, due 105
  clock_.AdvanceMs(900);
  ASSERT_EQ(Arm(2, 1), 0);  // at 104.9 s, also due 105
  PassAfterMs(800);         // a pass at 105.7 s fires both
  EXPECT_EQ(fired_, std::vector<int>({1, 2}));
}

TEST_F(SecondTimerQueueTest, TimersOfOneSecondFireInQueuingOrder) {
  ASSERT_EQ(Arm(3, 2), 0);
  ASSERT_EQ(Arm(1, 2), 0);
  ASSERT_EQ(Arm(2, 1), 0);
  ASSERT_EQ(Arm(4, 2), 0);
  PassAfterMs(2000);
  EXPECT_EQ(fired_, std::vector<int>({2, 3, 1, 4}));
}

TEST_F(SecondTimerQueueTest, OnlyAnEarlierHeadMovesTheAlarm) {
  ASSERT_EQ(Arm(1, 10), 0);
  EXPECT_EQ(queue_->alarm_delay(), 10);
  ASSERT_EQ(Arm(2, 5), 0);
  EXPECT_EQ(queue_->alarm_delay(), 5);
  ASSERT_EQ(Arm(3, 20), 0);
  EXPECT_EQ(queue_->alarm_delay(), 5);
  PassAfterMs(5000);
  EXPECT_EQ(fired_, std::vector<int>({2}));
  EXPECT_EQ(queue_->alarm_delay(), 5);  // re-armed for the head due at 10 s
}

TEST_F(SecondTimerQueueTest, OneContextQueuedTwiceFiresTwice) {
  auto tag = std::make_shared<Tag>(7);
  ASSERT_EQ(Arm(tag, 1), 0);
  ASSERT_EQ(Arm(tag, 1), 0);
  PassAfterMs(1000);
  EXPECT_EQ(fired_, std::vector<int>({7, 7}));
}

TEST_F(SecondTimerQueueTest, ACallbackQueuingATimerWaitsForALaterPass) {
  ASSERT_EQ(queue_->NewTimer(1, std::make_shared<Tag>(1),
                             [this](std::shared_ptr<Context>) {
                               fired_.push_back(1);
                               EXPECT_EQ(Arm(2, 1), 0);
                             }),
            0);
  PassAfterMs(1000);
  EXPECT_EQ(fired_, std::vector<int>({1}));
  EXPECT_EQ(queue_->alarm_delay(), 1);
  PassAfterMs(1000);
  EXPECT_EQ(fired_, std::vector<int>({1, 2}));
}

TEST_F(SecondTimerQueueTest, DestroyWhileArmedRunsNoCallbackAndReleasesOnTheAbortedWait) {
  auto tag = std::make_shared<Tag>(1);
  std::weak_ptr<Context> watch = tag;
  ASSERT_EQ(Arm(std::move(tag), 1), 0);
  clock_.AdvanceMs(5000);
  queue_->Destroy();
  queue_ = nullptr;
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(io_.poll(), 1u);
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(fired_.empty());
}

// A server stopping tears its event loop down without running it again: the closed queue's
// pending wait is then destroyed rather than completed, and must still free the queue.
TEST(SecondTimerQueueTeardownTest, AQueueClosedWhileArmedIsFreedWhenTheLoopIsTornDown) {
  auto tag = std::make_shared<Tag>(1);
  std::weak_ptr<Context> watch = tag;
  {
    boost::asio::io_service io;
    auto* queue = new SecondTimerQueue(io);
    ASSERT_EQ(queue->NewTimer(60, std::move(tag), [](std::shared_ptr<Context>) {}), 0);
    queue->Destroy();
    EXPECT_FALSE(watch.expired()) << "freed before its wait was settled";
  }
  EXPECT_TRUE(watch.expired());
}

TEST_F(SecondTimerQueueTest, AClosedQueueRefusesTimers) {
  ASSERT_EQ(Arm(1, 1), 0);
  SecondTimerQueue* queue = queue_;
  queue_->Destroy();
  queue_ = nullptr;
  // Still alive until the aborted wait completes, and already closed.
  EXPECT_EQ(queue->NewTimer(1, std::make_shared<Tag>(2), [](std::shared_ptr<Context>) {}), -1);
}

// The real alarm on a running event loop.
TEST(SecondTimerQueueAlarmTest, TheAlarmFiresAQueuedTimer) {
  boost::asio::io_service io;
  auto* queue = new SecondTimerQueue(io);
  int calls = 0;
  ASSERT_EQ(
      queue->NewTimer(1, std::make_shared<Tag>(1), [&calls](std::shared_ptr<Context>) { ++calls; }),
      0);
  io.run();
  EXPECT_EQ(calls, 1);
  queue->Destroy();
}

}  // namespace
