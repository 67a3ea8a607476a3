// Redis losing the fund records under a running server (it restarts empty, as a server without
// persistence does), through the real server program: the server writes every record of its
// tables again once its link to Redis is made again, so that a player whose stack no longer
// moves is still claimed, and a stop followed by the next start gives every stack back
// exactly.

#include <gtest/gtest.h>

#include <string>

#include "e2e/holdem_fixture.h"

namespace e2e {
namespace {

class LostRecordsE2eTest : public HoldemE2eTest {};

// Hand one settles (A wins B's blind: stacks 201.9 and 198.0, a fee of 0.1 to the creator);
// then the server's Redis restarts empty and the gateway lists itself again. B stands up before
// the next hand, leaving A alone at the table, seated with a stack no hand moves any more. The
// server is stopped and started again: A's stack comes back to him, and the club's money is
// exactly what the three brought.
TEST_F(LostRecordsE2eTest, StacksRedisLostAreGivenBackExactlyAtTheNextStart) {
  OwnRedis own(false);  // every start begins empty
  std::string error;
  ASSERT_TRUE(OnOwnRedis(&own, &error)) << error;

  Table table(*this, own.ep);
  ASSERT_NO_FATAL_FAILURE(OpenAndPlayFirstHand(table));

  own.server.Stop();
  ASSERT_TRUE(own.server.Start(&error)) << error;
  EXPECT_TRUE(ListGatewayAgain(own));
  // The server is back on Redis within moments, long before the next hand would start.
  ASSERT_TRUE(StandsUpOnceRedisIsBack(table.client, players_.b, 2)) << table.log.str();
  EXPECT_EQ("998.0", Fund(players_.b));
  EXPECT_EQ("800.0", Fund(players_.a)) << "A is still seated";
  ExpectFundsAtTheNextStart(table.server, own.ep, "1001.9", "998.0", "1000.1");
}

}  // namespace
}  // namespace e2e
