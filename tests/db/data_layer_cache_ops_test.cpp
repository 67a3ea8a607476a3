// The data layer's cached records: on an in-memory cache, with the profile and props
// tables of a private database behind it, and without any back end.
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <memory>

#include "db/DataLayerImpl.h"
#include "db_fixture.h"
#include "fakes.h"
#include "protocol/MaJiangMemberGame.pb.h"
#include "protocol/PlayerData.pb.h"
#include "support/log_capture.h"

namespace {

using dbtest::FakeCache;
using testsupport::LogCapture;

// A profile array of `n` elements: ids and numbers where the record holds numbers.
std::string ProfileText(size_t n) {
  // Holds 22 ready-made JSON fragments, quotes included where the value is text, so joining the
  // first n gives a valid array: ProfileText(3) is [7,"Ann",2]. Nothing checks n against the
  // table, so it must not exceed 22.
  const char* all[] = {"7", "\"Ann\"", "2",    "\"\"", "\"\"",   "\"u.png\"", "\"\"", "3",
                       "0", "0",       "\"\"", "11",   "\"s7\"", "\"\"",      "\"\"", "\"id7\"",
                       "1", "\"0\"",   "0",    "0",    "0",      "\"5\""};
  std::string text = "[";
  for (size_t i = 0; i < n; ++i) text += std::string(i ? "," : "") + all[i];
  return text + "]";
}

// Tests put text under a cache key and read it back through layer_, or call layer_ and inspect the
// key. The cache is shared between the fixture and the layer, so both see the same entries. Init
// is not called here, so whatever succeeds does so without a database connection.
class CacheOpsTest : public ::testing::Test {
 protected:
  CacheOpsTest() : cache_(std::make_shared<FakeCache>()) { layer_.SetCache(cache_); }

  std::shared_ptr<FakeCache> cache_;
  DataLayerImpl layer_;
  LogCapture log_;
};

// The failing call comes first on a marked record, which shows that a short array is rejected
// before any field is written; the same record is then filled from a full array.
TEST_F(CacheOpsTest, AProfileArrayNeedsAllTwentyTwoPositions) {
  PlayerBaseInfo info;
  info.name = "untouched";
  // With 21 elements only the last position, the one new_identity is read from, is absent, and
  // that is enough to reject the whole profile.
  EXPECT_EQ(-1, layer_.GetPlayerBaseInfo(7, ProfileText(21), info));
  EXPECT_EQ("untouched", info.name);
  EXPECT_EQ(1, log_.Count(google::GLOG_ERROR,
                          "DataLayerImpl::GetPlayerBaseInfo JSON PARSER FAILED. mid:=7, json:=" +
                              ProfileText(21)))
      << log_.Dump();
  for (const char* bad : {"", "nope", "{}"}) EXPECT_EQ(-1, layer_.GetPlayerBaseInfo(7, bad, info));

  ASSERT_EQ(0, layer_.GetPlayerBaseInfo(7, ProfileText(22), info));
  // Fields are taken by position, counting from 0: element 0 gives mid 7, element 7 gives
  // platform_id 3 and element 11 gives style_id 11. Moving an entry in ProfileText shifts what
  // these checks see.
  EXPECT_EQ(7u, info.mid);
  EXPECT_EQ("Ann", info.name);
  EXPECT_EQ(2, info.sex);
  EXPECT_EQ("u.png", info.url);
  EXPECT_EQ(3, info.platform_id);
  EXPECT_EQ(11, info.style_id);
  EXPECT_EQ("s7", info.sitemid);
  EXPECT_EQ("id7", info.identity);
  EXPECT_EQ(1, info.yellowvip);
  EXPECT_EQ(0, info.isyearvip);  // a number stored as text still reads
  EXPECT_EQ("5", info.new_identity);
}

TEST_F(CacheOpsTest, ACachedProfileIsReadWithoutTheDatabase) {
  // The key is TMFIELD followed by the mid, and the value is the same array text that the
  // three-argument overload parses.
  cache_->Put("TMFIELD7", ProfileText(22));
  PlayerBaseInfo info;
  EXPECT_EQ(0, layer_.GetPlayerBaseInfo(7, info));  // no connection: the cache must answer
  EXPECT_EQ("Ann", info.name);
}

TEST_F(CacheOpsTest, CachedPropsSkipDuplicatesAndEndedOnes) {
  const long future = time(nullptr) + 3600;
  // Each entry reads pid, pcate, pframe, status, sptime, sltime, sendmid. Pid 1 appears twice, pid
  // 2 ends an hour from now, and pid 3 ended at second 1000 of the epoch. An sltime of 0 means no
  // end, so pid 1 is kept and two of the four entries remain.
  cache_->Put("PROPS5", "[[1,10,11,0,100,0,0],[1,20,21,0,100,0,0],[2,30,31,1,100," +
                            std::to_string(future) + ",9],[3,40,41,0,100,1000,0]]");
  Props_type props;
  ASSERT_EQ(0, layer_.GetUserProps(5, props));
  ASSERT_EQ(2u, props.size());
  EXPECT_EQ(1, props[0].pid);
  EXPECT_EQ(10, props[0].pcate);  // the first entry of pid 1
  EXPECT_EQ(2, props[1].pid);
  EXPECT_EQ(9, props[1].sendmid);
  // Only the repeated pid is reported with this line; dropping the ended entry adds no second one.
  EXPECT_EQ(1, log_.Count(google::GLOG_ERROR, "DataLayerImpl::GetUserPropsFromCache, BUG mid:=5"));
}

TEST_F(CacheOpsTest, RanksAreAPairOfNumbers) {
  struct Case {
    const char* cached;  // null: nothing cached
    int result;
    int win;
    int riches;
    bool logged;
  };
  // The table separates two kinds of failure. A value that is absent or cannot be parsed gives -1
  // quietly, while JSON that parses but is not a pair of numbers gives -1 and the logged
  // exception.
  const Case cases[] = {{"[3,7]", 0, 3, 7, false},    {nullptr, -1, 0, 0, false},
                        {"", -1, 0, 0, false},        {"not json", -1, 0, 0, false},
                        {"[3]", -1, 0, 0, true},      {"{\"a\":1}", -1, 0, 0, true},
                        {"[\"x\",1]", -1, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cached ? c.cached : "(none)");
    FakeCache cache;
    // A new cache for each case keeps the previous RANK1 from answering the case that stores
    // nothing.
    auto shared = std::make_shared<FakeCache>();
    if (c.cached) shared->Put("RANK1", c.cached);
    layer_.SetCache(shared);
    // The capture spans the whole test, so it is emptied to make the count below belong to this
    // case alone.
    log_.Clear();
    // Starting from 99 shows that a failed GetRank writes 0 to both outputs and does not merely
    // leave them alone.
    int32_t win = 99, riches = 99;
    EXPECT_EQ(c.result, layer_.GetRank(1, win, riches));
    EXPECT_EQ(c.win, win);
    EXPECT_EQ(c.riches, riches);
    EXPECT_EQ(c.logged ? 1 : 0, log_.Count(google::GLOG_ERROR,
                                           "DataLayerImpl::GetRank. CATCH std::exception, mid:=1"));
  }
}

TEST_F(CacheOpsTest, CacheRecordsUseTheirKeysAndADayOfLife) {
  layer_.LockGold(3);
  EXPECT_EQ("1", cache_->At("C_LOCK3"));
  // Expiry is in seconds: 24 * 3600 = 86400.
  EXPECT_EQ(86400, cache_->ExpiryOf("C_LOCK3"));
  layer_.UnlockGold(3);
  EXPECT_FALSE(cache_->Has("C_LOCK3"));

  layer_.UpdateRoomsList("dz", "list", 12);
  // The two parts of a room list key are joined by a bar, so "dz" and 12 give ROOMSdz|12. A single
  // room's key takes the number directly, sign included.
  EXPECT_EQ("list", cache_->At("ROOMSdz|12"));
  layer_.UpdateRoom(-4, "room");
  EXPECT_EQ("room", cache_->At("ROOM-4"));

  std::string value = "x";
  // A missing online time answers 1, which keeps it apart from both success (0) and a failed store
  // (-1).
  EXPECT_EQ(1, layer_.GetOnlineTime(3, value));
  EXPECT_EQ(0, layer_.SetOnlineTime(3, "120"));
  EXPECT_EQ(0, layer_.GetOnlineTime(3, value));
  EXPECT_EQ("120", value);
  EXPECT_EQ(86400, cache_->ExpiryOf("ONLINETIME3"));

  std::string ip;
  // GetLoginInfo only reads: the test itself writes IP3, and the answer stays -1 until an address
  // is there.
  EXPECT_EQ(-1, layer_.GetLoginInfo(3, ip));
  cache_->Put("IP3", "");
  EXPECT_EQ(-1, layer_.GetLoginInfo(3, ip));
  cache_->Put("IP3", "10.0.0.1");
  EXPECT_EQ(0, layer_.GetLoginInfo(3, ip));
  EXPECT_EQ("10.0.0.1", ip);
}

// Stores that the cache refuses surface differently. SetOnlineTime returns -1, the two room
// updates return nothing and can only log, and UpdatePlayerData still returns 0, so callers cannot
// learn of the loss from its result.
TEST_F(CacheOpsTest, RefusedStoresAreReported) {
  cache_->refuse_stores = true;
  EXPECT_EQ(-1, layer_.SetOnlineTime(3, "1"));
  layer_.UpdateRoomsList("dz", "list", 12);
  layer_.UpdateRoom(4, "room");
  PlayerData data;
  EXPECT_EQ(0, layer_.UpdatePlayerData(3, &data));
  EXPECT_EQ(1, log_.Count(google::GLOG_ERROR, "DataLayer::SetOnlineTime, FAILED, mid:=3"));
  EXPECT_EQ(1, log_.Count(google::GLOG_ERROR, "DataLayer::UpdateRoomsList. FAILED."));
  EXPECT_EQ(1, log_.Count(google::GLOG_ERROR, "DataLayer::UpdateRoom. FAILED."));
  EXPECT_EQ(1, log_.Count(google::GLOG_INFO,
                          "DataLayerImpl::UpdateLearnerGiftCount . WRITE CACHED FAILED, mid:=3"));
}

// Protobuf's ordinary parse fails when a required field is unset, so this round trip holds only
// while the layer accepts partial messages in both directions.
TEST_F(CacheOpsTest, PlayerDataRoundTripsEvenWithRequiredFieldsMissing) {
  PlayerData stored;
  stored.set_round_count(4);
  stored.set_yday(200);  // the other required fields stay unset
  EXPECT_EQ(0, layer_.UpdatePlayerData(9, &stored));
  PlayerData read;
  EXPECT_EQ(0, layer_.GetPlayerData(9, &read));
  // Equals also compares which fields are set, so a required field filled with its default on the
  // way would fail here.
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(stored, read));

  PlayerData missing;
  // A player with nothing cached still gets 0, and the info line is the only sign of the miss.
  EXPECT_EQ(0, layer_.GetPlayerData(10, &missing));
  EXPECT_EQ(1, log_.Count(google::GLOG_INFO, "DataLayerImpl::GetPlayerData, error, mid:=10"));
}

TEST(CacheOpsWithoutBackEndTest, EveryOperationAnswersItsDocumentedValue) {
  DataLayerImpl layer;
  std::string text = "unchanged";
  int32_t win = 1, riches = 1;
  EXPECT_EQ(-1, layer.GetLoginInfo(1, text));
  EXPECT_EQ(-1, layer.GetRank(1, win, riches));
  // Both outputs started at 1, so a sum of 0 shows that GetRank resets them even with no cache to
  // ask.
  EXPECT_EQ(0, win + riches);
  EXPECT_EQ(1, layer.GetOnlineTime(1, text));
  EXPECT_EQ(-1, layer.SetOnlineTime(1, "v"));
  // Covers the two string reads above at once: neither GetLoginInfo nor GetOnlineTime writes its
  // output on failure.
  EXPECT_EQ("unchanged", text);
  PlayerData data;
  EXPECT_EQ(0, layer.GetPlayerData(1, &data));
  EXPECT_EQ(0, layer.UpdatePlayerData(1, &data));
  // These four return nothing, so the test only asks that they come back without a cache to write
  // to.
  layer.LockGold(1);
  layer.UnlockGold(1);
  layer.UpdateRoomsList("t", "i", 1);
  layer.UpdateRoom(1, "i");
  PlayerBaseInfo info;
  EXPECT_EQ(-1, layer.GetPlayerBaseInfo(1, info));
  Props_type props;
  EXPECT_EQ(-1, layer.GetUserProps(1, props));
  EXPECT_TRUE(props.empty());
}

TEST(GameAccountTest, TheAccountOperationsDoNothing) {
  DataLayerImpl layer;
  chips_type amount = 77;
  EXPECT_EQ(0, layer.Pay(1, 500, amount));
  // Pay does write its output: amount goes from 77 to 0. The calls below leave theirs as they
  // were.
  EXPECT_EQ(0, amount);
  chips_type pool = 123;
  EXPECT_EQ(0, layer.UpdateAwardPool(10, pool));
  EXPECT_EQ(123, pool);
  MaJiangMemberGame incr;
  incr.set_mid(1);
  MaJiangMemberGame latest;
  latest.set_mid(5);
  latest.set_gold(9);
  EXPECT_EQ(0, layer.UpdateGameData(incr, &latest));
  EXPECT_EQ(9, latest.gold());
  EXPECT_EQ(0, layer.GetPlayerGameInfo(1, latest));
  chips_type award = 1, award_pool = 2, old_pool = 3;
  layer.GetAward(5, award, award_pool, old_pool);
  // The three values start as 1, 2 and 3, and the sum of 6 shows them unchanged.
  EXPECT_EQ(1 + 2 + 3, award + award_pool + old_pool);
}

// The database halves, over the profile and props tables of a private database.
class CachedTablesTest : public dbtest::PrivateDbTest {
 protected:
  void SetUp() override {
    PrivateDbTest::SetUp();
    // A skip or failure in the base SetUp does not stop this function, so it has to return before
    // using a database that may not exist.
    if (IsSkipped() || HasFailure()) return;
    CloneTables(db_, "vantor_game", {"members", "memberfides0"});
    // Props live in a database of their own, named after the private one with _props0 appended, so
    // it has to be created before its table can be cloned.
    ASSERT_EQ("", ExecSql("CREATE DATABASE " + db_ + "_props0"));
    CloneTables(db_ + "_props0", "vantor_game_props0", {"props0"});
    InitLayer({{"member_db", db_}});
    layer_.SetCache(cache_);
  }

  // Adds count rows in one INSERT, numbering them through pframe from 0. The count must be at
  // least 1, because an empty VALUES list is a syntax error and would fail the assertion.
  void AddProps(int mid, int count, int sltime) {
    std::string values;
    for (int i = 0; i < count; ++i) {
      values += std::string(i ? "," : "") + "(" + std::to_string(mid) + ", 1, " +
                std::to_string(i) + ", 0, 100, " + std::to_string(sltime) + ", 3)";
    }
    ASSERT_EQ("", ExecSql("INSERT INTO " + db_ +
                          "_props0.props0 (mid, pcate, pframe, status, "
                          "sptime, sltime, sendmid) VALUES " +
                          values));
  }

  std::shared_ptr<FakeCache> cache_ = std::make_shared<FakeCache>();
};

TEST_F(CachedTablesTest, AProfileIsReadFromTheTablesAndCached) {
  // The profile is spread over two tables: gp and sitemid come from members, while the name, icon
  // and personId come from memberfides0. The record holds them as platform_id, sitemid, name, url
  // and style_id.
  Sql("INSERT INTO members (mid, sitemid, gp, sta, mtime, oflag) VALUES (42, 's42', 6, 1, 2, 0);"
      "INSERT INTO memberfides0 (mid, name, sex, icon, personId, identity, yellowvip, isyearvip,"
      " new_identity) VALUES (42, '张三', 1, 'http://i/42.png', 8, '1101', 1, 1, 3)");
  PlayerBaseInfo info;
  ASSERT_EQ(0, layer_.GetPlayerBaseInfo(42, info));
  EXPECT_EQ("张三", info.name);
  EXPECT_EQ(6, info.platform_id);
  EXPECT_EQ(8, info.style_id);
  EXPECT_EQ("s42", info.sitemid);
  EXPECT_EQ("http://i/42.png", info.url);
  EXPECT_EQ("3", info.new_identity);
  const std::string cached = cache_->At("TMFIELD42");
  EXPECT_NE(std::string::npos, cached.find("张三")) << cached;  // raw UTF-8, not \u escapes
  EXPECT_EQ(86400, cache_->ExpiryOf("TMFIELD42"));

  // Capturing starts after the successful read, so the report counted below comes from the player
  // with no row.
  LogCapture log;
  EXPECT_EQ(-1, layer_.GetPlayerBaseInfo(43, info));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "DataLayerImpl::GetPlayerBaseInfo FAILED READ FROM DB, mid:=43"));
}

TEST_F(CachedTablesTest, UnreadableCachedPropsFallBackToTheTables) {
  AddProps(5, 2, 1000);  // ended long ago: the database half keeps them
  cache_->Put("PROPS5", "not json");
  LogCapture log;
  Props_type props;
  ASSERT_EQ(0, layer_.GetUserProps(5, props));
  EXPECT_EQ(2u, props.size());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "CACHED FORMAT INVAILD. mid:=5, not json"));
  // The unreadable text is overwritten with the rows just read, their ids 1 and 2 in front. The
  // cache half drops ended props, so a later read of this entry would not return these two,
  // although the table read did.
  EXPECT_EQ("[[1,1,0,0,100,1000,3],[2,1,1,0,100,1000,3]]", cache_->At("PROPS5"));
}

TEST_F(CachedTablesTest, ManyPropsAreReportedAndStillCached) {
  // 65 rows are enough to trigger the report. Their sltime of 0 means no end, so the second read,
  // from the cache, also returns all of them.
  AddProps(6, 65, 0);
  LogCapture log;
  Props_type props;
  ASSERT_EQ(0, layer_.GetUserProps(6, props));
  EXPECT_EQ(65u, props.size());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "DataLayerImpl::GetUserPropsFromDB BUG mid:=6"));
  Props_type again;
  ASSERT_EQ(0, layer_.GetUserProps(6, again));  // now from the cache
  EXPECT_EQ(65u, again.size());
}

TEST_F(CachedTablesTest, APlayerWithoutPropsCachesAnEmptyList) {
  Props_type props;
  ASSERT_EQ(0, layer_.GetUserProps(7, props));
  EXPECT_TRUE(props.empty());
  // Having no props is stored as an empty array and is a success, not a miss.
  EXPECT_EQ("[]", cache_->At("PROPS7"));
}

}  // namespace
