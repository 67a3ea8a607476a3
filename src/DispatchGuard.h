#pragma once
// The last line of the request dispatch. Every request the server serves runs its handler
// through DispatchGuard::Run: a gateway packet (whether the game manager, a room, the lottery or
// a server notice answers it) and a robot's delayed request alike. What a handler throws then
// costs that one request: the exception is logged at ERROR with the command, the sender and the
// sender's room, counted, shown to the installed observer, and the server goes on serving every
// other table. Faults are still mended where they arise; the guard only keeps one from stopping
// the process.
//
//   GuardedRequest request{cmd, mid, room_id};
//   DispatchGuard::Run(request, [&] { room->OnMessage(player, cmd, msg); });
//
// Event-loop thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

// Which request a handler was serving, for the report of an escaped exception.
struct GuardedRequest {
  int cmd = 0;
  int sender = 0;  // the player (or server) id of the routing head
  int room = 0;    // the number of the room the sender was in as the request arrived; 0: none
};

class DispatchGuard {
 public:
  // Told of every exception the guard caught, after its log line. Tests and the dispatch
  // fuzzer install one to treat an escape as a find (the fuzzer aborts there, keeping the input).
  using Observer = std::function<void(const GuardedRequest& request, const std::string& what)>;

  // Runs `handler()`, catching whatever it throws. True when it returned; false when it threw,
  // after Report.
  template <typename Handler>
  static bool Run(const GuardedRequest& request, Handler&& handler) {
    try {
      handler();
      return true;
    } catch (const std::exception& e) {
      Report(request, e.what());
    } catch (...) {
      Report(request, "an exception of unknown type");
    }
    return false;
  }

  // Installs `observer` (empty: none) and answers the one it replaces.
  static Observer SetObserver(Observer observer);
  // How many exceptions the guard has caught since the process started.
  static uint64_t CaughtCount();

 private:
  // Logs "request failed, cmd:=..., mid:=..., roomid:=..., exception:=<what>" at ERROR,
  // counts it and tells the observer.
  static void Report(const GuardedRequest& request, const std::string& what);
};
