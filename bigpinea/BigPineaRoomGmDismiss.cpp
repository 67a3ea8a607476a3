// The administrator's forced dismissal: records of a playing room, every stack paid back,
// everybody out and the room cleared.

#include <map>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"

void BigPineaRoom::GmDismiss() {
  BroadDismissStatus(emDismiss_GMDissmiss, 0);
  if (room_state_ == emRoomState_Playing || room_state_ == emRoomState_FinalReport ||
      room_state_ == emRoomState_Pause) {
    if (game_state_ == Playing || game_state_ == Freezing) LogGame(dealer_);
    LogRoomBrief();
  }
  // Leaving takes the players out of all_players_: walk a copy.
  const std::map<uint32_t, PlayerInterface*> everyone = all_players_;
  for (const auto& [uid, player] : everyone) {
    Seat* seat = GetSeat(player->GetSeat());
    if (seat != nullptr && seat->data_ != nullptr && seat->data_->player_ == player) {
      // A refund that is not made leaves the player's fund record claiming the stack, which the
      // money retry pays once the room is cleared; the dismissal goes on for the others.
      const fund_type held = seat->data_->HeldAtTable();
      if (PayHoldingBack(player, held) != FundRecords::Payout::kPaid) {
        FLOG(ERROR) << " roomid:" << GetID() << " mid:" << uid
                    << " refund not made, stack kept in the fund record:" << held;
      }
      ClearSeat(seat);
      player->set_final_score(0);
    }
    RoomBase::Leave(player);
  }
  ClearRoom(false, false);
}
