/*
 * Picks the loop figures out of the server's log text, in the order logged, and finds the first
 * and last of them within a time window.
 */
#include "e2esupport/loop_samples.h"

#include <cstdio>
#include <sstream>

std::vector<LoopSample> LoopSamples(const std::string& log) {
  std::vector<LoopSample> samples;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("loop figures ");
    if (at == std::string::npos) continue;
    long long steady_us = 0;
    unsigned long long mysql = 0;
    unsigned long long redis = 0;
    unsigned long long blocked_us = 0;
    unsigned long long mysql_timeouts = 0;
    unsigned long long redis_timeouts = 0;
    unsigned long long longest_us = 0;
    // A line that breaks off before the last figure converts fewer than seven fields and is
    // dropped whole, so no sample mixes read values with leftover zeros.
    if (std::sscanf(line.c_str() + at,
                    "loop figures steady_us:%lld mysql:%llu redis:%llu blocked_us:%llu "
                    "mysql_timeouts:%llu redis_timeouts:%llu longest_us:%llu",
                    &steady_us, &mysql, &redis, &blocked_us, &mysql_timeouts, &redis_timeouts,
                    &longest_us) != 7) {
      continue;
    }
    LoopSample sample;
    // The count is taken as microseconds since the steady clock's epoch, so it compares with a
    // test's own times only if both come from one machine's clock.
    sample.at = std::chrono::steady_clock::time_point(std::chrono::microseconds(steady_us));
    sample.mysql = mysql;
    sample.redis = redis;
    sample.blocked_us = blocked_us;
    sample.mysql_timeouts = mysql_timeouts;
    sample.redis_timeouts = redis_timeouts;
    sample.longest_us = longest_us;
    samples.push_back(sample);
  }
  return samples;
}

LoopSpan SpanWithin(const std::vector<LoopSample>& samples,
                    std::chrono::steady_clock::time_point from,
                    std::chrono::steady_clock::time_point to) {
  LoopSpan span;
  int inside = 0;
  for (const LoopSample& sample : samples) {
    // Both bounds are inclusive: of samples at 1, 2, 3 and 4 s, a window from 2 to 3 s gives first
    // 2 and last 3.
    if (sample.at < from || sample.at > to) continue;
    if (inside++ == 0) span.first = sample;
    span.last = sample;
  }
  // A lone sample is both first and last and spans no time, so it doesn't count as found.
  span.found = inside >= 2;
  return span;
}
