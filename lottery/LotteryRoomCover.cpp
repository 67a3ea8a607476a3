// A real banker's cover. Before each of his rounds his whole fund is taken, as every stake is,
// and parked in his fund record (a stop before the settlement gives it back at the next
// start). The bets against him are capped by it and his loss comes out of it, so a round never
// depends on money he could move away meanwhile; settlement gives him back what is left.

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/trans.h"
#include "lottery/LotteryRoom.h"
#include "src/money/FundRecords.h"

namespace {

constexpr int kCoverLogType = 3;  // money set at a table, as a buy-in

}  // namespace

void LotteryRoom::SetBankerCoverAside() {
  if (banker_cover_ > 0) return;  // set aside for a round that started again before it settled
  bool changed = false;
  while (!dealers_.empty() && dealers_.front()->IsReal() && !ParkBankerCover(dealers_.front())) {
    NotifyDownDealer(dealers_.front()->GetID());
    dealers_.pop_front();
    changed = true;
  }
  if (dealers_.empty()) AllocateSysDealer();
  if (changed && !dealers_.empty()) NotifyUpDealer();
}

bool LotteryRoom::ParkBankerCover(const LotteryPlayerPtr& banker) {
  const int mid = banker->GetID();
  const fund_type cover = banker->GetChip(true);
  const fund_type least = Trans::STOF(playtype_.m_dezhou().down_dealer_gold());
  if (cover < least || !(cover > 0)) {
    FLOG(INFO) << "room:" << room_id_ << " banker:" << mid << " chips:" << cover.str(1)
               << " below:" << least.str(1) << ", steps down";
    return false;
  }
  const std::string debit = MoneyChanges::NewId();
  TableFundBooking record(caff_id_, mid, gold_type_, table_serial_);
  if (!record.Write(Unpaid(mid) + cover, debit)) {
    FLOG(ERROR) << "room:" << room_id_ << " banker:" << mid << " cover record not stored";
    return false;
  }
  LotteryChipPlace place = ChipPlace();
  ++place.game_count;  // the round about to start
  // A cover whose answer was lost is no cover: the record finds it out, and gives it back if it
  // was taken.
  const MoneyOutcome taken = banker->AddChip(-cover, place, kCoverLogType, debit);
  record.Settle(taken,
                FundRecords::CreditOf(banker->ChangeOf(cover, place, Tracer::emCreateReturn)));
  if (taken != MoneyOutcome::kApplied) {
    FLOG(ERROR) << "room:" << room_id_ << " banker:" << mid << " cover not taken:" << cover.str(1)
                << " outcome:" << ToString(taken);
    return false;
  }
  banker_cover_ = cover;
  return true;
}

fund_type LotteryRoom::BankerStake() {
  const LotteryPlayerPtr& banker = dealers_.front();
  return banker->IsReal() ? banker_cover_ : banker->GetChip(true);
}

fund_type LotteryRoom::ParkedCover(const LotteryPlayerPtr& player) const {
  const bool covering = !dealers_.empty() && dealers_.front()->GetID() == player->GetID() &&
                        player->IsReal() && banker_cover_ > 0;
  return covering ? banker_cover_ : fund_type(0);
}

fund_type LotteryRoom::ShownChips(const LotteryPlayerPtr& player) {
  const fund_type parked = ParkedCover(player);
  return parked > 0 ? parked : player->GetChip(true);
}

bool LotteryRoom::PayBanker(const LotteryPlayerPtr& banker, fund_type due) {
  const bool paid = PayStakeRecordBack(banker, due);
  if (!paid) {
    // The record says what he is owed: the money retry pays it (or the next start).
    FLOG(ERROR) << "room:" << room_id_ << " banker:" << banker->GetID()
                << " not credited:" << due.str(1) << ", kept in his fund record";
  }
  banker_cover_ = 0;
  return paid && due > 0;
}
