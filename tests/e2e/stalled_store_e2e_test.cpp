// A stalled store through the real server program: MariaDB (or Redis) of the test's own is frozen,
// or MariaDB answers reads while another session's read lock holds the loop's writes, while a
// hold'em hand is played and settled. Every request that needs no store is answered while it is
// still stalled, a buy-in is answered "try again", the event loop waits on at most one call of
// the whole stall (its figures say so), and once the store answers again the money the hand left
// unknown or unwritten is found out and paid: the books are exact.
//
// How long the loop held the requests during a ten-second stall is printed (never asserted).
// A MariaDB that flaps (frozen and back again in turn) is held to more: no wait of the loop
// longer than one statement's, so no request that needs no store waiting longer, a few time-outs
// in all, and a buy-in taken within seconds of the last resume.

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

// A flapping MariaDB: paused for kFlapDown, then back for kFlapUp, kFlaps times. A way back ends
// at once when the server's watch believes MariaDB back: the worst moment for the next pause, as
// the loop then makes its link again.
constexpr int kFlaps = 5;
constexpr seconds kFlapDown{3};
constexpr seconds kFlapUp{2};
// The statement time-outs the loop may wait out in the flaps: one at the first loss, and one at
// each way back the watch believes in, which the next pause meets. Back after the first loss at
// the probe's first answer; after the second (a quick relapse) only when its hold of 2 s fits
// into an up; after the third the hold of 4 s never does.
constexpr uint64_t kFlapTimeouts = 3;
// How long after the last resume a buy-in may wait to be taken: the watch's hold after the
// flaps' losses (4 s at most, as above), up to the probe's longest pause of 1 s until it sees
// MariaDB answer, and 1 s for the money retry and the buy-in itself.
constexpr seconds kTakenAfterTheLastResume{6};

// The longest the loop may wait on one call, and so the longest a request that needs no store
// may wait for its answer: one statement's reply bound (the server's read time-out), and a
// margin for a loaded machine.
const double kOneWait = DBConfig_type().timeouts.read + 0.5;

class StalledStoreE2eTest : public HoldemE2eTest {
 protected:
  void SetUp() override {
    HoldemE2eTest::SetUp();
    ep_ = endpoints();
  }

  // Reads `mid`'s club fund, as text.
  using FundOf = std::function<std::string(int mid)>;

  static double Number(const std::string& text) { return text.empty() ? 0 : std::stod(text); }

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
    return Seconds(Clock::now() - sent);
  }

  // Requests that need no store, answered or not.
  struct Answers {
    int count = 0;
    double slowest = 0;  // seconds
  };

  // Chat and the creator's list of applications, which need no store, asked in turn every
  // 100 ms, once and then until `done`: a fatal failure when one is not answered within seconds.
  void AskUntil(Table& table, const std::function<bool()>& done, Answers* answers) {
    proto::CProtoReqChatMsg chat;
    chat.set_m_type(1);
    chat.set_m_id(1);
    chat.set_m_msg("still here?");
    do {
      const double chatted =
          Answered(table.client, players_.a, proto::ReqChatMsg, chat, proto::RspChatMsg);
      const double listed =
          Answered(table.client, players_.creator, proto::ReqApplyScoreBoardList,
                   proto::CProtoReqApplyScoreBoardList(), proto::RspApplyScoreBoardList);
      ASSERT_GE(chatted, 0) << "a chat was not answered\n" << table.log.str();
      ASSERT_GE(listed, 0) << "a query was not answered\n" << table.log.str();
      answers->slowest = std::max({answers->slowest, chatted, listed});
      answers->count += 2;
      std::this_thread::sleep_for(milliseconds(100));
    } while (!done());
  }

  // How many times the server's log says its database watch believed MariaDB back.
  static int WaysBack(const ServerProcess& server) {
    static const std::string kBack = "mysql answers again";
    const std::string log = server.Log();
    int n = 0;
    for (size_t at = log.find(kBack); at != std::string::npos; at = log.find(kBack, at + 1)) ++n;
    return n;
  }

  // The creator's buy-in at the table: the answer's code, -1 when none came.
  int BuyIn(standin::ScriptedClient& client) {
    proto::CProtoReqApplyScoreBoard buy_in;
    buy_in.set_gold(standin::kHoldemBuyIn);
    auto applied = client.AskFor<proto::CProtoRspApplyScoreBoard>(
        players_.creator, proto::ReqApplyScoreBoard, buy_in, proto::RspApplyScoreBoard);
    return applied == nullptr ? -1 : applied->err();
  }

  // The fee of the first hand, left unknown or unwritten, is found out and paid once the store
  // is back, without a restart: the creator's fund reaches 1000.1 less what he has at the table
  // (a later hand may have paid more by then).
  void ExpectTheFeePaid(ServerProcess& server, const FundOf& fund, double at_the_table) {
    EXPECT_TRUE(testsupport::Eventually(
        [&] { return Number(fund(players_.creator)) >= 1000.1 - at_the_table - 1e-9; },
        seconds(30)))
        << fund(players_.creator) << "\n"
        << server.Log();
  }

  // `server` stops and the server starts again once: the next start gives the stacks back as
  // the stop found them, and the books are exact, every unit the players brought theirs or a
  // fee of the creator's. The first server's loop figures at its stop go to waits_, printed
  // with `name`; the creator's fund to *creator.
  void ExpectExactBooks(const char* name, ServerProcess& server, const FundOf& fund,
                        double* creator) {
    ASSERT_NO_FATAL_FAILURE(RestartOnce(server, ep_));
    const std::vector<LoopSample> samples = LoopSamples(server.Log());
    ASSERT_FALSE(samples.empty());
    waits_ = samples.back();
    std::cout << "[ figure ] " << name << ": the loop's longest wait on a store was "
              << waits_.longest_us / 1000 << " ms; waits that ran out their time-out: mysql "
              << waits_.mysql_timeouts << ", redis " << waits_.redis_timeouts << std::endl;
    const double a = Number(fund(players_.a));
    const double b = Number(fund(players_.b));
    *creator = Number(fund(players_.creator));
    EXPECT_NEAR(3000.0, a + b + *creator, 1e-6) << a << " " << b << " " << *creator;
  }

  // What a stall of the store looks like from the players' side, `name` naming the store in the
  // printed figures. `pause` and `resume` begin and end its stall; `fund` reads a member's fund.
  void PlayThroughAStall(const char* name, const std::function<void()>& pause,
                         const std::function<void()>& resume, const FundOf& fund) {
    Table table(*this, ep_);
    ASSERT_NO_FATAL_FAILURE(Open(table));

    pause();
    const Clock::time_point stalled = Clock::now();
    // A bet and a fold of the running hand: the hand is settled while the store is away.
    ASSERT_TRUE(table.session.PlayFirstHand()) << table.session.game().failure << table.log.str();
    // The creator's buy-in needs his fund: "try again", not a lack of fund.
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, BuyIn(table.client)) << table.log.str();
    // Requests that need no store are answered until the stall has lasted its length.
    Answers answers;
    ASSERT_NO_FATAL_FAILURE(
        AskUntil(table, [&] { return Clock::now() - stalled >= kStall; }, &answers));
    resume();
    std::cout << "[ figure ] " << name << " stalled for " << Seconds(Clock::now() - stalled)
              << " s: the slowest of " << answers.count << " requests answered meanwhile took "
              << answers.slowest << " s" << std::endl;

    ExpectTheFeePaid(table.server, fund, 0);
    double creator = 0;
    ASSERT_NO_FATAL_FAILURE(ExpectExactBooks(name, table.server, fund, &creator));
    EXPECT_GE(creator, 1000.1 - 1e-9);
  }

  // Points ep_ at `db`, started here, opens the club there and connects `game` to it: a fatal
  // failure when any of it fails.
  void OnOwnMariaDb(testsupport::PrivateMariaDb& db, standin::MariaDbRunner& game) {
    std::string error;
    ASSERT_TRUE(db.Start(&error)) << error;
    ep_.mysql_host = db.endpoints().mysql_host;
    ep_.mysql_port = db.endpoints().mysql_port;
    ep_.mysql_user = db.endpoints().mysql_user;
    ep_.mysql_password = db.endpoints().mysql_password;
    ep_.mysql_database = db.endpoints().mysql_database;
    OpenClub([&db](const std::string& sql) { return db.Sql(sql); });
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(game.Connect(testsupport::GameDbConfig(ep_), &error)) << error;
  }

  // `mid`'s club fund read through `game`.
  FundOf FundThrough(standin::MariaDbRunner& game) {
    return [this, &game](int mid) {
      return game.Scalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                         Id(players_.club) + " AND `mid` = " + Id(mid));
    };
  }

  // A stall of MariaDB of the test's own, `name` naming it in the figures: frozen when `lock` is
  // empty, else held by another session that takes `lock` (a read lock: reads go on, the
  // loop's writes wait) and then unlocks its tables.
  void PlayThroughAMariaDbStall(const char* name, const std::string& lock) {
    testsupport::PrivateMariaDb db;
    standin::MariaDbRunner game;
    ASSERT_NO_FATAL_FAILURE(OnOwnMariaDb(db, game));
    standin::MariaDbRunner locker;  // the other session, holding the lock
    std::string error;
    ASSERT_TRUE(locker.Connect(testsupport::GameDbConfig(ep_), &error)) << error;

    const auto hold = [&] { lock.empty() ? db.Pause() : ExpectRun(locker, lock); };
    const auto release = [&] { lock.empty() ? db.Resume() : ExpectRun(locker, "UNLOCK TABLES"); };
    PlayThroughAStall(name, hold, release, FundThrough(game));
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

// MariaDB frozen and back again in turn while a hand is settled: every way back begins with the
// loop's connection made again, which the next freeze may meet in the middle of its handshake.
// The loop still waits on one statement's time-out at a time, a few of them in all, requests that
// need no store are answered within one such wait throughout, and a buy-in is taken within
// seconds of the last resume.
TEST_F(StalledStoreE2eTest, AFlappingMariaDbHoldsTheLoopForOneStatementAtATime) {
  testsupport::PrivateMariaDb db;
  standin::MariaDbRunner game;
  ASSERT_NO_FATAL_FAILURE(OnOwnMariaDb(db, game));
  const FundOf fund = FundThrough(game);
  Table table(*this, ep_);
  ASSERT_NO_FATAL_FAILURE(Open(table));

  // Requests that need no store go on throughout.
  Answers answers;
  Clock::time_point resumed;
  for (int n = 0; n < kFlaps; ++n) {
    db.Pause();
    const Clock::time_point paused = Clock::now();
    // A bet and a fold of the running hand, settled in the first pause; the creator's buy-in in
    // the third is answered "try again".
    if (n == 0) {
      ASSERT_TRUE(table.session.PlayFirstHand())
          << table.session.game().failure << table.log.str();
    }
    if (n == 2) {
      EXPECT_EQ(proto::ERROR_SERVER_ERROR, BuyIn(table.client)) << table.log.str();
    }
    ASSERT_NO_FATAL_FAILURE(
        AskUntil(table, [&] { return Clock::now() - paused >= kFlapDown; }, &answers));
    db.Resume();
    resumed = Clock::now();
    if (n + 1 == kFlaps) break;
    // Back until the next pause, which comes at once when the server's watch believes MariaDB
    // back: the loop makes its link again then.
    const int backs = WaysBack(table.server);
    ASSERT_NO_FATAL_FAILURE(AskUntil(
        table,
        [&] { return Clock::now() - resumed >= kFlapUp || WaysBack(table.server) > backs; },
        &answers));
  }
  // Once MariaDB stays, the buy-in is asked again until it is taken.
  double taken = -1;
  int answer = -1;
  while (taken < 0 && Clock::now() - resumed < seconds(20)) {
    answer = BuyIn(table.client);
    if (answer == 0) {
      taken = Seconds(Clock::now() - resumed);
    } else {
      std::this_thread::sleep_for(milliseconds(100));
    }
  }
  std::cout << "[ figure ] a flapping MariaDB: the slowest of " << answers.count
            << " requests answered during the flaps took " << answers.slowest
            << " s; the buy-in was taken " << taken << " s after the last resume" << std::endl;
  EXPECT_LE(answers.slowest, kOneWait);
  EXPECT_GE(taken, 0) << "the buy-in was never taken, the last answer " << answer << "\n"
                      << table.server.Log();
  EXPECT_LE(taken, Seconds(kTakenAfterTheLastResume));

  ExpectTheFeePaid(table.server, fund, standin::kHoldemBuyIn);
  double creator = 0;
  ASSERT_NO_FATAL_FAILURE(ExpectExactBooks("a flapping MariaDB", table.server, fund, &creator));
  EXPECT_LE(waits_.longest_us / 1e6, kOneWait);
  EXPECT_LE(waits_.mysql_timeouts, kFlapTimeouts);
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
