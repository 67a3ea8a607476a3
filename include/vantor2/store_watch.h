#pragma once
// Whether a store the event loop calls synchronously (the MySQL database, Redis) answers, as the
// loop has seen it, and a check off the loop that finds out when it answers again. A stalled
// store holds each call that meets it for the call's whole time-out; once one call has met that,
// the loop is told the store is away and waits on it no more: its calls fail at once (the
// caller's "not now") until a thread of the watch's own, calling the store through a connection
// of its own with short time-outs, sees it answer.
//
// A store can stall in a way the probe does not see (a lock held on one account's row): it
// answers the probe, and the loop meets the stall again and waits out another time-out. So a
// store lost again less than steady_for after it came back (a quick relapse) is believed back
// only once the probe has kept answering over a hold: first_hold after the first quick relapse
// in a row, twice the last after each next one, at most longest_hold. A store up steady_for has
// its relapses forgotten: its next loss is a first one, back at the probe's first answer.
//
//   up        Lost (a call ran out its time-out, a link could not be made)     -> away
//             with a hold after a quick relapse, else none
//   away      the checker's thread probes the store                            -> checking
//   checking  the probe answered, no hold          -> up, then `back` runs on the checker's thread
//   checking  the probe answered, a hold                                       -> holding
//   checking  the probe failed  -> away, probed again after a pause doubling from first_pause
//             up to longest_pause
//   holding   the probe asked again every longest_pause at most, and at the hold's end
//   holding   it answered each time over the whole hold   -> up, then `back` as above
//   holding   the probe failed                -> away, as above; the hold begins at the next answer
//   any       Stop: a pause ends at once, the thread ends after a probe under way -> stopped
//
//   vantor2::StoreWatch watch("mysql", probe, [loop] { loop->post(...); });
//   if (!watch.Up()) return kNotNow;          // before each call, on the loop
//   ... the call ran out its time-out ...  watch.Lost("no answer within 2 s");
//
// Up, state, hold and Lost may be called from any thread; `probe` and `back` run on the checker's
// thread only, never two at once: `back` must hand its work to the loop.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantor2 {

class StoreWatch {
 public:
  enum class State { kUp, kAway, kChecking, kHolding, kStopped };

  // Calls the store once, bounded by short time-outs of its own; true when it answered, else
  // false with the reason in *why.
  using Probe = std::function<bool(std::string* why)>;

  struct Options {
    std::chrono::milliseconds first_pause{100};  // after the first probe that failed
    std::chrono::milliseconds longest_pause{1000};
    // A loss sooner than this after the way back is a quick relapse; a store up this long has
    // its relapses forgotten.
    std::chrono::milliseconds steady_for{60000};
    std::chrono::milliseconds first_hold{2000};  // after the first quick relapse in a row
    std::chrono::milliseconds longest_hold{60000};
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
  // How long the probe must keep answering before the store of the last loss is back: zero
  // unless that loss was a quick relapse.
  std::chrono::milliseconds hold() const;

  // A call of the loop's found the store away for the reason `why`: up turns away (a quick
  // relapse when it came back less than steady_for ago) and the check begins; nothing changes
  // in any other state.
  void Lost(const std::string& why);

  // Ends the check for good: a pause is cut short, a probe under way finishes (its own
  // time-outs bound it) without `back` running. Nothing runs after Stop returns.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  // Probes until the store is back (the states away, checking and holding); false when stopped.
  bool Check();
  // Waits `pause` unless stopped first; false when stopped.
  bool Pause(std::chrono::milliseconds pause);

  const std::string name_;
  const Probe probe_;
  const std::function<void()> back_;
  const Options options_;
  std::atomic<State> state_{State::kUp};

  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::string why_;  // the reason of the last loss, for the log line of the way back
  std::optional<Clock::time_point> back_at_;  // the last way back; none before a first loss
  int relapses_ = 0;                          // quick relapses in a row
  std::chrono::milliseconds hold_{0};         // the hold of the last loss
  std::thread thread_;
};

const char* ToString(StoreWatch::State state);

}  // namespace vantor2
