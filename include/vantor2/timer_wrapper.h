#pragma once
// A queue of one-shot timers with whole-second resolution on the event loop, served by a single
// alarm. Each timer carries its own callback; timers are neither compared nor cancelled, and
// those due in the same second fire in the order in which they were queued.
//
// Seconds are counted on a steady clock, so a change of the wall clock moves no timer.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "vantor2/alarmed_queue.h"

namespace vantor2 {
namespace timer_wapper {

// Base of the callers' timer contexts; the queue only hands a context back to its callback.
class Context {
 public:
  virtual ~Context() = default;
  // Timers are told apart by their place in the queue alone; the queue never calls this.
  virtual bool Compare(const Context&) const { return false; }
};

using CallBackFun = std::function<void(std::shared_ptr<Context>)>;

class TimerQueue : public AlarmedQueue {
 public:
  using NowFunction = std::function<Clock::time_point()>;

  // An empty queue on `ios`; `now` reads the clock (tests pass a manual one). Allocate with
  // new; release only through Destroy.
  explicit TimerQueue(boost::asio::io_service& ios, NowFunction now = &Clock::now);

  // Queues a call of `cb` with `contetx`, due `expires_from_now` seconds from now, counted from
  // the whole second in which it is queued. 0 when queued; -1 when the delay is below 1 second
  // or the queue is closed. Queuing one context twice makes two timers.
  int NewTimer(time_t expires_from_now, std::shared_ptr<Context> contetx, CallBackFun cb);

  // Number of queued timers.
  std::size_t size() const { return events_.size(); }
  // Seconds until the armed alarm rings, as armed; 0 when none is armed.
  long alarm_delay() const { return alarm_delay_; }

 private:
  struct Timer {
    std::shared_ptr<Context> contetx_;
    CallBackFun call_back_fun_;
  };
  // By due second; std::multimap keeps insertion order among equal keys.
  using Timers_type = std::multimap<int64_t, Timer>;

  ~TimerQueue() override = default;  // released through Destroy
  void FirePass() override;
  void OnDisarmed() override { alarm_delay_ = 0; }
  int64_t NowSeconds() const;
  void ArmIn(long seconds);

  NowFunction now_;
  Timers_type events_;
  long alarm_delay_ = 0;
};

}  // namespace timer_wapper
}  // namespace vantor2
