#pragma once
// Counts the round trips to MySQL and Redis that the event loop waits for, and the time it
// spends waiting. Calls made on other threads (a worker with its own connections) are not
// counted: only the loop's waits hold every table up.
//
//   vantor2::BlockingCalls::MarkLoopThread();           // once, on the loop, at start-up
//   { vantor2::BlockingCalls::Scope wait(vantor2::BlockingCalls::kMySql); ...round trip...
//     if (no answer within the time-out) wait.TimedOut(); }
//   vantor2::BlockingCalls::Figures now = vantor2::BlockingCalls::Read();

#include <chrono>
#include <cstdint>

namespace vantor2 {

class BlockingCalls {
 public:
  enum Service { kMySql, kRedis };

  // Totals since the process started; read from any thread.
  struct Figures {
    uint64_t mysql = 0;       // MySQL round trips waited for on the loop
    uint64_t redis = 0;       // Redis round trips waited for on the loop
    uint64_t blocked_us = 0;  // wall time the loop spent in them
    // Round trips that ran out their time-out without an answer: a stalled store holds the
    // loop that long for each.
    uint64_t mysql_timeouts = 0;
    uint64_t redis_timeouts = 0;
    uint64_t longest_us = 0;  // the longest of the round trips
  };

  // Makes the calling thread the one whose waits count.
  static void MarkLoopThread();
  // Whether the calling thread is the loop.
  static bool OnLoop();
  static Figures Read();

  // One round trip: counted, and timed from construction to destruction, when made on the
  // loop; nothing otherwise.
  class Scope {
   public:
    explicit Scope(Service service);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The round trip ended for want of an answer within its time-out.
    void TimedOut() { timed_out_ = true; }

   private:
    Service service_;
    bool counted_;
    bool timed_out_ = false;
    std::chrono::steady_clock::time_point start_;
  };
};

}  // namespace vantor2
