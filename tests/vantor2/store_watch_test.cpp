// The state machine of a watched store: lost at a call's time-out, probed off the loop until it
// answers, then back once; a store lost again soon after it came back is back only once the probe
// kept answering over a hold that grows with each such relapse, until it has stayed up long
// enough; a stop ends a check under way. The store behind the probe is a test double here; the
// connections that use the watch meet a real stalled server in the tests of the data layer and of
// the Redis wrapper.
#include "vantor2/store_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/eventually.h"

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using testsupport::Eventually;
using vantor2::StoreWatch;

class StoreWatchTest : public ::testing::Test {
 protected:
  // Pauses between probes from `first_pause` to at least 40 ms; every loss after a way back a
  // quick relapse, held 10, then 20, then 40 ms.
  static StoreWatch::Options Short(milliseconds first_pause = milliseconds(10)) {
    StoreWatch::Options options;
    options.first_pause = first_pause;
    options.longest_pause = std::max(first_pause, milliseconds(40));
    options.steady_for = hours(1);
    options.first_hold = milliseconds(10);
    options.longest_hold = milliseconds(40);
    return options;
  }

  // A watch whose store answers while `answers_` says so, but never the probe numbered
  // `failing_probe_`.
  void Watch(StoreWatch::Options options = Short()) {
    watch_ = std::make_unique<StoreWatch>(
        "store",
        [this](std::string* why) {
          const int probe = ++probes_;
          const bool answered = answers_ && probe != failing_probe_;
          if (!answered) *why = "no answer";
          return answered;
        },
        [this] { ++backs_; }, options);
  }

  bool Back(int times) {
    return Eventually([&] { return backs_ == times; });
  }

  // The store is lost and, answering, comes back: whether it did.
  bool LostAndBack() {
    const int backs = backs_;
    watch_->Lost("no answer within 2 s");
    return Back(backs + 1);
  }

  std::atomic<bool> answers_{true};
  std::atomic<int> failing_probe_{0};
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
  EXPECT_EQ(0, watch_->hold().count()) << "a first loss is held by nothing";
  ASSERT_TRUE(Eventually([&] { return probes_ >= 3; }));
  EXPECT_NE(StoreWatch::State::kUp, watch_->state());
  EXPECT_EQ(0, backs_);

  answers_ = true;
  ASSERT_TRUE(Back(1));
  EXPECT_TRUE(watch_->Up());
  EXPECT_EQ(StoreWatch::State::kUp, watch_->state());
}

TEST_F(StoreWatchTest, LossesWhileAwayMakeOneCheckAndOneWayBack) {
  Watch(Short(milliseconds(200)));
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

TEST_F(StoreWatchTest, EachQuickRelapseHoldsTheWayBackLongerUpToTheLongestHold) {
  Watch();
  for (int hold_ms : {0, 10, 20, 40, 40}) {
    SCOPED_TRACE(hold_ms);
    const int probes = probes_;
    ASSERT_TRUE(LostAndBack());
    EXPECT_EQ(hold_ms, watch_->hold().count());
    // A held way back asks again at the hold's end, after the answer that began it.
    EXPECT_LE(hold_ms == 0 ? 1 : 2, probes_ - probes);
  }
}

TEST_F(StoreWatchTest, AfterAQuickRelapseTheProbeMustKeepAnsweringOverTheWholeHold) {
  StoreWatch::Options options = Short();
  options.first_hold = hours(1);
  options.longest_hold = hours(1);
  Watch(options);
  ASSERT_TRUE(LostAndBack());
  watch_->Lost("lost again");
  EXPECT_EQ(milliseconds(hours(1)).count(), watch_->hold().count());
  // The store answers every probe, and is asked again and again, but is not back yet.
  const int probes = probes_;
  ASSERT_TRUE(Eventually([&] { return probes_ >= probes + 3; }));
  EXPECT_EQ(StoreWatch::State::kHolding, watch_->state());
  EXPECT_FALSE(watch_->Up());
  EXPECT_EQ(1, backs_);
  // A stop ends the hold at once.
  watch_->Stop();
  EXPECT_EQ(StoreWatch::State::kStopped, watch_->state());
  EXPECT_EQ(1, backs_);
}

TEST_F(StoreWatchTest, AProbeFailingWithinTheHoldBeginsItAgainAtTheNextAnswer) {
  // A pause after a failure longer than the hold: had the hold gone on counting from the answer
  // before the failure, the next answer would end it.
  StoreWatch::Options options = Short(milliseconds(100));
  options.first_hold = milliseconds(20);
  Watch(options);
  ASSERT_TRUE(LostAndBack());  // probe 1
  // Probe 2 answers and begins the hold; probe 3, at its end, fails; probe 4 answers and begins
  // it again; probe 5 ends it.
  failing_probe_ = 3;
  ASSERT_TRUE(LostAndBack());
  EXPECT_LE(5, probes_);
}

TEST_F(StoreWatchTest, RelapsesAreForgottenOnceTheStoreHasStayedUp) {
  StoreWatch::Options options = Short();
  options.steady_for = std::chrono::seconds(2);
  Watch(options);
  ASSERT_TRUE(LostAndBack());
  ASSERT_TRUE(LostAndBack());
  ASSERT_TRUE(LostAndBack());
  EXPECT_EQ(20, watch_->hold().count());
  std::this_thread::sleep_for(options.steady_for + milliseconds(100));
  ASSERT_TRUE(LostAndBack());
  EXPECT_EQ(0, watch_->hold().count()) << "a first loss again";
  ASSERT_TRUE(LostAndBack());
  EXPECT_EQ(10, watch_->hold().count()) << "the first quick relapse again";
}

TEST_F(StoreWatchTest, AStopEndsAPauseAtOnceAndNothingRunsAfterIt) {
  // A pause longer than any test: only the stop's cancellation ends it.
  Watch(Short(hours(1)));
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
