// The award pool: the synchronisation alarm (60 s, then every 300 s) and the fan bands.

#include "src/AwardPoolMgr.h"

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <memory>

#include "db/DataLayer.h"
#include "harness/manual_room_clock.h"
#include "vantor2/timer_wrapper.h"

namespace {

// Runs the award pool's repeating timer on a hand-moved clock and checks its fan bands. The timer
// queue reads clock_ through a lambda, so no real time passes: After() moves the clock and then
// fires what is due. Init arms the first synchronisation, and each one empties the local pool and
// arms the next.
class AwardPoolTest : public ::testing::Test {
 protected:
  AwardPoolTest()
      : timers_(new vantor2::timer_wapper::TimerQueue(io_, [this] { return clock_.SteadyNow(); })) {}
  ~AwardPoolTest() override {
    timers_->Destroy();
    io_.poll();
    DataLayer::Destroy();
  }

  // Moves the clock on and runs the timers that fell due.
  void After(long seconds) {
    clock_.AdvanceSeconds(seconds);
    timers_->FireDue();
  }

  boost::asio::io_service io_;
  roomtest::ManualRoomClock clock_;
  vantor2::timer_wapper::TimerQueue* timers_;
};

TEST_F(AwardPoolTest, TheLocalPoolIsHandedOverAfter60SecondsThenEvery300) {
  AwardPoolMgr pool;
  ASSERT_EQ(0, pool.Init(*timers_, nullptr));
  pool.UpdateAwardPool(50);
  After(59);
  EXPECT_EQ(50, pool.local_award_pool());
  After(1);
  EXPECT_EQ(0, pool.local_award_pool()) << "the first synchronisation";
  pool.UpdateAwardPool(30);
  After(299);
  EXPECT_EQ(30, pool.local_award_pool());
  After(1);
  EXPECT_EQ(0, pool.local_award_pool());
  pool.UpdateAwardPool(20);
  After(300);
  EXPECT_EQ(0, pool.local_award_pool());
  EXPECT_EQ(1u, timers_->size()) << "always one synchronisation armed";
}

TEST_F(AwardPoolTest, APoolThatIsGoneSynchronisesNothing) {
  {
    // The inner block destroys the pool while its timer is still armed, so the callback fires at
    // 60 s with its owner gone.
    AwardPoolMgr pool;
    ASSERT_EQ(0, pool.Init(*timers_, nullptr));
  }
  After(60);
  EXPECT_EQ(0u, timers_->size()) << "the orphaned synchronisation is not armed again";
}

// The limits 200, 500 and 800 belong to the band below: 200 pays 0 and 201 pays 2.
TEST(AwardFactorTest, AHandPaysByTheBandItIsAbove) {
  const struct {
    int32_t fan;
    int32_t factor;
  } cases[] = {{0, 0},     {200, 0},   {201, 2},   {500, 2},   {501, 5},
               {800, 5},   {801, 8},   {5000, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.factor, AwardPoolMgr::AwardFactor(c.fan, 2, 5, 8)) << c.fan;
  }
}

}  // namespace
