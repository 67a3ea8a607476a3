#pragma once
// Hands the server core the makers of the plug-ins it creates (the limit-free activity, the
// bankruptcy adapter and the playing-time tracer). The server program calls it once at
// start-up, before the core makes them.

class RoomClock;
namespace vantor2::timer_wapper {
class TimerQueue;
}

// `timers` carries the limit-free checks and `clock` gives the plug-ins' dates and times; both
// must outlive every plug-in made.
void RegisterPlugins(vantor2::timer_wapper::TimerQueue& timers, const RoomClock& clock);
