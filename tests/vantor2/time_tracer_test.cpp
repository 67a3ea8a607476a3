// Scope timers: the threshold (exactly the limit stays silent), the span format, the lines.

#include "vantor2/time_tracer.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.h"

namespace vantor2 {
namespace {

// Records what the tracer measured, and that the tracer deleted it.
class RecordingHelper : public DumpHelper {
 public:
  // Both pointers are borrowed, and the destructor still writes through one of them, so their
  // targets must outlive the helper.
  RecordingHelper(long long* delay, bool* deleted) : delay_(delay), deleted_(deleted) {}
  ~RecordingHelper() override { *deleted_ = true; }
  void dump(std::chrono::microseconds delay) override { *delay_ = delay.count(); }

 private:
  long long* delay_;
  bool* deleted_;
};

// Limit and delay are both in microseconds, while the span is printed in seconds with six
// decimals: 7 becomes 0.000007.
TEST(SimpleDumpHelperTest, LogsOnlyAboveTheLimit) {
  struct Case {
    int limit;
    long long delay;
    const char* span;  // null: nothing is logged
  };
  const Case cases[] = {
      {100000, 100000, nullptr},  {100000, 100001, "0.100001"}, {0, 0, nullptr},
      {0, 7, "0.000007"},         {0, 123, "0.000123"},         {0, 1000000, "1.000000"},
      {0, 12500000, "12.500000"}, {100, 2500000, "2.500000"},   {5, -3, nullptr},
      {0, 9999999, "9.999999"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps a line logged by an earlier case from failing a silent
    // one.
    testsupport::LogCapture log;
    SimpleDumpHelper helper("tag", c.limit);
    helper.dump(std::chrono::microseconds(c.delay));
    const std::string context = std::to_string(c.limit) + "/" + std::to_string(c.delay);
    if (c.span == nullptr) {
      EXPECT_FALSE(log.Contains("TIME_TRACE")) << context;
    } else {
      EXPECT_EQ(log.Count(google::GLOG_INFO, std::string("TIME_TRACE name=tag, Span=") + c.span), 1)
          << context << "\n"
          << log.Dump();
    }
  }
}

TEST(SimpleDumpHelperTest, AppendsTheExtraText) {
  testsupport::LogCapture log;
  SimpleDumpHelper helper("OnMessage", 0);
  helper.stream() << "cmd:=" << 12;
  helper.dump(std::chrono::microseconds(5));
  const auto entries = log.Entries();
  // Stops the test here on a wrong count, since entries[0] would be out of range on an empty list.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].message, "TIME_TRACE name=OnMessage, Span=0.000005, cmd:=12");
}

TEST(TimeTracerTest, HandsTheElapsedMicrosecondsToItsHelperAndDeletesIt) {
  // No real measurement gives -1, so the final check also fails if dump() never ran.
  long long delay = -1;
  bool deleted = false;
  {
    // The tracer owns the raw helper. Closing this block destroys the tracer, which reports the
    // delay and deletes the helper.
    TimeTracer tracer(new RecordingHelper(&delay, &deleted));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
  // Only a lower bound, because sleep_for may last longer than asked.
  EXPECT_GE(delay, 3000);
}

TEST(TimeTracerV2Test, LimitIsComparedInSinglePrecision) {
  struct Case {
    long long micros;
    float max_time;
    bool over;
  };
  // 0.01f is slightly below 0.01, so comparing 10000 us in double precision would count as over;
  // rounded to float, both sides are equal.
  const Case cases[] = {
      {10000, 0.01f, false},  {10001, 0.01f, true},  {10500, 0.01f, true},
      {1000000, 1.0f, false}, {1000001, 1.0f, true}, {0, 0.0f, false},
      {1, 0.0f, true},        {2000000, 1.0f, true}, {100000, 0.1f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trace_detail::OverLimit(c.micros, c.max_time), c.over)
        << c.micros << " us against " << c.max_time << " s";
  }
}

TEST(TimeTracerV2Test, CostLine) {
  EXPECT_EQ(trace_detail::CostLine(10500, ""), "(TIME_TRACER_V2 cost:0.010500S)");
  EXPECT_EQ(trace_detail::CostLine(2000123, "select 1"), "(TIME_TRACER_V2 cost:2.000123S)select 1");
}

TEST(TimeTracerV2Test, LogsOneWarningLineWhenOverTheLimit) {
  testsupport::LogCapture log;
  {
    // Limits are in seconds: the 3 ms sleep passes 1 ms but stays far below 1000 s.
    TimeTracerV2 slow("select 1", 0.001f);
    TimeTracerV2 fast("select 2", 1000.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  const auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 1u) << log.Dump();
  const auto& entry = entries[0];
  EXPECT_EQ(entry.severity, google::GLOG_WARNING);
  // rfind from position 0 is a prefix test; it leaves the later digits open, as the sleep's length
  // varies.
  EXPECT_EQ(entry.message.rfind("(TIME_TRACER_V2 cost:0.0", 0), 0u) << entry.message;
  // "S)select 1" is exactly 10 characters long.
  EXPECT_EQ(entry.message.substr(entry.message.size() - 10), "S)select 1");
}

}  // namespace
}  // namespace vantor2
