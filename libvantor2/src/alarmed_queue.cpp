#include "vantor2/alarmed_queue.h"

namespace vantor2 {

void AlarmedQueue::Destroy() {
  close_ = true;
  DisableAlam();
  ReleaseIfIdle();
}

int AlarmedQueue::OnAlarm(const boost::system::error_code& error) {
  --alarm_count_;
  if (close_) {
    ReleaseIfIdle();
    return 0;
  }
  if (error) return 0;
  FireDue();
  return 0;
}

void AlarmedQueue::FireDue() {
  lock_ = true;
  OnDisarmed();
  FirePass();
  lock_ = false;
  ReleaseIfIdle();
}

void AlarmedQueue::EnableAlarm(Clock::duration delay) {
  ++alarm_count_;
  timer_.expires_after(delay);
  timer_.async_wait([this](const boost::system::error_code& error) { OnAlarm(error); });
}

void AlarmedQueue::DisableAlam() {
  timer_.cancel();
  OnDisarmed();
}

void AlarmedQueue::ReleaseIfIdle() {
  if (close_ && !lock_ && alarm_count_ == 0) delete this;
}

}  // namespace vantor2
