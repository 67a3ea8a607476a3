#pragma once
// The one alarm of a timer queue and the queue's deferred release: a queue lives on the heap
// and, once closed by Destroy, frees itself only when no alarm wait can complete into it any
// more and no firing pass is running.

#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <optional>

namespace vantor2 {

class AlarmedQueue {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a pass the alarm runs may fire timers before it hands the event loop back: when
  // many timers fall due together (many tables after one slow turn), the links are read and
  // answered between slices of them instead of after all of them.
  static constexpr Clock::duration kPassBudget = std::chrono::milliseconds(5);

  AlarmedQueue(const AlarmedQueue&) = delete;
  AlarmedQueue& operator=(const AlarmedQueue&) = delete;

  // Closes the queue: no timer fires and none is accepted any more. The queue frees itself at
  // once, or when its last outstanding alarm wait has completed (after the running firing pass
  // when called from a timer's callback). The owner must not touch it after this call.
  void Destroy();

  // Completion of the alarm's wait. An aborted wait only settles the count of waits; it was
  // replaced by a newer one or the queue was closed.
  int OnAlarm(const boost::system::error_code& error);

  // One firing pass now: fires every due timer in order and re-arms the alarm for the next.
  // A test may drive it directly. The alarm runs the same pass with a budget: once a timer's
  // callback ends after kPassBudget, the timers still due fire in a later turn of the loop.
  void FireDue();

 protected:
  explicit AlarmedQueue(boost::asio::io_service& ios) : timer_(ios) {}
  virtual ~AlarmedQueue() = default;

  bool closed() const { return close_; }
  // Whether the running pass has used up its budget and should leave the timers still due
  // to the next alarm, which the pass then arms at once. Never in a pass driven by FireDue.
  bool PassOverBudget() const { return pass_ends_ && Clock::now() >= *pass_ends_; }
  // Arms the alarm to ring after `delay`, aborting the wait still pending on it.
  void EnableAlarm(Clock::duration delay);

 private:
  // The body of a firing pass; stops early when a callback closes the queue.
  virtual void FirePass() = 0;
  // Called when the alarm is disarmed, so the queue can forget when it was due.
  virtual void OnDisarmed() {}

  void RunPass(std::optional<Clock::time_point> ends);
  void DisableAlam();
  void ReleaseIfIdle();

  boost::asio::steady_timer timer_;
  uint32_t alarm_count_ = 0;  // waits started whose completion has not run yet
  bool close_ = false;
  bool lock_ = false;  // a firing pass is running
  std::optional<Clock::time_point> pass_ends_;  // the running pass's budget, if it has one
};

}  // namespace vantor2
