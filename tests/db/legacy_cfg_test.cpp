// Reads of the legacy configuration tables, from a private database named by the
// configuration.
#include <gtest/gtest.h>

#include "db/DataLayerImpl.h"
#include "db_fixture.h"
#include "support/log_capture.h"

namespace {

using testsupport::LogCapture;

// One private database serves as both cfg_db and local_cfg_db. The cloned tables have structure
// but no rows, so each test starts empty and inserts what it reads.
class LegacyCfgTest : public dbtest::PrivateDbTest {
 protected:
  void SetUp() override {
    PrivateDbTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before the database is used.
    if (IsSkipped() || HasFailure()) return;
    CloneTables(db_, "vantor_game",
                {"systemprops", "systemhonorcfg", "systemroomcfg", "systemplaysendgiftcfg",
                 "string_resource", "memcachecfg"});
    InitLayer({{"cfg_db", db_}, {"local_cfg_db", db_}});
  }

  // Adds one row of category 1 with award 25.0. The data is escaped because it goes into a quoted
  // SQL literal and the cases contain quotes and broken JSON.
  void AddHonor(int pframe, int type, const std::string& data) {
    Sql("INSERT INTO systemhonorcfg (pcate, pframe, data, type, award) VALUES (1, " +
        std::to_string(pframe) + ", '" + layer_.Escape(data) + "', " + std::to_string(type) +
        ", 25.0)");
  }
};

TEST_F(LegacyCfgTest, PropShopRowsAreReadWholeAndAnEmptyShopFails) {
  PropsCfgs_type cfg;
  // No rows is a failure for the shop, while the honor and task reads below answer 0 for an empty
  // table.
  EXPECT_EQ(-1, layer_.GetPropsCfg(cfg));
  Sql("INSERT INTO systemprops VALUES (1, 2, 30.0, 4, 5, 6, 7, 8), (2, 1, 10.0, 0, 0, 0, 0, 0)");
  ASSERT_EQ(0, layer_.GetPropsCfg(cfg));
  ASSERT_EQ(2u, cfg.size());
  const PropsCfg_type& p = cfg[0];
  // Every column has its own value, so two swapped fields would show. The price stored as 30.0 is
  // read as the integer 30.
  EXPECT_EQ((std::vector<int>{1, 2, 30, 4, 5, 6, 7, 8}),
            (std::vector<int>{p.pcate, p.pframe, p.price, p.bind, p.validity, p.authority,
                              p.discount, p.recount}));
}

TEST_F(LegacyCfgTest, HonorDefinitionsKeepOnlyPairsEndingInAnInteger) {
  struct Case {
    const char* data;
    bool kept;
    bool logged;
  };
  // Valid JSON of the wrong shape is dropped silently; only text that does not parse, the empty
  // one included, is logged. Rows are numbered from 1 in this order, so the kept row is pframe 1
  // and the logged ones are 5 and 6.
  const Case cases[] = {{"[5,3]", true, false},      {"[5]", false, false},
                        {"[5,\"3\"]", false, false}, {"{\"a\":1}", false, false},
                        {"", false, true},           {"not json", false, true}};
  int pframe = 0;
  for (const Case& c : cases) AddHonor(++pframe, 1, c.data);
  AddHonor(++pframe, 4, "[1,2,3]");  // a task, not read here
  LogCapture log;
  HonorCfg_type cfg;
  ASSERT_EQ(0, layer_.GetHonorCfg(cfg));
  ASSERT_EQ(1u, cfg.size());
  EXPECT_EQ(1, cfg[0].pframe);
  EXPECT_EQ(1, cfg[0].type);
  EXPECT_EQ(25, cfg[0].award);
  EXPECT_EQ(3, cfg[0].data[1].asInt());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "DataLayerImpl::GetHonorCfg. FAILED, DATA FORMAT ERR, pcate:=1, "
                         "pframe:=5, data:="))
      << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "pframe:=6, data:=not json")) << log.Dump();
  EXPECT_EQ(2u, log.Reports().size()) << log.Dump();
}

// Unlike the honor read, this one also logs arrays of the wrong length or element type. Its
// messages carry the name GetHonorCfg too, so the log alone does not tell the two reads apart by
// function.
TEST_F(LegacyCfgTest, TaskDefinitionsAreTriplesOfIntegers) {
  AddHonor(1, 4, "[1,2,3]");
  AddHonor(2, 4, "[1,2]");
  AddHonor(3, 4, "[1,2,\"3\"]");
  AddHonor(4, 4, "{\"a\":1}");
  AddHonor(5, 2, "[1,2,3]");  // an honor, not a task
  LogCapture log;
  HonorCfg_type cfg;
  ASSERT_EQ(0, layer_.GetTaskCfg(cfg));
  ASSERT_EQ(1u, cfg.size());
  EXPECT_EQ(1, cfg[0].pframe);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "DataLayerImpl::GetHonorCfg. FAILED,2")) << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "DataLayerImpl::GetHonorCfg. FAILED,3")) << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "pframe:=4, data:={\"a\":1}")) << log.Dump();
}

TEST_F(LegacyCfgTest, AnEmptyHonorTableIsNoFailure) {
  HonorCfg_type cfg;
  EXPECT_EQ(0, layer_.GetHonorCfg(cfg));
  EXPECT_EQ(0, layer_.GetTaskCfg(cfg));
  EXPECT_TRUE(cfg.empty());
}

// The item "1-2-3-40" is read as category 1, item 2, number 3 and probability 40. "5-6-7" has only
// three numbers and is dropped without losing its neighbour, and the row with status 0 is not
// returned. The gift's expiry comes from ctime, here 300.
TEST_F(LegacyCfgTest, RoomGiftsKeepTheItemsOfFourNumbers) {
  Sql("INSERT INTO systemroomcfg (id, name) VALUES (12, 'r');"
      "INSERT INTO systemplaysendgiftcfg (rid, stime, etime, ctime, content, status) VALUES"
      " (12, 100, 200, 300, '1-2-3-40, 5-6-7', 1), (12, 1, 2, 3, '9-9-9-9', 0)");
  RoomGiftCfg cfgs;
  ASSERT_EQ(0, layer_.GetRoomGiftCfg(cfgs));
  ASSERT_EQ(1u, cfgs.size());
  EXPECT_EQ(100, cfgs[0].begin_time_);
  EXPECT_EQ(200, cfgs[0].end_time_);
  EXPECT_EQ(12, cfgs[0].room_type_id_);
  ASSERT_EQ(1u, cfgs[0].props_.size());
  const GiftProps& gift = cfgs[0].props_[0];
  EXPECT_EQ(1, gift.prop_.pcate);
  EXPECT_EQ(2, gift.prop_.pframe);
  EXPECT_EQ(3, gift.num_);
  EXPECT_EQ(40, gift.probability_);
  EXPECT_EQ(300, gift.expire_);
}

// The map is added to, not replaced: the caller's text for id 2 survives the table's 'b', and of
// the two rows for id 1 the first wins.
TEST_F(LegacyCfgTest, TextResourcesKeepTheFirstTextOfAnId) {
  Sql("INSERT INTO string_resource (id, string) VALUES (1, 'first'), (1, 'second'), (2, 'b')");
  std::map<int, std::string> resource = {{2, "kept"}};
  layer_.GetStringResource(resource);
  EXPECT_EQ((std::map<int, std::string>{{1, "first"}, {2, "kept"}}), resource);
}

// The port is kept as text, while hashindex is a number.
TEST_F(LegacyCfgTest, CacheServersAreListedAndNoneIsAFailure) {
  MemcacheConfigs servers;
  EXPECT_EQ(-1, layer_.getMemCachedConfig(servers));
  Sql("INSERT INTO memcachecfg VALUES ('10.0.0.5', '11211', 'k', 3)");
  ASSERT_EQ(0, layer_.getMemCachedConfig(servers));
  ASSERT_EQ(1u, servers.size());
  EXPECT_EQ("10.0.0.5", servers[0].host);
  EXPECT_EQ("11211", servers[0].port);
  EXPECT_EQ("k", servers[0].key);
  EXPECT_EQ(3, servers[0].hashindex);
}

// Without a configured database (as in this server) every read fails cleanly.
class UnnamedLegacyDbTest : public dbtest::PrivateDbTest {};

// GetStringResource is called without a result to check, so its failure shows only in the log and
// the untouched map. GetHonorCfg is counted twice because GetTaskCfg reports under the same name.
TEST_F(UnnamedLegacyDbTest, ReadsWithoutAConfiguredDatabaseFail) {
  InitLayer();
  LogCapture log;
  PropsCfgs_type props;
  HonorCfg_type honors;
  RoomGiftCfg gifts;
  std::map<int, std::string> texts;
  MemcacheConfigs servers;
  EXPECT_EQ(-1, layer_.GetPropsCfg(props));
  EXPECT_EQ(-1, layer_.GetHonorCfg(honors));
  EXPECT_EQ(-1, layer_.GetTaskCfg(honors));
  EXPECT_EQ(-1, layer_.GetRoomGiftCfg(gifts));
  layer_.GetStringResource(texts);
  EXPECT_EQ(-1, layer_.getMemCachedConfig(servers));
  EXPECT_EQ(2, log.Count(google::GLOG_ERROR, "DataLayerImpl::GetHonorCfg. FAILED"));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "DataLayerImpl::GetStringResource FAILED"));
  EXPECT_TRUE(props.empty() && honors.empty() && gifts.empty() && texts.empty());
}

}  // namespace
