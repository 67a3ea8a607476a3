// The state machine of a watched store: lost at a call's time-out, probed off the loop until it
// answers, then back once; a stop ends a check under way. The store behind the probe is a test
// double here; the connections that use the watch meet a real stalled server in the tests of the
// data layer and of the Redis wrapper.
#include "vantor2/store_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "support/eventually.h"

namespace {

using std::chrono::milliseconds;
using testsupport::Eventually;
using vantor2::StoreWatch;

class StoreWatchTest : public ::testing::Test {
 protected:
  // A watch whose store answers while `answers_` says so, pausing `first_pause` between probes.
  void Watch(milliseconds first_pause = milliseconds(10)) {
    StoreWatch::Options options;
    options.first_pause = first_pause;
    options.longest_pause = std::max(first_pause, milliseconds(40));
    watch_ = std::make_unique<StoreWatch>(
        "store",
        [this](std::string* why) {
          ++probes_;
          if (!answers_) *why = "no answer";
          return answers_.load();
        },
        [this] { ++backs_; }, options);
  }

  bool Back(int times) {
    return Eventually([&] { return backs_ == times; });
  }

  std::atomic<bool> answers_{true};
  std::atomic<int> probes_{0};
  std::atomic<int> backs_{0};
  std::unique_ptr<StoreWatch> watch_;
};

TEST_F(StoreWatchTest, ALostStoreIsAwayAtOnceAndBackOnceAProbeSeesItAnswer) {
  Watch();
  EXPECT_TRUE(watch_->Up());
  answers_ = false;
  watch_->Lost("no answer within 2 s");
  // The loop is told before any probe runs: its next call waits no more.
  EXPECT_FALSE(watch_->Up());
  ASSERT_TRUE(Eventually([&] { return probes_ >= 3; }));
  EXPECT_NE(StoreWatch::State::kUp, watch_->state());
  EXPECT_EQ(0, backs_);

  answers_ = true;
  ASSERT_TRUE(Back(1));
  EXPECT_TRUE(watch_->Up());
  EXPECT_EQ(StoreWatch::State::kUp, watch_->state());
}

TEST_F(StoreWatchTest, LossesWhileAwayMakeOneCheckAndOneWayBack) {
  Watch(milliseconds(200));
  answers_ = false;
  watch_->Lost("first");
  for (int i = 0; i < 5; ++i) watch_->Lost("again");
  answers_ = true;
  ASSERT_TRUE(Back(1));
  // A second stall is a new check with its own way back.
  answers_ = false;
  watch_->Lost("second stall");
  EXPECT_FALSE(watch_->Up());
  answers_ = true;
  ASSERT_TRUE(Back(2));
  EXPECT_TRUE(watch_->Up());
}

TEST_F(StoreWatchTest, AStopEndsAPauseAtOnceAndNothingRunsAfterIt) {
  // A pause longer than any test: only the stop's cancellation ends it.
  Watch(std::chrono::hours(1));
  answers_ = false;
  watch_->Lost("stalled");
  ASSERT_TRUE(Eventually([&] { return probes_ == 1; }));
  watch_->Stop();
  EXPECT_EQ(StoreWatch::State::kStopped, watch_->state());
  answers_ = true;
  watch_->Lost("after the stop");
  EXPECT_EQ(StoreWatch::State::kStopped, watch_->state());
  EXPECT_EQ(1, probes_);
  EXPECT_EQ(0, backs_);
}

}  // namespace
