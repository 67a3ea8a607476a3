// Payments out of a fund record: a claim paid to the account under a change the record names
// first, a lost answer found out before the claim moves, a refused credit claimed again.
#include "src/money/FundRecords.h"

#include <memory>
#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "src/money/FundRecordState.h"
#include "src/money/MoneyChanges.h"

using namespace fund_records;

namespace {

// A payment whose credit's answer was lost: what PayOut left to finish.
struct Payment {
  RecordId record;
  int64_t table;
  fund_type amount;
  FundRecords::Credit credit;
  FundRecords::Settled settled;
};

void Attempt(const Payment& payment);

// Finishes `payment` once its credit `change` is found out.
void Watch(const Payment& payment, const std::string& change) {
  Naming()[payment.record] = change;
  MoneyChanges::Also(change, [payment, change](MoneyOutcome found) {
    if (found == MoneyOutcome::kApplied) {
      const RecordId& id = payment.record;
      Claim(id, payment.table, ShareOf(id, payment.table) - payment.amount);
      Fold(id, change, -payment.amount);
      if (payment.settled) payment.settled(FundRecords::Payout::kPaid);
      return;
    }
    Fold(payment.record, change, 0);
    Attempt(payment);  // not made: made now, under a new name
  });
}

// Makes `payment`'s credit again, under a new id named first in its record beside the claim the
// record holds now (its table may have written it since). A record that cannot be read or named
// leaves the claim standing: nothing is paid.
void Attempt(const Payment& payment) {
  const std::string change = MoneyChanges::NewId();
  const RecordId& id = payment.record;
  AccountStore::TableFund named = Record(id, 0);
  named.pending = FundRecords::PendingField(change, -payment.amount);
  if (!FundRecords::CatchUp() ||
      ReadClaim(id, &named.fund) != 1 || !Send({named})) {
    MarkDue(id, Wanted{true, 0, false, std::nullopt, change});  // a name it may carry goes
    FLOG(ERROR) << "fund record not set, payment not made again, mid:" << id.mid
                << ",clubid:" << id.club_id << ",amount:" << payment.amount.str(1);
    if (payment.settled) payment.settled(FundRecords::Payout::kCreditRefused);
    return;
  }
  const MoneyOutcome outcome = payment.credit(change);
  if (outcome == MoneyOutcome::kUnknown) {
    Watch(payment, change);
    return;
  }
  const bool paid = outcome == MoneyOutcome::kApplied;
  if (paid) Claim(id, payment.table, ShareOf(id, payment.table) - payment.amount);
  Fold(id, change, paid ? -payment.amount : fund_type(0));
  if (payment.settled) {
    payment.settled(paid ? FundRecords::Payout::kPaid : FundRecords::Payout::kCreditRefused);
  }
}

}  // namespace

FundRecords::Payout FundRecords::PayOut(const Holder& holder, fund_type claim, fund_type amount,
                                        const Credit& credit, Settled settled,
                                        std::string* change_id) {
  const int club_id = holder.club_id;
  const int mid = holder.mid;
  const RecordId id{club_id, mid, holder.gold_type};
  // The record while the payment is under way: every table's claim, this one's whole.
  fund_type whole = Claim(id, holder.table, claim);
  if (!TakeOver(club_id, mid, holder.gold_type)) return Payout::kClaimKept;
  if (!(amount > fund_type(0))) {
    Put(id, Wanted{whole > fund_type(0), whole});
    return Payout::kPaid;
  }
  const MoneyAccount account = MoneyAccount::OfRecord(club_id, mid, holder.gold_type);
  const bool found_out = MoneyChanges::Settle(account);
  // A change found out just now moved the table's claim as it moved the record (a payment of it
  // found made is claimed no more), and what the record claims beside it: both are read again,
  // or the record would claim what was just paid.
  if (holder.table != 0) {
    claim = ShareOf(id, holder.table);
    whole = Held(id);
  }
  if (!found_out) {
    // An earlier change of the account is not found out: the money stays where it is.
    Put(id, Wanted{true, whole});
    FLOG(ERROR) << "an earlier change is not found out yet, nothing paid, mid:" << mid
                << ",clubid:" << club_id << ",amount:" << amount.str(1);
    return Payout::kClaimKept;
  }
  const std::string change = MoneyChanges::NewId();
  Wanted named{true, whole, false, PendingField(change, -amount)};
  if (!CatchUp() || !Apply(id, &named)) {
    // The money stays where it is, so the record must go on claiming it; the name it may carry,
    // of a credit never made, goes.
    MarkDue(id, Wanted{true, whole, false, std::string()});
    FLOG(ERROR) << "fund record not set, nothing paid, mid:" << mid << ",clubid:" << club_id
                << ",amount:" << amount.str(1);
    return Payout::kClaimKept;
  }
  const MoneyOutcome outcome = credit(change);
  if (outcome == MoneyOutcome::kUnknown) {
    FLOG(ERROR) << "credit's outcome unknown, the fund record names it, mid:" << mid
                << ",clubid:" << club_id << ",claim:" << claim.str(1) << ",paying:" << amount.str(1)
                << ",id:" << change;
    Watch(Payment{id, holder.table, amount, credit, std::move(settled)}, change);
    if (change_id != nullptr) *change_id = change;
    return Payout::kPending;
  }
  if (outcome == MoneyOutcome::kRefused) {
    Put(id, Wanted{whole > fund_type(0), whole, false, std::string()});
    return Payout::kCreditRefused;
  }
  // Paid: the record that names the credit already owes only the rest, so the write that says
  // so plainly need not be waited for.
  WriteSettled(id, Claim(id, holder.table, claim - amount));
  return Payout::kPaid;
}

void FundRecords::RetryClaim(const Holder& holder,
                             std::function<Credit(fund_type amount)> credit_of) {
  const std::string key = "claim " + AccountStore::TableFundKey(holder.club_id, holder.mid,
                                                                holder.gold_type) +
                          " of table " + std::to_string(holder.table);
  MoneyChanges::Retry(key, [holder, credit_of] {
    // Nothing can be named in the record while Redis is out of reach: the claim waits, without a
    // line a try, for the retry that runs as soon as Redis is back.
    if (!AccountStore::Get().RecordsReachable()) return false;
    // A payment of it under way is found out first: what it paid is no longer claimed.
    if (!MoneyChanges::Settle(MoneyAccount::OfRecord(holder.club_id, holder.mid,
                                                     holder.gold_type))) {
      return false;
    }
    const fund_type claim =
        ShareOf(RecordId{holder.club_id, holder.mid, holder.gold_type}, holder.table);
    if (!(claim > fund_type(0))) return true;
    const Payout payout =
        PayOut(holder, claim, claim, credit_of(claim), [holder, credit_of](Payout end) {
          if (end != Payout::kPaid) RetryClaim(holder, credit_of);
        });
    if (payout == Payout::kPaid || payout == Payout::kPending) return true;
    FLOG(ERROR) << "claim of a table that let its player go not paid now, tried again later, mid:"
                << holder.mid << ",clubid:" << holder.club_id
                << ",gold_type:" << holder.gold_type << ",claim:" << claim.str(1);
    return false;
  });
}

MoneyOutcome FundRecords::PayIn(int club_id, int gold_type, int64_t table,
                                const std::map<int, fund_type>& shares, const std::string& id,
                                const std::function<MoneyOutcome()>& debit) {
  std::vector<AccountStore::TableFund> funds;
  for (const auto& [mid, share] : shares) {
    if (!(share > fund_type(0))) continue;
    const fund_type claim = ShareOf(RecordId{club_id, mid, gold_type}, table) + share;
    AccountStore::TableFund f{club_id, mid, claim, gold_type};
    f.table = table;
    funds.push_back(f);
  }
  return SetAllIfMade(funds, id, debit);
}
