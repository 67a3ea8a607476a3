// The data layer's Redis-backed records, on an in-memory Redis and without any back end.
#include <gtest/gtest.h>

#include <memory>

#include "db/DataLayerImpl.h"
#include "fakes.h"
#include "support/log_capture.h"

namespace {

using dbtest::FakeRedis;
using testsupport::LogCapture;

// The layer runs its requests on a fake whose strings, sets and command list are open to the test.
// A test can therefore plant a stored value, check what a call wrote, or check which commands were
// sent and in what order.
class RedisOpsTest : public ::testing::Test {
 protected:
  RedisOpsTest() {
    auto redis = std::make_unique<FakeRedis>();
    // The plain pointer has to be taken before the move, which empties the unique_ptr. The layer
    // owns the fake from then on, so redis_ is usable only while layer_ keeps it.
    redis_ = redis.get();
    layer_.SetRedis(std::move(redis));
  }

  DataLayerImpl layer_;
  FakeRedis* redis_;
  LogCapture log_;
};

HonorRecord_type Honor(int pcate, int pframe, time_t ts, int complete, const Json::Value& data) {
  HonorRecord_type r;
  r.pcate = pcate;
  r.pframe = pframe;
  r.timestamp = ts;
  r.complete = complete;
  r.data = data;
  // The flag is not part of the stored text, so a record written with it set comes back with it
  // cleared.
  r.update = true;
  return r;
}

TEST_F(RedisOpsTest, HonorRecordsComeBackAsTheyWereStored) {
  Json::Value nested(Json::arrayValue);
  nested.append(3);
  nested.append("x");
  layer_.UpdateHonorRecord(42, {Honor(1, 2, 1700000000, 1, nested), Honor(5, 6, 7, 0, 9)});
  // Each record is an array of pcate, pframe, timestamp, complete and data, with the data nested
  // as JSON and not as quoted text.
  EXPECT_EQ("[[1,2,1700000000,1,[3,\"x\"]],[5,6,7,0,9]]", redis_->strings_.at("HONOR42"));

  HonorRecords_type records;
  ASSERT_EQ(0, layer_.GetHonorRecords(42, records));
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(1, records[0].pcate);
  EXPECT_EQ(2, records[0].pframe);
  EXPECT_EQ(1700000000, records[0].timestamp);
  EXPECT_EQ(1, records[0].complete);
  EXPECT_EQ(nested, records[0].data);
  EXPECT_FALSE(records[0].update);
  EXPECT_EQ(Json::Value(9), records[1].data);
}

// Data may also be stored as a string that itself contains JSON. Such a string is parsed on
// reading, so the caller sees the object and finds 5 under k.
TEST_F(RedisOpsTest, HonorDataStoredAsATextOfJsonReadsBack) {
  redis_->strings_["HONOR7"] = "[[1,2,3,4,\"{\\\"k\\\":5}\"]]";
  HonorRecords_type records;
  ASSERT_EQ(0, layer_.GetHonorRecords(7, records));
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(5, records[0].data["k"].asInt());
}

// The counterpart of the case above: when the string does not parse, it is kept as a plain string
// and the record is still valid.
TEST_F(RedisOpsTest, PlainTextHonorDataReadsBackAsItself) {
  layer_.UpdateHonorRecord(7, {Honor(1, 2, 3, 4, Json::Value("{not json"))});
  HonorRecords_type records;
  ASSERT_EQ(0, layer_.GetHonorRecords(7, records));
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(Json::Value("{not json"), records[0].data);
}

// A missing key is a success with no records; -1 is kept for text that cannot be read and for
// requests that fail.
TEST_F(RedisOpsTest, APlayerWithoutHonorRecordsHasNone) {
  HonorRecords_type records;
  EXPECT_EQ(0, layer_.GetHonorRecords(8, records));
  EXPECT_TRUE(records.empty());
}

TEST_F(RedisOpsTest, UnreadableHonorRecordsAreDeletedAndReported) {
  // The four texts fail in different ways: not JSON, not an array, a record too short, and text
  // where a number belongs.
  const char* texts[] = {"not json", "{\"a\":1}", "[[1,2,3,4,[5]],[1,2]]", "[[1,\"x\",3,4,5]]"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    log_.Clear();
    // Has to be stored anew each time, because the failed read deletes the key. After that
    // deletion, the next read would find a player without records and answer 0.
    redis_->strings_["HONOR9"] = text;
    HonorRecords_type records;
    EXPECT_EQ(-1, layer_.GetHonorRecords(9, records));
    EXPECT_EQ(0u, redis_->strings_.count("HONOR9"));
    EXPECT_EQ(1, log_.Count(google::GLOG_ERROR,
                            "DataLayerImpl::GetHonorRecords, FAILED, CACHE FORMAT INVALID mid:=9"))
        << log_.Dump();
  }
  // Records read before the bad element stay.
  redis_->strings_["HONOR9"] = "[[1,2,3,4,[5]],[1,2]]";
  HonorRecords_type records;
  layer_.GetHonorRecords(9, records);
  // The output is filled record by record, so a caller that gets -1 may still hold the part read
  // before the fault and must not take the list as empty.
  EXPECT_EQ(1u, records.size());
}

// An empty set answers -1 here, so a player with no friends looks the same as a failed read. Match
// lists differ, as their test shows.
TEST_F(RedisOpsTest, FriendListsAreSetsOfIdsAndAnEmptyOneIsAFailure) {
  std::set<uint32_t> friends;
  EXPECT_EQ(-1, layer_.GetFriends(3, friends));
  EXPECT_EQ(-1, layer_.GetPokerFriends(3, friends));
  redis_->sets_["TMRNB3"] = {"10", "11"};
  redis_->sets_["C_FRIENDS3"] = {"12"};
  EXPECT_EQ(0, layer_.GetFriends(3, friends));
  EXPECT_EQ(0, layer_.GetPokerFriends(3, friends));
  // All three ids are there because each call adds to the set it is given without clearing it. A
  // caller that reuses a set gets the union.
  EXPECT_EQ((std::set<uint32_t>{10, 11, 12}), friends);
}

// A link is two set entries, one under each player. The first argument's set is changed first, and
// the second only if the first change took effect.
TEST_F(RedisOpsTest, PokerFriendsAreLinkedAndUnlinkedBothWays) {
  EXPECT_EQ(0, layer_.AddPokerFriend(1, 2));
  EXPECT_EQ((std::set<std::string>{"2"}), redis_->sets_["C_FRIENDS1"]);
  EXPECT_EQ((std::set<std::string>{"1"}), redis_->sets_["C_FRIENDS2"]);

  // A pair already linked stops at the first set and leaves the other side alone.
  redis_->commands_.clear();
  EXPECT_EQ(-1, layer_.AddPokerFriend(1, 2));
  EXPECT_EQ((std::vector<std::string>{"SADD C_FRIENDS1 2"}), redis_->commands_);

  // The arguments are swapped compared with the link above, which shows that either player can end
  // it.
  EXPECT_EQ(0, layer_.DeletePokerFriend(2, 1));
  EXPECT_TRUE(redis_->sets_["C_FRIENDS1"].empty());
  EXPECT_TRUE(redis_->sets_["C_FRIENDS2"].empty());
  redis_->commands_.clear();
  EXPECT_EQ(-1, layer_.DeletePokerFriend(2, 1));
  EXPECT_EQ((std::vector<std::string>{"SREM C_FRIENDS2 1"}), redis_->commands_);
}

// Adding 2 to the first set works, but 1 is already in the second, so the call answers -1 without
// undoing the first step. The pair ends up linked both ways despite the failure code.
TEST_F(RedisOpsTest, AHalfLinkedPairKeepsItsFirstAddition) {
  redis_->sets_["C_FRIENDS2"] = {"1"};
  EXPECT_EQ(-1, layer_.AddPokerFriend(1, 2));
  EXPECT_EQ((std::set<std::string>{"2"}), redis_->sets_["C_FRIENDS1"]);
}

TEST_F(RedisOpsTest, MatchListsMayBeEmpty) {
  std::set<uint32_t> players;
  // No players gives 0 and an empty set, unlike the friend lists above.
  EXPECT_EQ(0, layer_.GetMatchPlayers(5, players));
  EXPECT_TRUE(players.empty());
  redis_->sets_["MATCHIN5"] = {"100", "200"};
  EXPECT_EQ(0, layer_.GetMatchPlayers(5, players));
  EXPECT_EQ((std::set<uint32_t>{100, 200}), players);
  layer_.WriteMatchRankingList(5, "[1,2]");
  EXPECT_EQ("[1,2]", redis_->strings_.at("C_MATCH_RANKING5"));
}

TEST_F(RedisOpsTest, CountersAddAndRefuseAValueThatIsNoNumber) {
  int32_t amount = 0;
  EXPECT_TRUE(layer_.IncrAwardCount(4, 3, amount));
  EXPECT_TRUE(layer_.IncrAwardCount(4, -1, amount));
  // The output is the new total and not the step: 0 + 3 - 1 = 2.
  EXPECT_EQ(2, amount);
  EXPECT_EQ(0, layer_.RedisIncr("counter", 7, amount));
  EXPECT_EQ(7, amount);

  redis_->strings_["R_AWARD4"] = "abc";
  redis_->strings_["counter"] = "abc";
  // 99 shows that a refused increment leaves the output alone, so the caller must check the result
  // before using the amount.
  amount = 99;
  EXPECT_FALSE(layer_.IncrAwardCount(4, 1, amount));
  EXPECT_EQ(-15, layer_.RedisIncr("counter", 1, amount));
  EXPECT_EQ(99, amount);
  EXPECT_EQ(1, log_.Count(google::GLOG_ERROR,
                          "DataLayerImpl::IncrAwardCount. FAILD, mid:=4, incr:=1, err:=3"))
      << log_.Dump();
  EXPECT_EQ(1, log_.Count(google::GLOG_ERROR, "DataLayerImpl::RedisIncr. FAILD, key:=counter"));
}

TEST_F(RedisOpsTest, GenericStringsSetGetAndDelete) {
  EXPECT_EQ(0, layer_.RedisSet("a", "1"));
  EXPECT_EQ(0, layer_.RedisSet("c", "3"));
  std::string value = "unchanged";
  // A missing key answers 0 and leaves the value untouched. The return code cannot tell the two
  // cases apart, so a caller has to preset the value to notice.
  EXPECT_EQ(0, layer_.RedisGet("missing", value));
  EXPECT_EQ("unchanged", value);
  EXPECT_EQ(0, layer_.RedisGet("a", value));
  EXPECT_EQ("1", value);

  std::vector<std::string> keys = {"a", "b", "c"};
  std::vector<std::string> values = {"kept"};
  EXPECT_EQ(0, layer_.RedisGetKeys(keys, values));
  // Results are appended after what the vector already held, one for each key in the order asked.
  // The missing b gives an empty string, which keeps the later values in line with their keys.
  EXPECT_EQ((std::vector<std::string>{"kept", "1", "", "3"}), values);

  EXPECT_EQ(0, layer_.RedisDel("a"));
  EXPECT_EQ(0u, redis_->strings_.count("a"));
}

// The link is present here but a request cannot be sent. RedisSet and RedisDel do not look at the
// outcome and report success, while the calls that need a reply return their failure values.
TEST_F(RedisOpsTest, AnUnwritableRequestFailsTheReadsButNotTheUncheckedWrites) {
  redis_->unwritable = true;
  std::string value;
  std::vector<std::string> keys = {"a"};
  std::vector<std::string> values;
  int32_t amount = 0;
  std::set<uint32_t> ids;
  EXPECT_EQ(0, layer_.RedisSet("a", "1"));
  EXPECT_EQ(0, layer_.RedisDel("a"));
  // The generic calls use their own codes: -16 from the reads and -15 from the increment, where
  // the player and match calls use -1 or false.
  EXPECT_EQ(-16, layer_.RedisGet("a", value));
  EXPECT_EQ(1,
            log_.Count(google::GLOG_ERROR, "DataLayer::RedisGet, FAILED key:=a, resultCode_:=-1"))
      << log_.Dump();
  EXPECT_EQ(-16, layer_.RedisGetKeys(keys, values));
  EXPECT_EQ(-15, layer_.RedisIncr("a", 1, amount));
  EXPECT_FALSE(layer_.IncrAwardCount(1, 1, amount));
  EXPECT_EQ(-1, layer_.GetPokerFriends(1, ids));
  EXPECT_EQ(-1, layer_.GetMatchPlayers(1, ids));
  EXPECT_EQ(-1, layer_.AddPokerFriend(1, 2));
  HonorRecords_type records;
  EXPECT_EQ(-1, layer_.GetHonorRecords(1, records));
  EXPECT_TRUE(values.empty());
}

// Without a Redis back end (as in this server) and with one whose link cannot run
// requests, every operation answers its failure value and names itself in the log.
TEST(RedisOpsWithoutBackEndTest, EveryOperationAnswersItsFailureValue) {
  // Both set-ups must behave alike, so one list of expectations serves for each.
  for (const bool broken_link : {false, true}) {
    SCOPED_TRACE(broken_link ? "broken link" : "no back end");
    DataLayerImpl layer;
    if (broken_link) {
      auto redis = std::make_unique<FakeRedis>();
      // Has to be set before the fake is handed over, as no pointer to it is kept here.
      redis->broken = true;
      layer.SetRedis(std::move(redis));
    }
    LogCapture log;
    std::set<uint32_t> ids;
    std::string value = "unchanged";
    std::vector<std::string> keys = {"k1", "k2"};
    std::vector<std::string> values;
    int32_t amount = 5;
    HonorRecords_type records;
    EXPECT_EQ(-1, layer.GetHonorRecords(1, records));
    // This call and WriteMatchRankingList return nothing, so their failures show only in the log
    // lines checked below.
    layer.UpdateHonorRecord(1, {});
    EXPECT_EQ(-1, layer.GetFriends(1, ids));
    EXPECT_EQ(-1, layer.GetPokerFriends(1, ids));
    EXPECT_EQ(-1, layer.AddPokerFriend(1, 2));
    EXPECT_EQ(-1, layer.DeletePokerFriend(1, 2));
    EXPECT_EQ(-1, layer.GetMatchPlayers(3, ids));
    layer.WriteMatchRankingList(3, "r");
    EXPECT_FALSE(layer.IncrAwardCount(1, 2, amount));
    EXPECT_EQ(-15, layer.RedisSet("k", "v"));
    EXPECT_EQ(-16, layer.RedisGet("k", value));
    EXPECT_EQ(-16, layer.RedisGetKeys(keys, values));
    EXPECT_EQ(-15, layer.RedisDel("k"));
    EXPECT_EQ(-15, layer.RedisIncr("k", 1, amount));
    EXPECT_EQ("unchanged", value);
    EXPECT_EQ(5, amount);
    // Together with the two checks above, this shows that a failed call leaves its outputs as the
    // caller set them.
    EXPECT_TRUE(ids.empty() && values.empty() && records.empty());
    // One line for each of the fourteen calls above. The logged name can differ from the method's:
    // AddPokerFriend reports as AddFriend and GetMatchPlayers as GetMatchInfo.
    const char* lines[] = {"DataLayerImpl::GetHonorRecords, FAILED mid:=1",
                           "DataLayerImpl::UpdateHonorRecord, FAILED mid:=1",
                           "DataLayerImpl::GetFriends, FAILED mid:=1",
                           "DataLayerImpl::GetPokerFriends, FAILED mid:=1",
                           "DataLayerImpl::AddFriend, FAILED from:=1, to:=2",
                           "DataLayerImpl::DeletePokerFriend, FAILED from:=1, to:=2",
                           "DataLayerImpl::GetMatchInfo, FAILED match_type:=3",
                           "DataLayerImpl::WriteMatchRankingList, FAILED match_type:=3, ranking:=r",
                           "DataLayerImpl::IncrAwardCount, FAILED mid:=1, incr:=2",
                           "DataLayer::RedisSet, FAILED key:=k",
                           "DataLayer::RedisGet, FAILED key:=k",
                           "DataLayer::RedisGet, FAILED key:= [ k1, k2,  ]",
                           "DataLayer::RedisDel, FAILED key:=k",
                           "DataLayerImpl::RedisIncr, FAILED key:=k, incr:=1"};
    for (const char* line : lines) {
      // Each line must occur exactly once. The single and the multi-key RedisGet lines stay apart
      // because the latter has a space and a bracket after the equals sign.
      EXPECT_EQ(1, log.Count(google::GLOG_ERROR, line)) << line << "\n" << log.Dump();
    }
  }
}

}  // namespace
