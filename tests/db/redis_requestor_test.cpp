// The Redis request client: its wire encoding, and its replies from the real Redis.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_service.hpp>
#include <memory>
#include <string>

#include "db/DataLayerImpl.h"
#include "db/RedisRequestor.h"
#include "db/RedisRequests.h"
#include "support/service_test.h"

namespace {

using cpp_redis::BYTES;
using cpp_redis::Connection;

// Builds the string from the byte range, so embedded zero bytes are kept.
std::string Text(const BYTES& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A connection that only collects what it would send.
class EncodingTest : public ::testing::Test {
 protected:
  // Connect is never called. Accumulation has to be on before the first command, so that its bytes
  // are collected instead of written to a link that is not there.
  EncodingTest() : c_(io_, "127.0.0.1", "1") { c_.StartAccumulation(); }

  // Returns the bytes collected since the last call. They are copied before the flush, which is
  // there to end this round, and accumulation is started again so the next command begins with an
  // empty buffer.
  std::string Sent() {
    std::string sent = Text(c_.accumulated());
    c_.FlushAccumulation(extractor_);  // nothing connected: the write fails
    c_.StartAccumulation();
    return sent;
  }

  boost::asio::io_service io_;
  Connection c_;
  cpp_redis::ResultExtractor extractor_;
};

TEST_F(EncodingTest, EveryCommandIsAnArrayOfBulkStrings) {
  cpp_redis::StringRequest strings(c_);
  cpp_redis::GenericRequest generic(c_);
  cpp_redis::SetRequest sets(c_);
  struct Case {
    const char* name;
    std::function<void()> send;
    std::string wire;
  };
  // In the expected bytes "*3" is the number of parts and "$4" the byte length of the part that
  // follows, so MGET with two keys has three parts. Numbers travel as decimal text, 42u as "$2"
  // and "42". The binary case gives explicit lengths, 5 for the value and 32 for the whole
  // command, because a plain literal would end at its zero byte.
  const Case cases[] = {
      {"MGET",
       [&] {
         strings.get({"a", "bc"});
       },
       "*3\r\n$4\r\nMGET\r\n$1\r\na\r\n$2\r\nbc\r\n"},
      {"MSET",
       [&] {
         strings.set({cpp_redis::makePair("k1", "v1"), cpp_redis::makePair("k2", 42u)});
       },
       "*5\r\n$4\r\nMSET\r\n$2\r\nk1\r\n$2\r\nv1\r\n$2\r\nk2\r\n$2\r\n42\r\n"},
      {"INCRBY negative", [&] { strings.incr("n", -3); },
       "*3\r\n$6\r\nINCRBY\r\n$1\r\nn\r\n$2\r\n-3\r\n"},
      {"DEL", [&] { generic.del({"x"}); }, "*2\r\n$3\r\nDEL\r\n$1\r\nx\r\n"},
      {"SMEMBERS", [&] { sets.smembers("s"); }, "*2\r\n$8\r\nSMEMBERS\r\n$1\r\ns\r\n"},
      {"SADD", [&] { sets.sadd(cpp_redis::makePair("s", 7u)); },
       "*3\r\n$4\r\nSADD\r\n$1\r\ns\r\n$1\r\n7\r\n"},
      {"SREM with an empty key sends the command alone",
       [&] { sets.srem(cpp_redis::makePair("", 7u)); }, "*1\r\n$4\r\nSREM\r\n"},
      {"an empty value is a bulk string of length 0",
       [&] { strings.set({cpp_redis::makePair("k", "")}); },
       "*3\r\n$4\r\nMSET\r\n$1\r\nk\r\n$0\r\n\r\n"},
      {"binary bytes pass unchanged",
       [&] { strings.set({cpp_redis::makePair("k", std::string("a\r\n\0b", 5))}); },
       std::string("*3\r\n$4\r\nMSET\r\n$1\r\nk\r\n$5\r\na\r\n\0b\r\n", 32)}};
  // The cases share one connection, so each must be taken out with Sent() before the next is sent.
  for (const Case& c : cases) {
    c.send();
    EXPECT_EQ(c.wire, Sent()) << c.name;
  }
}

TEST_F(EncodingTest, WhileAccumulatingCommandsAreOnlyCollected) {
  cpp_redis::GenericRequest generic(c_);
  generic.del({"a"});
  generic.del({"b"});
  // No reply has been read yet, so there is no result at all, which differs from a result with an
  // error code.
  EXPECT_EQ(nullptr, generic().getResults());
  EXPECT_EQ("*2\r\n$3\r\nDEL\r\n$1\r\na\r\n*2\r\n$3\r\nDEL\r\n$1\r\nb\r\n", Text(c_.accumulated()));
}

// Without accumulation the write is tried at once. Its failure comes back as a result with
// kWriteFailed, not as an exception or a null result.
TEST(RedisConnectionTest, ARequestOnALinkThatIsNotConnectedReportsAFailedWrite) {
  boost::asio::io_service io;
  Connection c(io, "127.0.0.1", "1");
  cpp_redis::StringRequest request(c);
  request.incr("k", 1);
  ASSERT_NE(nullptr, request().getResults());
  EXPECT_EQ(cpp_redis::kWriteFailed, request().getResults()->resultCode_);
}

// makePairs appends to the list it is given; the pair with the empty key is dropped silently, so
// the list holds one entry after two calls.
TEST(RedisPairTest, PairsWithAnEmptyKeyAreLeftOut) {
  cpp_redis::PAIRS pairs;
  cpp_redis::makePairs(cpp_redis::makePair("", "x"), pairs);
  cpp_redis::makePairs(cpp_redis::makePair("k", 12u), pairs);
  ASSERT_EQ(1u, pairs.size());
  EXPECT_EQ("k", pairs[0].first);
  EXPECT_EQ("12", Text(pairs[0].second));
}

// Works on the shared real Redis, so keys carry the process id and are deleted after each test. A
// test that uses a new key name must add it to the list in TearDown, or the key stays behind.
class RedisRequestorTest : public testsupport::RedisTest {
 protected:
  void SetUp() override {
    RedisTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    prefix_ = "dltest:" + std::to_string(getpid()) + ":";
    redis_ = std::make_unique<cpp_redis::Requestor>(io_, endpoints().redis_host,
                                                    std::to_string(endpoints().redis_port),
                                                    endpoints().redis_password);
    ASSERT_TRUE((*redis_)().Connect());
  }
  void TearDown() override {
    // redis_ is still null when SetUp returned early, and then there is nothing to delete.
    if (!redis_) return;
    cpp_redis::GenericRequest del((*redis_)());
    del.del({Key("s"), Key("n"), Key("text"), Key("a"), Key("b")});
  }

  std::string Key(const std::string& name) const { return prefix_ + name; }
  Connection& C() { return (*redis_)(); }

  // Declared before redis_, which is built on it: members are destroyed in reverse order, so the
  // io_service outlives the connection.
  boost::asio::io_service io_;
  std::string prefix_;
  std::unique_ptr<cpp_redis::Requestor> redis_;
};

TEST_F(RedisRequestorTest, StringsComeBackInKeyOrderWithNilForAMissingKey) {
  cpp_redis::StringRequest strings(C());
  // "b" is stored as an empty string so that the read below can tell it from the key that does not
  // exist.
  strings.set({cpp_redis::makePair(Key("a"), "one"), cpp_redis::makePair(Key("b"), "")});
  ASSERT_EQ(cpp_redis::kStatus, strings().getResults()->resultCode_);
  EXPECT_EQ("OK", strings().getResults()->status_);

  strings.get({Key("a"), Key("missing"), Key("b")});
  const cpp_redis::Result* r = strings().getResults();
  ASSERT_EQ(cpp_redis::kData, r->resultCode_);
  ASSERT_EQ(3u, r->results_.size());
  EXPECT_EQ("one", Text(r->results_[0]));
  EXPECT_EQ(cpp_redis::NIL(), r->results_[1]);
  EXPECT_EQ("", Text(r->results_[2]));
  EXPECT_NE(cpp_redis::NIL(), r->results_[2]);  // an empty value is not nil
}

TEST_F(RedisRequestorTest, CountersAnswerWithIntegersAndErrorsWithTheirText) {
  cpp_redis::StringRequest strings(C());
  strings.incr(Key("n"), 5);
  strings.incr(Key("n"), -3);
  ASSERT_EQ(cpp_redis::kInteger, strings().getResults()->resultCode_);
  // A missing counter starts at 0, so 0 + 5 - 3 leaves 2.
  EXPECT_EQ((cpp_redis::INT_RESULTS_TYPE{2}), strings().getResults()->intResults_);

  strings.set({cpp_redis::makePair(Key("text"), "abc")});
  // INCRBY on "abc" makes the server send an error reply, which arrives as kError with the
  // server's text in err_.
  strings.incr(Key("text"), 1);
  ASSERT_EQ(cpp_redis::kError, strings().getResults()->resultCode_);
  EXPECT_NE(std::string::npos, strings().getResults()->err_.find("not an integer"));
  // The connection is still in step after an error reply.
  strings.get({Key("n")});
  EXPECT_EQ("2", Text(strings().getResults()->results_.at(0)));
}

// SADD answers with the number of members really added: 1 for the first 7 and 0 for the repeated
// one. Members are compared as a std::set because Redis lists them in no fixed order.
TEST_F(RedisRequestorTest, SetMembersAreAddedCountedAndListed) {
  cpp_redis::SetRequest sets(C());
  sets.sadd(cpp_redis::makePair(Key("s"), 7u));
  EXPECT_EQ((cpp_redis::INT_RESULTS_TYPE{1}), sets().getResults()->intResults_);
  sets.sadd(cpp_redis::makePair(Key("s"), 7u));
  EXPECT_EQ((cpp_redis::INT_RESULTS_TYPE{0}), sets().getResults()->intResults_);
  sets.sadd(cpp_redis::makePair(Key("s"), 9u));
  sets.smembers(Key("s"));
  ASSERT_EQ(cpp_redis::kData, sets().getResults()->resultCode_);
  std::set<std::string> members;
  for (const BYTES& m : sets().getResults()->results_) members.insert(Text(m));
  EXPECT_EQ((std::set<std::string>{"7", "9"}), members);
  sets.srem(cpp_redis::makePair(Key("s"), 7u));
  EXPECT_EQ((cpp_redis::INT_RESULTS_TYPE{1}), sets().getResults()->intResults_);
  // A missing set is answered as data with no elements, not as nil or an error.
  sets.smembers(Key("missing"));
  EXPECT_EQ(cpp_redis::kData, sets().getResults()->resultCode_);
  EXPECT_TRUE(sets().getResults()->results_.empty());
}

TEST_F(RedisRequestorTest, CollectedRequestsGoOutTogetherAndEndWithTheLastReply) {
  cpp_redis::StringRequest strings(C());
  // From here to the flush nothing is sent. The counter goes 0, 1, 11, and only the reply to the
  // final get is left in `last`. The flush must also read the two earlier replies off the link;
  // otherwise the incr after it would get one of them instead of 12.
  C().StartAccumulation();
  strings.incr(Key("n"), 1);
  strings.incr(Key("n"), 10);
  strings.get({Key("n")});
  cpp_redis::ResultExtractor last;
  C().FlushAccumulation(last);
  ASSERT_NE(nullptr, last.getResults());
  EXPECT_EQ("11", Text(last.getResults()->results_.at(0)));
  strings.incr(Key("n"), 1);  // the next request reads its own reply
  EXPECT_EQ((cpp_redis::INT_RESULTS_TYPE{12}), strings().getResults()->intResults_);
}

TEST_F(RedisRequestorTest, AWrongPasswordIsRefused) {
  // Uses a connection of its own, so the fixture's logged-in one stays usable for the clean-up.
  Connection c(io_, endpoints().redis_host, std::to_string(endpoints().redis_port), "wrong");
  EXPECT_FALSE(c.Connect());
}

// The data layer's Redis records through the request client on the real Redis.
class DataLayerOnRedisTest : public RedisRequestorTest {
 protected:
  void SetUp() override {
    RedisRequestorTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    // The layer takes ownership of its requestor, so it gets a second one, and redis_ stays with
    // the fixture for deleting keys.
    auto requestor = std::make_unique<cpp_redis::Requestor>(io_, endpoints().redis_host,
                                                            std::to_string(endpoints().redis_port),
                                                            endpoints().redis_password);
    ASSERT_TRUE((*requestor)().Connect());
    layer_.SetRedis(std::make_unique<RequestorRequests>(std::move(requestor)));
    // Ids of this process only, so parallel runs never share a key.
    mid_ = 4000000000u - 2 * static_cast<uid_type>(getpid());
  }
  void TearDown() override {
    if (redis_) {
      // These keys lack the test prefix, so the base TearDown would not remove them. Both friends'
      // sets are listed because a friendship is stored on each side.
      cpp_redis::GenericRequest del(C());
      del.del({"C_FRIENDS" + std::to_string(mid_), "C_FRIENDS" + std::to_string(mid_ + 1),
               "R_AWARD" + std::to_string(mid_), "HONOR" + std::to_string(mid_)});
    }
    RedisRequestorTest::TearDown();
  }

  DataLayerImpl layer_;
  // Tests use this id and the next one, hence the step of two per process: process 1000 gets
  // 3999998000 and 3999998001, process 1001 gets 3999997998 and 3999997999.
  uid_type mid_ = 0;
};

TEST_F(DataLayerOnRedisTest, FriendsCountersAndHonorRecordsRoundTrip) {
  // Adding a friend writes both directions, so adding the reverse pair finds it already there and
  // answers -1. After the delete the set is empty, which GetPokerFriends also reports as -1.
  EXPECT_EQ(0, layer_.AddPokerFriend(mid_, mid_ + 1));
  EXPECT_EQ(-1, layer_.AddPokerFriend(mid_ + 1, mid_));
  std::set<uint32_t> friends;
  ASSERT_EQ(0, layer_.GetPokerFriends(mid_ + 1, friends));
  EXPECT_EQ((std::set<uint32_t>{mid_}), friends);
  EXPECT_EQ(0, layer_.DeletePokerFriend(mid_, mid_ + 1));
  EXPECT_EQ(-1, layer_.GetPokerFriends(mid_, friends));

  int32_t amount = 0;
  // `amount` receives the new total, not the change: 0 + 4 - 1 gives 3.
  EXPECT_TRUE(layer_.IncrAwardCount(mid_, 4, amount));
  EXPECT_TRUE(layer_.IncrAwardCount(mid_, -1, amount));
  EXPECT_EQ(3, amount);

  HonorRecord_type record;
  record.pcate = 1;
  record.pframe = 2;
  record.data = Json::Value("text");
  layer_.UpdateHonorRecord(mid_, {record});
  HonorRecords_type records;
  ASSERT_EQ(0, layer_.GetHonorRecords(mid_, records));
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(2, records[0].pframe);

  // The award counter is an ordinary Redis string and reads back as "3". A missing key gives an
  // empty string in its place, so values stay lined up with keys, but it cannot be told from a
  // stored empty value.
  std::vector<std::string> keys = {"R_AWARD" + std::to_string(mid_), Key("missing")};
  std::vector<std::string> values;
  ASSERT_EQ(0, layer_.RedisGetKeys(keys, values));
  EXPECT_EQ((std::vector<std::string>{"3", ""}), values);
}

}  // namespace
