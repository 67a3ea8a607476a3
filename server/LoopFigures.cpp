/*
 * Logs the blocking-call totals at construction, then from a timer that is armed again after each
 * line, and a last time at destruction.
 */
#include "server/LoopFigures.h"

#include <glog/logging.h>

#include "vantor2/blocking_calls.h"

LoopFigures::LoopFigures(boost::asio::io_service& ios, std::chrono::milliseconds period)
    : timer_(ios), period_(period) {
  Write();
  Next();
}

LoopFigures::~LoopFigures() {
  timer_.cancel();
  Write();
}

void LoopFigures::Write() {
  const vantor2::BlockingCalls::Figures figures = vantor2::BlockingCalls::Read();
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  LOG(INFO) << "loop figures steady_us:" << now.count() << " mysql:" << figures.mysql
            << " redis:" << figures.redis << " blocked_us:" << figures.blocked_us
            << " mysql_timeouts:" << figures.mysql_timeouts
            << " redis_timeouts:" << figures.redis_timeouts << " longest_us:" << figures.longest_us;
}

void LoopFigures::Next() {
  timer_.expires_after(period_);
  timer_.async_wait([this](const boost::system::error_code& error) {
    // Cancelling in the destructor completes the wait with an error, and the handler may run after
    // the object is gone, so this check must come before members are used.
    if (error) return;
    Write();
    Next();
  });
}
