#include "src/money/FundRecords.h"

#include "Common/func_log.h"
#include "src/money/FundRecordState.h"
#include "src/money/MoneyChanges.h"

using namespace fund_records;

template <typename ClaimOf>
bool TableFundBooking::Name(ClaimOf claim_of, const std::string& change_id) {
  if (!MoneyChanges::Settle(MoneyAccount::OfRecord(club_id_, mid_, gold_type_))) return false;
  if (!FundRecords::CatchUp() || !FundRecords::TakeOver(club_id_, mid_, gold_type_)) return false;
  const int found = ReadClaim(RecordId{club_id_, mid_, gold_type_}, &previous_);
  if (found < 0) return false;
  existed_ = found == 1;
  if (!existed_) previous_ = 0;
  // A record of no table is its whole claim; a table's claim is its share of it.
  mine_ = table_ == 0 ? previous_ : ShareOf(RecordId{club_id_, mid_, gold_type_}, table_);
  fund_ = claim_of(mine_);
  change_id_ = change_id;
  AccountStore::TableFund named{club_id_, mid_, previous_, gold_type_};
  named.pending = FundRecords::PendingField(change_id, fund_ - mine_);
  if (Send({named})) return true;
  PutBack();  // the write may have been carried out unanswered
  return false;
}

bool TableFundBooking::Write(fund_type fund, const std::string& change_id) {
  return Name([fund](fund_type) { return fund; }, change_id);
}

bool TableFundBooking::WriteBeside(fund_type amount, const std::string& change_id) {
  return Name([amount](fund_type held) { return held + amount; }, change_id);
}

void TableFundBooking::PutBack() {
  Put(RecordId{club_id_, mid_, gold_type_}, Wanted{existed_, previous_, false, std::string()});
}

void TableFundBooking::Settle(MoneyOutcome outcome, const FundRecords::Credit& give_back) {
  const RecordId id{club_id_, mid_, gold_type_};
  const fund_type taken = fund_ - mine_;
  if (outcome == MoneyOutcome::kApplied) {
    Claim(id, table_, fund_);
    WriteSettled(id, previous_ + taken);  // the record naming the debit already claims it
    return;
  }
  if (outcome == MoneyOutcome::kRefused) {
    PutBack();
    return;
  }
  Naming()[id] = change_id_;
  const std::string change = change_id_;
  const int64_t table = table_;
  MoneyChanges::Also(change, [id, table, change, taken, give_back](MoneyOutcome found) {
    if (found != MoneyOutcome::kApplied) {
      Fold(id, change, 0);
      return;
    }
    if (table != 0) {
      // Taken, though nothing came of it: owed back, claimed in his record apart from what the
      // table claims of him (its own writes of his seat know nothing of it), and paid back
      // through the record; by the money retry when a store does not take it now.
      const FundRecords::Holder owed{id.club_id, id.mid, id.gold_type, FundRecords::NewTable()};
      Claim(id, owed.table, taken);
      Fold(id, change, taken);
      const FundRecords::Payout payout = FundRecords::PayBack(owed, taken, give_back);
      if (payout == FundRecords::Payout::kPaid || payout == FundRecords::Payout::kPending) return;
      FLOG(ERROR) << "debit taken for nothing, claimed in the fund record, paid back by the retry,"
                  << " mid:" << id.mid << ",clubid:" << id.club_id << ",amount:" << taken.str(1);
      FundRecords::RetryClaim(owed, [give_back](fund_type) { return give_back; });
      return;
    }
    // No table's claim is the record's whole, as Redis holds it once the debit is in it. While
    // Redis is away it stays there, for the start-up refund.
    Fold(id, change, taken);
    fund_type claim = 0;
    if (!FundRecords::CatchUp() ||
        AccountStore::Get().ReadTableFund(id.club_id, id.mid, id.gold_type, &claim) != 1) {
      FLOG(ERROR) << "debit taken for nothing, left claimed in the fund record, mid:" << id.mid
                  << ",clubid:" << id.club_id << ",amount:" << taken.str(1);
      return;
    }
    FundRecords::PayOut(FundRecords::Holder{id.club_id, id.mid, id.gold_type, 0}, claim, taken,
                        give_back);
  });
}
