#include "src/LogRateLimit.h"

#include <utility>

LogRateLimit::LogRateLimit(int burst, Clock::duration window, NowFunction now)
    : burst_(burst), window_(window), now_(std::move(now)), next_sweep_(now_() + window) {}

bool LogRateLimit::Allow(int64_t key, int* held_back) {
  const Clock::time_point now = now_();
  if (now >= next_sweep_) ForgetEnded(now);
  auto [it, opened] = windows_.try_emplace(key);
  Window& w = it->second;
  if (opened || now - w.start >= window_) {
    // A new window carries the count held back in the last one to its first line.
    w.start = now;
    w.written = 0;
  }
  if (w.written >= burst_) {
    ++w.held_back;
    return false;
  }
  ++w.written;
  *held_back = std::exchange(w.held_back, 0);
  return true;
}

void LogRateLimit::ForgetEnded(Clock::time_point now) {
  for (auto it = windows_.begin(); it != windows_.end();) {
    // A key with lines held back stays until its next line reports them.
    const bool ended = now - it->second.start >= window_ && it->second.held_back == 0;
    it = ended ? windows_.erase(it) : std::next(it);
  }
  next_sweep_ = now + window_;
}
