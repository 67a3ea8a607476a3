#pragma once
// A queue of one-shot millisecond timers on the event loop, served by a single alarm.
//
// A timer is named by a context of the caller's own class: the context carries the function
// to call when the timer is due and decides, through Equal, which other context names the same
// timer. The queue holds at most one live timer per equal context, fires due timers in deadline
// order (first queued first among equal deadlines) and lets a trigger arm and cancel timers,
// its own context included, while a firing pass runs. A pass the alarm runs hands the loop
// back after AlarmedQueue::kPassBudget and fires the timers still due in the next turn.
//
// Arming and cancelling cost O(log n): an ordered schedule keeps the deadlines and an index
// by context hash finds the live timer equal to a context without walking the schedule.
// Time is measured with a steady clock, so a change of the wall clock moves no timer.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "vantor2/alarmed_queue.h"

namespace vantor2 {
namespace timer2 {

class TimerContext {
 public:
  using Trigger_type = std::function<void(std::shared_ptr<TimerContext>)>;

  explicit TimerContext(Trigger_type trigger) : trigger_(std::move(trigger)) {}
  TimerContext(const TimerContext&) = default;
  TimerContext& operator=(const TimerContext&) = default;
  virtual ~TimerContext() = default;

  // True when `other` names the same timer. Must be an equivalence (symmetric, transitive);
  // a context that is never equal to any other may always answer false.
  virtual bool Equal(const TimerContext* other) const = 0;
  // Hash consistent with Equal: equal contexts give equal hashes. Distinct timers should
  // spread, since contexts of one hash are compared one by one.
  virtual std::size_t Hash() const = 0;

  // Called with the timer's own context when the timer is due; must be set.
  Trigger_type trigger_;
};

class TimerQueue : public AlarmedQueue {
 public:
  using NowFunction = std::function<Clock::time_point()>;

  // An empty queue on `ios`. `now` reads the clock that deadlines are measured with (tests
  // pass a manual clock). Allocate with new; release only through Destroy.
  explicit TimerQueue(boost::asio::io_service& ios, NowFunction now = &Clock::now);

  // Queues a timer for `contetx`, due `expires_from_now_millisecond` ms from now.
  // 0 when queued; -1 when the delay is below 1 ms or the queue is closed; -2 when a live
  // timer is equal to `contetx` (nothing is queued; the live timer keeps its deadline).
  int NewTimer(std::shared_ptr<TimerContext> contetx, long expires_from_now_millisecond);

  // Removes the live timer equal to `id` and hands its context back in `context`; true when
  // found. False when none is live, and `context` is left as it was. The alarm is not moved.
  bool CancelTimer(const TimerContext& id, std::shared_ptr<TimerContext>& context);

  // Number of live timers.
  std::size_t size() const { return schedule_.size(); }
  // When the armed alarm rings, by the queue's clock; none when no alarm is armed.
  std::optional<Clock::time_point> alarm_due() const { return alarm_due_; }

 private:
  // Position in the schedule: deadline, then arrival order among equal deadlines.
  struct Slot {
    Clock::time_point deadline;
    uint64_t seq;
    bool operator<(const Slot& o) const {
      return deadline < o.deadline || (deadline == o.deadline && seq < o.seq);
    }
  };
  struct Timer {
    std::shared_ptr<TimerContext> contetx;
    std::size_t hash;
  };
  using Schedule = std::map<Slot, Timer>;
  using Index = std::unordered_multimap<std::size_t, Schedule::iterator>;

  ~TimerQueue() override = default;  // released through Destroy
  void FirePass() override;
  void OnDisarmed() override { alarm_due_.reset(); }
  // The live timer whose context answers Equal(probe), or end of the schedule.
  Schedule::iterator FindEqual(const TimerContext& probe);
  // Removes a timer from the schedule and the index; returns its context.
  std::shared_ptr<TimerContext> Remove(Schedule::iterator timer);
  // Arms the alarm to ring at `due`.
  void ArmFor(Clock::time_point due, Clock::time_point now);

  NowFunction now_;
  uint64_t next_seq_ = 0;
  std::optional<Clock::time_point> alarm_due_;
  Schedule schedule_;
  Index index_;
};

}  // namespace timer2
}  // namespace vantor2
