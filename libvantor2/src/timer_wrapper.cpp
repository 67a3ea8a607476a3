/*
 * Runs one-shot callbacks at whole-second deadlines. Timers wait in events_ by deadline, the alarm
 * is set for the earliest, and each pass runs what is due and re-arms for the next.
 */
#include "vantor2/timer_wrapper.h"

namespace vantor2 {
namespace timer_wapper {

TimerQueue::TimerQueue(boost::asio::io_service& ios, NowFunction now)
    : AlarmedQueue(ios), now_(std::move(now)) {}

int TimerQueue::NewTimer(time_t expires_from_now, std::shared_ptr<Context> contetx,
                         CallBackFun cb) {
  if (closed() || expires_from_now < 1) return -1;
  // Both clock readings drop fractions: a one-second timer queued at 10.9 is filed under 11.
  const int64_t deadline = NowSeconds() + expires_from_now;
  // A timer due no earlier than the head needs no re-arming; the pending alarm leads to it.
  const bool new_head = events_.empty() || deadline < events_.begin()->first;
  events_.emplace(deadline, Timer{std::move(contetx), std::move(cb)});
  if (new_head) ArmIn(static_cast<long>(expires_from_now));
  return 0;
}

void TimerQueue::FirePass() {
  // One reading serves the whole pass; callbacks queue timers at least a second later.
  const int64_t now = NowSeconds();
  while (!closed() && !events_.empty() && events_.begin()->first <= now) {
    Timer due = std::move(events_.begin()->second);
    // Removed before the callback runs, so the callback may change the queue.
    events_.erase(events_.begin());
    if (due.call_back_fun_) due.call_back_fun_(due.contetx_);
  }
  if (!closed() && !events_.empty()) ArmIn(static_cast<long>(events_.begin()->first - now));
}

int64_t TimerQueue::NowSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(now_().time_since_epoch()).count();
}

void TimerQueue::ArmIn(long seconds) {
  EnableAlarm(std::chrono::seconds(seconds));
  alarm_delay_ = seconds;
}

}  // namespace timer_wapper
}  // namespace vantor2
