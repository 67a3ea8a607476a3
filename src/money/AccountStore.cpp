#include "src/money/AccountStore.h"

#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Common/RedisPipeline.h"
#include "Common/RedisWrapper.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "Common/trans.h"
#include "db/DataLayer.h"
#include "src/money/AccountRecords.h"
#include "src/money/KnownFunds.h"
#include "src/money/TableFundReplies.h"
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

std::string KeyOf(const AccountStore::TableFund& f) {
  return AccountStore::TableFundKey(f.club_id, f.mid, f.gold_type);
}

// The HMSET of a fund record, or the DEL of its removal.
redis::Command TableFundCommand(const AccountStore::TableFund& f) {
  const std::string key = KeyOf(f);
  if (f.remove) return {"DEL", key};
  redis::Command command = {"HMSET",     key,
                            "player",    std::to_string(f.mid),
                            "clubid",    std::to_string(f.club_id),
                            "fund",      f.fund.str(1),
                            "gold_type", std::to_string(f.gold_type)};
  if (f.pending) {
    command.push_back("pending");
    command.push_back(*f.pending);
  }
  return command;
}

// Change ids are made here (MoneyChanges::NewId); anything else read back from a record is not
// put into a statement.
bool IsChangeId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

// A record's parameter as the change's row keeps it (escaped, at most the column's 64).
std::string Kept(const std::string& param) {
  return DataLayer::getInstance()->Escape(param.substr(0, 64));
}

// The answer to a text: its rows, or null with whether the text may have run unheard.
struct Answer {
  std::unique_ptr<IQueryResult> rows;
  bool unheard = false;
};

Answer Ask(const std::string& sql) {
  Answer answer;
  Database* db = DataLayer::getInstance()->GetDataBase();
  if (db == nullptr) return answer;
  answer.rows.reset(db->PQuery(sql));
  if (answer.rows == nullptr) {
    answer.unheard = db->Unanswered();
    // The error holds the text.
    FLOG(ERROR) << "error:" << db->GetLastError() << (answer.unheard ? ",outcome unknown" : "");
  }
  return answer;
}


// MySQL through the data layer, Redis through the shared wrapper.
class RealAccountStore : public AccountStore {
 public:
  std::optional<fund_type> ReadClubFund(int mid, int club_id) override {
    auto rows = DataLayer::getInstance()->Query(ClubFundQuery(mid, club_id));
    if (rows == nullptr) return std::nullopt;
    if (rows->RowCount() != 1) return fund_type(0);
    const fund_type fund = rows->GetItemDouble(0, "club_fund");
    KnownFunds::Read(mid, club_id, fund);
    return fund;
  }

  std::optional<int> ReadGold(int mid) override {
    auto rows = DataLayer::getInstance()->Query(GoldQuery(mid));
    if (rows == nullptr || rows->RowCount() != 1) return std::nullopt;
    return static_cast<int>(rows->GetItemLong(0, "NumsCard2"));
  }

  void ReadClubFundAside(int mid, int club_id,
                         std::function<void(bool read, fund_type fund)> then) override {
    RecordWorker::Get().Post("club_fund", [mid, club_id, then](Database& db) {
      RecordWorker::Result result;
      std::unique_ptr<IQueryResult> rows(db.PQuery(ClubFundQuery(mid, club_id)));
      // A member without a fund row (the system, id 0) has none: that is a reading too.
      const bool read = rows != nullptr;
      const fund_type fund = read && rows->RowCount() == 1
                                 ? fund_type(rows->GetItemDouble(0, "club_fund"))
                                 : fund_type(0);
      if (!read) result.error = db.GetLastError();
      result.then = [then, read, fund] { then(read, fund); };
      return result;
    });
  }

  MoneyOutcome ResolveChange(const std::string& id) override { return LookUpInDatabase(id); }

 protected:
  MoneyOutcome ApplyClubFund(const FundChange& c, fund_type* after) override {
    if (!IsChangeId(c.id)) {
      FLOG(ERROR) << "not a change id, nothing changed, mid:" << c.mid << ",clubid:" << c.club_id
                  << ",id:" << c.id;
      return MoneyOutcome::kRefused;
    }
    // One call (the procedure `ChangeClubFund`): the condition makes a debit that the fund
    // cannot cover change nothing, the fund answered is the one this change left, and the
    // change's id row commits with it exactly when the fund changed, whatever becomes of this
    // connection meanwhile, so that a look-up of the id tells what became of the change.
    const std::string sql = Sprintf("CALL `ChangeClubFund`(%.1lf, %d, %d, %d, %d, '%s', %d, '%s');",
                                    c.change.GetValue(), c.mid, c.club_id, c.type, c.game_id,
                                    Kept(c.param).c_str(), kUnitClubFund, c.id.c_str());
    const Answer answer = Ask(sql);
    if (answer.rows != nullptr && answer.rows->RowCount() == 1) {
      if (answer.rows->GetItemLong(0, "changed") <= 0) return MoneyOutcome::kRefused;
      *after = fund_type(answer.rows->GetItemDouble(0, "club_fund"));
      KnownFunds::Changed(c.mid, c.club_id, c.change, *after);
      WriteGoldLog(c, *after);
      return MoneyOutcome::kApplied;
    }
    if (!answer.unheard) return MoneyOutcome::kRefused;
    // The change may have been made: what the fund holds is found out by the look-up, or by
    // the next reading.
    KnownFunds::Forget(c.mid, c.club_id);
    const MoneyOutcome found = ResolveChange(c.id);
    if (found == MoneyOutcome::kApplied) *after = LateFund(c);
    return found;
  }

  MoneyOutcome ApplyCards(const CardChange& c, int* card_count) override {
    if (c.change != 0 && !IsChangeId(c.id)) {
      FLOG(ERROR) << "not a change id, nothing changed, mid:" << c.mid << ",id:" << c.id;
      return MoneyOutcome::kRefused;
    }
    // The count before is locked and read in the transaction, so that the id row goes in
    // exactly when the procedure changed the count. Its condition reads the table, not what an
    // earlier statement of the text reported, so it holds in a text that runs on after its
    // client has gone.
    const std::string sql =
        c.change == 0
            ? Sprintf("CALL `ChangeCard`(%d,%d);", c.mid, c.change)
            : Sprintf(
                  "START TRANSACTION; SET @cards_before = NULL; SELECT `NumsCard2` INTO "
                  "@cards_before FROM `user` WHERE `Id`=%d FOR UPDATE; CALL `ChangeCard`(%d,%d); "
                  "INSERT INTO `money_changes`(`id`, `applied`, `type`, `param`, `mid`, "
                  "`club_id`, `unit`, `amount`) SELECT '%s', 1, %d, '%s', %d, %d, %d, %d FROM "
                  "`user` WHERE `Id`=%d AND `NumsCard2` = @cards_before + %d; COMMIT;",
                  c.mid, c.mid, c.change, c.id.c_str(), c.type, Kept(c.param).c_str(), c.mid,
                  c.club_id, c.full_record ? kUnitRoomCardsFull : kUnitRoomCards, c.change, c.mid,
                  c.change);
    const Answer answer = Ask(sql);
    if (answer.rows != nullptr && answer.rows->RowCount() > 0) {
      *card_count = static_cast<int>(answer.rows->GetItemLong(0, "card_count"));
      if (answer.rows->GetItemLong(0, "err") != 0) return MoneyOutcome::kRefused;
      // A read of the count moved nothing: it has no record.
      if (c.change != 0) WriteCardLog(c, *card_count);
      return MoneyOutcome::kApplied;
    }
    if (!answer.unheard || c.change == 0) return MoneyOutcome::kRefused;
    const MoneyOutcome found = ResolveChange(c.id);
    if (found == MoneyOutcome::kApplied) {
      *card_count = ReadGold(c.mid).value_or(0);
      WriteCardLog(c, *card_count);
    }
    return found;
  }

  // A change the retry found made may have been found and recorded first by another finder (a
  // table settling a fund record that names it): one of them records it, whichever claims it.
  void RecordLateChange(const FundChange& c) override { RecordFoundChange(c.id, c); }
  void RecordLateChange(const CardChange& c) override { RecordFoundChange(c.id, c); }

 private:
  // The fund after change `c`, found applied after its answer was lost, read and recorded as
  // one answered at once tells it (not through KnownFunds::Read: the fund is known from this
  // change on).
  fund_type LateFund(const FundChange& c) {
    auto rows = DataLayer::getInstance()->Query(ClubFundQuery(c.mid, c.club_id));
    const bool read = rows != nullptr && rows->RowCount() == 1;
    const fund_type after = read ? fund_type(rows->GetItemDouble(0, "club_fund")) : fund_type(0);
    if (read) KnownFunds::Changed(c.mid, c.club_id, c.change, after);
    WriteGoldLog(c, after);
    return after;
  }

 public:
  int WriteTableFunds(const std::vector<TableFund>& funds) override {
    if (funds.empty()) return 0;
    RedisPipeline pipeline(CRedisWrapper::getInstance()->GetRedisClient());
    // Several records go in one transaction, so that Redis carries out all of them or none: out
    // of memory it refuses the writes and takes the deletions, and a hand's records half written
    // would refund one seat as before the hand and another as after it.
    const bool together = funds.size() > 1;
    if (together) pipeline.Add({"MULTI"});
    std::vector<bool> removes;
    for (const TableFund& f : funds) {
      pipeline.Add(TableFundCommand(f));
      removes.push_back(f.remove);
    }
    if (together) pipeline.Add({"EXEC"});
    pipeline.Run();
    if (!together) {
      const std::string why = TableFundReplies::WhyNot(pipeline.ReplyOf(0), funds[0].remove);
      if (why.empty()) return 0;
      if (funds[0].remove) {
        FLOG_AS(ERROR, "DelRedisPlayerFundKey")
            << "fund record not deleted,key:" << KeyOf(funds[0]) << ",reason:" << why;
      } else {
        FLOG_AS(ERROR, "SetRedisPlayerFund")
            << "fund record not stored,key:" << KeyOf(funds[0]) << ",reason:" << why;
      }
      return 1;
    }
    // One line for them all: a catch-up of many records that Redis does not take is one line.
    const std::vector<std::string> reasons =
        TableFundReplies::WhyNotInTransaction(pipeline.replies(), removes);
    TableFundReplies::Tally tally;
    for (size_t n = 0; n < funds.size(); ++n) tally.Add(KeyOf(funds[n]), reasons[n]);
    if (tally.failed() > 0) {
      FLOG_AS(ERROR, "WriteTableFunds") << "fund records not stored," << tally.Line(funds.size());
    }
    return static_cast<int>(tally.failed());
  }

  void PostTableFunds(const std::vector<TableFund>& funds) override {
    // The replies come one by one on the connection's thread; the last one tells of every
    // record Redis did not take, in one line.
    struct Posted {
      std::mutex mu;
      size_t left = 0;
      TableFundReplies::Tally tally;
    };
    auto posted = std::make_shared<Posted>();
    posted->left = funds.size();
    redis::Client* client = CRedisWrapper::getInstance()->GetRedisClient();
    for (const TableFund& f : funds) {
      client->Send(TableFundCommand(f), [posted, count = funds.size(), key = KeyOf(f),
                                         remove = f.remove](const redis::Reply& reply) {
        std::lock_guard<std::mutex> lock(posted->mu);
        posted->tally.Add(key, TableFundReplies::WhyNot(reply, remove));
        if (--posted->left == 0 && posted->tally.failed() > 0) {
          FLOG_AS(WARNING, "PostTableFunds")
              << "fund records not settled," << posted->tally.Line(count);
        }
      });
    }
    client->Commit();
  }

  int ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                    std::string* pending) override {
    std::vector<std::string> fields;
    if (CRedisWrapper::getInstance()->hgetall(TableFundKey(club_id, mid, gold_type), fields) != 0) {
      return -1;
    }
    int found = 0;
    if (pending != nullptr) pending->clear();
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
      if (fields[i] == "fund") {
        *fund = Trans::STOF(fields[i + 1]);
        found = 1;
      } else if (fields[i] == "pending" && pending != nullptr) {
        *pending = fields[i + 1];
      }
    }
    return found;
  }

  int ListTableFunds(std::string* cursor, std::vector<std::string>* keys) override {
    return CRedisWrapper::getInstance()->scan_step(*cursor, TableFundPattern(), *keys) == 0 ? 0
                                                                                            : -1;
  }

  bool RecordsReachable() override { return CRedisWrapper::getInstance()->Answering(); }

  int DeleteTableFund(const std::string& key) override {
    bool deleted = false;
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

AccountStore* installed = nullptr;

}  // namespace

// A change of `account` under its own id, after every earlier change of the account whose outcome
// was unknown has been found out; a change whose outcome is unknown in turn is tracked.
template <typename Change, typename Apply>
MoneyOutcome AccountStore::Guarded(const Change& c, const MoneyAccount& account, Apply apply) {
  if (!MoneyChanges::Settle(account)) {
    FLOG(ERROR) << "an earlier change is not found out yet, nothing changed, mid:" << c.mid
                << ",clubid:" << account.club_id << ",change:" << c.change;
    return MoneyOutcome::kRefused;
  }
  Change change = c;
  if (change.id.empty()) change.id = MoneyChanges::NewId();
  const MoneyOutcome outcome = apply(change);
  if (outcome == MoneyOutcome::kUnknown) {
    MoneyChanges::Track(change.id, account, [change](MoneyOutcome found) {
      if (found == MoneyOutcome::kApplied) Get().RecordLateChange(change);
    });
  }
  return outcome;
}

MoneyOutcome AccountStore::LookUpInDatabase(const std::string& id) {
  Database* db = DataLayer::getInstance()->GetDataBase();
  if (db == nullptr || !IsChangeId(id)) {
    FLOG_AS(ERROR, "ResolveChange") << "cannot look the change up, id:" << id;
    return MoneyOutcome::kUnknown;
  }
  // The insert is the fence: it waits for a transaction that holds the id to end, and once it
  // has put the id in as voided, the change can no longer commit (its own insert fails).
  std::unique_ptr<IQueryResult> rows(db->PQuery(Sprintf(
      "INSERT IGNORE INTO `money_changes`(`id`, `applied`) VALUES ('%s', 0); SELECT `applied` "
      "FROM `money_changes` WHERE `id` = '%s';",
      id.c_str(), id.c_str())));
  if (rows == nullptr || rows->RowCount() != 1) {
    FLOG_AS(ERROR, "ResolveChange")
        << "change not looked up, id:" << id << ",error:" << db->GetLastError();
    return MoneyOutcome::kUnknown;
  }
  return rows->GetItemLong(0, "applied") == 1 ? MoneyOutcome::kApplied : MoneyOutcome::kRefused;
}

MoneyOutcome AccountStore::ChangeClubFund(const FundChange& c, fund_type* after) {
  if (c.change == fund_type(0)) {
    *after = c.club_fund;
    return MoneyOutcome::kApplied;
  }
  return Guarded(c, MoneyAccount::Fund(c.mid, c.club_id),
                 [this, after](const FundChange& change) { return ApplyClubFund(change, after); });
}

MoneyOutcome AccountStore::ChangeCards(const CardChange& c, int* card_count) {
  if (c.change == 0) return ApplyCards(c, card_count);
  return Guarded(c, MoneyAccount::Gold(c.mid), [this, card_count](const CardChange& change) {
    return ApplyCards(change, card_count);
  });
}

std::string AccountStore::GoldQuery(int mid) {
  return Sprintf("select `NumsCard2` from `user` where `Id`=%d;", mid);
}

std::string AccountStore::TableFundKey(int club_id, int mid, int gold_type) {
  return CRedisWrapper::kKey_PlayFund + ":" + std::to_string(g_server_id) + ":" +
         std::to_string(club_id) + ":" + std::to_string(mid) + ":" + std::to_string(gold_type);
}

std::string AccountStore::TableFundPattern(int club_id) {
  std::string pattern = CRedisWrapper::kKey_PlayFund + ":" + std::to_string(g_server_id) + ":";
  if (club_id > 0) pattern += std::to_string(club_id) + ":";
  return pattern + "*";
}

bool AccountStore::ParseTableFundKey(const std::string& key, int* club_id, int* mid,
                                     int* gold_type) {
  // "<prefix>:<server>:<club>:<player>:<gold type>", read from the end. Each id is a whole int:
  // a player id above the largest int reaches the key as a negative one, and is read back so.
  int ids[3] = {0, 0, 0};
  size_t end = key.size();
  for (int n = 2; n >= 0; --n) {
    const size_t colon = end == 0 ? std::string::npos : key.rfind(':', end - 1);
    if (colon == std::string::npos) return false;
    const char* last = key.data() + end;
    const auto read = std::from_chars(key.data() + colon + 1, last, ids[n]);
    if (read.ec != std::errc() || read.ptr != last) return false;
    end = colon;
  }
  // Only what this server writes is its record: no sign but a minus, no leading zero, no other
  // prefix or server.
  if (TableFundKey(ids[0], ids[1], ids[2]) != key) return false;
  *club_id = ids[0];
  *mid = ids[1];
  *gold_type = ids[2];
  return true;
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
