// Commands sent together against a private Redis server: one wait of the loop for all of
// them, each reply checked on its own, and a frozen server's missing replies told apart from
// the replies of the commands that follow.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Common/RedisPipeline.h"
#include "support/private_redis_server.h"
#include "support/service_test.h"
#include "vantor2/blocking_calls.h"

namespace {

using std::chrono::milliseconds;

class RedisPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!server_.Start(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
    redis::ConnectOptions options;
    options.reply_timeout = milliseconds(300);
    options.io_timeout = milliseconds(60000);  // a frozen server is waited out, not dropped
    ASSERT_TRUE(client_.Connect("127.0.0.1", server_.port(), options, &error)) << error;
  }

  testsupport::PrivateRedisServer server_;
  redis::Client client_;
};

TEST_F(RedisPipelineTest, EveryCommandGetsItsOwnReplyInOneWait) {
  ASSERT_EQ("OK", client_.Call({"SET", "plain", "text"}).AsString());
  vantor2::BlockingCalls::MarkLoopThread();
  const uint64_t waits = vantor2::BlockingCalls::Read().redis;

  RedisPipeline pipeline(&client_);
  const size_t first = pipeline.Add({"HMSET", "record:1", "fund", "10.0"});
  const size_t wrong = pipeline.Add({"HMSET", "plain", "fund", "20.0"});  // not a hash
  const size_t last = pipeline.Add({"HMSET", "record:3", "fund", "30.0"});
  pipeline.Run();

  EXPECT_EQ(waits + 1, vantor2::BlockingCalls::Read().redis);
  EXPECT_EQ("OK", pipeline.ReplyOf(first).AsString());
  EXPECT_TRUE(pipeline.ReplyOf(wrong).IsError());
  EXPECT_NE(std::string::npos, pipeline.ReplyOf(wrong).AsString().find("WRONGTYPE"));
  // A failed command stops nothing after it.
  EXPECT_EQ("OK", pipeline.ReplyOf(last).AsString());
  EXPECT_EQ("30.0", client_.Call({"HGET", "record:3", "fund"}).AsString());
}

TEST_F(RedisPipelineTest, RepliesThatDoNotComeInTimeAreErrorsAndNeverTakenForLaterOnes) {
  ASSERT_EQ("PONG", client_.Call({"PING"}).AsString());
  server_.Pause();
  RedisPipeline late(&client_);
  late.Add({"ECHO", "first"});
  late.Add({"ECHO", "second"});
  late.Run();
  for (size_t n = 0; n < late.size(); ++n) {
    EXPECT_EQ("no reply within 300 ms", late.ReplyOf(n).AsString());
  }
  server_.Resume();

  RedisPipeline next(&client_);
  next.Add({"ECHO", "third"});
  next.Add({"ECHO", "fourth"});
  // The late replies arrive first on the link and must be dropped, not handed on.
  ASSERT_TRUE(client_.SyncCommit(milliseconds(5000)));
  next.Run();
  EXPECT_EQ("third", next.ReplyOf(0).AsString());
  EXPECT_EQ("fourth", next.ReplyOf(1).AsString());
}

// The first reply comes in time, the second is held by the server past the time-out: the
// replies read stay with their commands, the rest are errors, and the replies that come late
// (the second's and the third's) are dropped, never taken for the replies of the commands
// sent while they are still due, nor for the next pipeline's once they came.
TEST_F(RedisPipelineTest, RepliesReadBeforeTheTimeOutStayWithTheirCommands) {
  RedisPipeline pipeline(&client_);
  pipeline.Add({"ECHO", "first"});
  pipeline.Add({"BLPOP", "never-filled", "1"});  // answers nil after a second
  pipeline.Add({"ECHO", "third"});
  pipeline.Run();
  EXPECT_EQ("first", pipeline.ReplyOf(0).AsString());
  EXPECT_EQ("no reply within 300 ms", pipeline.ReplyOf(1).AsString());
  EXPECT_EQ("no reply within 300 ms", pipeline.ReplyOf(2).AsString());

  // Sent at once, so these replies follow both late ones on the socket.
  const std::vector<redis::Reply> behind =
      client_.CallAll({{"ECHO", "behind 1"}, {"ECHO", "behind 2"}}, milliseconds(5000));
  ASSERT_EQ(2u, behind.size());
  EXPECT_EQ("behind 1", behind[0].AsString());
  EXPECT_EQ("behind 2", behind[1].AsString());

  ASSERT_TRUE(client_.SyncCommit(milliseconds(5000)));  // nothing outstanding any more
  RedisPipeline next(&client_);
  next.Add({"ECHO", "fourth"});
  next.Add({"ECHO", "fifth"});
  next.Run();
  EXPECT_EQ("fourth", next.ReplyOf(0).AsString());
  EXPECT_EQ("fifth", next.ReplyOf(1).AsString());
}

TEST_F(RedisPipelineTest, WithoutAConnectionEveryCommandFailsAtOnce) {
  client_.Disconnect();
  RedisPipeline pipeline(&client_);
  pipeline.Add({"HMSET", "record:1", "fund", "10.0"});
  pipeline.Add({"DEL", "record:1"});
  pipeline.Run();
  EXPECT_TRUE(pipeline.ReplyOf(0).IsError());
  EXPECT_TRUE(pipeline.ReplyOf(1).IsError());
}

}  // namespace
