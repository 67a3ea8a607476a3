// A stalled store through the real server program: MariaDB (or Redis) of the test's own is frozen,
// or MariaDB answers reads while another session's read lock holds the loop's writes, while a
// hold'em hand is played and settled. Every request that needs no store is answered while it is
// still stalled, a buy-in is answered "try again", the event loop waits on at most one call of
// the whole stall (its figures say so), and once the store answers again the money the hand left
// unknown or unwritten is found out and paid: the books are exact.
//
// How long the loop held the requests during a ten-second stall is printed (never asserted).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "Common/game_client.pb.h"
#include "e2e/holdem_fixture.h"
#include "e2esupport/loop_samples.h"
#include "e2esupport/server_process.h"
#include "support/db_config.h"
#include "support/eventually.h"
#include "support/private_mariadb.h"
#include "tools/holdem_session.h"
#include "tools/mariadb_runner.h"
#include "tools/scripted_client.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// How long the store stays stalled once the hand is settled: the stall measured.
constexpr seconds kStall{10};

class StalledStoreE2eTest : public HoldemE2eTest {
 protected:
  void SetUp() override {
    HoldemE2eTest::SetUp();
    ep_ = endpoints();
  }

  // A request of `cmd` from `mid`, answered with `reply_cmd`: how long the answer took, or -1
  // when none came within seconds.
  double Answered(standin::ScriptedClient& client, int mid, int cmd,
                  const google::protobuf::Message& request, int reply_cmd) {
    const auto count = [&] {
      size_t n = 0;
      for (const standin::Delivery& d : gateway_.ForPlayer(mid)) n += d.cmd == reply_cmd ? 1 : 0;
      return n;
    };
    const size_t before = count();
    const Clock::time_point sent = Clock::now();
    client.Send(mid, cmd, request);
    if (!gateway_.WaitFor([&] { return count() > before; }, seconds(10))) return -1;
    return std::chrono::duration<double>(Clock::now() - sent).count();
  }

  // What a stall of the store looks like from the players' side, `name` naming the store in the
  // printed figures. `pause` and `resume` begin and end its stall; `fund` reads a member's fund.
  void PlayThroughAStall(const char* name, const std::function<void()>& pause,
                         const std::function<void()>& resume,
                         const std::function<std::string(int mid)>& fund) {
    Table table(*this, ep_);
    ASSERT_NO_FATAL_FAILURE(Open(table));
    ServerProcess& server = table.server;
    standin::ScriptedClient& client = table.client;
    const std::ostringstream& log = table.log;

    pause();
    const Clock::time_point stalled = Clock::now();
    // A bet and a fold of the running hand: the hand is settled while the store is away.
    ASSERT_TRUE(table.session.PlayFirstHand()) << table.session.game().failure << log.str();
    // The creator's buy-in needs his fund: "try again", not a lack of fund.
    proto::CProtoReqApplyScoreBoard buy_in;
    buy_in.set_gold(standin::kHoldemBuyIn);
    auto applied = client.AskFor<proto::CProtoRspApplyScoreBoard>(
        players_.creator, proto::ReqApplyScoreBoard, buy_in, proto::RspApplyScoreBoard);
    ASSERT_NE(nullptr, applied) << log.str();
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, applied->err());
    // Chat and the creator's list of applications need no store; each is answered until the
    // stall has lasted its length, the slowest answer printed.
    proto::CProtoReqChatMsg chat;
    chat.set_m_type(1);
    chat.set_m_id(1);
    chat.set_m_msg("still here?");
    double slowest = 0;
    int answers = 0;
    do {
      const double chatted =
          Answered(client, players_.a, proto::ReqChatMsg, chat, proto::RspChatMsg);
      const double listed =
          Answered(client, players_.creator, proto::ReqApplyScoreBoardList,
                   proto::CProtoReqApplyScoreBoardList(), proto::RspApplyScoreBoardList);
      ASSERT_GE(chatted, 0) << "a chat was not answered while the store was away\n" << log.str();
      ASSERT_GE(listed, 0) << "a query was not answered while the store was away\n" << log.str();
      slowest = std::max({slowest, chatted, listed});
      answers += 2;
      std::this_thread::sleep_for(milliseconds(100));
    } while (Clock::now() - stalled < kStall);
    resume();
    std::cout << "[ figure ] " << name << " stalled for "
              << std::chrono::duration<double>(Clock::now() - stalled).count()
              << " s: the slowest of " << answers << " requests answered meanwhile took " << slowest
              << " s" << std::endl;

    // The fee of the hand, left unknown or unwritten, is found out and paid once the store is
    // back, without a restart (a later hand may have paid more by then).
    const auto number = [](const std::string& text) { return text.empty() ? 0 : std::stod(text); };
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return number(fund(players_.creator)) >= 1000.1 - 1e-9; }, seconds(30)))
        << fund(players_.creator) << "\n"
        << server.Log();

    // The next start gives the stacks back as the stop found them: the books are exact, every
    // unit the players brought is theirs or a fee of the creator's.
    ASSERT_NO_FATAL_FAILURE(RestartOnce(server, ep_));
    const std::vector<LoopSample> samples = LoopSamples(server.Log());
    ASSERT_FALSE(samples.empty());
    const LoopSample& end = samples.back();
    std::cout << "[ figure ] " << name << ": the loop's longest wait on a store was "
              << end.longest_us / 1000 << " ms; waits that ran out their time-out: mysql "
              << end.mysql_timeouts << ", redis " << end.redis_timeouts << std::endl;
    waits_ = end;
    const double a = number(fund(players_.a));
    const double b = number(fund(players_.b));
    const double c = number(fund(players_.creator));
    EXPECT_NEAR(3000.0, a + b + c, 1e-6) << a << " " << b << " " << c;
    EXPECT_GE(c, 1000.1 - 1e-9);
  }

  // A stall of MariaDB of the test's own, `name` naming it in the figures: frozen when `lock` is
  // empty, else held by another session that takes `lock` (a read lock: reads go on, the
  // loop's writes wait) and then unlocks its tables.
  void PlayThroughAMariaDbStall(const char* name, const std::string& lock) {
    testsupport::PrivateMariaDb db;
    std::string error;
    ASSERT_TRUE(db.Start(&error)) << error;
    ep_.mysql_host = db.endpoints().mysql_host;
    ep_.mysql_port = db.endpoints().mysql_port;
    ep_.mysql_user = db.endpoints().mysql_user;
    ep_.mysql_password = db.endpoints().mysql_password;
    ep_.mysql_database = db.endpoints().mysql_database;
    OpenClub([&db](const std::string& sql) { return db.Sql(sql); });
    if (HasFailure()) return;
    const DBConfig_type config = testsupport::GameDbConfig(ep_);
    standin::MariaDbRunner game;
    standin::MariaDbRunner locker;  // the other session, holding the lock
    ASSERT_TRUE(game.Connect(config, &error) && locker.Connect(config, &error)) << error;

    const auto hold = [&] { lock.empty() ? db.Pause() : ExpectRun(locker, lock); };
    const auto release = [&] { lock.empty() ? db.Resume() : ExpectRun(locker, "UNLOCK TABLES"); };
    PlayThroughAStall(name, hold, release, [&](int mid) {
      return game.Scalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                         Id(players_.club) + " AND `mid` = " + Id(mid));
    });
    EXPECT_LE(waits_.mysql_timeouts, 1u);
  }

  static void ExpectRun(standin::MariaDbRunner& session, const std::string& sql) {
    EXPECT_EQ("", session.Run(sql)) << sql;
  }

  testsupport::ServiceEndpoints ep_;
  LoopSample waits_;  // the first server's figures at its stop
};

TEST_F(StalledStoreE2eTest, AFrozenMariaDbHoldsTheLoopForOneStatementAtMost) {
  PlayThroughAMariaDbStall("MariaDB", "");
}

// Reads are answered throughout, every write waits: a backup tool's global read lock.
TEST_F(StalledStoreE2eTest, AGlobalReadLockHoldsTheLoopForOneStatementAtMost) {
  PlayThroughAMariaDbStall("MariaDB under FLUSH TABLES WITH READ LOCK",
                           "FLUSH TABLES WITH READ LOCK");
}

// The money tables alone are read-locked, as a dump tool locks the tables it copies.
TEST_F(StalledStoreE2eTest, ReadLockedMoneyTablesHoldTheLoopForOneStatementAtMost) {
  PlayThroughAMariaDbStall("MariaDB with its money tables read-locked",
                           "LOCK TABLES `club_members` READ, `money_changes` READ, `user` READ, "
                           "`owed_credits` READ, `texas_100_game_config` READ");
}

TEST_F(StalledStoreE2eTest, AFrozenRedisHoldsTheLoopForOneCommandAtMost) {
  OwnRedis own(true);
  std::string error;
  ASSERT_TRUE(OnOwnRedis(&own, &error)) << error;
  ep_ = own.ep;
  PlayThroughAStall(
      "Redis", [&own] { own.server.Pause(); }, [&own] { own.server.Resume(); },
      [this](int mid) { return Fund(mid); });
  EXPECT_LE(waits_.redis_timeouts, 1u);
}

}  // namespace
}  // namespace e2e
