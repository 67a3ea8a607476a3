/*
 * Registers itself as a glog sink for its lifetime and keeps each logged message with its severity
 * in a list. glog calls `send` on whichever thread logs while the test reads from its own, so the
 * list is touched under the mutex throughout. Readers return copies or results computed under the
 * lock, which stay valid as logging goes on.
 */
#include "support/log_capture.h"

namespace testsupport {

LogCapture::LogCapture() { google::AddLogSink(this); }

LogCapture::~LogCapture() { google::RemoveLogSink(this); }

void LogCapture::send(google::LogSeverity severity, const char*, const char*, int,
                      const struct ::tm*, const char* message, size_t message_len) {
  std::lock_guard<std::mutex> lock(mu_);
  // glog passes a pointer and a length without a promised terminating zero, so the length bounds
  // the copy.
  entries_.push_back(Entry{severity, std::string(message, message_len)});
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_;
}

std::vector<LogCapture::Entry> LogCapture::Reports() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Entry> out;
  for (const Entry& e : entries_) {
    if (e.message.find("(TIME_TRACER_V2 cost:") == std::string::npos) out.push_back(e);
  }
  return out;
}

int LogCapture::Count(google::LogSeverity severity, const std::string& needle) const {
  std::lock_guard<std::mutex> lock(mu_);
  int n = 0;
  for (const Entry& e : entries_) {
    if (e.severity == severity && e.message.find(needle) != std::string::npos) ++n;
  }
  return n;
}

bool LogCapture::Contains(const std::string& needle) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (const Entry& e : entries_) {
    if (e.message.find(needle) != std::string::npos) return true;
  }
  return false;
}

std::string LogCapture::Dump() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::string out;
  for (const Entry& e : entries_) {
    out += google::GetLogSeverityName(e.severity);
    out += ": ";
    out += e.message;
    out += '\n';
  }
  return out;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  entries_.clear();
}

}  // namespace testsupport
