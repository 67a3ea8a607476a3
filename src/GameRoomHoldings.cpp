// What a table holds of its players: the fund record that parks it in Redis, and paying it back
// together with lowering that record; and the money a settled hand owes outside its seats, which
// waits until the hand's records are written.

#include <string>
#include <utility>

#include "Common/func_log.h"
#include "src/GameRoom.h"
#include "src/ParkedFunds.h"
#include "src/Player.h"

namespace {

constexpr int kRefundType = 4;  // the occasion code of a refund in the money records

}  // namespace

AccountStore::TableFund GameRoom::HoldingOf(const MaJiangSeatData& data) {
  const int mid = static_cast<int>(data.player_->GetUID());
  return {GetClubID(), mid, data.HeldAtTable() + ClaimedBesideSeat(mid), gold_type_};
}

FundRecords::Payout GameRoom::PayHoldingBack(PlayerInterface* player, fund_type amount,
                                             fund_type kept) {
  std::string room = std::to_string(GetID());
  auto credit = [&] {
    if (IsFundRoom()) {
      std::string agent = std::to_string(player->get_agent_id());
      return player->update_club_fund(amount, GetCommPlayType()->m_club_id(), 0,
                                      GetCommPlayType()->m_gameid(), game_count_, kRefundType, room,
                                      agent) == 0;
    }
    return player->UpdateCardGold(static_cast<int>(amount.GetValue()), GetClubID(), 0, game_count_,
                                  kRefundType, room);
  };
  return FundRecords::PayOut(GetClubID(), static_cast<int>(player->GetUID()), gold_type_,
                             amount + kept, amount, credit);
}

void GameRoom::OweCreator(fund_type amount, int reason) {
  if (!(amount > fund_type(0)) || creater_mid_ == 0) return;
  const int creator = static_cast<int>(creater_mid_);
  const int club = GetClubID();
  const int game = GetCommPlayType()->m_gameid();
  const int count = game_count_;
  const std::string room = std::to_string(GetID());
  PayAfterRecords([=] {
    // The amount is never 0, so the credit answers the fund it leaves: no reading of it first.
    if (Player::update_club_fund_(creator, amount, club, 0, 0, game, count, reason, room, "0",
                                  "0") == 0) {
      return;
    }
    FLOG_AS(ERROR, "OweCreator") << "credit refused, owed to the creator and parked, roomid:"
                                 << room << ",mid:" << creator << ",amount:" << amount
                                 << ",type:" << reason;
    ParkedFunds::ParkClubFund(club, creator, amount);
  });
}

void GameRoom::PayAfterRecords(std::function<void()> pay) {
  settled_money_.push_back(std::move(pay));
}

void GameRoom::PaySettledMoney() {
  std::vector<std::function<void()>> owed;
  owed.swap(settled_money_);
  for (std::function<void()>& pay : owed) FundRecords::PayWhenWritten(std::move(pay));
}
