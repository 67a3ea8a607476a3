/*
 * Keeps the fund records in a private Redis server that a test can stop, restart or make slow. The
 * constructor sets the process's wrapper aside, lays one on the private server and only then has
 * the ledger write through the real store; the destructor undoes this. The reply wait is changed
 * by replacing the wrapper, so each change means a new connection. A simulated crash empties what
 * the process holds in memory and puts back a saved image of database and records.
 */
#include "harness/redis_outage.h"

#include <chrono>
#include <utility>
#include <vector>

#include "Common/RedisWrapper.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/ParkedFunds.h"
#include "src/ServerGlobals.h"
#include "support/eventually.h"

namespace roomtest {

namespace {

CRedisWrapper* Wrapper() { return CRedisWrapper::getInstance(); }

// The ledger keeps no credits owed: the fund records are all there is to catch up.
bool CatchUp() { return FundRecords::CatchUp(); }

}  // namespace

bool ConnectWrapper(int port, int reply_ms, std::function<bool()> catch_up) {
  redis_cfg cfg;
  cfg.host_ = "127.0.0.1";
  cfg.port_ = port;
  cfg.reply_timeout_ms_ = reply_ms;
  CRedisWrapper::Destroy();
  Wrapper()->Init(cfg);
  Wrapper()->SetCatchUp(std::move(catch_up));
  Wrapper()->WatchForLoss([] { FundRecords::RedisMayHaveLost(); });
  return Wrapper()->GetRedisClient()->IsConnected();
}

bool WrapperAnswersAgain() {
  // The wrapper's connection answers in order: the PING's reply comes after every earlier one.
  return !Wrapper()->GetRedisClient()->Call({"PING"}, std::chrono::seconds(10)).IsError();
}

RecordsImage RecordsNow() {
  RecordsImage image;
  std::vector<std::string> keys;
  Wrapper()->scan(AccountStore::TableFundPattern(0), keys);
  // The lookup creates the entry, so a hash that comes back empty stays as a key without fields,
  // which PutRecordsBack skips.
  for (const std::string& key : keys) Wrapper()->hgetall(key, image[key]);
  return image;
}

void PutRecordsBack(const RecordsImage& image) {
  std::vector<std::string> keys;
  Wrapper()->scan(AccountStore::TableFundPattern(0), keys);
  bool done = false;
  // HMSET only overwrites the fields it is given, so without this delete a field or record made
  // after the image would survive.
  if (!keys.empty()) Wrapper()->del(keys, done);
  for (const auto& [key, fields] : image) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Fields and values alternate: {a, 1, b, 2} becomes (a, 1), (b, 2). The bound on i + 1 leaves
    // out a last field without a value.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) pairs.emplace_back(fields[i], fields[i + 1]);
    if (!pairs.empty()) Wrapper()->hmset(key, pairs, done);
  }
}

RedisOutage::RedisOutage(Ledger* ledger, AccountStore* real_store)
    : ledger_(ledger),
      real_store_(real_store),
      previous_redis_(CRedisWrapper::Exchange(nullptr)) {
  if (!server_.Start(&error_)) return;
  if (!ConnectWrapper(server_.port(), kPatientReplyMs, CatchUp)) {
    error_ = "the wrapper did not connect";
  }
  ledger_->KeepRecordsIn(real_store_);
}

RedisOutage::~RedisOutage() {
  ledger_->KeepRecordsIn(nullptr);
  // Records still due belong to the private server; kept, they could reach the process's own
  // wrapper restored below.
  FundRecords::ForgetDue();
  CRedisWrapper::Destroy();
  CRedisWrapper::Exchange(previous_redis_);
}

void RedisOutage::GoDown() {
  server_.Stop();
  testsupport::Eventually([] { return !Wrapper()->GetRedisClient()->IsConnected(); });
}

bool RedisOutage::ComeBack() {
  if (!server_.Start(&error_)) return false;
  if (testsupport::Eventually([] { return Wrapper()->GetRedisClient()->IsConnected(); })) {
    return true;
  }
  error_ = "the wrapper did not reconnect";
  return false;
}

void RedisOutage::ProcessDies() {
  FundRecords::ForgetDue();
  MoneyChanges::ForgetAll();
}

RedisOutage::Image RedisOutage::Now() { return {ledger_->Database(), RecordsNow()}; }

void RedisOutage::DiedAt(const Image& image) {
  ProcessDies();
  ledger_->Restore(image.database);
  PutRecordsBack(image.records);
}

bool RedisOutage::GiveRepliesUpAfter(int reply_ms) {
  // 300 ms sets the flag and 30000 ms clears it, so after ReleaseWrites the next HoldWrites
  // shortens the wait again.
  impatient_ = reply_ms == kImpatientReplyMs;
  if (ConnectWrapper(server_.port(), reply_ms, CatchUp)) return true;
  error_ = "the wrapper did not reconnect";
  return false;
}

bool RedisOutage::GiveRepliesUpSoon() {
  return impatient_ || GiveRepliesUpAfter(kImpatientReplyMs);
}

bool RedisOutage::HoldWrites() {
  if (!GiveRepliesUpSoon()) return false;
  if (server_.HoldWrites()) return true;
  error_ = "CLIENT PAUSE refused";
  return false;
}

bool RedisOutage::ReleaseWrites() {
  if (!server_.ReleaseWrites()) {
    error_ = "CLIENT UNPAUSE refused";
    return false;
  }
  // The PING must be answered before GiveRepliesUpAfter deletes the wrapper, since a new
  // connection cannot wait for what the old one sent.
  return AnswersAgain() && GiveRepliesUpAfter(kPatientReplyMs);
}

bool RedisOutage::AnswersAgain() {
  if (WrapperAnswersAgain()) return true;
  error_ = "the server did not answer again";
  return false;
}

std::optional<fund_type> RedisOutage::Claim(int club_id, int mid, int gold_type) {
  fund_type fund = 0;
  if (real_store_->ReadTableFund(club_id, mid, gold_type, &fund) != 1) return std::nullopt;
  return fund;
}

int RedisOutage::RefundAtStart(int game_id) {
  return ParkedFunds().RefundAll(AccountStore::TableFundPattern(0), game_id);
}

}  // namespace roomtest
