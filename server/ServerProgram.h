#pragma once
// The life of a game-server process, run from its working directory: logging into that folder,
// the configuration ("cfg.xml" and the global file it names), the database, the pid file, the
// signals, the game manager and the event loop until something stops it, then the tear-down.
//
// A server program registers its room kinds and lottery first, then returns what RunServer
// returns from main, handing it the registration of its plug-ins:
//
//   int main(int argc, char** argv) { RegisterMyRooms(); return RunServer(argv[0], RegisterPlugins); }
//
// Exit codes: 0 after a stop (a signal, an administrator's or a refused registration);
// 1 when the process could not start (configuration, database, start-up of the server core).
//
// Signals run on the event loop: SIGTERM, SIGQUIT and SIGINT end the process 2 s after they
// arrive; SIGUSR1 asks for a graceful stop, SIGUSR2 for one that dismisses idle rooms.

#include <functional>

class RoomClock;
namespace vantor2::timer_wapper {
class TimerQueue;
}

// Registers the plug-ins' makers before the server core makes them: `timers` (on the process's
// event loop) and `clock` outlive every plug-in.
using PluginSetup =
    std::function<void(vantor2::timer_wapper::TimerQueue& timers, const RoomClock& clock)>;

// `program_name` names the log files; `plugins` may be empty (no plug-ins). Call once per
// process.
int RunServer(const char* program_name, const PluginSetup& plugins = PluginSetup());
