// Room-number reservations in Redis: drawn numbers, collisions, two servers racing for one
// number, and replies that never come.
#include "src/RoomNumbers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Common/RedisWrapper.h"
#include "room_mgr_fixture.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/number_lease.h"

namespace {

using roompooltest::Numbers;
using testsupport::Eventually;
using Redis = InstanceRef<CRedisWrapper>;

const RoomNumbers::InUse kNoneInUse = [](int) { return false; };

// Numbers no other test process running now draws: a block of its own per process.
int Base() { return 100000 + testsupport::ProcessSlot() * 200; }

class RoomNumbersTest : public testsupport::RedisTest {
 protected:
  void SetUp() override {
    RedisTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    Connect(&redis_);
    Clean();
  }
  void TearDown() override {
    if (!IsSkipped()) Clean();
  }

  void Connect(CRedisWrapper* wrapper) {
    redis_cfg cfg;
    cfg.host_ = endpoints().redis_host;
    cfg.port_ = endpoints().redis_port;
    cfg.password_ = endpoints().redis_password;
    wrapper->Init(cfg);
  }

  void Clean() {
    std::vector<std::string> keys;
    for (int n = Base(); n < Base() + 200; ++n) keys.push_back(RoomNumbers::Key(n));
    bool ignored;
    redis_.del(keys, ignored);
  }

  // The reservation hash of `number`: "server_id/play_type", or "" when there is none.
  std::string Holder(int number) {
    std::vector<std::string> fields;
    redis_.hgetall(RoomNumbers::Key(number), fields);
    std::string server, type;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
      if (fields[i] == "server_id") server = fields[i + 1];
      if (fields[i] == "play_type") type = fields[i + 1];
    }
    return fields.empty() ? "" : server + "/" + type;
  }

  CRedisWrapper redis_;
};

TEST_F(RoomNumbersTest, ReservesTheDrawnNumberUntilReleased) {
  RoomNumbers numbers(Redis(&redis_), Numbers({Base()}));
  int number = -1;
  ASSERT_EQ(0, numbers.Reserve(7, 23, kNoneInUse, &number));
  EXPECT_EQ(Base(), number);
  EXPECT_EQ("7/23", Holder(number));
  EXPECT_EQ("ROOM_INDEX" + std::to_string(Base()), RoomNumbers::Key(Base()));

  numbers.Release(number);
  EXPECT_EQ("", Holder(number));
}

TEST_F(RoomNumbersTest, DefaultDrawIsSixDigits) {
  RoomNumbers numbers{Redis(&redis_)};
  for (int i = 0; i < 20; ++i) {
    int number = 0;
    ASSERT_EQ(0, numbers.Reserve(7, 24, kNoneInUse, &number));
    EXPECT_GE(number, 100000);
    EXPECT_LE(number, 999999);
    EXPECT_EQ("7/24", Holder(number));
    numbers.Release(number);
  }
}

TEST_F(RoomNumbersTest, AHeldNumberIsNeverTakenOver) {
  ASSERT_FALSE(redis_.GetRedisClient()
                   ->Call({"HSET", RoomNumbers::Key(Base()), "server_id", "99", "play_type", "25"})
                   .IsError());
  RoomNumbers numbers(Redis(&redis_), Numbers({Base(), Base(), Base() + 1}));
  int number = 0;
  ASSERT_EQ(0, numbers.Reserve(7, 23, kNoneInUse, &number));
  EXPECT_EQ(Base() + 1, number);
  EXPECT_EQ("99/25", Holder(Base()));
}

TEST_F(RoomNumbersTest, GivesUpAfterBoundedDrawsOfTakenNumbers) {
  ASSERT_FALSE(redis_.GetRedisClient()
                   ->Call({"HSET", RoomNumbers::Key(Base()), "server_id", "99", "play_type", "25"})
                   .IsError());
  int draws = 0;
  RoomNumbers numbers(Redis(&redis_), [&] {
    ++draws;
    return Base();
  });
  testsupport::LogCapture log;
  int number = -1;
  EXPECT_EQ(-24, numbers.Reserve(7, 23, kNoneInUse, &number));
  EXPECT_EQ(0, number);
  EXPECT_EQ(RoomNumbers::kMaxAttempts, draws);
  EXPECT_EQ("99/25", Holder(Base()));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) Reserve|no free room number")) << log.Dump();
}

// Two servers, each with a Redis connection of its own, draw the same number at the same
// moment, round after round: exactly one takes it and the other moves on to its next draw.
TEST_F(RoomNumbersTest, TwoServersRacingForOneNumberNeverBothTakeIt) {
  CRedisWrapper other;
  Connect(&other);
  const int rounds = 60;
  for (int round = 0; round < rounds; ++round) {
    const int contested = Base() + round;
    RoomNumbers first(Redis(&redis_), Numbers({contested, Base() + 100 + round}));
    RoomNumbers second(Redis(&other), Numbers({contested, Base() + 160 + round % 40}));
    std::atomic<int> ready{0};
    int got_first = 0, got_second = 0;
    auto run = [&](RoomNumbers* numbers, int server, int* got) {
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      ASSERT_EQ(0, numbers->Reserve(server, 23, kNoneInUse, got));
    };
    std::thread a(run, &first, 1, &got_first);
    std::thread b(run, &second, 2, &got_second);
    a.join();
    b.join();
    ASSERT_NE(got_first == contested, got_second == contested) << "round " << round;
    EXPECT_EQ(got_first == contested ? "1/23" : "2/23", Holder(contested));
    first.Release(got_first);
    second.Release(got_second);
  }
}

class RoomNumbersPrivateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!server_.Start(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
    redis_cfg cfg = roompooltest::PrivateRedisCfg(server_);
    redis_.Init(cfg);
  }

  bool Exists(int number) {
    bool exists = false;
    return redis_.exists({RoomNumbers::Key(number)}, exists) == 0 && exists;
  }

  testsupport::PrivateRedisServer server_;
  CRedisWrapper redis_;
};

TEST_F(RoomNumbersPrivateServerTest, StoppedRedisFailsAndLeavesNothing) {
  server_.Stop();
  RoomNumbers numbers(Redis(&redis_), Numbers({123456}));
  int number = -1;
  EXPECT_EQ(-24, numbers.Reserve(7, 23, kNoneInUse, &number));
  EXPECT_EQ(0, number);
  std::string error;
  ASSERT_TRUE(server_.Start(&error)) << error;
  ASSERT_TRUE(Eventually([&] { return redis_.GetRedisClient()->IsConnected(); }));
  EXPECT_FALSE(Exists(123456));
}

// The reservation reaches Redis but its reply does not come back in time: it is taken
// back, so the number is not held by a room that never got it.
TEST_F(RoomNumbersPrivateServerTest, AReservationWhoseReplyTimedOutIsTakenBack) {
  RoomNumbers numbers(Redis(&redis_), Numbers({234567}));
  server_.Pause();
  int number = -1;
  EXPECT_EQ(-24, numbers.Reserve(7, 23, kNoneInUse, &number));
  EXPECT_EQ(0, number);
  server_.Resume();
  // Redis runs the late reservation and then the release, in the order they were sent.
  ASSERT_TRUE(Eventually([&] {
    bool exists = true;
    return redis_.exists({RoomNumbers::Key(234567)}, exists) == 0 && !exists;
  }));
}

// The same lost reply for a number one of this server's rooms already holds: that room's
// reservation must survive.
TEST_F(RoomNumbersPrivateServerTest, ATimedOutDrawOfANumberInUseHereKeepsItsReservation) {
  RoomNumbers numbers(Redis(&redis_), Numbers({345678}));
  int held = 0;
  ASSERT_EQ(0, numbers.Reserve(7, 23, kNoneInUse, &held));
  server_.Pause();
  int number = -1;
  EXPECT_EQ(-24, numbers.Reserve(7, 23, [&](int n) { return n == held; }, &number));
  server_.Resume();
  ASSERT_TRUE(Eventually([&] { return redis_.GetRedisClient()->IsConnected(); }));
  // Give the late commands time to be run before looking.
  ASSERT_FALSE(redis_.GetRedisClient()->Call({"PING"}).IsError());
  EXPECT_TRUE(Exists(345678));
}

}  // namespace
