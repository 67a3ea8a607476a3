/*
 * Works out how long to wait before each reconnection attempt and when to give up; it does no
 * waiting itself. Connected resets the count and the wait, even after giving up, but not once
 * stopped.
 */
#include "Common/RedisRetry.h"

#include <algorithm>

namespace redis {

// std::min takes its arguments by reference, so before C++17 this constant needs a definition
// outside the class.
constexpr std::chrono::milliseconds RetrySchedule::kFirstWait;

RetrySchedule::RetrySchedule(std::chrono::milliseconds longest_wait, int max_attempts)
    : longest_wait_(longest_wait), max_attempts_(max_attempts) {}

void RetrySchedule::Connected() {
  if (state_ == State::kStopped) return;
  state_ = State::kConnected;
  attempts_ = 0;
  last_wait_ = std::chrono::milliseconds(0);
}

bool RetrySchedule::Next(std::chrono::milliseconds* wait) {
  if (state_ == State::kStopped || state_ == State::kGivenUp) return false;
  // With max_attempts_ 0 even the first retry is refused.
  if (attempts_ >= max_attempts_) {
    state_ = State::kGivenUp;
    return false;
  }
  if (state_ == State::kConnected) {
    *wait = std::chrono::milliseconds(0);  // lost after it was up: try again at once
  } else if (last_wait_ == std::chrono::milliseconds(0)) {
    *wait = std::min(kFirstWait, longest_wait_);
  } else {
    *wait = std::min(last_wait_ * 2, longest_wait_);
  }
  state_ = State::kRetrying;
  // After a drop the waits run 0, kFirstWait, then doubled: a last wait of 600 ms under a 1000 ms
  // limit gives 1000, not 1200.
  last_wait_ = *wait;
  ++attempts_;
  return true;
}

}  // namespace redis
