#pragma once
// A room manager on a private database of the real MariaDB and on the real Redis, under a
// server id of the test process's own, so that parallel test programs never meet in
// either store.

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "db/db_fixture.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/RoomMgr.h"
#include "src/ServerGlobals.h"
#include "support/number_lease.h"
#include "support/private_redis_server.h"

namespace roompooltest {

// Hands out the numbers given, in order, then the last one again.
inline RoomNumbers::Draw Numbers(std::deque<int> numbers) {
  return [numbers]() mutable {
    const int next = numbers.front();
    if (numbers.size() > 1) numbers.pop_front();
    return next;
  };
}

// Settings for a private Redis server that a test stops or freezes: short waits.
inline redis_cfg PrivateRedisCfg(const testsupport::PrivateRedisServer& server) {
  redis_cfg cfg;
  cfg.host_ = "127.0.0.1";
  cfg.port_ = server.port();
  cfg.reply_timeout_ms_ = 300;
  cfg.reconnect_interval_ms_ = 200;
  return cfg;
}

class RoomMgrTest : public dbtest::PrivateDbTest {
 protected:
  void SetUp() override {
    PrivateDbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    CloneTables(db_, endpoints().mysql_database, {"game_servers", "club_news"});
    InitLayer();
    redis_cfg cfg;
    cfg.host_ = endpoints().redis_host;
    cfg.port_ = endpoints().redis_port;
    cfg.password_ = endpoints().redis_password;
    redis_.Init(cfg);
    ASSERT_EQ("PONG", redis_.GetRedisClient()->Call({"PING"}).AsString()) << "Redis";
    g_server_id = 5000 + testsupport::ProcessSlot();
    g_game_id = 0;
    CleanRedis();
  }

  void TearDown() override {
    if (g_server_id != 0) CleanRedis();
    // What a start-up refund left to later reaches Redis through the wrapper it was given,
    // this test's, which goes with the test.
    FundRecords::ForgetDue();
    MoneyChanges::ForgetAll();
    PrivateDbTest::TearDown();
  }

  // A manager on the test's stores; `draw` empty: the default room-number draw.
  std::unique_ptr<RoomMgr> MakeMgr(RoomNumbers::Draw draw = RoomNumbers::Draw()) {
    RoomMgr::Services services;
    services.redis = &redis_;
    services.db = &layer_;
    services.draw_room_number = std::move(draw);
    services.clock = clock_;
    return std::make_unique<RoomMgr>(ios_, services);
  }

  // This server's row of game_servers.
  void ServerRow(int play_type, int room_count, int maxplayer = 9, int maxseat = 9) {
    Sql("INSERT INTO game_servers (server_id, play_type, room_count, maxplayer, maxseat) VALUES (" +
        std::to_string(g_server_id) + "," + std::to_string(play_type) + "," +
        std::to_string(room_count) + "," + std::to_string(maxplayer) + "," +
        std::to_string(maxseat) + ")");
  }

  // Every key matching `pattern`, sorted.
  std::vector<std::string> Keys(const std::string& pattern) {
    std::vector<std::string> keys;
    redis_.scan(pattern, keys);
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  void Given(const redis::Command& command) {
    ASSERT_FALSE(redis_.GetRedisClient()->Call(command).IsError()) << command[0];
  }

  // The reservations this server holds.
  std::vector<std::string> OurReservations() {
    std::vector<std::string> ours;
    for (const std::string& key : Keys(CRedisWrapper::kKey_RoomIndex + "*")) {
      std::string holder;
      if (redis_.hget(key, "server_id", holder) == 0 && holder == std::to_string(g_server_id)) {
        ours.push_back(key);
      }
    }
    return ours;
  }

  void CleanRedis() {
    std::vector<std::string> keys = OurReservations();
    const std::string sid = std::to_string(g_server_id);
    redis_.scan(CRedisWrapper::kKey_ClubRooms + sid + "|*", keys);
    redis_.scan(CRedisWrapper::kKey_PlayFund + ":" + sid + ":*", keys);
    bool ignored;
    if (!keys.empty()) redis_.del(keys, ignored);
  }

  boost::asio::io_service ios_;
  CRedisWrapper redis_;
  RoomClock* clock_ = nullptr;  // the managers' clock; null: the system's
};

}  // namespace roompooltest
