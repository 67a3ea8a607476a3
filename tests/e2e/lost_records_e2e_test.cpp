// Redis losing the fund records under a running server (it restarts empty, as a server without
// persistence does), through the real server program: the server writes every record of its
// tables again once its link to Redis is made again, so that a player whose stack no longer
// moves is still claimed, and a stop followed by the next start gives every stack back
// exactly.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e/holdem_fixture.h"
#include "e2esupport/server_process.h"
#include "support/eventually.h"
#include "support/private_redis_server.h"
#include "tools/gateway_directory.h"
#include "tools/holdem_session.h"
#include "tools/scripted_client.h"

namespace e2e {
namespace {

class LostRecordsE2eTest : public HoldemE2eTest {};

// Hand one settles (A wins B's blind: stacks 201.9 and 198.0, a fee of 0.1 to the creator);
// then the server's Redis restarts empty and the gateway lists itself again. B stands up before
// the next hand, leaving A alone at the table, seated with a stack no hand moves any more. The
// server is stopped and started again: A's stack comes back to him, and the club's money is
// exactly what the three brought.
TEST_F(LostRecordsE2eTest, StacksRedisLostAreGivenBackExactlyAtTheNextStart) {
  testsupport::PrivateRedisServer own_redis;  // every start begins empty
  standin::GatewayDirectory directory;
  testsupport::ServiceEndpoints ep;
  std::string error;
  ASSERT_TRUE(OnOwnRedis(own_redis, directory, &ep, &error)) << error;

  ServerProcess server(ep, sid_, GameServer());
  Serve(server);
  if (HasFatalFailure()) return;
  std::ostringstream log;
  standin::ScriptedClient client(gateway_, log);
  standin::HoldemSession session(client, players_);
  ASSERT_TRUE(session.OpenAndSeat() && session.Start() && session.PlayFirstHand())
      << session.game().failure << log.str();

  own_redis.Stop();
  ASSERT_TRUE(own_redis.Start(&error)) << error;
  EXPECT_TRUE(testsupport::Eventually([&] { return directory.Add(gateway_.Entry()); }));
  // The server is back on Redis within moments, long before the next hand would start.
  ASSERT_TRUE(StandsUpOnceRedisIsBack(client, players_.b, 2)) << log.str();
  EXPECT_EQ("998.0", Fund(players_.b));
  EXPECT_EQ("800.0", Fund(players_.a)) << "A is still seated";
  ExpectFundsAtTheNextStart(server, ep, "1001.9", "998.0", "1000.1");
}

}  // namespace
}  // namespace e2e
