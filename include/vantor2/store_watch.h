#pragma once
// Whether a store the event loop calls synchronously (the MySQL database, Redis) answers, as the
// loop has seen it, and a check off the loop that finds out when it answers again. A stalled
// store holds each call that meets it for the call's whole time-out; once one call has met that,
// the loop is told the store is away and waits on it no more: its calls fail at once (the
// caller's "not now") until a thread of the watch's own, calling the store through a connection
// of its own with short time-outs, sees it answer.
//
//   up        Lost (a call ran out its time-out, a link could not be made)     -> away
//   away      the checker's thread probes the store                            -> checking
//   checking  the probe answered                  -> up, then `back` runs on the checker's thread
//   checking  the probe failed  -> away, probed again after a pause doubling from first_pause
//             up to longest_pause
//   any       Stop: a pause ends at once, the thread ends after a probe under way -> stopped
//
//   vantor2::StoreWatch watch("mysql", probe, [loop] { loop->post(...); });
//   if (!watch.Up()) return kNotNow;          // before each call, on the loop
//   ... the call ran out its time-out ...  watch.Lost("no answer within 2 s");
//
// Up, state and Lost may be called from any thread; `probe` and `back` run on the checker's
// thread only, never two at once: `back` must hand its work to the loop.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantor2 {

class StoreWatch {
 public:
  enum class State { kUp, kAway, kChecking, kStopped };

  // Calls the store once, bounded by short time-outs of its own; true when it answered, else
  // false with the reason in *why.
  using Probe = std::function<bool(std::string* why)>;

  struct Options {
    std::chrono::milliseconds first_pause{100};  // after the first probe that failed
    std::chrono::milliseconds longest_pause{1000};
  };

  // Starts up, its thread idle until the store is lost. `name` goes into the log lines.
  StoreWatch(std::string name, Probe probe, std::function<void()> back);
  StoreWatch(std::string name, Probe probe, std::function<void()> back, Options options);
  ~StoreWatch();  // Stop()
  StoreWatch(const StoreWatch&) = delete;
  StoreWatch& operator=(const StoreWatch&) = delete;

  // Whether the loop may call the store (kUp).
  bool Up() const { return state_.load() == State::kUp; }
  State state() const { return state_.load(); }

  // A call of the loop's found the store away for the reason `why`: up turns away and the check
  // begins; nothing changes in any other state.
  void Lost(const std::string& why);

  // Ends the check for good: a pause is cut short, a probe under way finishes (its own
  // time-outs bound it) without `back` running. Nothing runs after Stop returns.
  void Stop();

 private:
  void Run();
  // Waits `pause` unless stopped first; false when stopped.
  bool Pause(std::chrono::milliseconds pause);

  const std::string name_;
  const Probe probe_;
  const std::function<void()> back_;
  const Options options_;
  std::atomic<State> state_{State::kUp};

  std::mutex mu_;
  std::condition_variable changed_;
  std::string why_;  // the reason of the last loss, for the log line of the way back
  std::thread thread_;
};

const char* ToString(StoreWatch::State state);

}  // namespace vantor2
