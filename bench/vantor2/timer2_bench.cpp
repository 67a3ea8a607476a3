// Cost of arming, cancelling and re-arming one timer among n live timers of the millisecond
// queue: the room timer pattern (every room re-arms its tick each second) at growing n.

#include <benchmark/benchmark.h>

#include <boost/asio/io_service.hpp>
#include <functional>
#include <memory>
#include <random>

#include "vantor2/timer2.h"

namespace {

using vantor2::timer2::TimerContext;
using vantor2::timer2::TimerQueue;

class RoomTick : public TimerContext {
 public:
  explicit RoomTick(int room) : TimerContext([](std::shared_ptr<TimerContext>) {}), room_(room) {}
  bool Equal(const TimerContext* other) const override {
    auto* tick = dynamic_cast<const RoomTick*>(other);
    return tick != nullptr && tick->room_ == room_;
  }
  std::size_t Hash() const override { return std::hash<int>()(room_); }

 private:
  int room_;
};

// n live timers on a frozen clock, so nothing fires. Room 0 holds the head at 1 ms; the others
// lie from 1 s to 60 s ahead and never become the head, so the alarm stays still.
class LiveTimers {
 public:
  explicit LiveTimers(int n) : queue_(new TimerQueue(io_, [this] { return now_; })), rng_(n) {
    queue_->NewTimer(std::make_shared<RoomTick>(0), 1);
    for (int room = 1; room < n; ++room)
      queue_->NewTimer(std::make_shared<RoomTick>(room), Delay());
  }
  ~LiveTimers() {
    queue_->Destroy();
    io_.poll();
  }
  TimerQueue& queue() { return *queue_; }
  long Delay() { return std::uniform_int_distribution<long>(1000, 60000)(rng_); }
  int Room(int n) { return std::uniform_int_distribution<int>(1, n - 1)(rng_); }

 private:
  boost::asio::io_service io_;
  TimerQueue::Clock::time_point now_ = TimerQueue::Clock::now();
  TimerQueue* queue_;
  std::mt19937 rng_;
};

// Cancel a live room's timer and arm it again with a new delay.
void BM_TimerRearm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LiveTimers timers(n);
  std::shared_ptr<TimerContext> out;
  for (auto _ : state) {
    const int room = timers.Room(n);
    benchmark::DoNotOptimize(timers.queue().CancelTimer(RoomTick(room), out));
    benchmark::DoNotOptimize(timers.queue().NewTimer(out, timers.Delay()));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TimerRearm)->Arg(1000)->Arg(10000)->Arg(100000);

// Arm a timer of a room not yet queued, then cancel it.
void BM_TimerArmCancel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LiveTimers timers(n);
  std::shared_ptr<TimerContext> out;
  const RoomTick fresh(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        timers.queue().NewTimer(std::make_shared<RoomTick>(n), timers.Delay()));
    benchmark::DoNotOptimize(timers.queue().CancelTimer(fresh, out));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TimerArmCancel)->Arg(1000)->Arg(10000)->Arg(100000);

// A refused duplicate: the lookup alone.
void BM_TimerDuplicate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  LiveTimers timers(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        timers.queue().NewTimer(std::make_shared<RoomTick>(timers.Room(n)), 5000));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimerDuplicate)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

