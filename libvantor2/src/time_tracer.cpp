/*
 * Measures the lifetime of a tracer object and logs it from the destructor. TimeTracer passes the
 * elapsed time to the helper it was given, and SimpleDumpHelper logs it when it exceeds a limit in
 * microseconds; TimeTracerV2 does its own check against a limit in seconds. Both read the system
 * clock, so a span can be negative if that clock is set back.
 */
#include "vantor2/time_tracer.h"

#include <glog/logging.h>

#include <cstdio>

namespace vantor2 {

namespace {

long long MicrosSince(std::chrono::system_clock::time_point start) {
  const auto elapsed = std::chrono::system_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000;
}

}  // namespace

namespace trace_detail {

// Pads to seven digits so that one always stands before the point: 1500 becomes 0001500, then
// 0.001500. The sign is kept apart so that padding can't land before it.
std::string FormatSpan(long long micros) {
  std::string sign = micros < 0 ? "-" : "";
  std::string digits = std::to_string(micros < 0 ? -micros : micros);
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  digits.insert(digits.size() - 6, 1, '.');
  return sign + digits;
}

// max_time is in seconds: 0.5 allows 500000 microseconds, and a span exactly at the limit is not
// over it.
bool OverLimit(long long micros, float max_time) {
  return static_cast<float>(micros) > 1000000.0f * max_time;
}

std::string CostLine(long long micros, const std::string& ext_log) {
  char cost[64];
  std::snprintf(cost, sizeof(cost), "%.6f", static_cast<double>(micros) / 1000000);
  return "(TIME_TRACER_V2 cost:" + std::string(cost) + "S)" + ext_log;
}

}  // namespace trace_detail

SimpleDumpHelper::SimpleDumpHelper(const std::string& tag, int alarm_upper_limited)
    : tag_(tag), alarm_upper_limited_(alarm_upper_limited), stream_(nullptr) {}

SimpleDumpHelper::~SimpleDumpHelper() { delete stream_; }

std::stringstream& SimpleDumpHelper::stream() {
  // Created on first use; a helper nobody wrote to logs no extra text.
  if (stream_ == nullptr) stream_ = new std::stringstream();
  return *stream_;
}

void SimpleDumpHelper::dump(std::chrono::microseconds delay) {
  if (delay.count() <= alarm_upper_limited_) return;
  LOG(INFO) << "TIME_TRACE name=" << tag_ << ", Span=" << trace_detail::FormatSpan(delay.count())
            << (stream_ != nullptr ? ", " + stream_->str() : std::string());
}

// Takes ownership of `helper`, which must be non-null and come from new: the destructor calls it
// and then deletes it.
TimeTracer::TimeTracer(DumpHelper* helper)
    : helper_(helper), timer_(std::chrono::system_clock::now()) {}

TimeTracer::~TimeTracer() {
  helper_->dump(std::chrono::microseconds(MicrosSince(timer_)));
  delete helper_;
}

TimeTracerV2::TimeTracerV2(const std::string& log, float max_time)
    : ext_log_(log), begin_time_(std::chrono::system_clock::now()), max_time_(max_time) {}

TimeTracerV2::~TimeTracerV2() {
  const long long micros = MicrosSince(begin_time_);
  if (trace_detail::OverLimit(micros, max_time_)) {
    LOG(WARNING) << trace_detail::CostLine(micros, ext_log_);
  }
}

}  // namespace vantor2
