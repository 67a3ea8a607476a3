// A round that pays jackpot prizes, stopped by a crash between any two of its steps (a change of
// money, a fund record written or deleted) and refunded by the next start: every prize is either
// still in the jackpot or claimed by its winner's record, never lost and never paid twice.

#include <memory>
#include <map>
#include <string>
#include <vector>

#include "db/DataLayer.h"
#include "harness/redis_outage.h"
#include "stakes_fixture.h"
#include "support/service_test.h"

namespace hundredtest {
namespace {

class PrizeCrashTest : public StakesTest {
 protected:
  // What a crash leaves: the accounts and records, the pools and the rows of the changes made
  // (id -> whether applied).
  struct Image {
    roomtest::RedisOutage::Image stored;
    std::pair<fund_type, fund_type> pools;
    std::map<std::string, std::string> changes;
  };

  std::map<std::string, std::string> Changes() {
    std::map<std::string, std::string> changes;
    auto rows = DataLayer::getInstance()->Query("SELECT `id`, `applied` FROM `money_changes`");
    for (size_t i = 0; rows != nullptr && i < rows->RowCount(); ++i) {
      changes[rows->GetItemString(i, "id")] = rows->GetItemString(i, "applied");
    }
    return changes;
  }

  Image Now(roomtest::RedisOutage* redis) { return {redis->Now(), Pools(), Changes()}; }

  // The process died when `image` was taken; its next start refunds the records.
  void DiedAt(roomtest::RedisOutage* redis, const Image& image) {
    redis->DiedAt(image.stored);
    Sql("UPDATE texas_100_game_config SET `jackpot` = " + image.pools.first.str(1) +
        ", `reservoir` = " + image.pools.second.str(1) + " WHERE `type` = " +
        std::to_string(kFund));
    DataLayer::getInstance()->Exec("DELETE FROM `money_changes`");
    for (const auto& [id, applied] : image.changes) {
      DataLayer::getInstance()->Exec("INSERT INTO `money_changes`(`id`, `applied`) VALUES ('" +
                                     id + "', " + applied + ")");
    }
    redis->RefundAtStart();
  }

  // Every unit: the accounts, the records' claims and the pools.
  fund_type Everything(roomtest::RedisOutage* redis, const std::vector<FakePlayer*>& players) {
    fund_type total = ledger_.Total() + Pools().first + Pools().second;
    for (FakePlayer* player : players) {
      total += redis->Claim(kClub, static_cast<int>(player->GetUID())).value_or(0);
    }
    return total;
  }
};

// A player banker covers the round; Spades and Hearts hold four of a kind, each worth 5 % of a
// jackpot of 1000: P1 staked 10 on Spades, P2 30 and P3 10 on Hearts.
TEST_F(PrizeCrashTest, EveryPrizeIsInThePoolOrClaimedWhereverTheProcessDies) {
  roomtest::RedisOutage redis(&ledger_, real_store_);
  if (!redis.Started()) {
    if (testsupport::RunningInCi()) GTEST_FAIL() << redis.error();
    GTEST_SKIP() << redis.error();
  }
  ledger_.LookUpOthersInDatabase(true);
  StackDeal({kKings, "9s 9h 9d 9c 2s", "Ts Th Td Tc 3s", "2h 3h 5c 7d Jh", "Jc Qd 4d 6d 8d"});
  FakePlayer* banker = Player(1001, 1000);
  RoomUnderTest* room = OpenWithPlayerBanker(banker, {{"jackpot", "1000"}, {"st", "5"}});
  room->SetCostRate(0);
  const auto [p1, p2, p3] = Triple(Members(room, {1002, 1003, 1004}, 1000));
  ASSERT_EQ(0, Bet(p1, 10, {{2, "10"}}).err());
  ASSERT_EQ(0, Bet(p2, 30, {{3, "30"}}).err());
  ASSERT_EQ(0, Bet(p3, 10, {{3, "10"}}).err());
  const std::vector<FakePlayer*> everybody = {banker, p1, p2, p3};
  const fund_type before = Everything(&redis, everybody);

  std::vector<Image> images = {Now(&redis)};
  ledger_.AroundEachMove([&](const roomtest::Ledger::Call&, bool) {
    images.push_back(Now(&redis));
  });
  AdvanceTo(RoundAt(2, kResults));
  ledger_.AroundEachMove(nullptr);
  images.push_back(Now(&redis));
  ASSERT_EQ(fund_type(1000 + 10 + 50), Fund(p1)) << "his stake doubled and Spades' prize";
  ASSERT_EQ(fund_type(1000 + 30 + 37.5), Fund(p2));
  ASSERT_EQ(fund_type(900), Pools().first);
  ASSERT_EQ(before, Everything(&redis, everybody));

  for (size_t step = 0; step < images.size(); ++step) {
    SCOPED_TRACE("the process dies at step " + std::to_string(step));
    DiedAt(&redis, images[step]);
    for (FakePlayer* player : everybody) {
      EXPECT_EQ(std::nullopt, redis.Claim(kClub, static_cast<int>(player->GetUID())))
          << "every record refunded";
    }
    EXPECT_EQ(before, Everything(&redis, everybody));
  }
}

}  // namespace
}  // namespace hundredtest
