/*
 * Registers three maker functions with PluginFactories, each building a new plug-in when called.
 * The makers that need the timer queue or the clock hold them by reference, not as copies.
 */
#include "plugin/PluginRegistration.h"

#include "plugin/ActivitiesMgr.h"
#include "plugin/BankruptcyMonitor.h"
#include "plugin/OnPlayingTimeTracer.h"
#include "src/PluginFactories.h"

void RegisterPlugins(vantor2::timer_wapper::TimerQueue& timers, const RoomClock& clock) {
  PluginFactories::Register(
      [&timers, &clock](boost::asio::io_service&) {
        return std::make_unique<ActivitiesMgr>(timers, clock);
      },
      [] { return std::make_unique<BankruptcyMonitorAdapation>(); },
      [&clock](vantor2::TcpHanlderWrapper* link) {
        return std::make_unique<OnPlayingTimeTracer>(link, clock);
      });
}
