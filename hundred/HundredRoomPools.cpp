// The jackpot and the reservoir of the hundred-player rooms, one row per currency in
// texas_100_game_config. Each change commits with its id row (the money_changes fence), so that
// a change whose answer is lost is looked up, never guessed: it is taken as the round can bear
// it (a jackpot debit as not made: no prize is paid; any other change as made) and completed
// that way once it is found out.

#include <string>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "hundred/HundredRoom.h"
#include "vantor2/mysql_wrapper.h"

namespace {

// One change of pool `column` of `gold_type` under change id `id`; with `covered`, a debit
// changes nothing unless the pool covers it. A change whose answer is lost is looked up at
// once, and tracked when that cannot be done.
MoneyOutcome ChangePool(const std::string& column, decimal_double change, int gold_type,
                        bool covered, const std::string& id) {
  Database* db = DataLayer::getInstance()->GetDataBase();
  if (db == nullptr) return MoneyOutcome::kRefused;
  const std::string guard =
      covered && change < decimal_double(0)
          ? Sprintf(" and `%s` >= %.1lf", column.c_str(), (-change).GetValue())
          : "";
  const std::string sql = Sprintf(
      "START TRANSACTION; update `%s`.`texas_100_game_config` set `%s` = `%s` + %.1lf  where "
      "`type` = %d%s; insert into `money_changes`(`id`, `applied`) select '%s', 1 from dual where "
      "ROW_COUNT() > 0; select ROW_COUNT() as `changed`; COMMIT;",
      g_game_db.c_str(), column.c_str(), column.c_str(), change.GetValue(), gold_type,
      guard.c_str(), id.c_str());
  std::unique_ptr<IQueryResult> rows(db->PQuery(sql));
  if (rows != nullptr && rows->RowCount() == 1) {
    return rows->GetItemLong(0, "changed") > 0 ? MoneyOutcome::kApplied : MoneyOutcome::kRefused;
  }
  FLOG(ERROR) << "pool change failed, error:" << db->GetLastError();  // the error holds the text
  if (!db->Unanswered()) return MoneyOutcome::kRefused;
  const MoneyOutcome found = AccountStore::LookUpInDatabase(id);
  if (found == MoneyOutcome::kUnknown) {
    MoneyChanges::Track(id, MoneyAccount::Pool(gold_type), nullptr, AccountStore::LookUpInDatabase);
  }
  return found;
}

// Changes the pool once: true when the change counts as made. A change whose answer is lost is
// tracked; a covered debit is taken as not made and given back if it was, anything else is
// taken as made and made again if it was not.
bool MovePool(const std::string& column, decimal_double change, int gold_type, bool covered) {
  const std::string id = MoneyChanges::NewId();
  const MoneyOutcome outcome = ChangePool(column, change, gold_type, covered, id);
  if (outcome != MoneyOutcome::kUnknown) return outcome == MoneyOutcome::kApplied;
  const MoneyAccount pool = MoneyAccount::Pool(gold_type);
  const bool taken = !(covered && change < decimal_double(0));
  const decimal_double owed = taken ? change : -change;
  MoneyChanges::Also(id, [pool, column, owed, gold_type, taken](MoneyOutcome found) {
    if ((found == MoneyOutcome::kApplied) == taken) return;
    MoneyChanges::Owe(
        pool,
        [column, owed, gold_type](const std::string& retry) {
          return ChangePool(column, owed, gold_type, false, retry);
        },
        [column, owed, gold_type] {
          FLOG(ERROR) << "pool change owed and refused, column:" << column << ",type:" << gold_type
                      << ",change:" << owed;
        });
  });
  return taken;
}

}  // namespace

int HundredRoom::UpdatePrizePool(decimal_double change, int gold_type) {
  // A debit never takes the pool below zero: with two rooms paying at once, the second finds
  // the row short and pays nothing.
  return MovePool("jackpot", change, gold_type, true) ? 0 : -1;
}

int HundredRoom::UpdateStorePool(decimal_double change, int gold_type) {
  return MovePool("reservoir", change, gold_type, false) ? 0 : -1;
}
