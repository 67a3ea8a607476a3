// Reading the gateways' entries in Redis: each entry on its own, a bad one never costs the
// others.
#include <gtest/gtest.h>

#include "Common/GatewayList.h"
#include "support/log_capture.h"

namespace {

// When parses is false, host and port say nothing about the result: the loop then compares the
// item with its starting value instead.
struct EntryCase {
  const char* entry;
  bool parses;
  const char* host;
  int port;
};

TEST(GatewayListTest, ReadsOneEntry) {
  // The port may be a number or a string of digits, from 1 to 65535, so 0 and 65536 are both
  // refused. The address must be a non-empty string, and the order of the keys and extra keys such
  // as name do not matter.
  const EntryCase cases[] = {
      {R"({"listen_server_ip":"10.0.0.7","listen_server_port":9000})", true, "10.0.0.7", 9000},
      {R"({"listen_server_port":9000,"name":"gw1","listen_server_ip":"10.0.0.7"})", true,
       "10.0.0.7", 9000},
      {R"({"listen_server_ip":"10.0.0.7","listen_server_port":"9001"})", true, "10.0.0.7", 9001},
      {R"({"listen_server_ip":"10.0.0.7","listen_server_port":65535})", true, "10.0.0.7", 65535},
      {R"({"listen_server_ip":"10.0.0.7"})", false, "", 0},
      {R"({"listen_server_port":9000})", false, "", 0},
      {R"({"listen_server_ip":"","listen_server_port":9000})", false, "", 0},
      {R"({"listen_server_ip":7,"listen_server_port":9000})", false, "", 0},
      {R"({"listen_server_ip":"10.0.0.7","listen_server_port":0})", false, "", 0},
      {R"({"listen_server_ip":"10.0.0.7","listen_server_port":65536})", false, "", 0},
      {R"({"listen_server_ip":"10.0.0.7","listen_server_port":"abc"})", false, "", 0},
      {R"({"listen_server_ip":"10.0.0.7","listen_server_port":[9000]})", false, "", 0},
      {R"(["10.0.0.7",9000])", false, "", 0},
      {R"({"listen_server_ip":"10.0.0.7","listen_server_port":90)", false, "", 0},
      {"", false, "", 0},
  };
  for (const EntryCase& c : cases) {
    // Starts from a value that no row expects, so a parse that fails after filling in only the
    // host or only the port shows up below.
    IpItem item{"untouched", 1};
    EXPECT_EQ(ParseGatewayEntry(c.entry, &item), c.parses) << c.entry;
    if (c.parses) {
      EXPECT_EQ(item, (IpItem{c.host, c.port})) << c.entry;
    } else {
      EXPECT_EQ(item, (IpItem{"untouched", 1})) << c.entry;
    }
  }
}

TEST(GatewayListTest, EntryWrittenForAGatewayReadsBack) {
  IpItem item;
  // Ties the writer to the reader: a change to the keys or the port's form in GatewayEntry alone
  // breaks this.
  ASSERT_TRUE(ParseGatewayEntry(GatewayEntry("127.0.0.1", 40123), &item));
  EXPECT_EQ(item, (IpItem{"127.0.0.1", 40123}));
}

TEST(GatewayListTest, ABadEntryIsSkippedAndTheRestKept) {
  testsupport::LogCapture log;
  const std::vector<IpItem> items = ParseGatewayList({
      GatewayEntry("10.0.0.1", 1),
      "garbage",
      GatewayEntry("10.0.0.2", 2),
      R"({"listen_server_ip":"10.0.0.3"})",
      GatewayEntry("10.0.0.1", 1),
  });
  EXPECT_EQ(items, (std::vector<IpItem>{{"10.0.0.1", 1}, {"10.0.0.2", 2}, {"10.0.0.1", 1}}))
      << "duplicates are the connector's to fold";
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "ReadGatewayCfg|parse failed, entry:=garbage"), 1);
  EXPECT_EQ(log.Count(google::GLOG_ERROR, "parse failed"), 2);
}

}  // namespace
