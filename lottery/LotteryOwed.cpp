#include "lottery/LotteryOwed.h"

#include <string>

#include "Common/func_log.h"
#include "lottery/LotteryPlayer.h"
#include "src/money/MoneyChanges.h"

namespace {

FundChange OfAmount(FundChange credit, fund_type amount) {
  credit.change = amount;
  credit.game_fund = amount;
  return credit;
}

}  // namespace

std::shared_ptr<LotteryOwed> LotteryOwed::Of(int club_id, int gold_type, int64_t table) {
  return std::shared_ptr<LotteryOwed>(new LotteryOwed(club_id, gold_type, table));
}

fund_type LotteryOwed::To(int mid) {
  // A lost payment found out now settles its booking before the amount is read.
  MoneyChanges::Settle(MoneyAccount::OfRecord(club_id_, mid, gold_type_));
  const auto found = owed_.find(mid);
  return found == owed_.end() ? fund_type(0) : found->second.amount;
}

FundRecords::Payout LotteryOwed::Pay(int mid, fund_type amount, const FundChange& credit,
                                     std::optional<fund_type>* fund) {
  const fund_type owed = To(mid) + amount;
  const auto after = std::make_shared<fund_type>(0);
  const FundRecords::Payout payout = FundRecords::PayBack(
      HolderOf(mid), owed, FundRecords::CreditOf(OfAmount(credit, owed), after),
      WhenSettled(mid, owed));
  if (payout == FundRecords::Payout::kPaid) {
    if (owed > fund_type(0)) *fund = *after;
    owed_.erase(mid);
    return payout;
  }
  // A credit whose answer was lost is finished by the record that names it; until it is found
  // made, the amount stays booked here, so that his next stake or cover is claimed beside it.
  owed_[mid] = Debt{owed, credit};
  if (payout != FundRecords::Payout::kPending) LeaveToRetry(mid);
  return payout;
}

void LotteryOwed::Paid(int mid, fund_type amount) {
  const auto found = owed_.find(mid);
  if (found == owed_.end()) return;
  found->second.amount -= amount;
  if (!(found->second.amount > fund_type(0))) owed_.erase(found);
}

FundRecords::Settled LotteryOwed::WhenSettled(int mid, fund_type amount) {
  std::shared_ptr<LotteryOwed> self = shared_from_this();
  return [self, mid, amount](FundRecords::Payout end) {
    if (end == FundRecords::Payout::kPaid) {
      self->Paid(mid, amount);
    } else {
      self->LeaveToRetry(mid);
    }
  };
}

void LotteryOwed::LeaveToRetry(int mid) {
  FLOG(ERROR) << "lottery payment left to the retry, mid:" << mid << ",clubid:" << club_id_
              << ",table:" << table_;
  std::shared_ptr<LotteryOwed> self = shared_from_this();
  const std::string key = "lottery owed " + std::to_string(club_id_) + ":" + std::to_string(mid) +
                          ":" + std::to_string(gold_type_) + ":" + std::to_string(table_);
  MoneyChanges::Retry(key, [self, mid] { return self->PayLeft(mid); });
}

bool LotteryOwed::PayLeft(int mid) {
  const fund_type owed = To(mid);
  const auto found = owed_.find(mid);
  if (found == owed_.end()) return true;  // paid with his next round, or found made
  // The table's claim holds what is owed beside what he has set at the table since.
  const FundRecords::Holder holder = HolderOf(mid);
  const auto after = std::make_shared<fund_type>(0);
  const FundRecords::Payout payout = FundRecords::PayOut(
      holder, FundRecords::ClaimOf(holder), owed,
      FundRecords::CreditOf(OfAmount(found->second.credit, owed), after), WhenSettled(mid, owed));
  if (payout == FundRecords::Payout::kPaid) {
    Paid(mid, owed);
    LotteryPlayer::TellFund(mid, club_id_, *after);
    FLOG(INFO) << "lottery payment made by the retry, mid:" << mid << ",clubid:" << club_id_
               << ",amount:" << owed.str(1);
  }
  return payout == FundRecords::Payout::kPaid || payout == FundRecords::Payout::kPending;
}
