#pragma once
// Holds a thread at a chosen moment of its work: the first thread that logs a line containing
// the needle stops right after writing it, until the gate is opened. A test thus puts another
// thread's steps in the order it wants to try, without sleeping, wherever the code logs.
//
// Only the thread that wrote the line waits, after glog has let go of its own lock, so every
// other thread goes on logging; adding or removing a log sink waits until the gate opens. The
// gate opens, at the latest, when it is destroyed.

#include <glog/logging.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace testsupport {

class LogGate : public google::LogSink {
 public:
  explicit LogGate(std::string needle);  // starts watching
  ~LogGate() override;                   // opens the gate, stops watching
  LogGate(const LogGate&) = delete;
  LogGate& operator=(const LogGate&) = delete;

  // Waits until a thread is held (true) or `limit` passed (false).
  bool WaitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Lets the held thread go on; no thread is held from now on.
  void Open();

  void send(google::LogSeverity severity, const char* full_filename, const char* base_filename,
            int line, const struct ::tm* tm_time, const char* message, size_t message_len) override;
  void WaitTillSent() override;

 private:
  const std::string needle_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool chosen_ = false;  // a thread wrote the line and is to stop
  bool held_ = false;    // it stopped
  bool open_ = false;
};

}  // namespace testsupport
