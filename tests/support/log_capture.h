#pragma once
// Captures glog output while alive, so tests can assert exact log lines.

#include <glog/logging.h>

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class LogCapture : public google::LogSink {
 public:
  struct Entry {
    google::LogSeverity severity;
    std::string message;  // the text as logged, without glog's own prefix
  };

  LogCapture();            // starts capturing
  ~LogCapture() override;  // stops capturing
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void send(google::LogSeverity severity, const char* full_filename, const char* base_filename,
            int line, const struct ::tm* tm_time, const char* message, size_t message_len) override;

  // A copy of everything captured so far, in order.
  std::vector<Entry> Entries() const;
  // Entries without the slow-call lines of the time tracer ("(TIME_TRACER_V2 cost:"), which
  // appear or not with the machine's load: what a test counts exactly around real services.
  std::vector<Entry> Reports() const;
  // Number of captured lines of `severity` whose text contains `needle`.
  int Count(google::LogSeverity severity, const std::string& needle) const;
  // True when some line of any severity contains `needle`.
  bool Contains(const std::string& needle) const;
  // All captured text, one line per entry (for failure messages).
  std::string Dump() const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::vector<Entry> entries_;
};

}  // namespace testsupport
