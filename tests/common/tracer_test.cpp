// The SQL log sink: packets handed to a recording gateway sender.
#include "Common/Tracer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/game_client.pb.h"
#include "support/log_capture.h"
#include "vantor2/stream.h"

namespace {

using testsupport::LogCapture;

// Stands in for the gateway connector: keeps the bytes of every packet offered, and takes
// them only while a gateway is "up".
class RecordingGateways {
 public:
  Tracer::SendFunction Sender() {
    return [this](vantor2::Stream& packet) {
      const vantor2::NativeStream& bytes = packet.GetNativeStream();
      offered_.emplace_back(bytes.buffer_, bytes.GetSize());
      return up_;
    };
  }
  void GoDown() { up_ = false; }
  void GoUp() { up_ = true; }
  const std::vector<std::string>& offered() const { return offered_; }

 private:
  bool up_ = true;
  std::vector<std::string> offered_;
};

class TracerTest : public ::testing::Test {
 protected:
  TracerTest() { tracer_.SetSender(gateways_.Sender()); }

  RecordingGateways gateways_;
  Tracer tracer_;
  LogCapture log_;
};

// The routing head to the logger: src {type 0, id 0}, dst {type 4, is_broad true}.
const std::string kLoggerHead("\x0a\x04\x08\x00\x10\x00\x12\x04\x08\x04\x10\x01", 12);

TEST_F(TracerTest, ShortStatementPacketBytes) {
  tracer_.WriteLog("SELECT 1");
  ASSERT_EQ(1u, gateways_.offered().size());
  const std::string expected = std::string("QS\x1e\x00\xb9\x0b", 6) +  // body 30, cmd 3001
                               std::string("\x0c\x00\x00\x00", 4) + kLoggerHead +  // block 1
                               std::string("\x0a\x00\x00\x00", 4) +      // block 2: 10 bytes
                               std::string("\x0a\x08", 2) + "SELECT 1";  // sql = 1
  EXPECT_EQ(expected, gateways_.offered()[0]);
  EXPECT_TRUE(log_.Entries().empty()) << log_.Dump();
}

// Block 2 starts after the 6-byte header and the 16 bytes of block 1.
TEST_F(TracerTest, EmptyStatementStillCarriesTheSqlField) {
  tracer_.WriteLog("");
  ASSERT_EQ(1u, gateways_.offered().size());
  EXPECT_EQ(std::string("\x02\x00\x00\x00\x0a\x00", 6), gateways_.offered()[0].substr(22));
}

TEST_F(TracerTest, LargestStatementGoesWholeAndOneMoreByteIsLogged) {
  const std::string largest(16355, 'x');
  EXPECT_EQ(largest.size(), Tracer::LongestRecord());
  tracer_.WriteLog(largest);
  ASSERT_EQ(1u, gateways_.offered().size());
  EXPECT_EQ(16384u, gateways_.offered()[0].size());
  EXPECT_EQ(largest, gateways_.offered()[0].substr(16384 - largest.size()));

  const std::string too_long = largest + "y";
  tracer_.WriteLog(too_long);
  EXPECT_EQ(1u, gateways_.offered().size());  // nothing offered
  EXPECT_EQ(1, log_.Count(google::GLOG_ERROR,
                          "(ERROR) WriteLog|record does not fit one packet, not sent, size:16356, "
                          "sql:" +
                              too_long))
      << log_.Dump();
}

// Records lost while no gateway takes them are logged once per outage, with their number
// when it ends, and never with their text.
TEST_F(TracerTest, AnOutageIsLoggedOnceWithTheNumberOfRecordsLost) {
  gateways_.GoDown();
  tracer_.WriteLog("INSERT INTO `gold_log` VALUES ('secret 1')");
  tracer_.WriteLog("INSERT INTO `gold_log` VALUES ('secret 2')");
  tracer_.SendMsgToLogger(1389, nullptr);
  EXPECT_EQ(log_.Count(google::GLOG_ERROR,
                       "(ERROR) WriteLog|no gateway took the record, lost, size:42; the records "
                       "lost are counted until a gateway takes them again"),
            1)
      << log_.Dump();
  EXPECT_EQ(log_.Entries().size(), 1u) << log_.Dump();

  gateways_.GoUp();
  tracer_.WriteLog("SELECT 1");
  tracer_.WriteLog("SELECT 2");
  EXPECT_EQ(gateways_.offered().size(), 5u);
  EXPECT_EQ(log_.Count(google::GLOG_ERROR,
                       "(ERROR) Send|a gateway takes the records again, lost while none did:3"),
            1)
      << log_.Dump();
  EXPECT_EQ(log_.Entries().size(), 2u) << log_.Dump();
  EXPECT_FALSE(log_.Contains("secret")) << log_.Dump();

  // The next outage is a new one.
  gateways_.GoDown();
  tracer_.SendMsgToLogger(3002, nullptr);
  EXPECT_EQ(log_.Count(google::GLOG_ERROR,
                       "(ERROR) SendMsgToLogger|no gateway took the record, lost, cmd:3002;"),
            1)
      << log_.Dump();

  Tracer unconnected;  // no sender yet: every record counts as lost
  unconnected.WriteLog("UPDATE t SET a = 1");
  EXPECT_EQ(log_.Count(google::GLOG_ERROR, "(ERROR) WriteLog|no gateway took the record"), 2);
}

// At start-up the records written before the first gateway link exists (what the start-up
// refund pays back) wait for it and go out first, in order; once a gateway took them, records
// that no gateway takes are lost again. Nothing waiting is counted or logged as lost.
TEST_F(TracerTest, RecordsWrittenBeforeTheFirstGatewayWaitForIt) {
  struct Case {
    const char* what;
    bool by_registration;  // the server's registration answer sends them, not a later record
  };
  for (const Case& c : {Case{"a later record", false}, Case{"the registration", true}}) {
    SCOPED_TRACE(c.what);
    RecordingGateways gateways;
    Tracer tracer;
    tracer.SetSender(gateways.Sender());
    gateways.GoDown();
    tracer.HoldUntilSent();
    tracer.WriteLog("UPDATE refund_one");
    tracer.WriteLog("UPDATE refund_two");
    const size_t before_up = gateways.offered().size();
    gateways.GoUp();
    if (c.by_registration) {
      tracer.SendHeld();
    } else {
      tracer.WriteLog("UPDATE later");
    }
    std::vector<std::string> out;
    for (size_t i = before_up; i < gateways.offered().size(); ++i) {
      for (const char* name : {"refund_one", "refund_two", "later"}) {
        if (gateways.offered()[i].find(name) != std::string::npos) out.push_back(name);
      }
    }
    const std::vector<std::string> expected =
        c.by_registration ? std::vector<std::string>{"refund_one", "refund_two"}
                          : std::vector<std::string>{"refund_one", "refund_two", "later"};
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(log_.Contains("no gateway took the record")) << log_.Dump();

    // The holding is over: an outage loses records again.
    gateways.GoDown();
    tracer.WriteLog("UPDATE during_an_outage");
    gateways.GoUp();
    tracer.SendHeld();
    tracer.WriteLog("UPDATE after_it");
    EXPECT_EQ(log_.Count(google::GLOG_ERROR, "(ERROR) Send|a gateway takes the records again, "
                                             "lost while none did:1"),
              1)
        << log_.Dump();
    log_.Clear();
  }
}

TEST_F(TracerTest, MessagesToTheLogger) {
  tracer_.SendMsgToLogger(1389, nullptr);
  proto::CProtoReqWriteLog message;
  message.set_sql("x");
  tracer_.SendMsgToLogger(3002, &message);
  ASSERT_EQ(2u, gateways_.offered().size());
  EXPECT_EQ(std::string("QS\x14\x00\x6d\x05\x0c\x00\x00\x00", 10) + kLoggerHead +
                std::string("\x00\x00\x00\x00", 4),
            gateways_.offered()[0]);
  EXPECT_EQ(std::string("\xba\x0b", 2), gateways_.offered()[1].substr(4, 2));
  EXPECT_EQ(std::string("\x03\x00\x00\x00\x0a\x01x", 7), gateways_.offered()[1].substr(22));
}

}  // namespace
