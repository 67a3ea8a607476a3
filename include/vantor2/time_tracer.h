#pragma once
// Scope timers that log a line only when the time between their construction and destruction
// exceeds a limit. They measure and log; they never interrupt anything.
//
//   vantor2::TimeTracer t(new vantor2::SimpleDumpHelper("OnMessage", 100 *
//   TimeTracer::MILLISECOND)); vantor2::TimeTracerV2 t2(sql, 1.0f);

#include <chrono>
#include <ctime>
#include <sstream>
#include <string>

namespace vantor2 {

// What a TimeTracer does with the measured time.
class DumpHelper {
 public:
  virtual ~DumpHelper() = default;
  virtual void dump(std::chrono::microseconds delay) = 0;
};

// Logs at INFO "TIME_TRACE name=<tag>, Span=<seconds with six decimals>" when the delay is
// strictly above the limit (in microseconds).
class SimpleDumpHelper : public DumpHelper {
 public:
  SimpleDumpHelper(const std::string& tag, int alarm_upper_limited);
  ~SimpleDumpHelper() override;

  void dump(std::chrono::microseconds delay) override;
  // Extra text appended to the line as ", <text>"; created on first call, owned by the helper.
  std::stringstream& stream();

 private:
  std::string tag_;
  const time_t alarm_upper_limited_;
  std::stringstream* stream_;
};

// Measures its own lifetime and hands the whole microseconds to its helper when it ends.
class TimeTracer {
 public:
  // Limits are written in microseconds.
  static constexpr time_t SECOND = 1000000;
  static constexpr time_t MILLISECOND = 1000;
  static constexpr time_t MICROSECOND = 1;

  // Takes ownership of `helper`, which must not be null, and starts the clock.
  explicit TimeTracer(DumpHelper* helper);
  ~TimeTracer();
  TimeTracer(const TimeTracer&) = delete;
  TimeTracer& operator=(const TimeTracer&) = delete;

 private:
  DumpHelper* helper_;
  std::chrono::system_clock::time_point timer_;
};

// Logs at WARNING "(TIME_TRACER_V2 cost:<seconds, six decimals>S)<log>" when its lifetime
// exceeds `max_time` seconds: slowness is worth a look, it is no fault.
class TimeTracerV2 {
 public:
  TimeTracerV2(const std::string& log, float max_time);
  ~TimeTracerV2();
  TimeTracerV2(const TimeTracerV2&) = delete;
  TimeTracerV2& operator=(const TimeTracerV2&) = delete;

 private:
  std::string ext_log_;
  std::chrono::system_clock::time_point begin_time_;
  float max_time_;
};

namespace trace_detail {
// Microseconds as seconds with six decimals and at least one digit before the point.
std::string FormatSpan(long long micros);
// Whether `micros` is over `max_time` seconds, compared in single precision as the limit is
// given, so that a span of exactly the limit is not over it.
bool OverLimit(long long micros, float max_time);
// The line TimeTracerV2 writes for a span of `micros`.
std::string CostLine(long long micros, const std::string& ext_log);
}  // namespace trace_detail

}  // namespace vantor2
