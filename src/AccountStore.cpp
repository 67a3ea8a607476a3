/*
 * Carries out the account operations against MySQL and Redis and hands out the store that callers
 * reach. Plain reads and changes go through DataLayer and give their answer on return, while the
 * Aside reads post a job to RecordWorker and deliver the answer through a callback. Fund changes
 * also keep KnownFunds in step and write a gold record, but only once the database has confirmed
 * them. Table amounts live in Redis under keys built by TableFundKey, and single writes share the
 * path of batched ones.
 */
#include "src/AccountStore.h"

#include <utility>
#include <vector>

#include "Common/RedisPipeline.h"
#include "Common/RedisWrapper.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "Common/trans.h"
#include "db/DataLayer.h"
#include "src/AccountRecords.h"
#include "src/KnownFunds.h"
#include "src/RecordWorker.h"
#include "src/ServerGlobals.h"
#include "vantor2/mysql_wrapper.h"

namespace {

std::string ClubNameQuery(int club_id) {
  return Sprintf("select `club_name` from `club` where `club_id`=%d;", club_id);
}

std::string ClubFundQuery(int mid, int club_id) {
  return Sprintf("select `club_fund` from `club_members` where `mid`=%d and `club_id` = %d;", mid,
                 club_id);
}

// The HMSET of a fund record, or the DEL of its removal.
redis::Command TableFundCommand(const AccountStore::TableFund& f) {
  const std::string key = AccountStore::TableFundKey(f.club_id, f.mid, f.gold_type);
  if (f.remove) return {"DEL", key};
  return {"HMSET",     key,
          "player",    std::to_string(f.mid),
          "clubid",    std::to_string(f.club_id),
          "fund",      f.fund.str(1),
          "gold_type", std::to_string(f.gold_type)};
}

// MySQL through the data layer, Redis through the shared wrapper.
class RealAccountStore : public AccountStore {
 public:
  fund_type GetClubFund(int mid, int club_id) override {
    auto rows = DataLayer::getInstance()->Query(ClubFundQuery(mid, club_id));
    // A failed query and a missing member both answer 0 and leave KnownFunds untouched, so this 0
    // is never noted there as a fund that was read.
    if (rows == nullptr || rows->RowCount() != 1) return 0;
    const fund_type fund = rows->GetItemDouble(0, "club_fund");
    KnownFunds::Read(mid, club_id, fund);
    return fund;
  }

  void ReadClubFundAside(int mid, int club_id,
                         std::function<void(bool read, fund_type fund)> then) override {
    // The job uses the Database it is given rather than DataLayer, and captures its arguments by
    // value because it outlives this call. PQuery's result is owned here, hence the unique_ptr.
    RecordWorker::Get().Post("club_fund", [mid, club_id, then](Database& db) {
      RecordWorker::Result result;
      std::unique_ptr<IQueryResult> rows(db.PQuery(ClubFundQuery(mid, club_id)));
      // A member without a fund row (the system, id 0) has none: that is a reading too.
      const bool read = rows != nullptr;
      const fund_type fund = read && rows->RowCount() == 1
                                 ? fund_type(rows->GetItemDouble(0, "club_fund"))
                                 : fund_type(0);
      if (!read) result.error = db.GetLastError();
      // Only plain values travel to the callback, as the rows are freed when the job returns. It
      // is set after a failure too, so the caller still hears back, with `read` false.
      result.then = [then, read, fund] { then(read, fund); };
      return result;
    });
  }

  int ChangeClubFund(const FundChange& c, fund_type* after) override {
    // By default MySQL's ROW_COUNT() counts only rows whose value really changed, so an update by
    // 0 would report 0 and be taken below for a refused change.
    if (c.change == 0) {
      *after = c.club_fund;
      return 0;
    }
    // The condition makes a debit that the fund cannot cover change nothing, atomically. The
    // fund the update leaves is taken from the update itself, in the same round trip, so it is
    // exactly this change's result whatever else moves the fund; and the text is one
    // transaction, so a text cut short by a lost link commits nothing.
    auto rows = DataLayer::getInstance()->Query(Sprintf(
        "START TRANSACTION; update `club_members` set `club_fund`= (@fund_after := `club_fund` + "
        "%.1lf) where `club_id`=%d and `mid`=%d and `club_fund` + %.1lf >= 0; select "
        "ROW_COUNT() as `changed`, @fund_after as `club_fund`; COMMIT;",
        c.change.GetValue(), c.club_id, c.mid, c.change.GetValue()));
    if (rows == nullptr) {
      // The change may have been made: what the fund holds is found out by the next reading.
      KnownFunds::Forget(c.mid, c.club_id);
      return -1;
    }
    // A fund of 30.0 and a change of -50.0 fail the condition (-20.0 >= 0 is false), so `changed`
    // is 0 and the answer is -1; a change of -30.0 passes and leaves 0. `changed` must be tested
    // before the fund is read: @fund_after is a session variable and, when no row matched, still
    // holds whatever an earlier update on that connection put there.
    if (rows->RowCount() != 1 || rows->GetItemLong(0, "changed") <= 0) return -1;
    *after = fund_type(rows->GetItemDouble(0, "club_fund"));
    KnownFunds::Changed(c.mid, c.club_id, c.change, *after);
    WriteGoldLog(c, *after);
    return 0;
  }

  bool ChangeCards(const CardChange& c, int* card_count) override {
    auto rows = DataLayer::getInstance()->Query(
        Sprintf("CALL `ChangeCard`(%d,%d);", c.mid, c.change));
    if (rows == nullptr || rows->RowCount() == 0) return false;
    *card_count = static_cast<int>(rows->GetItemLong(0, "card_count"));
    // The count is stored before `err` is looked at, so a caller whose change was refused still
    // learns the current count. Only an applied change gets a record.
    if (rows->GetItemLong(0, "err") != 0) return false;
    WriteCardLog(c, *card_count);
    return true;
  }

  int WriteTableFund(int club_id, int mid, fund_type fund, int gold_type) override {
    // Goes through the batch of one, so that the reply check and the log lines exist in one place;
    // the batch's failure count, 0 or 1 here, becomes 0 or -1.
    return WriteTableFunds({TableFund{club_id, mid, fund, gold_type}}) == 0 ? 0 : -1;
  }

  int WriteTableFunds(const std::vector<TableFund>& funds) override {
    RedisPipeline pipeline(CRedisWrapper::getInstance()->GetRedisClient());
    for (const TableFund& f : funds) pipeline.Add(TableFundCommand(f));
    pipeline.Run();
    int failed = 0;
    // Reply n belongs to command n, so the commands must be added in the order of `funds`, one for
    // each record. One refused record does not stop the check of the rest: with three records and
    // the second refused, the answer is 1.
    for (size_t n = 0; n < funds.size(); ++n) {
      const redis::Reply& reply = pipeline.ReplyOf(n);
      // DEL answers with the number of keys it removed, and 0 for an absent key counts as success
      // too, since the record is gone either way. HMSET answers with the status OK instead, so the
      // two kinds need different tests.
      const bool removed = funds[n].remove && reply.IsInteger();
      if (removed || (reply.IsStatus() && reply.AsString() == "OK")) continue;
      ++failed;
      const std::string key = TableFundKey(funds[n].club_id, funds[n].mid, funds[n].gold_type);
      // The same lines as a record written or removed alone.
      if (funds[n].remove) {
        // Redis's own error text is logged only when it sent one; any other unexpected reply
        // leaves just the line below.
        if (reply.IsError()) {
          FLOG_AS(ERROR, "del") << "keys:" << std::vector<std::string>{key}
                                << ",exception:" << reply.AsString();
        }
        FLOG_AS(ERROR, "DelRedisPlayerFundKey") << "fund record not deleted,key:" << key;
        continue;
      }
      if (reply.IsError())
        FLOG_AS(ERROR, "hmset") << "key:" << key << ",exception:" << reply.AsString();
      FLOG_AS(ERROR, "SetRedisPlayerFund") << "fund record not stored,key:" << key;
    }
    return failed;
  }

  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund) override {
    std::vector<std::string> fields;
    if (CRedisWrapper::getInstance()->hgetall(TableFundKey(club_id, mid, gold_type), fields) != 0) {
      return -1;
    }
    // HGETALL answers with names and values in turn, so names sit at even positions and the value
    // follows at i + 1; the bound keeps a name without a value from being read past the end. A
    // record that lacks the `fund` field answers 0, just like an absent one.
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
    // `deleted` is required by the call but not looked at: deleting an absent key is a success.
    if (CRedisWrapper::getInstance()->del({key}, deleted) != 0) {
      FLOG_AS(ERROR, "DelRedisPlayerFundKey") << "fund record not deleted,key:" << key;
      return -1;
    }
    return 0;
  }

  std::string GetClubName(int club_id) override {
    auto rows = DataLayer::getInstance()->Query(ClubNameQuery(club_id));
    if (rows == nullptr || rows->RowCount() != 1) return "";
    return rows->GetItemString(0, "club_name");
  }

  void ReadClubNameAside(int club_id, std::function<void(const std::string&)> then) override {
    RecordWorker::Get().Post("club_name", [club_id, then](Database& db) {
      RecordWorker::Result result;
      std::unique_ptr<IQueryResult> rows(db.PQuery(ClubNameQuery(club_id)));
      std::string name;
      // A failed read and a club without exactly one row both hand over an empty name; only the
      // failure sets `error`.
      if (rows == nullptr) {
        result.error = db.GetLastError();
      } else if (rows->RowCount() == 1) {
        name = rows->GetItemString(0, "club_name");
      }
      result.then = [then, name] { then(name); };
      return result;
    });
  }
};

// Not owned: an installed store has to stay alive until another is installed or null is passed.
AccountStore* installed = nullptr;

}  // namespace

std::string AccountStore::TableFundKey(int club_id, int mid, int gold_type) {
  return CRedisWrapper::kKey_PlayFund + ":" + std::to_string(g_server_id) + ":" +
         std::to_string(club_id) + ":" + std::to_string(mid) + ":" + std::to_string(gold_type);
}

AccountStore& AccountStore::Get() {
  // Built on the first call and kept until the process exits, so references to it stay valid when
  // another store is installed over it.
  static RealAccountStore real;
  return installed != nullptr ? *installed : real;
}

AccountStore* AccountStore::Install(AccountStore* store) {
  // Taken through Get() so that the answer is the real store, not null, when nothing was
  // installed; passing it back to Install later restores the same behaviour.
  AccountStore* previous = &Get();
  installed = store;
  return previous;
}
