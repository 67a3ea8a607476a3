// The Redis client and subscriber against the shared server and against a private server
// that tests stop, freeze and restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Common/RedisClient.h"
#include "Common/RedisSubscriber.h"
#include "support/private_redis_server.h"
#include "support/eventually.h"
#include "support/service_test.h"

namespace {

using redis::ConnectState;
using redis::Reply;
using std::chrono::milliseconds;
using testsupport::Eventually;

// Records the connection states a client reports.
class StateLog {
 public:
  redis::StateHandler Handler() {
    return [this](const std::string&, int, ConnectState state) {
      std::lock_guard<std::mutex> lock(mu_);
      states_.push_back(state);
    };
  }
  int Count(ConnectState state) const {
    std::lock_guard<std::mutex> lock(mu_);
    int n = 0;
    for (ConnectState s : states_) n += s == state;
    return n;
  }

 private:
  mutable std::mutex mu_;
  std::vector<ConnectState> states_;
};

std::string UniqueKey(const std::string& name) {
  return "redisclient:" + std::to_string(getpid()) + ":" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ":" + name;
}

class RedisClientTest : public testsupport::RedisTest {
 protected:
  void SetUp() override {
    RedisTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    std::string error;
    ASSERT_TRUE(client_.Connect(endpoints().redis_host, endpoints().redis_port, Options(), &error))
        << error;
  }

  redis::ConnectOptions Options() const {
    redis::ConnectOptions options;
    options.password = endpoints().redis_password;
    return options;
  }

  redis::Client client_;
};

TEST_F(RedisClientTest, BinaryValuesRoundTrip) {
  const std::string key = UniqueKey("bytes \r\n");
  const std::string value("\0\r\n$3\r\n*\xff", 10);
  EXPECT_EQ("OK", client_.Call({"SET", key, value}).AsString());
  const Reply reply = client_.Call({"GET", key});
  EXPECT_TRUE(reply.IsString());
  EXPECT_EQ(value, reply.AsString());
  EXPECT_EQ(1, client_.Call({"DEL", key}).AsInteger());
}

TEST_F(RedisClientTest, QueuedCommandsLeaveOnCommitAndAnswerInOrder) {
  const std::string key = UniqueKey("counter");
  // A reply that arrives while commands wait for their commit must not carry them along.
  std::future<Reply> slow = client_.Send({"BLPOP", UniqueKey("empty list"), "0.2"});
  client_.Commit();
  std::future<Reply> set = client_.Send({"SET", key, "41"});
  std::future<Reply> incr = client_.Send({"INCR", key});
  bool handled = false;
  client_.Send({"GET", key},
               [&handled](const Reply& reply) { handled = reply.AsString() == "42"; });
  EXPECT_TRUE(slow.get().IsNull());
  EXPECT_EQ(std::future_status::timeout, set.wait_for(milliseconds(100)));  // not sent yet

  ASSERT_TRUE(client_.SyncCommit(milliseconds(2000)));
  EXPECT_TRUE(set.get().IsStatus());
  const Reply counted = incr.get();
  EXPECT_TRUE(counted.IsInteger());
  EXPECT_EQ(42, counted.AsInteger());
  EXPECT_TRUE(handled);  // handlers have run when the synchronous commit returns
  client_.Call({"DEL", key});
}

TEST_F(RedisClientTest, RepliesOfEveryKind) {
  const std::string key = UniqueKey("kinds");
  client_.Call({"RPUSH", key, "a", "b"});
  struct Case {
    redis::Command command;
    Reply::Type type;
    std::string text;  // Reply::ToString
  } cases[] = {
      {{"GET", UniqueKey("missing")}, Reply::Type::kNull, "(nil)"},
      {{"LLEN", key}, Reply::Type::kInteger, "2"},
      {{"LRANGE", key, "0", "-1"}, Reply::Type::kArray, "ab"},
      {{"PING"}, Reply::Type::kStatus, "PONG"},
      {{"GET", key},
       Reply::Type::kError,
       "WRONGTYPE Operation against a key holding the wrong kind of value"},
  };
  for (const Case& c : cases) {
    const Reply reply = client_.Call(c.command);
    EXPECT_EQ(c.type, reply.type()) << c.command[0];
    EXPECT_EQ(c.text, reply.ToString()) << c.command[0];
  }
  client_.Call({"DEL", key});
}

// Callers on several threads, each straight on the socket or behind the others, some of
// them sending three commands at once, and commands with handlers sent meanwhile: every one
// gets its own reply.
TEST_F(RedisClientTest, ConcurrentCallersEachGetTheirOwnReply) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 300;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &wrong] {
      for (int i = 0; i < kCalls; ++i) {
        const std::string word = std::to_string(t) + ":" + std::to_string(i);
        if (t % 2 == 0) {
          if (client_.Call({"ECHO", word}, milliseconds(5000)).AsString() != word) ++wrong;
          continue;
        }
        const std::vector<Reply> replies = client_.CallAll(
            {{"ECHO", word + "a"}, {"ECHO", word + "b"}, {"ECHO", word + "c"}}, milliseconds(5000));
        if (replies.size() != 3 || replies[0].AsString() != word + "a" ||
            replies[1].AsString() != word + "b" || replies[2].AsString() != word + "c") {
          ++wrong;
        }
      }
    });
  }
  std::atomic<int> handled{0};
  for (int i = 0; i < kCalls; ++i) {
    const std::string word = "handler:" + std::to_string(i);
    client_.Send({"ECHO", word}, [word, &wrong, &handled](const Reply& reply) {
      if (reply.AsString() != word) ++wrong;
      ++handled;
    });
    client_.Commit();
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(client_.SyncCommit(milliseconds(5000)));
  EXPECT_EQ(handled.load(), kCalls);
  EXPECT_EQ(wrong.load(), 0);
}

// Commands sent together leave together: a transaction sent by one caller (MULTI, its
// commands, EXEC) holds its own commands alone while callers on other threads send theirs,
// and none of theirs is taken into it (answered "QUEUED", its reply lost in the EXEC's). The
// callers queue behind commands sent without waiting, as a server's event loop and its record
// worker do behind the loop's posted writes.
TEST_F(RedisClientTest, CommandsSentTogetherAreNeverInterleavedWithAnotherCallers) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 300;
  constexpr int kCommands = 10;
  std::atomic<int> wrong{0};
  std::atomic<bool> calling{true};
  std::thread poster([this, &wrong, &calling] {
    std::atomic<int> unanswered{0};
    for (int i = 0; calling && i < 1000000; ++i) {
      // A hundred at most under way, so that the callers' replies never wait behind a backlog.
      if (unanswered >= 100) {
        std::this_thread::yield();
        continue;
      }
      const std::string word = "posted:" + std::to_string(i);
      ++unanswered;
      client_.Send({"ECHO", word}, [word, &wrong, &unanswered](const Reply& reply) {
        if (reply.AsString() != word) ++wrong;
        --unanswered;
      });
      client_.Commit();
    }
    while (unanswered > 0) std::this_thread::yield();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &wrong] {
      const bool transaction = t % 2 == 0;
      for (int i = 0; i < kCalls; ++i) {
        std::vector<std::string> words;
        std::vector<redis::Command> commands;
        if (transaction) commands.push_back({"MULTI"});
        for (int n = 0; n < kCommands; ++n) {
          words.push_back(std::to_string(t) + ":" + std::to_string(i) + ":" + std::to_string(n));
          commands.push_back({"ECHO", words.back()});
        }
        if (transaction) commands.push_back({"EXEC"});
        const std::vector<Reply> replies = client_.CallAll(commands, milliseconds(5000));
        std::vector<std::string> answered;
        if (transaction) {
          replies.back().AppendStrings(&answered);
        } else {
          for (const Reply& reply : replies) answered.push_back(reply.ToString());
        }
        if (answered != words) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  calling = false;
  poster.join();
  ASSERT_TRUE(client_.SyncCommit(milliseconds(10000)));
  EXPECT_EQ(wrong.load(), 0);
}

// A reply handler runs on the thread that reads replies, so a call from it cannot be
// answered in time: it fails within its bound instead of blocking that thread for good.
TEST_F(RedisClientTest, ACallFromAReplyHandlerFailsWithinItsBound) {
  std::promise<Reply> inner;
  client_.Send({"PING"}, [this, &inner](const Reply&) {
    inner.set_value(client_.Call({"PING"}, milliseconds(100)));
  });
  client_.Commit();
  std::future<Reply> reply = inner.get_future();
  ASSERT_EQ(std::future_status::ready, reply.wait_for(milliseconds(5000)));
  EXPECT_EQ("no reply within 100 ms", reply.get().AsString());
  EXPECT_EQ("PONG", client_.Call({"PING"}).AsString());
}

TEST_F(RedisClientTest, SubscriberHearsItsChannelAndPostsToTheEventLoop) {
  const std::string channel = UniqueKey("channel");
  boost::asio::io_context loop;
  std::vector<std::string> heard;  // touched on the loop's thread only
  redis::Subscriber subscriber;
  std::string error;
  ASSERT_TRUE(subscriber.Connect(endpoints().redis_host, endpoints().redis_port, Options(), &error))
      << error;
  subscriber.Subscribe(channel, [&loop, &heard](const std::string& ch, const std::string& message) {
    boost::asio::post(loop, [&heard, ch, message] { heard.push_back(ch + "=" + message); });
  });
  subscriber.Commit();
  // PUBLISH answers how many subscribers heard it: 1 once the subscription is in place.
  ASSERT_TRUE(Eventually([&] {
    return client_.Call({"PUBLISH", channel, "new_gateway"}).AsInteger() == 1;
  }));
  client_.Call({"PUBLISH", UniqueKey("other channel"), "not for us"});
  client_.Call({"PUBLISH", channel, "second"});
  ASSERT_TRUE(Eventually([&] {
    loop.poll();
    loop.restart();
    return heard.size() == 2;
  }));
  EXPECT_EQ(channel + "=new_gateway", heard[0]);
  EXPECT_EQ(channel + "=second", heard[1]);
}

TEST(RedisClientWithoutServer, FailsAtOnceWithTheReason) {
  redis::Client never_connected;
  EXPECT_TRUE(never_connected.Call({"PING"}).IsError());

  // A port nobody listens on: the first attempt fails, and commands fail at once rather
  // than wait for the next attempt ten seconds later.
  testsupport::PrivateRedisServer unstarted;
  StateLog states;
  redis::ConnectOptions options;
  options.on_state = states.Handler();
  redis::Client client;
  std::string error;
  EXPECT_FALSE(client.Connect("127.0.0.1", unstarted.port(), options, &error));
  EXPECT_NE(std::string::npos, error.find("refused")) << error;
  EXPECT_EQ(1, states.Count(ConnectState::kFailed));
  // "not connected" rather than a time-out: the call never waited for a reply.
  const Reply reply = client.Call({"PING"}, milliseconds(5000));
  EXPECT_TRUE(reply.IsError());
  EXPECT_NE(std::string::npos, reply.AsString().find("not connected")) << reply.AsString();
}

class PrivateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!server_.Start(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
  }

  redis::ConnectOptions Options() {
    redis::ConnectOptions options;
    options.password = "private pw";
    options.reply_timeout = milliseconds(300);
    options.reconnect_interval = milliseconds(300);
    options.io_timeout = milliseconds(600);
    options.on_state = states_.Handler();
    return options;
  }

  testsupport::PrivateRedisServer server_{"private pw"};
  StateLog states_;
};

TEST_F(PrivateServerTest, ServerStoppedAndRestartedIsReconnectedInTheBackground) {
  redis::Client client;
  std::string error;
  ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), Options(), &error)) << error;
  ASSERT_EQ("OK", client.Call({"SET", "k", "v"}).AsString());

  server_.Stop();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(client.Call({"GET", "k"}).IsError());
  }
  EXPECT_TRUE(Eventually([&] { return states_.Count(ConnectState::kDropped) == 1; }));

  ASSERT_TRUE(server_.Start(&error)) << error;
  // The same client, re-authenticated by itself on the new connection.
  EXPECT_TRUE(Eventually([&] { return client.Call({"SET", "k", "again"}).IsStatus(); }));
  EXPECT_EQ("again", client.Call({"GET", "k"}).AsString());
  EXPECT_EQ(2, states_.Count(ConnectState::kOk));
}

// A server back after a restart is reached again right away, not after the longest wait
// between attempts (an hour here).
TEST_F(PrivateServerTest, ALostConnectionIsRetriedAtOnceAndThenOftenWhateverTheLongestWait) {
  redis::ConnectOptions options = Options();
  options.reconnect_interval = std::chrono::hours(1);
  redis::Client client;
  std::string error;
  ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), options, &error)) << error;
  server_.Stop();
  EXPECT_TRUE(Eventually([&] { return states_.Count(ConnectState::kDropped) == 1; }));
  ASSERT_TRUE(server_.Start(&error)) << error;
  EXPECT_TRUE(Eventually([&] { return client.Call({"PING"}).AsString() == "PONG"; }));
  EXPECT_EQ(2, states_.Count(ConnectState::kOk));
  client.Disconnect();  // ends at once, whatever wait it was in
}

TEST_F(PrivateServerTest, FrozenServerTimesOutThenIsDroppedAndRecovered) {
  redis::Client client;
  std::string error;
  ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), Options(), &error)) << error;
  server_.Pause();
  const Reply late = client.Call({"PING"});
  EXPECT_TRUE(late.IsError());
  EXPECT_EQ("no reply within 300 ms", late.AsString());
  // Unanswered past the I/O time-out, the connection is given up and remade.
  EXPECT_TRUE(Eventually([&] { return states_.Count(ConnectState::kDropped) == 1; }));
  server_.Resume();
  EXPECT_TRUE(Eventually([&] { return client.Call({"PING"}).AsString() == "PONG"; }));
}

// A command that timed out is still answered later; that late reply is read for nobody and
// never taken for the reply of the commands that follow.
TEST_F(PrivateServerTest, AReplyThatCameTooLateIsNeverTakenForTheNextOne) {
  redis::ConnectOptions options = Options();
  options.reply_timeout = milliseconds(100);
  options.io_timeout = milliseconds(60000);  // the connection outlives the late reply
  redis::Client client;
  std::string error;
  ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), options, &error)) << error;
  ASSERT_EQ("PONG", client.Call({"PING"}).AsString());
  server_.Pause();
  EXPECT_EQ("no reply within 100 ms", client.Call({"ECHO", "first"}).AsString());
  server_.Resume();
  for (const std::string word : {"second", "third"}) {
    EXPECT_EQ(word, client.Call({"ECHO", word}, milliseconds(5000)).AsString());
  }
  ASSERT_TRUE(client.SyncCommit(milliseconds(5000)));
  EXPECT_EQ("fourth", client.Call({"ECHO", "fourth"}).AsString());
  EXPECT_EQ(0, states_.Count(ConnectState::kDropped));
}

TEST_F(PrivateServerTest, SubscriptionsAreRenewedAfterReconnection) {
  redis::Client client;
  redis::Subscriber subscriber;
  std::string error;
  ASSERT_TRUE(client.Connect("127.0.0.1", server_.port(), Options(), &error)) << error;
  ASSERT_TRUE(subscriber.Connect("127.0.0.1", server_.port(), Options(), &error)) << error;
  std::mutex mu;
  std::vector<std::string> heard;
  subscriber.Subscribe("gateway", [&](const std::string&, const std::string& message) {
    std::lock_guard<std::mutex> lock(mu);
    heard.push_back(message);
  });
  subscriber.Commit();
  auto published = [&](const std::string& message) {
    return client.Call({"PUBLISH", "gateway", message}).AsInteger() == 1;
  };
  auto heard_is = [&](const std::vector<std::string>& expected) {
    return Eventually([&] {
      std::lock_guard<std::mutex> lock(mu);
      return heard == expected;
    });
  };
  ASSERT_TRUE(Eventually([&] { return published("before"); }));
  // The server answers the publisher before it writes to the subscriber: wait for that.
  ASSERT_TRUE(heard_is({"before"}));

  server_.Stop();
  ASSERT_TRUE(server_.Start(&error)) << error;
  EXPECT_TRUE(Eventually([&] { return published("after"); }));
  EXPECT_TRUE(heard_is({"before", "after"}));
}

}  // namespace
