// What the table holds of players who stood up during a hand. A seat left while its chips are in
// the pot keeps them there until the hand settles; its player's fund record goes on claiming
// them beside anything else the table holds of him (a seat he took again), so that a stop before
// the settlement refunds them with every other seat's hand-start stack. The settled hand owes
// him what the pots gave back to his seat: his record claims that instead, from the hand's own
// records on, and it is paid right after them (tried again at the next hand's end while the
// credit or the record fails). What a cleared room could not pay him is the money retry's.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "src/Player.h"

fund_type DeZhouRoom::ClaimedBesideSeat(int mid) {
  fund_type claimed = 0;
  for (const auto& [seat_no, owner] : departed_stake_owner_) {
    Seat* seat = GetSeat(seat_no);
    if (owner == mid && GetSeatData(seat) != nullptr && GetSeatData(seat)->player_ == nullptr &&
        SeatHoldsHandStake(seat)) {
      claimed += GetSeatHandStake(seat);
    }
  }
  auto owed = departed_owed_.find(mid);
  return owed == departed_owed_.end() ? claimed : claimed + owed->second;
}

fund_type DeZhouRoom::RecordClaimOf(int mid) {
  fund_type claim = ClaimedBesideSeat(mid);
  if (PlayerInterface* player = GetPlayer(static_cast<uid_type>(mid))) {
    MaJiangSeatData* data = GetSeatData(player->GetSeat());
    if (data != nullptr && data->player_ == player) claim += data->HeldAtTable();
  }
  return claim;
}

void DeZhouRoom::ReturnDepartedStakes() {
  std::set<int> mids;
  for (const auto& [seat_no, mid] : departed_stake_owner_) mids.insert(mid);
  for (const auto& [mid, owed] : departed_owed_) mids.insert(mid);
  // Not paid now: left to his record, which goes on claiming what no payment paid, for the
  // money retry once the room is cleared (PayDepartedPlayer). One still seated here is paid
  // his seat only as he stands up, and his record must go on claiming this beside it then.
  std::map<int, fund_type> unpaid;
  for (int mid : mids) {
    const fund_type beside = ClaimedBesideSeat(mid);
    if (!PayDepartedPlayer(mid, beside, RecordClaimOf(mid))) unpaid[mid] = beside;
  }
  // The hand is cut off and nobody else holds them.
  for (const auto& [seat_no, mid] : departed_stake_owner_) {
    if (SeatHoldsHandStake(GetSeat(seat_no))) GetPokerData(seat_no)->m_data_dz.factor_list_.clear();
  }
  departed_stake_owner_.clear();
  departed_owed_ = unpaid;
}

void DeZhouRoom::ForgetDepartedStakes(int mid) {
  for (auto entry = departed_stake_owner_.begin(); entry != departed_stake_owner_.end();) {
    if (entry->second != mid) {
      ++entry;
      continue;
    }
    if (SeatHoldsHandStake(GetSeat(entry->first))) {
      GetPokerData(entry->first)->m_data_dz.factor_list_.clear();
    }
    entry = departed_stake_owner_.erase(entry);
  }
  departed_owed_.erase(mid);
}

score_value_type DeZhouRoom::ReturnToDepartedSeats() {
  score_value_type returned = 0;
  for (const auto& [seat_no, mid] : departed_stake_owner_) {
    MaJiangSeatData* data = GetSeatData(seat_no);
    if (data == nullptr || data->player_ != nullptr || !SeatHoldsHandStake(GetSeat(seat_no))) {
      continue;
    }
    // Owed from now on, and claimed so once the hand's records are written (DepartedRecords).
    departed_owed_[mid] += data->win_chips_;
    returned += data->win_chips_;
    data->win_chips_ = 0;
  }
  return returned;
}

void DeZhouRoom::DepartedRecords(std::vector<AccountStore::TableFund>* funds) {
  std::set<int> mids;
  for (const auto& [seat_no, mid] : departed_stake_owner_) mids.insert(mid);
  for (const auto& [mid, owed] : departed_owed_) mids.insert(mid);
  for (int mid : mids) {
    funds->push_back(AccountStore::TableFund::Of(GetClubID(), mid, RecordClaimOf(mid), gold_type_,
                                                 TableSerial()));
  }
  // The stakes are settled: what the hand owes these players is in departed_owed_.
  departed_stake_owner_.clear();
}

void DeZhouRoom::PayDepartedOwed() {
  const std::map<int, fund_type> owed = departed_owed_;
  for (const auto& [mid, amount] : owed) {
    if (PayDepartedPlayer(mid, amount, RecordClaimOf(mid))) departed_owed_.erase(mid);
  }
}

bool DeZhouRoom::PayDepartedPlayer(int mid, fund_type amount, fund_type claim) {
  if (!(amount > fund_type(0))) return true;
  if (departed_paying_.count(mid) != 0) {
    LeaveClaimToRetry(mid, RefundTo(mid, false, "", "0"));
    return false;
  }
  const RefundCredit credit_of = RefundTo(mid, false, "", "0");
  std::weak_ptr<char> alive = SessionHandle();
  auto settled = [this, alive, mid, amount](FundRecords::Payout end) {
    if (alive.expired()) return;
    departed_paying_.erase(mid);
    auto owed = departed_owed_.find(mid);
    if (end != FundRecords::Payout::kPaid || owed == departed_owed_.end()) return;
    owed->second -= amount;
    if (!(owed->second > fund_type(0))) departed_owed_.erase(owed);
  };
  const FundRecords::Payout payout =
      FundRecords::PayOut(FundRecords::Holder{GetClubID(), mid, gold_type_, TableSerial()}, claim,
                          amount, credit_of(amount), settled);
  if (payout == FundRecords::Payout::kPaid) return true;
  LeaveClaimToRetry(mid, credit_of);
  if (payout == FundRecords::Payout::kPending) {
    departed_paying_.insert(mid);
    FLOG(ERROR) << "departed player's payment not found out, still owed until it is, roomid:"
                << GetID() << ",mid:" << mid << ",amount:" << amount;
    return false;
  }
  FLOG(ERROR) << "departed player not paid, his fund record claims it, roomid:" << GetID()
              << ",mid:" << mid << ",amount:" << amount << ",claim:" << claim;
  return false;
}
