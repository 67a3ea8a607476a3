// The money fault fixture lays a data layer and a Redis wrapper of its own over the process's
// and puts back exactly those it found: fixtures follow one another in one process (a repeated
// or filtered run), each reaching its own relay and Redis, and what the process connected
// before them still answers after them.

#include "harness/money_faults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Common/RedisWrapper.h"
#include "db/DataLayer.h"
#include "harness/data_layer_connection.h"
#include "support/service_endpoints.h"
#include "support/service_test.h"

namespace {

using roomtest::MoneyFaults;

class MoneyFaultsTest : public ::testing::Test {
 protected:
  // The process's own data layer and Redis wrapper on the services, as a room test's fixture
  // connects them before any money fixture, with a key of its own in that Redis; the database
  // the fixtures open instead of the game database.
  void SetUp() override {
    std::string error;
    testsupport::ServiceEndpoints ep;
    if (!roomtest::ConnectDataLayer(&error) || !testsupport::ServiceEndpoints::Load(&ep, &error)) {
      VANTOR_SERVICE_UNAVAILABLE(error);
    }
    redis_cfg redis;
    redis.host_ = ep.redis_host;
    redis.port_ = ep.redis_port;
    redis.password_ = ep.redis_password;
    CRedisWrapper::getInstance()->Init(redis);
    ASSERT_EQ(0, CRedisWrapper::getInstance()->hset(key_, "owner", "process"));
    roomtest::DataLayerExec("CREATE DATABASE IF NOT EXISTS `" + database_ + "`");
  }
  void TearDown() override {
    roomtest::DataLayerExec("DROP DATABASE IF EXISTS `" + database_ + "`");
    bool deleted = false;
    CRedisWrapper::getInstance()->del({key_}, deleted);
    CRedisWrapper::Destroy();
  }

  const std::string key_ = "money-faults-test:" + std::to_string(getpid());
  const std::string database_ = "moneyfaults" + std::to_string(getpid());
};

TEST_F(MoneyFaultsTest, FixturesInTurnReachTheirOwnStoresAndLeaveTheProcesssAsFound) {
  DataLayer* const layer = DataLayer::getInstance();
  CRedisWrapper* const wrapper = CRedisWrapper::getInstance();
  const std::string databases[] = {g_game_db, g_play_log_db, g_office_db};
  for (int turn = 1; turn <= 2; ++turn) {
    SCOPED_TRACE("fixture " + std::to_string(turn));
    {
      MoneyFaults money(database_, 0);
      ASSERT_TRUE(money.Started()) << money.error();
      const std::string marker = "relayed in turn " + std::to_string(turn);
      EXPECT_NE(nullptr, DataLayer::getInstance()->Query("SELECT '" + marker + "'"));
      EXPECT_EQ(1, money.relay().QueriesSeen(marker)) << "the data layer goes through this relay";
      EXPECT_EQ(database_, g_game_db);
      std::string owner;
      EXPECT_NE(0, CRedisWrapper::getInstance()->hget(key_, "owner", owner))
          << "the records live in the fixture's own Redis, found " << owner;
    }
    EXPECT_EQ(layer, DataLayer::getInstance());
    EXPECT_EQ(wrapper, CRedisWrapper::getInstance());
    EXPECT_EQ(databases[0], g_game_db);
    EXPECT_EQ(databases[1], g_play_log_db);
    EXPECT_EQ(databases[2], g_office_db);
    EXPECT_EQ("1", roomtest::DataLayerScalar("SELECT 1")) << "the process's data layer answers";
    std::string owner;
    EXPECT_EQ(0, CRedisWrapper::getInstance()->hget(key_, "owner", owner));
    EXPECT_EQ("process", owner) << "the process's Redis wrapper answers";
  }
}

}  // namespace
