#include "src/AccountStore.h"

#include <utility>
#include <vector>

#include "Common/RedisWrapper.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "Common/trans.h"
#include "db/DataLayer.h"
#include "src/AccountRecords.h"
#include "src/ServerGlobals.h"

namespace {

// MySQL through the data layer, Redis through the shared wrapper.
class RealAccountStore : public AccountStore {
 public:
  fund_type GetClubFund(int mid, int club_id) override {
    auto rows = DataLayer::getInstance()->Query(Sprintf(
        "select `club_fund` from `club_members` where `mid`=%d and `club_id` = %d;", mid,
        club_id));
    if (rows == nullptr || rows->RowCount() != 1) return 0;
    return rows->GetItemDouble(0, "club_fund");
  }

  int ChangeClubFund(const FundChange& c, fund_type* after) override {
    if (c.change == 0) {
      *after = c.club_fund;
      return 0;
    }
    // The condition makes a debit that the fund cannot cover change nothing, atomically.
    const int changed = DataLayer::getInstance()->Exec(Sprintf(
        "update `club_members` set `club_fund`= `club_fund` + %.1lf where `club_id`=%d and "
        "`mid`=%d and `club_fund` + %.1lf >= 0;",
        c.change.GetValue(), c.club_id, c.mid, c.change.GetValue()));
    if (changed <= 0) return -1;
    auto rows = DataLayer::getInstance()->Query(Sprintf(
        "select `club_fund` from `club_members` where `mid`=%d and `club_id` = %d;", c.mid,
        c.club_id));
    *after = (rows != nullptr && rows->RowCount() == 1)
                 ? fund_type(rows->GetItemDouble(0, "club_fund"))
                 : c.club_fund + c.change;
    WriteGoldLog(c, *after);
    return 0;
  }

  bool ChangeCards(const CardChange& c, int* card_count) override {
    auto rows = DataLayer::getInstance()->Query(
        Sprintf("CALL `ChangeCard`(%d,%d);", c.mid, c.change));
    if (rows == nullptr || rows->RowCount() == 0) return false;
    *card_count = static_cast<int>(rows->GetItemLong(0, "card_count"));
    if (rows->GetItemLong(0, "err") != 0) return false;
    WriteCardLog(c, *card_count);
    return true;
  }

  int WriteTableFund(int club_id, int mid, fund_type fund, int gold_type) override {
    const std::string key = TableFundKey(club_id, mid, gold_type);
    bool ok = false;
    const int rc = CRedisWrapper::getInstance()->hmset(
        key,
        {{"player", std::to_string(mid)},
         {"clubid", std::to_string(club_id)},
         {"fund", fund.str(1)},
         {"gold_type", std::to_string(gold_type)}},
        ok);
    if (rc == 0 && ok) return 0;
    FLOG_AS(ERROR, "SetRedisPlayerFund") << "fund record not stored,key:" << key;
    return -1;
  }

  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund) override {
    std::vector<std::string> fields;
    if (CRedisWrapper::getInstance()->hgetall(TableFundKey(club_id, mid, gold_type), fields) != 0) {
      return -1;
    }
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
      if (fields[i] == "fund") {
        *fund = Trans::STOF(fields[i + 1]);
        return 1;
      }
    }
    return 0;
  }

  int DeleteTableFund(const std::string& key) override {
    bool deleted = false;
    if (CRedisWrapper::getInstance()->del({key}, deleted) != 0) {
      FLOG_AS(ERROR, "DelRedisPlayerFundKey") << "fund record not deleted,key:" << key;
      return -1;
    }
    return 0;
  }

  std::string GetClubName(int club_id) override {
    auto rows = DataLayer::getInstance()->Query(
        Sprintf("select `club_name` from `club` where `club_id`=%d;", club_id));
    if (rows == nullptr || rows->RowCount() != 1) return "";
    return rows->GetItemString(0, "club_name");
  }
};

AccountStore* installed = nullptr;

}  // namespace

std::string AccountStore::TableFundKey(int club_id, int mid, int gold_type) {
  return CRedisWrapper::kKey_PlayFund + ":" + std::to_string(g_server_id) + ":" +
         std::to_string(club_id) + ":" + std::to_string(mid) + ":" + std::to_string(gold_type);
}

AccountStore& AccountStore::Get() {
  static RealAccountStore real;
  return installed != nullptr ? *installed : real;
}

AccountStore* AccountStore::Install(AccountStore* store) {
  AccountStore* previous = &Get();
  installed = store;
  return previous;
}

bool TableFundBooking::Write(fund_type fund) {
  AccountStore& store = AccountStore::Get();
  const int found = store.ReadTableFund(club_id_, mid_, gold_type_, &previous_);
  if (found < 0) return false;
  existed_ = found == 1;
  return store.WriteTableFund(club_id_, mid_, fund, gold_type_) == 0;
}

void TableFundBooking::Undo() {
  AccountStore& store = AccountStore::Get();
  if (existed_) {
    store.WriteTableFund(club_id_, mid_, previous_, gold_type_);
  } else {
    store.DeleteTableFund(AccountStore::TableFundKey(club_id_, mid_, gold_type_));
  }
}
