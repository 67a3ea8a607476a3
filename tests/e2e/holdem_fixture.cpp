/*
 * Gives a hold'em test its own server row, club and members, plays a table through a real server
 * process and a scripted client, and reads the resulting money back from the database. SetUp fills
 * sid_ and players_, which key the later queries, so it has to run before a Table is built or a
 * fund is read. A test then passes its Table to Open or OpenAndPlayFirstHand, and RestartOnce
 * shows what a second process under the same server id does with records the first one left. For a
 * private Redis, OnOwnRedis comes first and the Table is built on the endpoints it fills in.
 */
#include "e2e/holdem_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "Common/game_client.pb.h"
#include "support/eventually.h"
#include "support/number_lease.h"

namespace e2e {

// Members are built in declaration order, so log exists before client takes it, and client before
// session. Nothing runs yet: Open starts the server.
HoldemE2eTest::Table::Table(HoldemE2eTest& test, const testsupport::ServiceEndpoints& ep)
    : server(ep, test.sid_, GameServer()),
      client(test.gateway_, log),
      session(client, test.players_) {}

void HoldemE2eTest::SetUp() {
  SiteTest::SetUp();
  // Returning here leaves sid_ at 0, which tells TearDown that there are no rows to delete.
  if (IsSkipped() || HasFailure()) return;
  // Rows of this test process only, so that parallel test processes never share them.
  sid_ = ServerSite::OwnServerId();
  players_.club = 60000 + testsupport::ProcessSlot();
  // Slot 7 gives club 60007, creator 600070, A 600071 and B 600072. The step of ten leaves 600073
  // to 600079 for Others() before the next slot's ids begin.
  players_.creator = 600000 + testsupport::ProcessSlot() * 10;
  players_.a = players_.creator + 1;
  players_.b = players_.creator + 2;
  OpenClub([this](const std::string& sql) { return ExecSql(sql); });
  // A record left by an earlier process with this server id would be refunded at start.
  for (const std::string& key : ParkedKeys()) redis_.Call({"DEL", key});
}

void HoldemE2eTest::OpenClub(const SqlRun& run) {
  const auto sql = [&run](const std::string& text) {
    const std::string error = run(text);
    // Not fatal, so the remaining statements still run and each failing one is reported with its
    // text.
    EXPECT_TRUE(error.empty()) << error << " | " << text;
  };
  sql(ServerSite::ServerRow(sid_, 23, 2, standin::kHoldemSeats, standin::kHoldemSeats));
  sql("REPLACE INTO `club` (`club_id`, `club_name`, `creater_mid`, `allow_other_create`, "
      "`club_stat`, `club_type`) VALUES (" +
      Id(players_.club) + ", 'e2e hold''em', " + Id(players_.creator) + ", 1, 0, 0);");
  // The members are added below by plain INSERT, so rows of an earlier run must go first or they
  // would clash with the new ones or count twice in ClubMoney.
  sql("DELETE FROM `club_members` WHERE `club_id` = " + Id(players_.club) + ";");
  // The day's statistics and the money records of the club start from nothing.
  sql("DELETE FROM `vantor_app_log`.`record_log` WHERE `club_id` = " + Id(players_.club) + ";");
  sql("DELETE FROM `vantor_app_log`.`gold_log` WHERE `club_id` = " + Id(players_.club) + ";");
  std::vector<int> members = {players_.creator, players_.a, players_.b};
  for (int other : Others()) members.push_back(other);
  for (int mid : members) {
    sql("REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES (" + Id(mid) + ", 'e2e" +
        Id(mid % 10) + "', 10);");
    sql("INSERT INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) VALUES (" +
        Id(players_.club) + ", " + Id(mid) + ", " + (mid == players_.creator ? "1" : "0") +
        ", 1000.0);");
  }
}

void HoldemE2eTest::Open(Table& table) {
  Serve(table.server);
  // A fatal assertion leaves only the function it is in, so a failure inside Serve has to be
  // checked for here.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(table.session.OpenAndSeat() && table.session.Start())
      << table.session.game().failure << "\n"
      << table.log.str();
}

void HoldemE2eTest::OpenAndPlayFirstHand(Table& table) {
  ASSERT_NO_FATAL_FAILURE(Open(table));
  ASSERT_TRUE(table.session.PlayFirstHand()) << table.session.game().failure << table.log.str();
}

void HoldemE2eTest::RestartOnce(ServerProcess& server, const testsupport::ServiceEndpoints& ep) {
  server.Signal(SIGTERM);
  // The first process must be gone before the next starts, or two servers would run under one id.
  ASSERT_EQ(0, server.WaitExit(std::chrono::seconds(20))) << server.Log();
  ServerProcess again(ep, sid_, GameServer());
  Serve(again);
  if (HasFatalFailure()) return;
  again.Signal(SIGTERM);
  ASSERT_EQ(0, again.WaitExit(std::chrono::seconds(20))) << again.Log();
}

void HoldemE2eTest::TearDown() {
  if (sid_ == 0) return;
  // Errors are ignored so that each delete is tried. The user and log rows stay; OpenClub replaces
  // or clears them.
  ExecSql("DELETE FROM `game_servers` WHERE `server_id` = " + Id(sid_) + ";");
  ExecSql("DELETE FROM `club_members` WHERE `club_id` = " + Id(players_.club) + ";");
  ExecSql("DELETE FROM `club` WHERE `club_id` = " + Id(players_.club) + ";");
}

void HoldemE2eTest::Sql(const std::string& sql) {
  const std::string error = ExecSql(sql);
  ASSERT_TRUE(error.empty()) << error << " | " << sql;
}

std::string HoldemE2eTest::Fund(int mid) {
  return QueryScalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                     Id(players_.club) + " AND `mid` = " + Id(mid) + ";");
}

std::string HoldemE2eTest::ClubMoney() {
  return QueryScalar("SELECT SUM(`club_fund`) FROM `club_members` WHERE `club_id` = " +
                     Id(players_.club) + ";");
}

std::string HoldemE2eTest::Booked(int mid, const std::string& room, int type) {
  // SUM over no rows is NULL; COALESCE makes that 0, so a player without records still yields a
  // number.
  return QueryScalar(
      "SELECT COALESCE(SUM(`change`), 0) FROM `vantor_app_log`.`gold_log` "
      "WHERE `mid` = " +
      Id(mid) + " AND `param` = '" + room + "' AND `type` = " + Id(type) + ";");
}

std::vector<std::string> HoldemE2eTest::ParkedKeys(redis::Client& redis) {
  std::vector<std::string> keys;
  // The colon after the id keeps server 12 from matching the keys of server 123.
  redis::Reply reply = redis.Call({"KEYS", "PLAYINY_FUND:" + Id(sid_) + ":*"});
  for (const redis::Reply& key : reply.AsArray()) keys.push_back(key.AsString());
  return keys;
}

int HoldemE2eTest::StandUp(standin::ScriptedClient& client, int mid, int seat) {
  // Counted before sending: with 5 packets already there the search starts at index 5, so an older
  // answer is not taken for this one and a quick one is not missed.
  const size_t before = gateway_.ForPlayer(mid).size();
  client.Send(mid, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  int answer = -1;
  gateway_.WaitFor([&] {
    const std::vector<standin::Delivery> packets = gateway_.ForPlayer(mid);
    for (size_t i = before; i < packets.size(); ++i) {
      proto::CProtoNotifyPlayerSitUp up;
      if (packets[i].cmd == proto::NotifyPlayerSitUp && packets[i].As(&up) && up.seatno() == seat) {
        answer = up.err();
        return true;
      }
    }
    return false;
  });
  return answer;
}

bool HoldemE2eTest::StandsUpOnceRedisIsBack(standin::ScriptedClient& client, int mid, int seat) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const int answer = StandUp(client, mid, seat);
    if (answer == 0) return true;
    // The deadline is looked at only after an answer, so there is at least one attempt and the
    // last may end past five seconds. A -1 from StandUp also ends the loop at once.
    if (answer != proto::ERROR_SERVER_REDIS_ERROR || std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool HoldemE2eTest::OnOwnRedis(OwnRedis* own, std::string* error) {
  const int port = own->server.port();
  if (!own->server.Start(error) || !own->directory.Connect("127.0.0.1", port, "", error) ||
      !own->directory.Add(gateway_.Entry(), error) ||
      !own->records.Connect("127.0.0.1", port, redis::ConnectOptions(), error)) {
    return false;
  }
  // Only the Redis fields change, so the server still writes to the database that Fund reads.
  own->ep = endpoints();
  own->ep.redis_host = "127.0.0.1";
  own->ep.redis_port = port;
  own->ep.redis_password = "";
  return true;
}

bool HoldemE2eTest::ListGatewayAgain(OwnRedis& own) {
  return testsupport::Eventually([&] { return own.directory.Add(gateway_.Entry()); });
}

void HoldemE2eTest::ExpectFundsAtTheNextStart(ServerProcess& server,
                                              const testsupport::ServiceEndpoints& ep,
                                              const std::string& a, const std::string& b,
                                              const std::string& c) {
  // Without a completed restart the refund may not have happened, so the funds are not compared.
  ASSERT_NO_FATAL_FAILURE(RestartOnce(server, ep));
  ExpectFunds("at the next start", a, b, c);
}

void HoldemE2eTest::ExpectFunds(const std::string& when, const std::string& a,
                                const std::string& b, const std::string& c) {
  // Funds are compared as text, so "1000" would not equal "1000.0".
  EXPECT_EQ(a, Fund(players_.a)) << "A's fund " << when;
  EXPECT_EQ(b, Fund(players_.b)) << "B's fund " << when;
  EXPECT_EQ(c, Fund(players_.creator)) << "the creator's fund " << when;
}

}  // namespace e2e
