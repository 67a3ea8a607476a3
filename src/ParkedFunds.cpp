/*
 * Pays back the amounts that Redis records say are owed to players. RefundAll lists the records,
 * and for each one Read parses it, Claim works out what is still owed, Write names the coming
 * refund in it and Refund makes the payment under that same id. That order is what keeps a refund
 * from being made twice: a run cut short leaves a record whose `pending` field tells the next run
 * which change to look up. The two Park methods add records of their own kinds, which Refund later
 * tells apart by `gold_type`.
 */
#include "src/ParkedFunds.h"

#include <cstdlib>
#include <vector>

#include "Common/RedisWrapper.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "src/AccountStore.h"
#include "src/FundRecords.h"

namespace {

// These values are stored in the records as `gold_type` and choose the account in Refund, so
// changing one would misdirect records already written.
const int kClubFund = 0;
const int kGold = 1;
const int kRoomCards = ParkedFunds::kRoomCardsOwed;
const int kOwedClubFund = ParkedFunds::kClubFundOwed;

}  // namespace

std::string ParkedFunds::Pattern(int server_id, int club_id) {
  std::string pattern = CRedisWrapper::kKey_PlayFund + ":" + std::to_string(server_id) + ":";
  // The closing colon keeps club 12 from matching the keys of club 123. Without a club the pattern
  // takes in all clubs of the server.
  if (club_id > 0) pattern += std::to_string(club_id) + ":";
  return pattern + "*";
}

int ParkedFunds::RefundAll(const std::string& pattern, int game_id) {
  // Records that fell behind while Redis was away are put right before any is paid.
  if (!FundRecords::CatchUp()) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis") << "records not up to date, nothing refunded";
    return 0;
  }
  std::vector<std::string> keys;
  if (redis_->scan(pattern, keys) != 0 || keys.empty()) return 0;
  int refunded = 0;
  for (const std::string& key : keys) {
    Record record;
    fund_type claim = 0;
    // A record that can't be read or whose named change is not found out stays as it is, for a
    // later run to try again.
    if (!Read(key, &record) || !Claim(key, record, &claim)) continue;
    bool deleted = false;
    if (!(claim > fund_type(0))) {
      redis_->del({key}, deleted);  // owes nothing; one left behind owes nothing next time either
      continue;
    }
    // The refund is named in the record before it is made: whatever stops it, the next start
    // looks it up and pays only what it did not.
    const std::string id = MoneyChanges::NewId();
    // One write stores the settled amount and replaces the old pending change. A fund of 80 with
    // an applied change of -30 becomes 50, now naming a refund of -50. If that refund is made but
    // the record stays, the next Claim gets 50 - 50 = 0 and pays nothing; if it was not made, the
    // 50 is still owed.
    if (!Write(key, record, claim, FundRecords::PendingField(id, -claim))) {
      FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis") << "record not set, not refunded,key:" << key;
      continue;
    }
    const MoneyOutcome outcome = Refund(record, claim, game_id, id);
    if (outcome == MoneyOutcome::kApplied) {
      redis_->del({key}, deleted);
      ++refunded;
      continue;
    }
    // The name must stay in the record here: cleared, the next run would take the full amount as
    // owed and might pay it a second time.
    if (outcome == MoneyOutcome::kUnknown) {
      FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
          << "refund's outcome unknown, the record names it,key:" << key << ",id:" << id;
      continue;
    }
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
        << "refund failed, record kept,key:" << key << ",player:" << record.player
        << ",clubid:" << record.club_id << ",fund:" << claim << ",gold_type:" << record.gold_type;
    // The refund is known not to have been made, so its name is cleared and the next run can claim
    // the amount without looking anything up.
    if (!Write(key, record, claim, "")) {
      // The record still names the refund, which the next start finds not made.
      FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
          << "record still names a refund not made,key:" << key << ",id:" << id;
    }
  }
  return refunded;
}

bool ParkedFunds::ParkRoomCards(int club_id, int mid, int cards) {
  // The count of cards travels as an amount and is turned back into an int in Refund.
  return FundRecords::Add(club_id, mid, fund_type(cards), kRoomCards);
}

bool ParkedFunds::ParkClubFund(int club_id, int mid, fund_type amount) {
  return FundRecords::Add(club_id, mid, amount, kOwedClubFund);
}

bool ParkedFunds::Claim(const std::string& key, const Record& record, fund_type* claim) {
  *claim = record.fund;
  if (record.pending.empty()) return true;
  std::string id;
  fund_type delta = 0;
  // Starting from unknown makes a pending field that does not parse block the refund, just like a
  // change whose outcome can't be found out.
  MoneyOutcome found = MoneyOutcome::kUnknown;
  if (FundRecords::ParsePending(record.pending, &id, &delta)) {
    found = AccountStore::Get().ResolveChange(id);
  }
  if (found == MoneyOutcome::kUnknown) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
        << "the change the record names is not found out, not refunded,key:" << key
        << ",pending:" << record.pending;
    return false;
  }
  // The stored fund does not yet include the named change. The delta is signed, so an applied
  // refund of 50 lowers the claim by 50; a change that was not applied leaves the fund as it
  // stands.
  if (found == MoneyOutcome::kApplied) *claim += delta;
  return true;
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

bool ParkedFunds::Read(const std::string& key, Record* record) {
  std::vector<std::string> fields;
  if (redis_->hgetall(key, fields) != 0) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis") << key << ",reply:no hash";
    return false;
  }
  if (fields.empty()) return false;  // settled by its table since it was listed
  // The reply is a flat list of names and values in turn. A field that the hash lacks leaves the
  // Record's initial value in place.
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string& name = fields[i];
    const std::string& value = fields[i + 1];
    if (name == "player") record->player = STOI(value);
    if (name == "clubid") record->club_id = STOI(value);
    if (name == "gold_type") record->gold_type = STOI(value);
    if (name == "fund") record->fund = fund_type(std::strtod(value.c_str(), nullptr));
    if (name == "pending") record->pending = value;
  }
  return true;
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
    // The id written into the record beforehand; under any other, ResolveChange could not find
    // this refund in a later run.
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
  // Kinds other than gold have been built as a room card change above, so an unknown kind has to
  // be turned away before it reaches the store. RefundAll then keeps its record.
  if (record.gold_type != kGold && record.gold_type != kRoomCards) {
    return MoneyOutcome::kRefused;  // no account holds this kind of amount
  }
  change.id = id;
  int card_count = 0;
  return store.ChangeCards(change, &card_count);
}
