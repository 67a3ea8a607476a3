// The server core makes the plug-ins through the makers registered here.

#include "plugin/PluginRegistration.h"

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>

#include "harness/manual_room_clock.h"
#include "plugin/ActivitiesMgr.h"
#include "plugin/BankruptcyMonitor.h"
#include "plugin/OnPlayingTimeTracer.h"
#include "src/PluginFactories.h"
#include "vantor2/timer_wrapper.h"

namespace {

// Registers the plug-ins with a timer queue and a clock of the test's own, then has
// PluginFactories make each one and checks its concrete type with dynamic_cast. The order at the
// end matters: makers, plug-in, then timer queue.
TEST(PluginRegistrationTest, TheCoreMakesEachPlugInOnTheGivenTimersAndClock) {
  boost::asio::io_service io;
  roomtest::ManualRoomClock clock;
  auto* timers = new vantor2::timer_wapper::TimerQueue(io, [&clock] { return clock.SteadyNow(); });
  RegisterPlugins(*timers, clock);

  std::unique_ptr<ActivitiesInterface> activities = PluginFactories::MakeActivities(io);
  ASSERT_NE(nullptr, dynamic_cast<ActivitiesMgr*>(activities.get()));
  ASSERT_EQ(0, activities->Init());
  EXPECT_EQ(1u, timers->size()) << "the limit-free check runs on the given queue";
  EXPECT_NE(nullptr, dynamic_cast<BankruptcyMonitorAdapation*>(
                         PluginFactories::MakeBankruptcyAdapter().get()));
  EXPECT_NE(nullptr, dynamic_cast<OnPlayingTimeTracer*>(
                         PluginFactories::MakePlayingTimeTracer(nullptr).get()));

  // Registration is static state that outlives this test, so the makers are cleared before the
  // local clock and queue they were given go away.
  PluginFactories::Register(nullptr, nullptr, nullptr);
  activities.reset();
  // Comes after activities.reset(), because the plug-in's timer sits on this queue.
  timers->Destroy();
  io.poll();
}

}  // namespace
