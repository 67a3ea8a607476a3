#pragma once
// When a Redis connection tries to connect again. A connection that was up and is lost is
// retried at once: a server that restarted, or a link that blinked, is usually back by then,
// and every command fails until the connection is remade. After each attempt that fails the
// wait before the next one doubles, from kFirstWait up to the longest wait configured, so a
// server that stays away is not hammered; a connection that comes up starts over.
//
// The connection's thread drives the schedule: Connected after every attempt that succeeds,
// Next whenever it is down and must decide when to try again, Stop when the client stops.
// Not thread-safe: only the connection's thread calls it.

#include <chrono>

namespace redis {

class RetrySchedule {
 public:
  enum class State {
    kNeverConnected,  // no attempt succeeded yet
    kConnected,       // up: a loss is retried at once
    kRetrying,        // down, waiting for the next attempt
    kGivenUp,         // the attempts allowed are spent
    kStopped,         // the client stopped: no attempt any more
  };

  static constexpr std::chrono::milliseconds kFirstWait{100};

  // `longest_wait` bounds every wait (kFirstWait is cut to it); `max_attempts` attempts are
  // made after a failure or a loss before the schedule gives up (0: never retry).
  RetrySchedule(std::chrono::milliseconds longest_wait, int max_attempts);

  State state() const { return state_; }

  // An attempt succeeded: the attempts count from zero again, and a later loss is retried
  // at once.
  void Connected();
  // The connection is down (the last attempt failed, or it was lost): true with *wait set to
  // how long to wait before the next attempt; false, in kGivenUp or kStopped, when no attempt
  // is to come.
  bool Next(std::chrono::milliseconds* wait);
  // No attempt after this: Next answers false from now on.
  void Stop() { state_ = State::kStopped; }

 private:
  std::chrono::milliseconds longest_wait_;
  int max_attempts_;
  State state_ = State::kNeverConnected;
  int attempts_ = 0;                     // attempts scheduled since the connection was up
  std::chrono::milliseconds last_wait_{0};  // the wait before the last attempt scheduled
};

}  // namespace redis
