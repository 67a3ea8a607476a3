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

const int kClubFund = 0;
const int kGold = 1;
const int kRoomCards = 2;
const int kOwedClubFund = 3;

}  // namespace

std::string ParkedFunds::Pattern(int server_id, int club_id) {
  std::string pattern = CRedisWrapper::kKey_PlayFund + ":" + std::to_string(server_id) + ":";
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
    if (!Read(key, &record)) continue;
    // The claim goes before the money: a record that outlived its refund would pay it again at
    // the next start. A refund that fails puts the claim back.
    const Deletion deletion = Delete(key);
    if (deletion == Deletion::kUnknown) {
      // Whether Redis carried the delete out is not known: the record is to claim the amount.
      FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
          << "record delete unanswered, written back, not refunded,key:" << key;
      Restore(key, record);
      continue;
    }
    if (deletion == Deletion::kKept) {
      FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis") << "record not deleted, not refunded,key:"
                                                    << key;
      continue;
    }
    if (!Refund(record, game_id)) {
      FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis")
          << "refund failed, record kept,key:" << key << ",player:" << record.player
          << ",clubid:" << record.club_id << ",fund:" << fund_type(record.fund)
          << ",gold_type:" << record.gold_type;
      Restore(key, record);
      continue;
    }
    ++refunded;
  }
  return refunded;
}

bool ParkedFunds::ParkRoomCards(int club_id, int mid, int cards) {
  return FundRecords::Add(club_id, mid, fund_type(cards), kRoomCards);
}

bool ParkedFunds::ParkClubFund(int club_id, int mid, fund_type amount) {
  return FundRecords::Add(club_id, mid, amount, kOwedClubFund);
}

ParkedFunds::Deletion ParkedFunds::Delete(const std::string& key) {
  bool deleted = false;
  if (redis_->del({key}, deleted) == 0) return deleted ? Deletion::kDeleted : Deletion::kKept;
  // The delete may have been carried out with its answer late. Redis answers in order, so a read
  // answered now tells.
  bool exists = false;
  if (redis_->exists({key}, exists) != 0) return Deletion::kUnknown;
  return exists ? Deletion::kKept : Deletion::kDeleted;
}

void ParkedFunds::Restore(const std::string& key, const Record& record) {
  bool stored = false;
  if (redis_->hmset(key, record.fields, stored) == 0 && stored) return;
  // The write may have been carried out unanswered, or not at all: the record is then due (the
  // line logged names it), and written again as soon as Redis answers.
  FundRecords::Store(record.club_id, record.player, fund_type(record.fund), record.gold_type);
}

bool ParkedFunds::Read(const std::string& key, Record* record) {
  std::vector<std::string> fields;
  if (redis_->hgetall(key, fields) != 0) {
    FLOG_AS(ERROR, "DeleteAllClubPlayerInReadis") << key << ",reply:no hash";
    return false;
  }
  if (fields.empty()) return false;  // settled by its table since it was listed
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string& name = fields[i];
    const std::string& value = fields[i + 1];
    record->fields.emplace_back(name, value);
    if (name == "player") record->player = STOI(value);
    if (name == "clubid") record->club_id = STOI(value);
    if (name == "gold_type") record->gold_type = STOI(value);
    if (name == "fund") record->fund = std::strtod(value.c_str(), nullptr);
  }
  return true;
}

bool ParkedFunds::Refund(const Record& record, int game_id) {
  AccountStore& store = AccountStore::Get();
  if (record.gold_type == kClubFund || record.gold_type == kOwedClubFund) {
    FundChange change;
    change.mid = record.player;
    change.change = record.fund;
    change.club_id = record.club_id;
    change.club_fund = store.GetClubFund(record.player, record.club_id);
    change.game_fund = 0;
    change.game_id = game_id;
    change.game_count = 0;
    change.type = Tracer::emReturnCollapseFund;
    change.param = change.param2 = change.rate = "0";
    fund_type after = 0;
    return store.ChangeClubFund(change, &after) == 0;
  }
  if (record.gold_type == kGold) {
    CardChange change;
    change.mid = record.player;
    change.change = static_cast<int>(record.fund);
    change.type = Tracer::emReturnCollapseFund;
    change.param = change.param2 = "0";
    change.full_record = true;
    change.club_id = record.club_id;
    change.game_card = 0;
    change.game_count = 0;
    int card_count = 0;
    return store.ChangeCards(change, &card_count);
  }
  if (record.gold_type == kRoomCards) {
    int card_count = 0;
    return store.ChangeCards(CardChange::Short(record.player, static_cast<int>(record.fund),
                                               Tracer::emCreateReturn, "0", "0"),
                             &card_count);
  }
  return false;  // no account holds this kind of amount
}
