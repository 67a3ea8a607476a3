// What a table holds of its players: the fund record that parks it in Redis, and paying it back
// together with removing that record.

#include <string>

#include "src/GameRoom.h"
#include "src/Player.h"

namespace {

constexpr int kRefundType = 4;  // the occasion code of a refund in the money records

}  // namespace

AccountStore::TableFund GameRoom::HoldingOf(const MaJiangSeatData& data) {
  return {GetClubID(), static_cast<int>(data.player_->GetUID()), data.HeldAtTable(), gold_type_};
}

FundRecords::Payout GameRoom::PayHoldingBack(PlayerInterface* player, fund_type amount) {
  std::string room = std::to_string(GetID());
  auto credit = [&] {
    if (IsFundRoom()) {
      std::string agent = std::to_string(player->get_agent_id());
      return player->update_club_fund(amount, GetCommPlayType()->m_club_id(), 0,
                                      GetCommPlayType()->m_gameid(), game_count_, kRefundType,
                                      room, agent) == 0;
    }
    return player->UpdateCardGold(static_cast<int>(amount.GetValue()), GetClubID(), 0,
                                  game_count_, kRefundType, room);
  };
  return FundRecords::PayBack(GetClubID(), static_cast<int>(player->GetUID()), gold_type_, amount,
                              credit);
}
