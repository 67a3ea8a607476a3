#include "vantor2/timer2.h"

#include <glog/logging.h>

namespace vantor2 {
namespace timer2 {

TimerQueue::TimerQueue(boost::asio::io_service& ios, NowFunction now)
    : AlarmedQueue(ios), now_(std::move(now)) {}

int TimerQueue::NewTimer(std::shared_ptr<TimerContext> contetx, long expires_from_now_millisecond) {
  if (expires_from_now_millisecond < 1 || closed()) return -1;
  if (FindEqual(*contetx) != schedule_.end()) return -2;

  const Clock::time_point now = now_();
  const Slot slot{now + std::chrono::milliseconds(expires_from_now_millisecond), next_seq_++};
  const bool new_head = schedule_.empty() || slot.deadline < schedule_.begin()->first.deadline;
  const std::size_t hash = contetx->Hash();
  auto timer = schedule_.emplace(slot, Timer{std::move(contetx), hash}).first;
  index_.emplace(hash, timer);
  if (new_head) ArmFor(slot.deadline, now);
  return 0;
}

bool TimerQueue::CancelTimer(const TimerContext& id, std::shared_ptr<TimerContext>& context) {
  auto timer = FindEqual(id);
  if (timer == schedule_.end()) return false;
  context = Remove(timer);
  return true;
}

void TimerQueue::FirePass() {
  // One reading serves the whole pass: a timer queued by a trigger is due at least 1 ms after
  // it, so a pass always ends.
  const Clock::time_point now = now_();
  while (!closed() && !schedule_.empty() && schedule_.begin()->first.deadline <= now) {
    // The timer leaves the queue before its trigger runs, so the trigger may arm it again.
    std::shared_ptr<TimerContext> context = Remove(schedule_.begin());
    if (context->trigger_) {
      context->trigger_(context);
    } else {
      LOG(ERROR) << "TimerQueue::FirePass, FAILED. a due timer has no trigger";
    }
    // The rest, due already, re-arm the alarm at once below and fire after the loop's turn.
    if (PassOverBudget()) break;
  }
  if (!closed() && !schedule_.empty()) ArmFor(schedule_.begin()->first.deadline, now);
}

TimerQueue::Schedule::iterator TimerQueue::FindEqual(const TimerContext& probe) {
  auto candidates = index_.equal_range(probe.Hash());
  for (auto it = candidates.first; it != candidates.second; ++it) {
    if (it->second->second.contetx->Equal(&probe)) return it->second;
  }
  return schedule_.end();
}

std::shared_ptr<TimerContext> TimerQueue::Remove(Schedule::iterator timer) {
  // Contexts of one hash are told apart by their place in the schedule, not by Equal: a
  // context may be equal to nothing, itself included.
  auto candidates = index_.equal_range(timer->second.hash);
  for (auto it = candidates.first; it != candidates.second; ++it) {
    if (it->second == timer) {
      index_.erase(it);
      break;
    }
  }
  std::shared_ptr<TimerContext> context = std::move(timer->second.contetx);
  schedule_.erase(timer);
  return context;
}

void TimerQueue::ArmFor(Clock::time_point due, Clock::time_point now) {
  EnableAlarm(due > now ? due - now : Clock::duration::zero());
  alarm_due_ = due;
}

}  // namespace timer2
}  // namespace vantor2
