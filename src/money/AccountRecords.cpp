#include "src/money/AccountRecords.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/money/MoneyChanges.h"
#include "src/PlayerCountries.h"
#include "src/RecordWorker.h"
#include "src/ServerGlobals.h"
#include "vantor2/mysql_wrapper.h"

namespace {

std::string Quoted(const std::string& text) { return DataLayer::getInstance()->Escape(text); }

// The changes this run recorded whose rows do not say so yet, each with whether it is on its way
// (its record being sent, or its mark posted and not answered yet).
std::map<std::string, bool>& Unmarked() {
  static std::map<std::string, bool> unmarked;
  return unmarked;
}

void RetryMarks();

// The change's row of applied changes says its record went out. Off the event loop: nothing
// waits for it. A mark that fails is tried again until it lands (RetryMarks): a row left
// unmarked is recorded again by the next start.
void MarkRecorded(const std::string& id) {
  if (id.empty()) return;
  Unmarked()[id] = true;
  RecordWorker::Get().Post("money_changes", [id](Database& db) {
    RecordWorker::Result result;
    const bool marked = db.PExecute_("UPDATE `money_changes` SET `recorded` = 1 WHERE `id` = '" +
                                     Quoted(id) + "'") >= 0;
    if (!marked) result.error = db.GetLastError();
    result.then = [id, marked] {
      if (marked) {
        Unmarked().erase(id);
        return;
      }
      // This run still knows it recorded the change, and claims no record of it meanwhile.
      Unmarked()[id] = false;
      RetryMarks();
    };
    return result;
  });
}

// The money retry sends the marks that failed again, after growing pauses, until every one
// landed (once queued, however many are left).
void RetryMarks() {
  MoneyChanges::Retry("money change marks", [] {
    MarkRecordedAgain();
    return Unmarked().empty();
  });
}

// What a look-up of change `id`, found made, says of its record.
enum class Claim {
  kThisRun,  // no run has sent it: this one sends it now
  kSent,     // a run sent it (or this one is sending it)
  kUnknown,  // the row did not answer
};

// Looks up whether a run recorded change `id`, found made; when none did, this run is the one
// (nobody else claims this server's ids while it runs), and the occasion, game and room its
// transaction kept go into `*c`. Nothing is written here: the record goes out and its row is
// marked after it (MarkRecorded), as for every change, so that a claim whose answer is lost
// leaves the row unrecorded rather than recorded with no record sent.
template <typename Change>
Claim ClaimRecord(const std::string& id, Change* c) {
  if (Unmarked().count(id) != 0) return Claim::kSent;
  Database* db = DataLayer::getInstance()->GetDataBase();
  std::unique_ptr<IQueryResult> rows(
      db == nullptr ? nullptr
                    : db->PQuery("SELECT `recorded`, `type`, `game_id`, `param` FROM "
                                 "`money_changes` WHERE `id` = '" +
                                 Quoted(id) + "' AND `applied` = 1;"));
  if (rows == nullptr) {
    FLOG_AS(ERROR, "RecordFoundChange")
        << "not known whether the change was recorded, looked up again later, id:" << id
        << ",error:" << (db == nullptr ? std::string("no database") : db->GetLastError());
    return Claim::kUnknown;
  }
  // No row: recorded and pruned since (an applied row is pruned only once recorded).
  if (rows->RowCount() != 1 || rows->GetItemLong(0, "recorded") != 0) return Claim::kSent;
  c->type = static_cast<int>(rows->GetItemLong(0, "type"));
  c->param = rows->GetItemString(0, "param");
  c->id = id;  // marked once its record went out
  if constexpr (std::is_same_v<Change, FundChange>) {
    c->game_id = static_cast<int>(rows->GetItemLong(0, "game_id"));
  }
  // On its way from now: a later finder of it in this run sends no second record.
  Unmarked()[id] = true;
  return Claim::kThisRun;
}

// The record of a change found made, with the fund or count after it read now.
void RecordNow(const FundChange& c) {
  WriteGoldLog(c, AccountStore::Get().GetClubFund(c.mid, c.club_id));
}

void RecordNow(const CardChange& c) {
  int count = 0;
  if (AccountStore::Get().ChangeCards(CardChange::Short(c.mid, 0, 0, "", ""), &count) !=
      MoneyOutcome::kApplied) {
    count = 0;
  }
  WriteCardLog(c, count);
}

// Sends the record of change `id`, found made, when no run did; what the look-up said.
template <typename Change>
Claim RecordIfDue(const std::string& id, Change c) {
  const Claim claim = ClaimRecord(id, &c);
  if (claim == Claim::kThisRun) RecordNow(c);
  return claim;
}

// The same, a look-up left unanswered never taken for either: the money retry looks the row up
// again until it answers (queued once however often the change is found meanwhile), and sends
// the record then if it is still due.
template <typename Change>
bool RecordFound(const std::string& id, const Change& c) {
  const Claim claim = RecordIfDue(id, c);
  if (claim == Claim::kUnknown) {
    MoneyChanges::Retry("money change record " + id,
                        [id, c] { return RecordIfDue(id, c) != Claim::kUnknown; });
  }
  return claim == Claim::kThisRun;
}

}  // namespace

void MarkRecordedAgain() {
  std::vector<std::string> failed;
  for (const auto& [id, on_its_way] : Unmarked()) {
    if (!on_its_way) failed.push_back(id);
  }
  for (const std::string& id : failed) MarkRecorded(id);
}

size_t UnmarkedRecords() { return Unmarked().size(); }

void WriteGoldLog(const FundChange& c, fund_type after_gold) {
  PlayerCountries::Send(
      c.mid,
      [c, after_gold](const std::string& country) {
        return Sprintf(
            "INSERT INTO `gold_log`(`club_id`, `mid`,`change`,`after_gold`,`game_fund`,`type`,"
            "`game_id`,`game_count`,`param`, `param2`, `rate`,`country`) "
            "VALUE(%d,%d,%.1lf,%.1lf,%.1lf,%d,%d,%d,'%s','%s','%s','%s');",
            c.club_id, c.mid, c.change.GetValue(), after_gold.GetValue(), c.game_fund.GetValue(),
            c.type, c.game_id, c.game_count, Quoted(c.param).c_str(), Quoted(c.param2).c_str(),
            Quoted(c.rate).c_str(), Quoted(country).c_str());
      },
      [id = c.id] { MarkRecorded(id); });
}

bool RecordFoundChange(const std::string& id, FundChange c) { return RecordFound(id, c); }

bool RecordFoundChange(const std::string& id, CardChange c) { return RecordFound(id, c); }

int RecordLeftChanges() {
  Database* db = DataLayer::getInstance()->GetDataBase();
  std::unique_ptr<IQueryResult> rows(
      db == nullptr ? nullptr
                    : db->PQuery(Sprintf("SELECT `id`, `mid`, `club_id`, `unit`, `amount` FROM "
                                         "`money_changes` WHERE `recorded` = 0 AND `applied` = 1 "
                                         "AND `id` LIKE '%d-%%';",
                                         g_server_id)));
  if (rows == nullptr) {
    FLOG_AS(ERROR, "RecordLeftChanges")
        << "changes left unrecorded not read, left to the next start, error:"
        << (db == nullptr ? std::string("no database") : db->GetLastError());
    return 0;
  }
  int recorded = 0;
  for (size_t n = 0; n < rows->RowCount(); ++n) {
    const std::string id = rows->GetItemString(n, "id");
    const int mid = static_cast<int>(rows->GetItemLong(n, "mid"));
    const int club_id = static_cast<int>(rows->GetItemLong(n, "club_id"));
    const fund_type amount(rows->GetItemDouble(n, "amount"));
    const int whole = static_cast<int>(amount.GetValue());
    switch (rows->GetItemLong(n, "unit")) {
      case kUnitClubFund:
        recorded +=
            RecordFoundChange(id, FundChange::Of(mid, amount, club_id, 0, 0, 0, 0, 0, "", "", ""));
        break;
      case kUnitRoomCards:
        recorded += RecordFoundChange(id, CardChange::Short(mid, whole, 0, "", ""));
        break;
      case kUnitRoomCardsFull:
        recorded += RecordFoundChange(id, CardChange::Full(club_id, mid, whole, 0, 0, 0, "", ""));
        break;
      default:
        FLOG_AS(ERROR, "RecordLeftChanges") << "change of no known unit not recorded, id:" << id;
    }
  }
  return recorded;
}

void WriteCardLog(const CardChange& c, int after_card) {
  Tracer::getInstance()->WriteLog(
      c.full_record
          ? Sprintf("INSERT INTO `card_log`(`club_id`, `mid`, `change`, `after_card`, "
                    "`game_card`, `type`, `game_id`, `game_count`, `param`, `param2`) "
                    "VALUE(%d, %d, %d, %d, %d, %d, %d, %d, '%s','%s');",
                    c.club_id, c.mid, c.change, after_card, c.game_card, c.type, g_game_id,
                    c.game_count, Quoted(c.param).c_str(), Quoted(c.param2).c_str())
          : Sprintf("INSERT INTO `card_log`(`mid`,`change`,`after_card`,`type`,`game_id`,"
                    "`param`, `param2`) VALUE(%d,%d,%d,%d,%d,'%s','%s');",
                    c.mid, c.change, after_card, c.type, g_game_id, Quoted(c.param).c_str(),
                    Quoted(c.param2).c_str()));
  MarkRecorded(c.id);
}
