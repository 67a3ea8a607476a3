/*
 * Watches a store from a background thread and reports when it can be used again. Lost moves the
 * state from up to away and wakes Run, which calls Check; Check probes until the answers have
 * lasted for the hold, sets the state to up, and Run then calls back_. A store lost again soon
 * after its return has to answer for longer. State changes happen under mu_, while probe_ and
 * back_ run without it on the watch's own thread.
 */
#include "vantor2/store_watch.h"

#include <glog/logging.h>

#include <algorithm>
#include <utility>

namespace vantor2 {
namespace {

using std::chrono::milliseconds;

// The hold after `relapses` quick relapses in a row: none after none, first_hold after the
// first, twice the last after each next one, never above longest_hold.
milliseconds HoldAfter(int relapses, const StoreWatch::Options& options) {
  if (relapses == 0) return milliseconds(0);
  milliseconds hold = options.first_hold;
  // Stopping at the cap keeps the doubling from overflowing after many relapses. With a first hold
  // of 1000 ms and a longest of 5000, one to four relapses give 1000, 2000, 4000 and 5000, the
  // last cut from 8000.
  for (int i = 1; i < relapses && hold < options.longest_hold; ++i) hold *= 2;
  return std::min(hold, options.longest_hold);
}

}  // namespace

const char* ToString(StoreWatch::State state) {
  switch (state) {
    case StoreWatch::State::kUp:
      return "up";
    case StoreWatch::State::kAway:
      return "away";
    case StoreWatch::State::kChecking:
      return "checking";
    case StoreWatch::State::kHolding:
      return "holding";
    case StoreWatch::State::kStopped:
      return "stopped";
  }
  return "?";
}

StoreWatch::StoreWatch(std::string name, Probe probe, std::function<void()> back)
    : StoreWatch(std::move(name), std::move(probe), std::move(back), Options()) {}

// Run starts as soon as thread_ is initialised, so the members it uses must come before thread_ in
// the class; that order counts, not the order of this list.
StoreWatch::StoreWatch(std::string name, Probe probe, std::function<void()> back, Options options)
    : name_(std::move(name)),
      probe_(std::move(probe)),
      back_(std::move(back)),
      options_(options),
      thread_(&StoreWatch::Run, this) {}

StoreWatch::~StoreWatch() { Stop(); }

milliseconds StoreWatch::hold() const {
  std::lock_guard<std::mutex> lock(mu_);
  return hold_;
}

void StoreWatch::Lost(const std::string& why) {
  milliseconds hold;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Just the first report of a loss counts; later ones, while the store is being checked or
    // after Stop, change nothing.
    if (state_.load() != State::kUp) return;
    state_ = State::kAway;
    why_ = why;
    // back_at_ is empty until the store has first come back, so the first loss is not a relapse.
    const bool quick = back_at_ && Clock::now() - *back_at_ < options_.steady_for;
    relapses_ = quick ? relapses_ + 1 : 0;
    hold_ = HoldAfter(relapses_, options_);
    hold = hold_;
  }
  LOG(ERROR) << name_
             << " away, its calls on the event loop are refused until it answers again: " << why;
  if (hold > milliseconds(0)) {
    LOG(ERROR) << name_ << " lost again soon after it came back: it must keep answering for "
               << hold.count() << " ms before the loop calls it again";
  }
  changed_.notify_all();
}

// Must not be called from probe_ or back_: they run on the thread joined here. Waits for a probe
// or callback in progress to return.
void StoreWatch::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    state_ = State::kStopped;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool StoreWatch::Pause(milliseconds pause) {
  std::unique_lock<std::mutex> lock(mu_);
  // Gives false as soon as the watch is stopped; the predicate keeps a spurious wake-up from
  // cutting the pause short.
  return !changed_.wait_for(lock, pause, [this] { return state_.load() == State::kStopped; });
}

void StoreWatch::Run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      changed_.wait(lock, [this] { return state_.load() != State::kUp; });
      if (state_.load() == State::kStopped) return;
    }
    if (!Check()) return;
    // The state is already up, so a Lost that arrives during back_ is recorded and the next wait
    // returns at once.
    if (back_) back_();
  }
}

bool StoreWatch::Check() {
  milliseconds hold;
  std::string lost_for;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // One copy is enough: until Check sets the state to up, Lost returns early and leaves hold_
    // and why_ alone.
    hold = hold_;
    lost_for = why_;
  }
  milliseconds pause = options_.first_pause;
  int probes = 0;
  // When the answers in a row began; none after a probe that failed.
  std::optional<Clock::time_point> answering_since;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Tested under the same lock as the write below, and again after the probe; overwriting
      // kStopped would keep this thread running while Stop waits to join it.
      if (state_.load() == State::kStopped) return false;
      state_ = answering_since ? State::kHolding : State::kChecking;
    }
    std::string why;
    const bool answered = probe_(&why);
    ++probes;
    const Clock::time_point now = Clock::now();
    const bool was_holding = answering_since.has_value();
    if (!answered) {
      answering_since.reset();
    } else if (!answering_since) {
      answering_since = now;
    }
    // A hold of 0 is met by the first answer. With 1000 ms, answers at 0, 400 and 1000 ms end it
    // at the third.
    const bool held = answered && now - *answering_since >= hold;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (state_.load() == State::kStopped) return false;
      state_ = held ? State::kUp : answered ? State::kHolding : State::kAway;
      if (held) back_at_ = now;
    }
    if (held) {
      LOG(WARNING) << name_ << " answers again after " << probes << " probe(s) over a hold of "
                   << hold.count() << " ms; it was lost: " << lost_for;
      return true;
    }
    if (answered) {
      // Asked again within the hold, so that a store that fails meanwhile starts it again.
      const auto left = std::chrono::ceil<milliseconds>(hold - (now - *answering_since));
      // The time left is rounded up to whole milliseconds, so 0.4 ms to go waits 1 ms instead of
      // probing again at once.
      if (!Pause(std::min(left, options_.longest_pause))) return false;
      continue;
    }
    // The first failure says why, and one that ends a hold; the others would repeat it every
    // pause.
    if (probes == 1 || was_holding) LOG(WARNING) << name_ << " still away: " << why;
    if (!Pause(pause)) return false;
    pause = std::min(pause * 2, options_.longest_pause);
  }
}

}  // namespace vantor2
