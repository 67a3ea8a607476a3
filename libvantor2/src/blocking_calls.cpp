/*
 * Counts the MySQL and Redis calls made on a thread marked as the loop's, the time they hold it
 * and their timeouts. A Scope adds to process-wide counters, which Read copies out. MarkLoopThread
 * must run on that thread first, or its calls go uncounted.
 */
#include "vantor2/blocking_calls.h"

#include <atomic>

namespace vantor2 {

namespace {

thread_local bool on_loop = false;
std::atomic<uint64_t> mysql_calls{0};
std::atomic<uint64_t> redis_calls{0};
std::atomic<uint64_t> blocked_us{0};
std::atomic<uint64_t> mysql_timeouts{0};
std::atomic<uint64_t> redis_timeouts{0};
std::atomic<uint64_t> longest_us{0};

}  // namespace

void BlockingCalls::MarkLoopThread() { on_loop = true; }

bool BlockingCalls::OnLoop() { return on_loop; }

BlockingCalls::Figures BlockingCalls::Read() {
  // Each counter is loaded separately, so a call ending meanwhile on another thread may show its
  // time but not yet its timeout.
  Figures figures;
  figures.mysql = mysql_calls.load(std::memory_order_relaxed);
  figures.redis = redis_calls.load(std::memory_order_relaxed);
  figures.blocked_us = blocked_us.load(std::memory_order_relaxed);
  figures.mysql_timeouts = mysql_timeouts.load(std::memory_order_relaxed);
  figures.redis_timeouts = redis_timeouts.load(std::memory_order_relaxed);
  figures.longest_us = longest_us.load(std::memory_order_relaxed);
  return figures;
}

// The mark is sampled once, so the destructor never uses a start_ left unset.
BlockingCalls::Scope::Scope(Service service) : service_(service), counted_(on_loop) {
  if (!counted_) return;
  (service == kMySql ? mysql_calls : redis_calls).fetch_add(1, std::memory_order_relaxed);
  start_ = std::chrono::steady_clock::now();
}

BlockingCalls::Scope::~Scope() {
  if (!counted_) return;
  const auto waited = std::chrono::steady_clock::now() - start_;
  // Fractions are cut: 1999 ns adds 1, under 1000 ns adds 0.
  const auto us =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(waited).count());
  blocked_us.fetch_add(us, std::memory_order_relaxed);
  // Only the loop's thread writes it: a plain compare is enough.
  if (us > longest_us.load(std::memory_order_relaxed)) {
    longest_us.store(us, std::memory_order_relaxed);
  }
  if (timed_out_) {
    (service_ == kMySql ? mysql_timeouts : redis_timeouts).fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace vantor2
