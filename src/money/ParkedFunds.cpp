#include "src/money/ParkedFunds.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Common/RedisWrapper.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "src/money/AccountRecords.h"
#include "src/money/AccountStore.h"
#include "src/money/EarlierRecords.h"
#include "src/money/FundRecords.h"
#include "src/money/OwedCredits.h"

using fund_records::EarlierRecords;

namespace {

const int kClubFund = 0;
const int kGold = 1;
const int kRoomCards = ParkedFunds::kRoomCardsOwed;
const int kOwedClubFund = ParkedFunds::kClubFundOwed;

// How long the start-up refund keeps at records Redis or the database did not answer for (a
// loaded machine answers after the wrapper's time-out), and how long it waits between attempts.
constexpr std::chrono::milliseconds kPatience{3000};
constexpr std::chrono::milliseconds kPause{100};

}  // namespace

int ParkedFunds::RefundAll(const std::string& pattern, int game_id) {
  // A record this refund leaves must not be written over by this run's tables.
  FundRecords::SettleLeftoversWith([redis = redis_, game_id](const std::string& key) {
    const Settled settled = ParkedFunds(redis).Settle(key, game_id);
    return settled == Settled::kRefunded || settled == Settled::kGone;
  });
  // Before this run changes anything, every applied change of this server not recorded yet is
  // an earlier run's.
  RecordLeftChanges();
  // Credits owed while Redis was away are kept apart from its records, in the database.
  int refunded = OwedCredits::PayAll();
  // Only a listing of every record of this server tells which are the earlier runs'.
  const bool whole = pattern == AccountStore::TableFundPattern();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<std::string> keys;
  if (!List(pattern, deadline, &keys)) {
    LeaveListingToRetry(pattern, whole);
    return refunded;
  }
  std::vector<std::string> left;  // refused: kept for a later attempt
  for (bool first = true;; first = false) {
    std::vector<std::string> unanswered;
    for (const std::string& key : keys) {
      // A stalled database may take a time-out per record: a pass again ends at the deadline.
      if (!first && std::chrono::steady_clock::now() >= deadline) {
        unanswered.push_back(key);
        continue;
      }
      const Settled settled = Settle(key, game_id);
      if (settled == Settled::kRefunded) ++refunded;
      if (settled == Settled::kUnanswered) unanswered.push_back(key);
      if (settled == Settled::kKept) left.push_back(key);
    }
    keys.swap(unanswered);
    if (keys.empty() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPause);
  }
  for (const std::string& key : keys) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
        << "no answer, record left to the retry,key:" << key;
    LeaveToRetry(key);
    left.push_back(key);
  }
  if (whole) FundRecords::LeftoversListed(left);
  return refunded;
}

void ParkedFunds::LeaveToRetry(const std::string& key) {
  // The retry settles the record as a table of this run would before writing it, so that it is
  // paid once, by whichever comes first.
  fund_records::RecordId id{};
  if (!fund_records::RecordIdOf(key, &id)) return;
  MoneyChanges::Retry("start-up refund " + key,
                      [id] { return FundRecords::TakeOver(id.club_id, id.mid, id.gold_type); });
}

void ParkedFunds::LeaveListingToRetry(const std::string& pattern, bool whole) {
  // Every record the listing then finds is left to the retry one by one: a record this run has
  // written meanwhile is its own (TakeOver leaves it alone), any other is an earlier run's.
  MoneyChanges::Retry("start-up refund listing " + pattern, [redis = redis_, pattern, whole] {
    std::vector<std::string> keys;
    if (!ListNow(redis, pattern, &keys)) return false;
    if (whole) FundRecords::LeftoversListed(keys);
    for (const std::string& key : keys) LeaveToRetry(key);
    return true;
  });
}

bool ParkedFunds::ListNow(InstanceRef<CRedisWrapper> redis, const std::string& pattern,
                          std::vector<std::string>* keys) {
  // Records that fell behind while Redis was away are put right before any is paid.
  if (!FundRecords::CatchUp() || redis->scan(pattern, *keys) != 0) {
    keys->clear();
    return false;
  }
  // A key the pattern matches that this server would not have written is not its to pay.
  keys->erase(std::remove_if(keys->begin(), keys->end(),
                             [](const std::string& key) {
                               fund_records::RecordId id{};
                               return !fund_records::RecordIdOf(key, &id);
                             }),
              keys->end());
  return true;
}

bool ParkedFunds::List(const std::string& pattern, std::chrono::steady_clock::time_point deadline,
                       std::vector<std::string>* keys) {
  while (!ListNow(redis_, pattern, keys)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
          << "records not listed, the listing left to the retry,pattern:" << pattern;
      return false;
    }
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis") << "records not listed, trying again";
    std::this_thread::sleep_for(kPause);
  }
  return true;
}

ParkedFunds::Settled ParkedFunds::Settle(const std::string& key, int game_id) {
  Record record;
  fund_type claim = 0;
  // Once read and not settled, the record is owed as read: Redis may have lost it since, or
  // brought back an older copy of it.
  const int found = AsRead(key, &record) ? 1 : Read(key, &record);
  if (found == 0) return Settled::kGone;
  if (found < 0) return Settled::kUnanswered;
  if (!Claim(key, record, &claim)) {
    FundRecords::LeftoverRead(key, record.fund, record.pending);
    return Settled::kUnanswered;
  }
  EarlierRecords::RefundFound(key);
  if (!(claim > fund_type(0))) {
    // Owes nothing; one left behind, or brought back by Redis, is this run's and stale.
    Delete(key);
    return Settled::kGone;
  }
  // The refund is named in the record before it is made: whatever stops it, the next start
  // looks it up and pays only what it did not.
  const std::string id = MoneyChanges::NewId();
  if (!Write(key, record, claim, FundRecords::PendingField(id, -claim))) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis") << "record not set, not refunded,key:" << key;
    // Whether Redis took it or not, the record claims what it did: the refund was not made.
    FundRecords::LeftoverRead(key, record.fund, record.pending);
    return Settled::kUnanswered;
  }
  const MoneyOutcome outcome = Refund(record, claim, game_id, id);
  if (outcome == MoneyOutcome::kApplied) {
    // Paid: the record is this run's and claims nothing, whatever copy of it Redis brings back
    // later.
    Delete(key);
    return Settled::kRefunded;
  }
  if (outcome == MoneyOutcome::kUnknown) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
        << "refund's outcome unknown, the record names it,key:" << key << ",id:" << id;
    // Remembered beside the record too: a copy of it from before it named the refund is not
    // paid again while the refund may be made; and the record as it names it is kept, for a
    // Redis that loses it.
    EarlierRecords::RefundUnknown(key, id, claim);
    FundRecords::LeftoverRead(key, claim, FundRecords::PendingField(id, -claim));
    return Settled::kUnanswered;
  }
  FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
      << "refund failed, record kept,key:" << key << ",player:" << record.player
      << ",clubid:" << record.club_id << ",fund:" << claim << ",gold_type:" << record.gold_type;
  if (!Write(key, record, claim, "")) {
    // The record still names the refund, which the next start finds not made.
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
        << "record still names a refund not made,key:" << key << ",id:" << id;
  }
  FundRecords::LeftoverRead(key, claim, "");
  return Settled::kKept;
}

bool ParkedFunds::AsRead(const std::string& key, Record* record) {
  fund_records::RecordId id{};
  if (!FundRecords::LeftoverAsRead(key, &record->fund, &record->pending) ||
      !fund_records::RecordIdOf(key, &id)) {
    return false;
  }
  record->player = id.mid;
  record->club_id = id.club_id;
  record->gold_type = id.gold_type;
  return true;
}

void ParkedFunds::Delete(const std::string& key) {
  bool was_there = false;  // either way it is gone once Redis answers
  FundRecords::LeftoverSettled(key, redis_->del({key}, was_there) == 0);
}

bool ParkedFunds::Claim(const std::string& key, const Record& record, fund_type* claim) {
  *claim = record.fund;
  std::string id;
  fund_type delta = 0;
  const bool named = FundRecords::ParsePending(record.pending, &id, &delta);
  std::string refund;
  fund_type refunded = 0;
  if (EarlierRecords::RefundUnderWay(key, &refund, &refunded) && (!named || id != refund)) {
    // Redis brought the record back from before it named this run's refund, which may be made:
    // what the refund paid is claimed no more.
    const MoneyOutcome made = AccountStore::Get().ResolveChange(refund);
    if (made == MoneyOutcome::kUnknown) {
      FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
          << "the refund under way is not found out, not refunded,key:" << key
          << ",id:" << refund;
      return false;
    }
    if (made == MoneyOutcome::kApplied) {
      *claim -= refunded;
      RecordMade(record, refund, refunded);
    }
  }
  if (record.pending.empty()) return true;
  MoneyOutcome found = MoneyOutcome::kUnknown;
  if (named) found = AccountStore::Get().ResolveChange(id);
  if (found == MoneyOutcome::kUnknown) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
        << "the change the record names is not found out, not refunded,key:" << key
        << ",pending:" << record.pending;
    return false;
  }
  if (found == MoneyOutcome::kApplied) {
    *claim += delta;
    RecordMade(record, id, -delta);
  }
  return true;
}

void ParkedFunds::RecordMade(const Record& record, const std::string& id, fund_type change) {
  if (record.gold_type == kClubFund || record.gold_type == kOwedClubFund) {
    FundChange made;
    made.mid = record.player;
    made.change = change;
    made.club_id = record.club_id;
    RecordFoundChange(id, made);
    return;
  }
  const int whole = static_cast<int>(change.GetValue());
  RecordFoundChange(id,
                    record.gold_type == kGold
                        ? CardChange::Full(record.club_id, record.player, whole, 0, 0, 0, "", "")
                        : CardChange::Short(record.player, whole, 0, "", ""));
}

bool ParkedFunds::Write(const std::string& key, const Record& record, fund_type claim,
                        const std::string& pending) {
  bool stored = false;
  return redis_->hmset(key,
                       {{"player", std::to_string(record.player)},
                        {"clubid", std::to_string(record.club_id)},
                        {"fund", claim.str(1)},
                        {"gold_type", std::to_string(record.gold_type)},
                        {"pending", pending}},
                       stored) == 0 &&
         stored;
}

int ParkedFunds::Read(const std::string& key, Record* record) {
  std::vector<std::string> fields;
  if (redis_->hgetall(key, fields) != 0) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis") << key << ",reply:no hash";
    return -1;
  }
  if (fields.empty()) return 0;  // settled by its table since it was listed
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string& name = fields[i];
    const std::string& value = fields[i + 1];
    if (name == "player") record->player = STOI(value);
    if (name == "clubid") record->club_id = STOI(value);
    if (name == "gold_type") record->gold_type = STOI(value);
    if (name == "fund") record->fund = fund_type(std::strtod(value.c_str(), nullptr));
    if (name == "pending") record->pending = value;
  }
  return 1;
}

MoneyOutcome ParkedFunds::Refund(const Record& record, fund_type amount, int game_id,
                                 const std::string& id) {
  AccountStore& store = AccountStore::Get();
  if (record.gold_type == kClubFund || record.gold_type == kOwedClubFund) {
    FundChange change;
    change.mid = record.player;
    change.change = amount;
    change.club_id = record.club_id;
    change.game_fund = 0;
    change.game_id = game_id;
    change.game_count = 0;
    change.type = Tracer::emReturnCollapseFund;
    change.param = change.param2 = change.rate = "0";
    change.id = id;
    fund_type after = 0;
    return store.ChangeClubFund(change, &after);
  }
  CardChange change =
      record.gold_type == kGold
          ? CardChange::Full(record.club_id, record.player, static_cast<int>(amount.GetValue()), 0,
                             0, Tracer::emReturnCollapseFund, "0", "0")
          : CardChange::Short(record.player, static_cast<int>(amount.GetValue()),
                              Tracer::emCreateReturn, "0", "0");
  if (record.gold_type != kGold && record.gold_type != kRoomCards) {
    return MoneyOutcome::kRefused;  // no account holds this kind of amount
  }
  change.id = id;
  int card_count = 0;
  return store.ChangeCards(change, &card_count);
}
