#pragma once
// Keeps the log lines that one source can cause within bounds, so that a client repeating a
// refused request cannot fill the server's log: at most `burst` lines per key in each window,
// the window opening with the key's first line. The lines held back are counted and reported
// with the key's next written line.
//
//   LogRateLimit limit(5, std::chrono::minutes(1));
//   int held_back = 0;
//   if (limit.Allow(sender, &held_back)) LOG(WARNING) << "... held back:" << held_back;
//
// Event-loop thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>

class LogRateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  using NowFunction = std::function<Clock::time_point()>;

  // `burst` lines per key per `window`, the time read through `now`.
  LogRateLimit(int burst, Clock::duration window, NowFunction now = &Clock::now);

  // Whether a line about `key` may be written now. When it may, `*held_back` is the number of
  // lines about `key` held back since the last one written (0 when none were).
  bool Allow(int64_t key, int* held_back);
  // Forgets every key's window and held-back count, as a new limit would.
  void ForgetAll() { windows_.clear(); }

 private:
  struct Window {
    Clock::time_point start;
    int written = 0;
    int held_back = 0;
  };
  // Forgets the keys whose windows have ended, so that the table holds only recent sources.
  void ForgetEnded(Clock::time_point now);

  const int burst_;
  const Clock::duration window_;
  const NowFunction now_;
  std::unordered_map<int64_t, Window> windows_;
  Clock::time_point next_sweep_;
};
