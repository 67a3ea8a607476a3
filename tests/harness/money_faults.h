#pragma once
// Money against the real stores with faults injected, for the tests of "money moves exactly
// once": the data layer reaches the private MariaDB through a relay that can lose, stall or
// hold back a chosen statement's answer (testsupport::MySqlRelay), the real account store is
// installed, and the fund records live in a Redis server of the test's own. Accounts are made
// per test process, so that tests running side by side never share a row.
//
//   MoneyFaults money;
//   ASSERT_TRUE(money.Started()) << money.error();
//   const int mid = money.Mid(0);
//   money.Open(mid, money.club(), 1000);
//   money.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`");
//   ... the code under test changes the fund: it commits, the answer is lost ...
//   EXPECT_EQ(0, money.Restart());  // the next start: records settled, nothing paid twice
//
// The database answers a lost statement's look-up at once unless the test cuts it off
// (CutDatabase): the outcome then stays unknown until RestoreDatabase and a retry.
//
// On the pausable server instead (MoneyFaults(kPausable)), no relay stands between: the real
// client meets the real server, which the test pauses as a stalled server is (PauseDatabase), so
// that a statement sent meanwhile is given up by its client after a second and runs once the
// server is resumed (ResumeDatabase), its client gone.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "harness/redis_outage.h"
#include "src/money/AccountStore.h"
#include "support/mysql_relay.h"
#include "support/private_mariadb.h"
#include "support/private_redis_server.h"
#include "support/service_endpoints.h"
#include "support/temp_dir.h"

class CRedisWrapper;
class DataLayer;

namespace roomtest {

class MoneyFaults {
 public:
  // On the services' game database, for a club of this process's own.
  MoneyFaults() : MoneyFaults("", 0) {}
  // On `database` instead (a test's private one, holding the game database's `user`,
  // `club_members` and `money_changes` tables), for club `club`: a room test's own accounts.
  MoneyFaults(const std::string& database, int club);
  // On the test program's own MariaDB (started at the first fixture that asks for it, shared by
  // every later one), for a club of this process's own: the data layer connects straight to it,
  // waiting a second at most to connect, to send a text or to read an answer. It holds the game
  // schema, and the room's other statements go there too. The money records' stand-in logger
  // stays on the services' MariaDB, which is never paused.
  struct Pausable {};
  static constexpr Pausable kPausable{};
  explicit MoneyFaults(Pausable);
  // Forgets what is tracked and due, and puts back exactly what the process had before: its
  // account store, its data layer (with the database names it set) and its Redis wrapper, those
  // laid over them here going. Fixtures may so follow one another in one process.
  ~MoneyFaults();
  MoneyFaults(const MoneyFaults&) = delete;
  MoneyFaults& operator=(const MoneyFaults&) = delete;

  // Whether the services, the relay (or the pausable server) and the private Redis are up;
  // error() says why not.
  bool Started() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The relay (not on the pausable server).
  testsupport::MySqlRelay& relay() { return *relay_; }
  // The test's Redis, which it may stop (a crash keeps what it held) and start again.
  testsupport::PrivateRedisServer& redis() { return redis_; }
  // Redis goes away (killed: what it held is there again when it is back, and is what Now
  // takes meanwhile), and comes back once the wrapper has reconnected (false, error() set,
  // when it does not).
  void RedisGoesDown();
  bool RedisComesBack();
  // The same, Redis holding less than when it went down: what it held when `copy` was taken
  // (redis().CopyData()), or nothing when `copy` is empty.
  bool RedisComesBackWith(const std::string& copy);
  // The database cannot be reached at all (every link cut, new ones refused), or again can. On
  // the pausable server: it is paused, or resumed.
  void CutDatabase();
  void RestoreDatabase();
  // The pausable server stops answering, as a stalled one does: what is sent to it waits,
  // unread, and runs once it is resumed (not on the relayed fixture). Pausing returns once the
  // server is stopped. A log sink may call them, at the moment the code under test logs.
  void PauseDatabase() { server_->Pause(); }
  void ResumeDatabase() { server_->Resume(); }

  // A store refusing money for a while, each way a payment can meet: Redis refuses every write
  // (out of memory) while it answers reads; Redis goes away and comes back (RedisGoesDown); the
  // database cannot be reached; the next change of a club fund never reaches the database
  // before the client gives it up, and the look-up that follows finds it not made (the
  // statement, let go at the end, arrives too late to commit).
  enum class Refusal { kRedisRefusesWrites, kRedisAway, kDatabaseAway, kFundChangeFoundNotMade };
  // The refusal begins (false, error() set, when it could not), or ends.
  bool BeginRefusal(Refusal refusal);
  bool EndRefusal(Refusal refusal);

  // The wrapper waits for a Redis reply as long as the most loaded machine needs, so that a
  // test meaning an answer always gets one. A test meaning a late answer calls this first: from
  // then on the wrapper gives a reply up after 300 ms, until WaitForRedisReplies. False when it
  // did not reconnect.
  bool GiveRedisRepliesUpSoon() { return ConnectWrapper(kImpatientReplyMs); }
  bool WaitForRedisReplies() { return ConnectWrapper(kPatientReplyMs); }
  // Redis holds every write until ReleaseRedisWrites while it goes on answering reads: a write
  // sent meanwhile is carried out after the wrapper gave it up (GiveRedisRepliesUpSoon first).
  // False when refused.
  bool HoldRedisWrites() { return GiveRedisRepliesUpSoon() && redis_.HoldWrites(); }
  // Redis carries out the writes it held, the wrapper has had every answer it waited for, and
  // it waits patiently again. False when one of them did not happen.
  bool ReleaseRedisWrites() {
    return redis_.ReleaseWrites() && WrapperAnswersAgain() && WaitForRedisReplies();
  }

  // Player `i` (0 to 9) and the club of this process.
  int Mid(int i) const { return first_mid_ + i; }
  int club() const { return club_; }
  // Opens `mid`'s account: a member of the club holding `fund`, with `gold` room cards.
  void Open(int mid, fund_type fund, int gold = 0);
  // Read straight from the database, never through the relay.
  fund_type Fund(int mid);
  int Gold(int mid);
  // The record of `mid` in the club of `gold_type`, read straight from Redis: what it claims and
  // the change it names ("" when none); none when there is no record.
  std::optional<fund_type> Claim(int mid, int gold_type = 0);
  std::string Pending(int mid, int gold_type = 0);

  // How many fund records there are, of any club and gold type (-1 when Redis does not say).
  int Records();
  // How many credits owed to the accounts opened here are not paid (OwedCredits).
  int Unpaid();

  // The process lives on through the money retry's rounds (MoneyChanges::SettleAll) over its
  // longest pause, so that everything left to it is tried at least once.
  static void RetryRounds();

  // Everything a fault left was settled while the process lives on: no record claims anything,
  // nothing is left to the money retry, and a restart now pays nothing, every account staying
  // as it stands (expectations of the running test).
  void ExpectSettledWithoutARestart();

  // The process stops and starts again: what it knew in memory (changes tracked, records due)
  // is gone, and the start-up refund settles every record of the test's Redis, with the relay
  // as it stands. How many it refunded.
  int RefundAtStart(int game_id = 23);
  // The same once the database answers again, nothing armed any more, the pausable server
  // resumed.
  int Restart(int game_id = 23);

  // The next start as a process of its own (the program vantor-next-start), once the database
  // answers again, nothing armed any more: RefundAtStart there, its records running on
  // `log_database` (MoneyRecords::database()). It knows nothing of what this process sent or
  // found out, as a start after a stop knows nothing of it, where a start in this process
  // would; what this process knew in memory is forgotten here as RefundAtStart forgets it. How
  // many it refunded; -1, with error() saying why, when it did not run to its end.
  int RestartInANewProcess(const std::string& log_database, int game_id = 23);

  // An account opened here: its club fund and room cards.
  struct Account {
    fund_type fund = 0;
    int gold = 0;
    bool operator==(const Account& other) const {
      return fund == other.fund && gold == other.gold;
    }
  };
  // Every account opened here, by player, as Open left it.
  const std::map<int, Account>& opened() const { return opened_; }
  // Every account opened here, by player, read straight from the database.
  std::map<int, Account> Accounts();

  // What a kill -9 at this moment leaves: the accounts opened here, every fund record, the
  // rows of credits owed to those accounts and the rows of the changes this process made (each
  // as the values that insert it again).
  struct Image {
    std::map<int, Account> accounts;
    RecordsImage records;
    std::vector<std::string> owed;
    std::vector<std::string> changes;
  };
  Image Now() {
    return {Accounts(), held_while_down_ ? *held_while_down_ : RecordsNow(), OwedNow(),
            ChangesNow()};
  }
  // The process died when `image` was taken: the accounts, the records, the owed rows and the
  // rows of its changes are put back as they were then, whatever the process did after (the
  // next start is RefundAtStart or Restart).
  void DiedAt(const Image& image);

  // Runs `sql` on a connection of the test's own (not through the relay); "" or the error.
  std::string Sql(const std::string& sql);
  std::string Scalar(const std::string& sql);

 private:
  // What both fixtures lay over the process, for `club` (0: one of this process's own).
  explicit MoneyFaults(int club);
  // Connects the data layer to the database of endpoints_ on `port` of this machine, waiting
  // `timeout_s` at most to connect, send or read, and the Redis wrapper to the test's Redis;
  // installs the real store.
  void Connect(int port, int timeout_s);
  // Points the server's Redis wrapper at the test's Redis, giving a reply up after `reply_ms`.
  bool ConnectWrapper(int reply_ms);
  // Once the test's Redis has `started` again, whether the wrapper reconnects (error() set when
  // not).
  bool WrapperReconnects(bool started);
  // The rows of credits owed to the accounts opened here; the condition that selects them.
  std::vector<std::string> OwedNow();
  std::string OwedToOpened() const;
  // The rows of the changes this process made; the condition that selects them.
  std::vector<std::string> ChangesNow();
  static std::string MadeHere();

  testsupport::ServiceEndpoints endpoints_;
  std::unique_ptr<testsupport::MySqlRelay> relay_;  // null on the pausable server
  testsupport::PrivateMariaDb* server_ = nullptr;   // the pausable server, not owned
  testsupport::PrivateRedisServer redis_{"", true};
  testsupport::TempDir dir_;
  // What the process had before, laid aside while this lives (owned meanwhile; null when
  // there was none).
  DataLayer* previous_layer_;
  std::string previous_databases_[3];  // g_game_db, g_play_log_db, g_office_db
  CRedisWrapper* previous_redis_;
  AccountStore* previous_store_ = nullptr;
  std::string error_;
  int first_mid_;
  int club_;
  int previous_server_id_;
  std::map<int, Account> opened_;
  std::optional<RecordsImage> held_while_down_;  // the records on disk while Redis is down
};

}  // namespace roomtest
