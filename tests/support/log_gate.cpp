#include "support/log_gate.h"

namespace testsupport {
namespace {

// The gate whose line this thread has just written: glog calls WaitTillSent on the same thread
// once the line is out and its lock released.
thread_local LogGate* stop_at = nullptr;

}  // namespace

LogGate::LogGate(std::string needle) : needle_(std::move(needle)) { google::AddLogSink(this); }

LogGate::~LogGate() {
  Open();
  google::RemoveLogSink(this);
}

bool LogGate::WaitUntilHeld(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, limit, [this] { return held_; });
}

void LogGate::Open() {
  std::lock_guard<std::mutex> lock(mu_);
  open_ = true;
  changed_.notify_all();
}

void LogGate::send(google::LogSeverity, const char*, const char*, int, const struct ::tm*,
                   const char* message, size_t message_len) {
  std::lock_guard<std::mutex> lock(mu_);
  if (chosen_ || open_) return;
  if (std::string(message, message_len).find(needle_) == std::string::npos) return;
  chosen_ = true;
  stop_at = this;
}

void LogGate::WaitTillSent() {
  if (stop_at != this) return;
  stop_at = nullptr;
  std::unique_lock<std::mutex> lock(mu_);
  held_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return open_; });
}

}  // namespace testsupport
