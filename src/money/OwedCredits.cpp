#include "src/money/OwedCredits.h"

#include <memory>
#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/money/AccountRecords.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/ServerGlobals.h"
#include "vantor2/mysql_wrapper.h"

namespace {

enum Unit { kClubFund = 0, kRoomCards = 1 };

// One row of `owed_credits`.
struct Row {
  std::string id;
  int mid = 0;
  int club_id = 0;
  int unit = kClubFund;
  fund_type amount = 0;
  int type = 0;
  std::string param;
  std::string param2;
  std::string attempt;  // the change that pays it, if it is applied
};

struct State {
  std::vector<Row> unwritten;  // rows the database did not confirm
  bool left = false;           // a row of this run is left unpaid
};

State& Get() {
  static State state;
  return state;
}

// A row of this run is left unpaid or unwritten: the money retry pays what is left as soon as
// the database takes it, whether Redis is back or not (once queued, however many are left).
void RetryLeft() {
  MoneyChanges::Retry("owed credits", [] {
    OwedCredits::PayLeft();
    return !Get().left && Get().unwritten.empty();
  });
}

void LeaveUnpaid() {
  Get().left = true;
  RetryLeft();
}

Row RowOf(const FundChange& c) {
  return Row{MoneyChanges::NewId(),
             c.mid,
             c.club_id,
             kClubFund,
             c.change,
             c.type,
             c.param,
             c.param2,
             c.id};
}

Row RowOf(const CardChange& c) {
  return Row{MoneyChanges::NewId(),
             c.mid,
             0,
             kRoomCards,
             fund_type(c.change),
             c.type,
             c.param,
             c.param2,
             c.id};
}

MoneyAccount AccountOf(const Row& row) {
  return row.unit == kRoomCards ? MoneyAccount::Gold(row.mid)
                                : MoneyAccount::Fund(row.mid, row.club_id);
}

// The credit a row stands for, as a later attempt makes it.
FundRecords::Credit CreditOf(const Row& row) {
  if (row.unit == kRoomCards) {
    return FundRecords::CreditOf(CardChange::Short(row.mid, static_cast<int>(row.amount.GetValue()),
                                                   row.type, row.param, row.param2));
  }
  return FundRecords::CreditOf(FundChange::Of(row.mid, row.amount, row.club_id, 0, 0, g_game_id, 0,
                                              row.type, row.param, row.param2, "0"));
}

std::string Logged(const Row& row) {
  return "mid:" + std::to_string(row.mid) + ",clubid:" + std::to_string(row.club_id) +
         ",unit:" + std::to_string(row.unit) + ",amount:" + row.amount.str(1) + ",id:" + row.id +
         ",attempt:" + row.attempt;
}

// Writes the row (again: the same row is taken once), and answers whether it is there: kUnknown
// when the answer was lost and the database cannot be asked again now.
MoneyOutcome Write(const Row& row) {
  DataLayer* layer = DataLayer::getInstance();
  Database* db = layer->GetDataBase();
  if (db == nullptr) return MoneyOutcome::kRefused;
  const std::string sql = Sprintf(
      "INSERT IGNORE INTO `owed_credits`(`id`, `server_id`, `mid`, `club_id`, `unit`, `amount`, "
      "`type`, `param`, `param2`, `attempt`) VALUES ('%s', %d, %d, %d, %d, %.1lf, %d, '%s', "
      "'%s', '%s'); SELECT COUNT(*) AS `there` FROM `owed_credits` WHERE `id` = '%s';",
      row.id.c_str(), g_server_id, row.mid, row.club_id, row.unit, row.amount.GetValue(), row.type,
      layer->Escape(row.param).c_str(), layer->Escape(row.param2).c_str(), row.attempt.c_str(),
      row.id.c_str());
  bool unheard = false;
  // Sent again once when its answer is lost: that answers whether the first one took.
  for (int tries = 0; tries < 2; ++tries) {
    std::unique_ptr<IQueryResult> rows(db->PQuery(sql));
    if (rows != nullptr && rows->RowCount() == 1) {
      return rows->GetItemLong(0, "there") == 1 ? MoneyOutcome::kApplied : MoneyOutcome::kRefused;
    }
    unheard = unheard || db->Unanswered();
    if (!unheard) break;
  }
  FLOG(ERROR) << "owed credit not written, error:" << db->GetLastError() << "," << Logged(row);
  return unheard ? MoneyOutcome::kUnknown : MoneyOutcome::kRefused;
}

// The row is paid by its change, now found applied; a lost answer leaves the next payer to find
// the same by the look-up.
void MarkPaid(const Row& row) {
  DataLayer::getInstance()->Exec(
      Sprintf("UPDATE `owed_credits` SET `paid` = 1 WHERE `id` = '%s' AND `attempt` = '%s';",
              row.id.c_str(), row.attempt.c_str()));
}

// The row names `next` in place of its change, found not applied (voided): true when it does.
bool Rename(const Row& row, const std::string& next) {
  return DataLayer::getInstance()->Exec(Sprintf(
             "UPDATE `owed_credits` SET `attempt` = '%s' WHERE `id` = '%s' AND `attempt` = '%s' "
             "AND `paid` = 0;",
             next.c_str(), row.id.c_str(), row.attempt.c_str())) == 1;
}

void Pay(Row row, int* made);

// Makes the row's credit under the change the row names; once the outcome is known, the row is
// marked paid, or paid again under another change.
MoneyOutcome Attempt(const Row& row, const FundRecords::Credit& credit) {
  const MoneyOutcome outcome = credit(row.attempt);
  if (outcome == MoneyOutcome::kApplied) {
    MarkPaid(row);
  } else if (outcome == MoneyOutcome::kUnknown) {
    MoneyChanges::Also(row.attempt, [row](MoneyOutcome found) {
      if (found == MoneyOutcome::kApplied) {
        MarkPaid(row);
        return;
      }
      int made = 0;
      Pay(row, &made);
    });
  } else {
    LeaveUnpaid();
    FLOG(ERROR) << "owed credit refused, the row stays owed, " << Logged(row);
  }
  return outcome;
}

// Pays the row unless the change it names is applied; `*made` counts a credit made now.
void Pay(Row row, int* made) {
  // An earlier change of the account (this row's own attempt among them) must be known first.
  if (!MoneyChanges::Settle(AccountOf(row))) {
    LeaveUnpaid();
    return;
  }
  const MoneyOutcome named = AccountStore::Get().ResolveChange(row.attempt);
  if (named == MoneyOutcome::kApplied) {
    // Made by a run that may have stopped before it recorded it.
    if (row.unit == kRoomCards) {
      RecordFoundChange(
          row.attempt, CardChange::Short(row.mid, static_cast<int>(row.amount.GetValue()), row.type,
                                         row.param, row.param2));
    } else {
      RecordFoundChange(row.attempt,
                        FundChange::Of(row.mid, row.amount, row.club_id, 0, 0, g_game_id, 0,
                                       row.type, row.param, row.param2, "0"));
    }
    MarkPaid(row);
    return;
  }
  const std::string next = MoneyChanges::NewId();
  if (named == MoneyOutcome::kUnknown || !Rename(row, next)) {
    LeaveUnpaid();
    FLOG(ERROR) << "owed credit not paid now, " << Logged(row);
    return;
  }
  row.attempt = next;
  if (Attempt(row, CreditOf(row)) == MoneyOutcome::kApplied) ++*made;
}

template <typename Change, typename Out>
MoneyOutcome Owe(const Change& c, Out* out) {
  Change change = c;
  if (change.id.empty()) change.id = MoneyChanges::NewId();
  const Row row = RowOf(change);
  const MoneyOutcome written = Write(row);
  if (written != MoneyOutcome::kApplied) {
    // Nothing is made before the row is: kept here until the database takes it.
    Get().unwritten.push_back(row);
    RetryLeft();
    FLOG(ERROR) << "owed credit kept in memory only until its row is written, " << Logged(row);
    return MoneyOutcome::kUnknown;
  }
  const auto made = std::make_shared<Out>();
  const MoneyOutcome outcome = Attempt(row, FundRecords::CreditOf(change, made));
  *out = *made;
  return outcome;
}

}  // namespace

MoneyOutcome OwedCredits::Credit(const FundChange& c, fund_type* after) { return Owe(c, after); }

MoneyOutcome OwedCredits::Credit(const CardChange& c, int* card_count) {
  return Owe(c, card_count);
}

int OwedCredits::PayAll() {
  State& state = Get();
  state.left = false;
  std::vector<Row> unwritten;
  unwritten.swap(state.unwritten);
  for (const Row& row : unwritten) {
    if (Write(row) != MoneyOutcome::kApplied) {
      state.unwritten.push_back(row);
      RetryLeft();
    }
  }
  auto rows = DataLayer::getInstance()->Query(Sprintf(
      "SELECT `id`, `mid`, `club_id`, `unit`, `amount`, `type`, `param`, `param2`, `attempt` "
      "FROM `owed_credits` WHERE `server_id` = %d AND `paid` = 0 ORDER BY `at`, `id`;",
      g_server_id));
  if (rows == nullptr) {
    LeaveUnpaid();
    FLOG(ERROR) << "owed credits not read, left for later";
    return 0;
  }
  int made = 0;
  for (size_t n = 0; n < rows->RowCount(); ++n) {
    Row row;
    row.id = rows->GetItemString(n, "id");
    row.mid = static_cast<int>(rows->GetItemLong(n, "mid"));
    row.club_id = static_cast<int>(rows->GetItemLong(n, "club_id"));
    row.unit = static_cast<int>(rows->GetItemLong(n, "unit"));
    row.amount = fund_type(rows->GetItemDouble(n, "amount"));
    row.type = static_cast<int>(rows->GetItemLong(n, "type"));
    row.param = rows->GetItemString(n, "param");
    row.param2 = rows->GetItemString(n, "param2");
    row.attempt = rows->GetItemString(n, "attempt");
    Pay(row, &made);
  }
  return made;
}

int OwedCredits::PayLeft() {
  if (!Get().left && Get().unwritten.empty()) return 0;
  return PayAll();
}

void OwedCredits::ForgetAll() {
  Get().unwritten.clear();
  Get().left = false;
}
