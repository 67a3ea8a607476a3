/*
 * Lays a test's own data layer, Redis wrapper and account store over those of the process, breaks
 * them on demand, and puts the old ones back on destruction. The constructors set the old globals
 * aside and then Connect builds the replacements, with the database reached through a relay or on
 * a pausable server; relay_ being null tells the two apart. The code under test goes through these
 * connections, while Sql and Scalar open direct ones to prepare and check rows. Failures are
 * gathered in error_, which Started reads. Now and DiedAt copy and restore the stored state, and
 * the restart methods drop what is kept in memory before refunding.
 */
#include "harness/money_faults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Common/RedisWrapper.h"
#include "db/DataLayer.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/OwedCredits.h"
#include "src/money/ParkedFunds.h"
#include "src/ServerGlobals.h"
#include "src/money/SettledChanges.h"
#include "support/db_config.h"
#include "support/eventually.h"
#include "vantor2/configure.h"
#include "vantor2/mysql_wrapper.h"

namespace roomtest {
namespace {

// Asked for afresh at each use, since the instance is swapped when a fixture starts, reconnects or
// ends, and a kept pointer would go stale.
CRedisWrapper* Wrapper() { return CRedisWrapper::getInstance(); }

// The `DB` element of a configuration reaching the game database `ep` names on `port`, waiting
// `timeout_s` at most to connect, send or read: by default as long as the most loaded machine
// needs.
std::string DbElement(const testsupport::ServiceEndpoints& ep, int port, int timeout_s = 30) {
  // One number serves all three waits: with timeout_s = 1, connecting, reading and writing are
  // each given up after a second.
  const std::string timeout = std::to_string(timeout_s);
  return "<DB host=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" user=\"" + ep.mysql_user +
         "\" passwd=\"" + ep.mysql_password + "\" game_db=\"" + ep.mysql_database +
         "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\" connect_timeout=\"" +
         timeout + "\" read_timeout=\"" + timeout + "\" write_timeout=\"" + timeout + "\"/>";
}

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Numbers come from the process id so that neighbouring processes do not overlap. Process 12345
// gets players 4123450 to 4123459, club 612345 and, when it has no server id, 812345; process
// 12346 starts at player 4123460. The old server id is saved in the initialiser list, before the
// body may change it.
MoneyFaults::MoneyFaults(int club)
    : previous_layer_(DataLayer::Exchange(nullptr)),
      previous_databases_{g_game_db, g_play_log_db, g_office_db},
      previous_redis_(CRedisWrapper::Exchange(nullptr)),
      first_mid_(4000000 + static_cast<int>(getpid() % 100000) * 10),
      club_(club != 0 ? club : 600000 + static_cast<int>(getpid() % 100000)),
      previous_server_id_(g_server_id) {
  // Credits owed are kept per server in the shared game database: a process without a server
  // id of its own takes one, so that tests side by side never pay each other's.
  if (g_server_id == 0) g_server_id = 800000 + static_cast<int>(getpid() % 100000);
}

MoneyFaults::MoneyFaults(const std::string& database, int club) : MoneyFaults(club) {
  if (!testsupport::ServiceEndpoints::Load(&endpoints_, &error_)) {
    error_ = "services not running (scripts/services start): " + error_;
    return;
  }
  // Replaced before Connect, which writes this name into the data layer's configuration.
  if (!database.empty()) endpoints_.mysql_database = database;
  relay_ = std::make_unique<testsupport::MySqlRelay>(endpoints_.mysql_host, endpoints_.mysql_port);
  if (!relay_->Start(&error_)) return;
  // A statement a test stalls or holds back is given up after a second, by the relay's clock.
  // Every other wait (connecting, sending, reading an answer the test means to come, such as a
  // look-up's) is as long as the most loaded machine needs: a reconnection through the relay is
  // several round trips, and a stalled MariaDB may take seconds to answer.
  relay_->GiveUpStalledAfter(std::chrono::seconds(1));
  Connect(relay_->port(), 30);
}

MoneyFaults::MoneyFaults(Pausable) : MoneyFaults(0) {
  // One server for the test program: starting one takes seconds.
  static testsupport::PrivateMariaDb server;
  // Being static, the start is tried once per program: after a failure, later pausable fixtures
  // report the same error without trying again.
  static const std::string failed = [] {
    std::string error;
    return server.Start(&error) ? std::string() : "the pausable MariaDB did not start: " + error;
  }();
  if (!failed.empty()) {
    error_ = failed;
    return;
  }
  server_ = &server;
  server_->Resume();  // a test that failed while it was paused left it so
  endpoints_ = server_->endpoints();
  // A statement the paused server leaves unanswered is given up after a second, by the client's
  // own clock: a pause across a statement and its look-up costs seconds.
  Connect(endpoints_.mysql_port, 1);
}

// Redis starts first because the wrapper needs its port. An early return leaves error_ set and
// previous_store_ null, which the destructor takes as no store to put back.
void MoneyFaults::Connect(int port, int timeout_s) {
  if (!redis_.Start(&error_)) return;
  Configure cfg;
  cfg.Load(
      dir_.Write("cfg.xml", "<config>" + DbElement(endpoints_, port, timeout_s) + "</config>"));
  if (DataLayer::getInstance()->Init(nullptr, cfg) != 0) {
    error_ = "the data layer did not connect to port " + std::to_string(port);
    return;
  }
  // A loaded machine (a whole suite beside other jobs) may answer after seconds: a reply given
  // up then would turn a path the test means to run cleanly into one with a late answer.
  if (!ConnectWrapper(kPatientReplyMs)) error_ = "the Redis wrapper did not connect";
  previous_store_ = AccountStore::Install(nullptr);
}

bool MoneyFaults::ConnectWrapper(int reply_ms) {
  // Only a wrapper laid here goes: the process's own was set aside in the constructor.
  return roomtest::ConnectWrapper(redis_.port(), reply_ms,
                                  [] { return SettledChanges::CatchUp(); });
}

// Resumes the server first, because the deletions below run on it and would wait on a paused one.
// The rows go before the globals are put back: MadeHere builds its condition from a new id, which
// starts with the server.
MoneyFaults::~MoneyFaults() {
  if (server_ != nullptr) server_->Resume();
  MoneyChanges::ForgetAll();
  FundRecords::ForgetDue();
  OwedCredits::ForgetAll();
  if (previous_store_ != nullptr) AccountStore::Install(previous_store_);
  // Without an opened account the condition would read "IN ()", which is not valid SQL.
  if (!opened_.empty()) Sql("DELETE FROM `owed_credits` WHERE " + OwedToOpened());
  // Nor is a change of this process left for a later start to record.
  Sql("DELETE FROM `money_changes` WHERE " + MadeHere());
  for (const auto& [mid, account] : opened_) {
    Sql("DELETE FROM `club_members` WHERE `mid` = " + std::to_string(mid) +
        "; DELETE FROM `user` WHERE `Id` = " + std::to_string(mid));
  }
  // Destroy comes before Exchange, here and for the data layer, so that the fixture's own instance
  // goes and not the one being put back.
  CRedisWrapper::Destroy();
  CRedisWrapper::Exchange(previous_redis_);
  DataLayer::Destroy();
  DataLayer::Exchange(previous_layer_);
  g_game_db = previous_databases_[0];
  g_play_log_db = previous_databases_[1];
  g_office_db = previous_databases_[2];
  g_server_id = previous_server_id_;
}

// REPLACE overwrites a row left under the same key. Noting the account in opened_ is what brings
// it into Accounts, Now, Unpaid and the final clean-up.
void MoneyFaults::Open(int mid, fund_type fund, int gold) {
  const std::string id = std::to_string(mid);
  Sql("REPLACE INTO `user` SET `Id` = " + id + ", `Nike` = 'p" + id +
      "', `NumsCard2` = " + std::to_string(gold) +
      "; REPLACE INTO `club_members` SET `club_id` = " + std::to_string(club_) + ", `mid` = " + id +
      ", `club_fund` = " + fund.str(1));
  opened_[mid] = Account{fund, gold};
}

std::map<int, MoneyFaults::Account> MoneyFaults::Accounts() {
  std::map<int, Account> accounts;
  for (const auto& [mid, account] : opened_) accounts[mid] = Account{Fund(mid), Gold(mid)};
  return accounts;
}

// Accounts are updated in place, so their rows must still exist. Changes and owed credits are
// deleted and inserted again from the image, which also removes rows added after it was taken.
void MoneyFaults::DiedAt(const Image& image) {
  for (const auto& [mid, account] : image.accounts) {
    const std::string id = std::to_string(mid);
    Sql("UPDATE `user` SET `NumsCard2` = " + std::to_string(account.gold) + " WHERE `Id` = " +
        id + "; UPDATE `club_members` SET `club_fund` = " + account.fund.str(1) +
        " WHERE `club_id` = " + std::to_string(club_) + " AND `mid` = " + id);
  }
  PutRecordsBack(image.records);
  std::string changes = "DELETE FROM `money_changes` WHERE " + MadeHere();
  for (const std::string& row : image.changes) {
    // The columns must stay in the order in which ChangesNow joins them, since each saved row is a
    // ready-made list of values.
    changes +=
        "; INSERT INTO `money_changes`(`id`, `applied`, `recorded`, `type`, `game_id`, "
        "`param`, `mid`, `club_id`, `unit`, `amount`) VALUES " +
        row;
  }
  Sql(changes);
  // An image taken with no account opened has no owed rows, and the condition below needs at least
  // one player.
  if (opened_.empty()) return;
  std::string sql = "DELETE FROM `owed_credits` WHERE " + OwedToOpened();
  for (const std::string& row : image.owed) {
    sql +=
        "; INSERT INTO `owed_credits`(`id`, `server_id`, `mid`, `club_id`, `unit`, `amount`, "
        "`type`, `param`, `param2`, `attempt`, `paid`) VALUES " +
        row;
  }
  Sql(sql);
}

// With players 4123450 and 4123451 opened, this gives "`mid` IN (4123450,4123451)". Callers check
// first that opened_ is not empty.
std::string MoneyFaults::OwedToOpened() const {
  std::string mids;
  for (const auto& [mid, account] : opened_) {
    mids += (mids.empty() ? "" : ",") + std::to_string(mid);
  }
  return "`mid` IN (" + mids + ")";
}

std::vector<std::string> MoneyFaults::OwedNow() {
  std::vector<std::string> rows;
  if (opened_.empty()) return rows;
  Database db;
  if (!db.Connect(testsupport::GameDbConfig(endpoints_))) return rows;
  // The server itself builds each row as the text of a VALUES list, in the column order DiedAt
  // inserts. QUOTE escapes the texts and turns an SQL NULL into the bare word NULL, so both
  // survive the round trip.
  std::unique_ptr<IQueryResult> result(db.PQuery(
      "SELECT CONCAT('(', QUOTE(`id`), ',', `server_id`, ',', `mid`, ',', `club_id`, ',', `unit`, "
      "',', `amount`, ',', `type`, ',', QUOTE(`param`), ',', QUOTE(`param2`), ',', "
      "QUOTE(`attempt`), ',', `paid`, ')') FROM `owed_credits` WHERE " +
      OwedToOpened()));
  for (size_t n = 0; result != nullptr && n < result->RowCount(); ++n) {
    rows.push_back(result->GetItemString(n, 0u));
  }
  return rows;
}

std::string MoneyFaults::MadeHere() {
  // Ids are "<server>-<this process's nonce>-<counter>".
  const std::string id = MoneyChanges::NewId();
  // Cuts after the last dash and keeps it: "812345-ab-7" becomes "812345-ab-%", which does not
  // match a process whose nonce merely begins with "ab".
  return "`id` LIKE '" + id.substr(0, id.rfind('-') + 1) + "%'";
}

std::vector<std::string> MoneyFaults::ChangesNow() {
  std::vector<std::string> rows;
  Database db;
  if (!db.Connect(testsupport::GameDbConfig(endpoints_))) return rows;
  std::unique_ptr<IQueryResult> result(db.PQuery(
      "SELECT CONCAT('(', QUOTE(`id`), ',', `applied`, ',', `recorded`, ',', `type`, ',', "
      "`game_id`, ',', QUOTE(`param`), ',', `mid`, ',', `club_id`, ',', `unit`, ',', `amount`, "
      "')') FROM `money_changes` WHERE " +
      MadeHere()));
  for (size_t n = 0; result != nullptr && n < result->RowCount(); ++n) {
    rows.push_back(result->GetItemString(n, 0u));
  }
  return rows;
}

int MoneyFaults::Unpaid() {
  if (opened_.empty()) return 0;
  // Scalar gives "" when there is no value, on which stoi would throw; the leading "0" turns that
  // into 0 and leaves "3" as "03", still 3. Fund and Gold use the same prefix.
  return std::stoi(
      "0" + Scalar("SELECT COUNT(*) FROM `owed_credits` WHERE `paid` = 0 AND " + OwedToOpened()));
}

fund_type MoneyFaults::Fund(int mid) {
  return fund_type(
      std::stod("0" + Scalar("SELECT `club_fund` FROM `club_members` WHERE `club_id` = " +
                             std::to_string(club_) + " AND `mid` = " + std::to_string(mid))));
}

int MoneyFaults::Gold(int mid) {
  return std::stoi("0" +
                   Scalar("SELECT `NumsCard2` FROM `user` WHERE `Id` = " + std::to_string(mid)));
}

std::optional<fund_type> MoneyFaults::Claim(int mid, int gold_type) {
  fund_type fund = 0;
  // Any result other than 1 counts as no record, so a failed read looks the same as an absent one.
  if (AccountStore::Get().ReadTableFund(club_, mid, gold_type, &fund) != 1) return std::nullopt;
  return fund;
}

std::string MoneyFaults::Pending(int mid, int gold_type) {
  fund_type fund = 0;
  std::string pending;
  AccountStore::Get().ReadTableFund(club_, mid, gold_type, &fund, &pending);
  return pending;
}

void MoneyFaults::RedisGoesDown() {
  // The records are copied before the stop because they cannot be read after it; Now returns this
  // copy until Redis has started again.
  held_while_down_ = RecordsNow();
  redis_.Stop();
  // Waits for the wrapper to notice the loss, so that the code under test does not start on a link
  // that still looks connected.
  testsupport::Eventually([] { return !Wrapper()->GetRedisClient()->IsConnected(); });
}

bool MoneyFaults::RedisComesBack() { return WrapperReconnects(redis_.Start(&error_)); }

bool MoneyFaults::RedisComesBackWith(const std::string& copy) {
  return WrapperReconnects(redis_.StartFrom(copy, &error_));
}

bool MoneyFaults::WrapperReconnects(bool started) {
  if (!started) return false;
  // Dropped as soon as Redis is up, even if the wrapper then fails to reconnect: after
  // RedisComesBackWith the server may hold less than the copy. When the start itself failed, the
  // copy is kept.
  held_while_down_.reset();
  if (testsupport::Eventually([] { return Wrapper()->GetRedisClient()->IsConnected(); })) {
    return true;
  }
  error_ = "the Redis wrapper did not reconnect";
  return false;
}

int MoneyFaults::Records() {
  std::vector<std::string> keys;
  // A failed scan gives -1, so it cannot pass for "no records" in a test that expects 0.
  if (Wrapper()->scan(AccountStore::TableFundPattern(0), keys) != 0) return -1;
  return static_cast<int>(keys.size());
}

// Memory is cleared before the refund, as a real start would have nothing but what the database
// and Redis hold.
int MoneyFaults::RefundAtStart(int game_id) {
  MoneyChanges::ForgetAll();
  FundRecords::ForgetDue();
  OwedCredits::ForgetAll();
  return ParkedFunds().RefundAll(AccountStore::TableFundPattern(0), game_id);
}

int MoneyFaults::RestartInANewProcess(const std::string& log_database, int game_id) {
  RestoreDatabase();
  // Nothing armed any more.
  if (relay_ != nullptr) relay_->Arm(testsupport::MySqlRelay::Fault::kLoseAnswer, "", 0);
  MoneyChanges::ForgetAll();
  FundRecords::ForgetDue();
  OwedCredits::ForgetAll();
  // Straight to MariaDB: the relay is this process's.
  const std::string cfg = dir_.Write(
      "next-start.xml", "<config><APP SID=\"" + std::to_string(g_server_id) + "\"/>" +
                            DbElement(endpoints_, endpoints_.mysql_port) +
                            "<redis port=\"" + std::to_string(redis_.port()) + "\"/></config>");
  const std::string out = dir_.File("next-start.out");
  const std::string err = dir_.File("next-start.err");
  const std::string game = std::to_string(game_id);
  const char* program = VANTOR_NEXT_START;
  // The strings and this array are built before the fork, so the child has nothing to allocate;
  // the strings must outlive the exec call.
  const char* const argv[] = {program, cfg.c_str(), log_database.c_str(), game.c_str(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    // Only what is safe between fork and exec in a process of several threads.
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 126 means the output files could not be set up, and 127 below that the program
    // could not be executed.
    if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
    execv(program, const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    error_ = std::string("the next start did not run: ") + program;
    return -1;
  }
  // The message shows the raw wait status, not the exit code: on Linux an exit with 127 appears as
  // 32512. A death by signal is caught here too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error_ = "the next start failed (" + std::to_string(status) + "): " + ReadFile(err);
    return -1;
  }
  // The program's standard output must begin with the number of refunds, as atoi stops at the
  // first character that is not part of a number.
  return std::atoi(ReadFile(out).c_str());
}

bool MoneyFaults::BeginRefusal(Refusal refusal) {
  switch (refusal) {
    case Refusal::kRedisRefusesWrites:
      if (redis_.RefuseWrites(true)) return true;
      error_ = "Redis does not refuse writes";
      return false;
    case Refusal::kRedisAway:
      RedisGoesDown();
      return true;
    case Refusal::kDatabaseAway:
      CutDatabase();
      return true;
    case Refusal::kFundChangeFoundNotMade:
      // Needs the relayed fixture, as relay_ is null on the pausable server. The marker stops at
      // the parenthesis, so it matches a change of whatever amount.
      relay_->Arm(testsupport::MySqlRelay::Fault::kHoldQuery, "`ChangeClubFund`(");
      return true;
  }
  return false;
}

bool MoneyFaults::EndRefusal(Refusal refusal) {
  switch (refusal) {
    case Refusal::kRedisRefusesWrites:
      if (redis_.RefuseWrites(false)) return true;
      error_ = "Redis still refuses writes";
      return false;
    case Refusal::kRedisAway:
      return RedisComesBack();
    case Refusal::kDatabaseAway:
      RestoreDatabase();
      return true;
    case Refusal::kFundChangeFoundNotMade:
      // If nothing was held, the code under test never met this refusal, and the test would prove
      // nothing.
      if (!relay_->Hit()) {
        error_ = "no change of a club fund was held";
        return false;
      }
      relay_->ReleaseHeld();
      if (relay_->AwaitAnswered()) return true;
      error_ = "the held change was not answered";
      return false;
  }
  return false;
}

void MoneyFaults::RetryRounds() {
  // Enough calls to span the longest pause: a longest pause of eight times kRetryMs would give
  // eight rounds. They run back to back, without sleeping in between.
  for (int round = 0; round < MoneyChanges::kLongestRetryMs / MoneyChanges::kRetryMs; ++round) {
    MoneyChanges::SettleAll();
  }
}

// Records and tracked changes are counted before Restart, which would settle the first and forget
// the second. The accounts are also read before it, to be compared with those it leaves.
void MoneyFaults::ExpectSettledWithoutARestart() {
  EXPECT_EQ(0, Records()) << "no record claims anything";
  EXPECT_EQ(0u, MoneyChanges::Count()) << "nothing left to the retry";
  const std::map<int, Account> accounts = Accounts();
  EXPECT_EQ(0, Restart()) << "the next start pays nothing";
  EXPECT_TRUE(accounts == Accounts()) << "every account as it stood";
}

// On the relay the links are cut, whereas a paused server keeps them open and just stops
// answering.
void MoneyFaults::CutDatabase() {
  if (relay_ != nullptr) {
    relay_->SetReachable(false);
  } else {
    server_->Pause();
  }
}

void MoneyFaults::RestoreDatabase() {
  if (relay_ != nullptr) {
    relay_->SetReachable(true);
  } else {
    server_->Resume();
  }
}

int MoneyFaults::Restart(int game_id) {
  // The database has to answer before the refund, which pays into it.
  RestoreDatabase();
  // Nothing armed any more.
  if (relay_ != nullptr) relay_->Arm(testsupport::MySqlRelay::Fault::kLoseAnswer, "", 0);
  return RefundAtStart(game_id);
}

// Opens a new connection for each call, so it neither meets an armed fault nor shares a session
// with the code under test. Several statements may be given at once, separated by semicolons, as
// Open does.
std::string MoneyFaults::Sql(const std::string& sql) {
  Database db;
  if (!db.Connect(testsupport::GameDbConfig(endpoints_))) return db.GetLastError();
  return db.PExecute_(sql) < 0 ? db.GetLastError() : "";
}

std::string MoneyFaults::Scalar(const std::string& sql) {
  Database db;
  if (!db.Connect(testsupport::GameDbConfig(endpoints_))) return "";
  std::unique_ptr<IQueryResult> rows(db.PQuery(sql));
  // A failed connection, a failed query and an empty result all give "", so callers cannot tell
  // them apart.
  if (rows == nullptr || rows->RowCount() == 0) return "";
  return rows->GetItemString(0, 0);
}

}  // namespace roomtest
