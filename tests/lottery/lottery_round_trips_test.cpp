// What a lottery round makes the event loop wait for, against the real MySQL and Redis: the
// bettors' money in club_members and their stake records in Redis. A change of a fund answers
// the fund it left and the records' countries are read by the record worker, so only the round
// trips whose answer decides the next step, or that a restart needs before the room goes on,
// are left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Common/RedisWrapper.h"
#include "db/DataLayer.h"
#include "harness/data_layer_connection.h"
#include "harness/loop_waits.h"
#include "lottery_room_fixture.h"
#include "src/PlayerCountries.h"
#include "src/RecordWorker.h"
#include "src/ServerGlobals.h"

namespace lotterytest {
namespace {

using roomtest::LoopWaits;
using roomtest::LoopWaitsOf;
using vantor2::BlockingCalls;

class LotteryRoundTripsTest : public LotteryRoomTest {
 protected:
  void SetUp() override {
    LotteryRoomTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    std::string error;
    ASSERT_TRUE(roomtest::ConnectDataLayer(&error)) << error;  // the accounts' database
    redis_cfg redis;
    redis.host_ = endpoints().redis_host;
    redis.port_ = endpoints().redis_port;
    redis.password_ = endpoints().redis_password;
    CRedisWrapper::getInstance()->Init(redis);
    // A server id of this process keeps its stake records apart from parallel runs.
    server_id_ = g_server_id;
    g_server_id = 700000 + static_cast<int>(getpid() % 100000);
    AccountStore::Install(previous_store_);  // the real one
    BlockingCalls::MarkLoopThread();
    ASSERT_TRUE(RecordWorker::Get().Start(io_, DataLayer::getInstance()->OpenConnection()));
  }
  void TearDown() override {
    RecordWorker::Get().Stop();
    if (!IsSkipped()) {
      for (int mid : {kA, kB}) {
        roomtest::DataLayerExec(Member("DELETE FROM club_members WHERE club_id = %d AND mid = %d",
                                       mid));
        PlayerCountries::Forget(mid);
      }
      g_server_id = server_id_;
      CRedisWrapper::Destroy();
    }
    LotteryRoomTest::TearDown();
  }

  static std::string Member(const char* format, int mid) {
    char text[160];
    snprintf(text, sizeof text, format, kClub, mid);
    return text;
  }
  // A player watching the lottery with `fund` in the club's table of the accounts.
  void Watcher(int mid, int fund) {
    AddPlayer(mid, fund);
    roomtest::DataLayerExec(
        Member("REPLACE INTO club_members (club_id, mid, club_fund) VALUES (%d, %d, ", mid) +
        std::to_string(fund) + ")");
    OpenView(mid);
  }
  std::string FundOf(int mid) {
    return roomtest::DataLayerScalar(
        Member("SELECT club_fund FROM club_members WHERE club_id = %d AND mid = %d", mid));
  }

  const int kA = 800000 + static_cast<int>(getpid() % 100000);
  const int kB = kA + 100000;
  int server_id_ = 0;
};

TEST_F(LotteryRoundTripsTest, ASettledRoundWaitsOnlyForTheMoneyMovesAndTheirRecords) {
  // A deal that ends in a pair of twos: a stake on a pair wins, one on a straight loses.
  Open({"2c", "7d", "9h", "Js", "4d", "Kc", "2s"});
  if (HasFailure()) return;
  Watcher(kA, 1000);
  Watcher(kB, 1000);
  RunSeconds(3);  // the first window

  const LoopWaits bets = LoopWaitsOf(sql_, [&] {
    ASSERT_EQ(0, Bet(kA, "10", 2));
    ASSERT_EQ(0, Bet(kB, "10", 5));
  });
  const LoopWaits settlement = LoopWaitsOf(sql_, [&] { RunSeconds(57); });
  ASSERT_EQ(LotteryRoom::SettleAccounts, room_->GetGameState());
  RecordWorker::Get().Drain();
  // Each stake: the balance check and the guarded debit, which answers the fund it left; the
  // stake record read (to put it back when the debit fails) and written.
  EXPECT_EQ(4u, bets.mysql);
  EXPECT_EQ(4u, bets.redis);
  // The settlement: A's credit, and B's fund for his notice (nothing was credited to him);
  // both records set to what the round owes in one write, then each bettor's record lowered
  // before his pay-out. The fee lines state the funds the stakes left.
  EXPECT_EQ(2u, settlement.mysql);
  EXPECT_EQ(3u, settlement.redis);

  EXPECT_EQ("990.0", FundOf(kB));
  EXPECT_LT(1000.0, std::stod(FundOf(kA)));
  auto to_a = Of<proto_lottery::CProtoNotifySettleAccounts>(proto_lottery::NotifySettleAccounts, kA);
  ASSERT_EQ(1u, to_a.size());
  EXPECT_EQ(FundOf(kA), to_a[0].after_chip()) << "the fund his credit left";
}

}  // namespace
}  // namespace lotterytest
