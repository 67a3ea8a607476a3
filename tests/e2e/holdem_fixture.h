#pragma once
// The fixture of the hold'em tests through the real server program: a club of this test
// process's own whose creator and two members hold 1000.0 each (standin::HoldemPlayers), the
// server's row, and the players' requests and money as the tests look at them.

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Common/RedisClient.h"
#include "e2esupport/server_process.h"
#include "e2esupport/site_test.h"
#include "support/private_redis_server.h"
#include "tools/gateway_directory.h"
#include "tools/holdem_session.h"
#include "tools/scripted_client.h"

namespace e2e {

// `d` in seconds, as the tests print and bound their figures.
inline double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

class HoldemE2eTest : public SiteTest {
 protected:
  // A table of the club through a server program of the test's own: the server on `ep`, and
  // the players' session through a scripted client whose exchanges `log` keeps.
  struct Table {
    Table(HoldemE2eTest& test, const testsupport::ServiceEndpoints& ep);
    ServerProcess server;
    std::ostringstream log;
    standin::ScriptedClient client;
    standin::HoldemSession session;
  };

  // Runs `sql` on a game database: "" or the error.
  using SqlRun = std::function<std::string(const std::string& sql)>;

  // The club opened on the services' database (OpenClub).
  void SetUp() override;
  void TearDown() override;

  // Members the club opens with beside its creator, A and B.
  virtual std::vector<int> Others() const { return {}; }
  // The rows of this test's server and club on the game database `run` reaches: the server's
  // row of a hold'em server, the club, its creator, A, B and Others() holding 1000.0 each, and
  // none of the club's earlier statistics or money records. A failure of the test when one is
  // not written.
  void OpenClub(const SqlRun& run);

  // Starts `table`'s server, and its session opens the table, seats A and B and starts the
  // game: a fatal failure when any of it does not happen.
  void Open(Table& table);
  // Open(table), and its first hand is played (A wins B's blind: stacks 201.9 and 198.0, a fee
  // of 0.1 to the creator): a fatal failure when any of it does not happen.
  void OpenAndPlayFirstHand(Table& table);
  // `server` stops on SIGTERM, and the server starts again on `ep` and stops once its start-up
  // refund is done: a fatal failure when either does not stop cleanly.
  void RestartOnce(ServerProcess& server, const testsupport::ServiceEndpoints& ep);

  static std::string Id(int id) { return std::to_string(id); }
  // Runs `sql` on the game database; a failure of the test when it fails.
  void Sql(const std::string& sql);
  // `mid`'s club fund in the club, as text.
  std::string Fund(int mid);
  // The club funds of every member of the club added up, as text.
  std::string ClubMoney();
  // The sum of the club-fund changes of `mid` for `room` with reason `type`, as the logger
  // stored them.
  std::string Booked(int mid, const std::string& room, int type);
  // The fund records of this test's server in the services' Redis, or in `redis` (a Redis of
  // the test's own the server runs on).
  std::vector<std::string> ParkedKeys() { return ParkedKeys(redis_); }
  std::vector<std::string> ParkedKeys(redis::Client& redis);
  // `mid` in `seat` asks to stand up: the code of the room's answer to him (351), -1 when
  // none came.
  int StandUp(standin::ScriptedClient& client, int mid, int seat);
  // Asks again, while the answer is that Redis is not there, until he stands up; false when
  // another answer came or five seconds passed.
  bool StandsUpOnceRedisIsBack(standin::ScriptedClient& client, int mid, int seat);
  // A Redis of the test's own for the server instead of the services' one (OnOwnRedis).
  struct OwnRedis {
    // `keeps_data` as testsupport::PrivateRedisServer's.
    explicit OwnRedis(bool keeps_data) : server("", keeps_data) {}
    testsupport::PrivateRedisServer server;
    standin::GatewayDirectory directory;  // lists the stand-in gateway in it
    testsupport::ServiceEndpoints ep;     // the services, with it as their Redis
    redis::Client records;                // reads the fund records there
  };
  // Starts `own`'s server (false, with the reason in *error, when it does not start), connects
  // its directory and client and lists the stand-in gateway in it, as a gateway lists itself in
  // the Redis of its servers.
  bool OnOwnRedis(OwnRedis* own, std::string* error);
  // Lists the stand-in gateway again in `own`, which came back without it, once its directory's
  // link is made again: false when it is not within seconds.
  bool ListGatewayAgain(OwnRedis& own);
  // The funds of A, B and the creator are `a`, `b` and `c`; a failure names `when`.
  void ExpectFunds(const std::string& when, const std::string& a, const std::string& b,
                   const std::string& c);
  // `server` stops on SIGTERM, and the server starts again on `ep` and stops once its start-up
  // refund is done: the funds of A, B and the creator are then `a`, `b` and `c`.
  void ExpectFundsAtTheNextStart(ServerProcess& server, const testsupport::ServiceEndpoints& ep,
                                 const std::string& a, const std::string& b, const std::string& c);

  int sid_ = 0;
  standin::HoldemPlayers players_;
  redis::Client& redis_ = site_.redis();
};

}  // namespace e2e
