#include "vantor2/alarmed_queue.h"

#include <memory>

namespace vantor2 {

void AlarmedQueue::Destroy() {
  close_ = true;
  DisableAlam();
  ReleaseIfIdle();
}

int AlarmedQueue::OnAlarm(const boost::system::error_code& error) {
  if (close_ || error) return 0;
  RunPass(Clock::now() + kPassBudget);
  return 0;
}

void AlarmedQueue::FireDue() { RunPass(std::nullopt); }

void AlarmedQueue::RunPass(std::optional<Clock::time_point> ends) {
  lock_ = true;
  pass_ends_ = ends;
  OnDisarmed();
  FirePass();
  pass_ends_.reset();
  lock_ = false;
  ReleaseIfIdle();
}

void AlarmedQueue::EnableAlarm(Clock::duration delay) {
  ++alarm_count_;
  timer_.expires_after(delay);
  // The wait is settled when its handler is gone, whether it ran or the event loop was torn
  // down with the wait still pending: a closed queue is freed either way.
  std::shared_ptr<void> settled(nullptr, [this](void*) {
    --alarm_count_;
    ReleaseIfIdle();
  });
  timer_.async_wait([this, settled](const boost::system::error_code& error) { OnAlarm(error); });
}

void AlarmedQueue::DisableAlam() {
  timer_.cancel();
  OnDisarmed();
}

void AlarmedQueue::ReleaseIfIdle() {
  if (close_ && !lock_ && alarm_count_ == 0) delete this;
}

}  // namespace vantor2
