// The jackpot and the reservoir of the hundred-player rooms, one row per currency in
// texas_100_game_config. Each change commits with its id row (the money_changes fence), so that
// a change whose answer is lost is looked up, never guessed: it is taken as the round can bear
// it (a jackpot debit as not made: no prize is paid; any other change as made) and completed
// that way once it is found out. What the pools pay a round's members (the prizes, the system
// banker's own prize going into the reservoir, the reservoir's payment of his loss) and what
// they take of it (the parts of a system banker's win) move in one change under an id that every
// member's fund record names first as making his claim the round's due: no stop leaves one
// member paid the round while another's stake is refunded, nor the pools paid or fed by a
// round whose stakes are refunded. That change is never guessed either: while its answer is
// lost the records go on naming it, and the round's dues or its stakes follow once it is found
// out, by this process or by the next start; the round's records (its pools' rows, fees,
// prizes) wait with them, and go out only when it is found made.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "hundred/HundredMaps.h"
#include "hundred/HundredPayouts.h"
#include "hundred/HundredRoom.h"
#include "src/money/FundRecords.h"
#include "vantor2/mysql_wrapper.h"

namespace {

// One change of the pools of a money type, made in one statement.
struct PoolChange {
  decimal_double jackpot = 0;
  decimal_double reservoir = 0;

  PoolChange Reversed() const { return {-jackpot, -reservoir}; }
};

// One change of the pools of `gold_type` under change id `id`; with `covered`, a jackpot debit
// changes nothing unless the jackpot covers it. A change whose answer is lost is looked up at
// once, and tracked when that cannot be done.
MoneyOutcome ChangePool(const PoolChange& change, int gold_type, bool covered,
                        const std::string& id) {
  DataLayer* layer = DataLayer::getInstance();
  Database* db = layer->GetDataBase();
  if (db == nullptr) return MoneyOutcome::kRefused;
  // One call (the procedure `ChangePools`): the change's id row commits with it exactly when
  // the pools changed, whatever becomes of this connection meanwhile.
  const std::string sql =
      Sprintf("CALL `%s`.`ChangePools`(%.1lf, %.1lf, %d, %d, '%s');", g_game_db.c_str(),
              change.jackpot.GetValue(), change.reservoir.GetValue(), gold_type,
              covered && change.jackpot < decimal_double(0) ? 1 : 0, layer->Escape(id).c_str());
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

// Changes the pools once under `id`: true when the change counts as made. A change whose answer
// is lost is tracked; a covered jackpot debit is taken as not made and given back if it was,
// anything else is taken as made and made again if it was not.
bool MovePool(const PoolChange& change, int gold_type, bool covered,
              const std::string& id = MoneyChanges::NewId()) {
  const MoneyOutcome outcome = ChangePool(change, gold_type, covered, id);
  if (outcome != MoneyOutcome::kUnknown) return outcome == MoneyOutcome::kApplied;
  const MoneyAccount pool = MoneyAccount::Pool(gold_type);
  const bool taken = !(covered && change.jackpot < decimal_double(0));
  const PoolChange owed = taken ? change : change.Reversed();
  MoneyChanges::Also(id, [pool, owed, gold_type, taken](MoneyOutcome found) {
    if ((found == MoneyOutcome::kApplied) == taken) return;
    MoneyChanges::Owe(
        pool,
        [owed, gold_type](const std::string& retry) {
          return ChangePool(owed, gold_type, false, retry);
        },
        [owed, gold_type] {
          FLOG(ERROR) << "pool change owed and refused, type:" << gold_type
                      << ",jackpot:" << owed.jackpot << ",reservoir:" << owed.reservoir;
        });
  });
  return taken;
}

}  // namespace

int HundredRoom::UpdatePrizePool(decimal_double change, int gold_type) {
  // A debit never takes the pool below zero: with two rooms paying at once, the second finds
  // the row short and pays nothing.
  return MovePool(PoolChange{change, 0}, gold_type, true) ? 0 : -1;
}

int HundredRoom::UpdateStorePool(decimal_double change, int gold_type) {
  return MovePool(PoolChange{0, change}, gold_type, false) ? 0 : -1;
}

bool HundredRoom::PayFromPools(decimal_double jackpot, decimal_double to_reservoir,
                               const std::map<int, fund_type>& prizes, bool* named) {
  const HundredProfitSplit banker_pools = SystemBankerPools();
  const PoolChange change{banker_pools.jackpot - jackpot, to_reservoir + banker_pools.reservoir};
  // A player banker's fee is booked after the prizes, but his record claims his result after it.
  decimal_double banker = dealer_win_lose_money;
  if (dealer_ == emDlt_PlyDealer) {
    banker -= HundredBankerFee(banker, GetCostRate(), gold_type_ == emGt_Gold);
  }
  FindOutUnpaid();
  std::vector<AccountStore::TableFund> records;
  std::map<int, fund_type> claims;  // what the table claims of each member now
  std::map<int, fund_type> moved;   // and how the change moves it
  for (const auto& [mid, due] : RoundDues(prizes, banker)) {
    records.push_back(
        AccountStore::TableFund::Of(GetClubID(), mid, due.Total(), gold_type_, TableSerial()));
    claims[mid] = ValueOr0(unpaid_, mid) + ValueOr0(player_bet, mid);
    if (dealer_ == emDlt_PlyDealer && mid == DealerInfo.Playerid) claims[mid] += banker_cover_;
    moved[mid] = due.Total() - claims[mid];
  }
  const std::string id = MoneyChanges::NewId();
  const int gold_type = gold_type_;
  const int room = GetID();
  const bool covered = jackpot > decimal_double(0);
  // Made now, or later by the money retry once Redis shows the records name it.
  const auto sent = std::make_shared<bool>(false);
  const std::shared_ptr<HundredRoundRecords> round_records = round_records_;
  std::weak_ptr<char> alive = SessionHandle();
  const MoneyOutcome outcome = FundRecords::SetAllIfMade(
      records, id,
      [sent, change, gold_type, covered, id] {
        *sent = true;
        return ChangePool(change, gold_type, covered, id);
      },
      [this, alive, moved, room, round_records](MoneyOutcome found) {
        if (found != MoneyOutcome::kApplied) {
          FLOG_AS(ERROR, "PayFromPools")
              << "roomid:" << room << " the pools' payment was not made, the stakes go back";
        }
        round_records->Settle(found == MoneyOutcome::kApplied);
        if (alive.expired() || found != MoneyOutcome::kApplied) return;
        for (const auto& [mid, change] : moved) Owe(mid, ValueOr0(unpaid_, mid) + change);
      });
  *named = *sent || outcome == MoneyOutcome::kUnknown;
  if (outcome == MoneyOutcome::kRefused) return false;
  pools_paid_ = true;
  if (outcome == MoneyOutcome::kUnknown) {
    pools_pending_ = true;
    for (const auto& [mid, claim] : claims) Owe(mid, claim);
    banker_cover_ = 0;
  }
  return true;
}

HundredProfitSplit HundredRoom::SystemBankerPools() const {
  HundredProfitSplit split;
  if (dealer_ != emDlt_SysDealer || player_bet.empty()) return split;
  const decimal_double net = dealer_win_lose_money;
  if (net < decimal_double(0)) {
    split.reservoir = net;  // the reservoir pays the whole loss
    return split;
  }
  return SplitHundredProfit(
      net, HundredProfitRates{game_config.stoPro, game_config.priPro, game_config.agentPro});
}
