#include "vantor2/store_watch.h"

#include <glog/logging.h>

#include <algorithm>
#include <utility>

namespace vantor2 {

const char* ToString(StoreWatch::State state) {
  switch (state) {
    case StoreWatch::State::kUp:
      return "up";
    case StoreWatch::State::kAway:
      return "away";
    case StoreWatch::State::kChecking:
      return "checking";
    case StoreWatch::State::kStopped:
      return "stopped";
  }
  return "?";
}

StoreWatch::StoreWatch(std::string name, Probe probe, std::function<void()> back)
    : StoreWatch(std::move(name), std::move(probe), std::move(back), Options()) {}

StoreWatch::StoreWatch(std::string name, Probe probe, std::function<void()> back, Options options)
    : name_(std::move(name)),
      probe_(std::move(probe)),
      back_(std::move(back)),
      options_(options),
      thread_(&StoreWatch::Run, this) {}

StoreWatch::~StoreWatch() { Stop(); }

void StoreWatch::Lost(const std::string& why) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (state_.load() != State::kUp) return;
    state_ = State::kAway;
    why_ = why;
  }
  LOG(ERROR) << name_
             << " away, its calls on the event loop are refused until it answers again: " << why;
  changed_.notify_all();
}

void StoreWatch::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    state_ = State::kStopped;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool StoreWatch::Pause(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> lock(mu_);
  return !changed_.wait_for(lock, pause, [this] { return state_.load() == State::kStopped; });
}

void StoreWatch::Run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      changed_.wait(lock, [this] { return state_.load() != State::kUp; });
      if (state_.load() == State::kStopped) return;
    }
    std::chrono::milliseconds pause = options_.first_pause;
    int probes = 0;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (state_.load() == State::kStopped) return;
        state_ = State::kChecking;
      }
      std::string why;
      const bool answered = probe_(&why);
      ++probes;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (state_.load() == State::kStopped) return;
        state_ = answered ? State::kUp : State::kAway;
      }
      if (answered) break;
      // The first failure says why; the following ones would repeat it every pause.
      if (probes == 1) LOG(WARNING) << name_ << " still away: " << why;
      if (!Pause(pause)) return;
      pause = std::min(pause * 2, options_.longest_pause);
    }
    LOG(WARNING) << name_ << " answers again after " << probes << " probe(s)";
    if (back_) back_();
  }
}

}  // namespace vantor2
