// What the start-up tells of Redis's persistence, read from a Redis of the test's own set each
// way: a setting under which a crash may lose an acknowledged write is named in one ERROR line,
// the safe one gives no line, and settings Redis will not show give one line saying so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/RedisAside.h"
#include "Common/RedisPersistence.h"
#include "support/log_capture.h"
#include "support/private_redis_server.h"
#include "support/service_test.h"

namespace {

using testsupport::LogCapture;
using testsupport::PrivateRedisServer;

redis::Command Set(const char* name, const char* value) { return {"CONFIG", "SET", name, value}; }

TEST(RedisPersistenceTest, OneLineNamesASettingThatMayLoseAcknowledgedWritesOrSaysNoneWasRead) {
  struct Case {
    const char* what;
    std::vector<redis::Command> set;  // on the server before the check
    const char* line;  // what the one line holds; "" for no line
  };
  const Case cases[] = {
      {"Redis's defaults: no append-only file",
       {Set("appendonly", "no"), Set("appendfsync", "everysec")},
       "appendonly:no"},
      {"an append-only file written to disk every second",
       {Set("appendonly", "yes"), Set("appendfsync", "everysec")},
       "appendfsync:everysec"},
      {"an append-only file written to disk before every answer",
       {Set("appendonly", "yes"), Set("appendfsync", "always")},
       ""},
      {"CONFIG not allowed to the server's user",
       {{"ACL", "SETUSER", "default", "-config"}},
       "not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateRedisServer server;
    std::string error;
    if (!server.Start(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
    std::vector<redis::Reply> replies;
    ASSERT_TRUE(redis::AsideLink({"127.0.0.1", server.port(), ""}).Run(c.set, &replies, &error))
        << error;
    for (const redis::Reply& reply : replies) ASSERT_FALSE(reply.IsError()) << reply.AsString();
    redis::Client client;
    ASSERT_TRUE(client.Connect("127.0.0.1", server.port(), redis::ConnectOptions(), &error))
        << error;

    LogCapture log;
    redis::CheckPersistence(client);
    const std::vector<LogCapture::Entry> lines = log.Reports();
    if (*c.line == '\0') {
      EXPECT_TRUE(lines.empty()) << log.Dump();
      continue;
    }
    ASSERT_EQ(1u, lines.size()) << log.Dump();
    EXPECT_EQ(google::GLOG_ERROR, lines[0].severity) << lines[0].message;
    EXPECT_NE(std::string::npos, lines[0].message.find(c.line)) << lines[0].message;
  }
}

}  // namespace
