#pragma once
// Stops the event loop without losing what is on its way out. At a stop, records may still be
// built by the record worker (jobs queued behind a slow database) and packets may still sit in
// the gateway links' send queues; stopping the loop at once drops both, since nothing writes
// them afterwards. An orderly stop keeps the loop running (never blocking it) until the worker
// has run every job and handed its records to the links (records held for a fund not known
// yet are asked for again and waited for too), then runs the caller's last words (a status
// record, say), then waits until the links have handed every packet to their sockets and every
// money record sent is marked so in its change's row (a mark that failed is sent again: the
// next start records again a change whose row is not marked), and only then stops the loop. It
// waits at most a bound: past it the loop stops anyway, after an ERROR line counting the
// record jobs, marks and packets left behind.
//
//   OrderlyStop stop(ios);
//   stop.Begin([this] { WriteStatus(kStopped); });   // the loop stops within kBound
//
// Event-loop thread only.

#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>

class OrderlyStop {
 public:
  // The longest a stop waits for what is on its way out.
  static constexpr std::chrono::milliseconds kBound{3000};

  // A stop of `ios`, which must outlive it. Destroying it abandons a stop under way.
  explicit OrderlyStop(boost::asio::io_service& ios);
  OrderlyStop(const OrderlyStop&) = delete;
  OrderlyStop& operator=(const OrderlyStop&) = delete;

  // Begins the stop; `last` (may be empty) runs once on the loop when the worker is drained, or
  // three quarters into the bound when it is not, before the links are waited for. A second
  // call while a stop is under way does nothing.
  void Begin(std::function<void()> last = nullptr, std::chrono::milliseconds bound = kBound);
  // Whether Begin was called.
  bool begun() const { return begun_; }

 private:
  // Checks how far the stop is, and stops the loop or looks again shortly.
  void Check();

  boost::asio::io_service& ios_;
  boost::asio::steady_timer timer_;
  std::chrono::milliseconds bound_{0};
  std::chrono::steady_clock::time_point last_words_due_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point mark_again_at_;  // the failed marks are sent again then
  std::function<void()> last_;
  bool begun_ = false;
};
