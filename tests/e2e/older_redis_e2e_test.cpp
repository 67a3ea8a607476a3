// Redis coming back older than the server left it (a crash and a reload of its last snapshot, a
// restore, a lagging replica promoted), through the real server program: the fund records of a
// killed run, which the start-up refund paid back and deleted, are back claiming the stacks
// again. The server notes the loss when its link drops and pays nothing twice: not when the
// players buy in again, not at the next start.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "Common/RedisClient.h"
#include "e2e/holdem_fixture.h"
#include "support/eventually.h"

namespace e2e {
namespace {

using std::chrono::seconds;

class OlderRedisE2eTest : public HoldemE2eTest {
 protected:
  // What `mid`'s club-fund record of this test's server in `redis` claims; "" when there is
  // none.
  std::string Claim(redis::Client& redis, int mid) {
    const redis::Reply fund = redis.Call({"HGET",
                                          "PLAYINY_FUND:" + Id(sid_) + ":" + Id(players_.club) +
                                              ":" + Id(mid) + ":0",
                                          "fund"});
    return fund.IsString() ? fund.AsString() : "";
  }
};

// Hand one settles (A wins B's blind: stacks 201.9 and 198.0, a fee of 0.1 to the creator), the
// second hand is dealt and the server is killed: the stacks stay in the records. Redis's data
// is copied; the next start pays the stacks back. Then Redis comes back from the copy, the
// records claiming the stacks again; A and B buy in at a new table, and the server is stopped
// and started again. At every step the club's money is exactly the 3000.0 the three brought.
TEST_F(OlderRedisE2eTest, RecordsAlreadyPaidBackAreNotPaidAgainWhenRedisComesBackOlder) {
  OwnRedis own(true);
  std::string error;
  ASSERT_TRUE(OnOwnRedis(&own, &error)) << error;
  redis::Client& records = own.records;

  Table killed(*this, own.ep);
  ASSERT_NO_FATAL_FAILURE(Open(killed));
  ASSERT_TRUE(killed.session.PlayFirstHand() && killed.session.AwaitSecondHand())
      << killed.session.game().failure << "\n"
      << killed.log.str();
  killed.server.Signal(SIGKILL);
  ASSERT_EQ(128 + SIGKILL, killed.server.WaitExit(seconds(10)));
  ExpectFunds("when the server is killed", "800.0", "800.0", "1000.1");
  EXPECT_EQ("201.9", Claim(records, players_.a));
  EXPECT_EQ("198.0", Claim(records, players_.b));
  const std::string older = own.server.CopyData();
  ASSERT_FALSE(older.empty());

  // The start-up refund: every stack back once.
  Table next(*this, own.ep);
  Serve(next.server);
  if (HasFatalFailure()) return;
  ExpectFunds("after the start-up refund", "1001.9", "998.0", "1000.1");
  EXPECT_EQ("3000.0", ClubMoney());
  EXPECT_TRUE(ParkedKeys(records).empty());

  // Redis comes back from the copy. The server is held still meanwhile, so that the records
  // are seen back before it can act on them; resumed, it finds its link to Redis dropped.
  next.server.Signal(SIGSTOP);
  ASSERT_TRUE(own.server.StartFrom(older, &error)) << error;
  EXPECT_TRUE(ListGatewayAgain(own));
  EXPECT_TRUE(testsupport::Eventually([&] {
    return Claim(records, players_.a) == "201.9" && Claim(records, players_.b) == "198.0";
  })) << "the copy brings the killed run's records back";
  next.server.Signal(SIGCONT);
  EXPECT_TRUE(testsupport::Eventually([&] { return ParkedKeys(records).empty(); }, seconds(5)))
      << "records of the killed run, paid back already, are left claiming "
      << Claim(records, players_.a) << " and " << Claim(records, players_.b);
  ExpectFunds("once Redis is back older", "1001.9", "998.0", "1000.1");

  // A and B buy in again: each debited once, each record claiming his buy-in alone.
  ASSERT_TRUE(next.session.OpenAndSeat()) << next.session.game().failure << "\n"
                                          << next.log.str() << next.server.Log();
  ExpectFunds("after the buy-ins", "801.9", "798.0", "1000.1");
  EXPECT_EQ("200.0", Claim(records, players_.a));
  EXPECT_EQ("200.0", Claim(records, players_.b));

  // A stop and the next start: every stack back exactly once, no record left.
  ExpectFundsAtTheNextStart(next.server, own.ep, "1001.9", "998.0", "1000.1");
  EXPECT_EQ("3000.0", ClubMoney());
  EXPECT_TRUE(ParkedKeys(records).empty());
}

}  // namespace
}  // namespace e2e
