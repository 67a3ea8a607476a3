// What the table holds of players who stood up during a hand. A seat left while its chips are in
// the pot keeps them there until the hand settles; its player's fund record goes on claiming
// them beside anything else the table holds of him (a seat he took again), so that a stop before
// the settlement refunds them with every other seat's hand-start stack. The settled hand owes
// him what the pots gave back to his seat: his record claims that instead, from the hand's own
// records on, and it is paid right after them (tried again at the next hand's end while the
// credit or the record fails).

#include <memory>
#include <set>
#include <string>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "src/Player.h"

namespace {

constexpr int kRefundLogType = 4;  // the occasion code of a refund in the money records

}  // namespace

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
  for (int mid : mids) {
    // One whose payment is not found out is left to his record, which goes on claiming what
    // that payment does not pay.
    const fund_type beside = ClaimedBesideSeat(mid);
    PayDepartedPlayer(mid, beside, RecordClaimOf(mid));
  }
  // Paid, or left to the records: the hand is cut off and nobody else holds them.
  for (const auto& [seat_no, mid] : departed_stake_owner_) {
    if (SeatHoldsHandStake(GetSeat(seat_no))) GetPokerData(seat_no)->m_data_dz.factor_list_.clear();
  }
  departed_stake_owner_.clear();
  departed_owed_.clear();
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
  if (departed_paying_.count(mid) != 0) return false;
  const proto::CProtoCommonOption& comm = *GetCommPlayType();
  const std::string room = std::to_string(GetID());
  // Never 0, so the credit answers the fund it leaves: no reading of it first.
  const FundRecords::Credit credit =
      IsFundRoom()
          ? FundRecords::CreditOf(FundChange::Of(mid, amount, comm.m_club_id(), 0, 0,
                                                 comm.m_gameid(), game_count_, kRefundLogType,
                                                 room, "", "0"))
          : FundRecords::CreditOf(CardChange::Full(GetClubID(), mid,
                                                   static_cast<int>(amount.GetValue()), 0,
                                                   game_count_, kRefundLogType, room, ""));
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
                          amount, credit, settled);
  if (payout == FundRecords::Payout::kPaid) return true;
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
