// The room's minimal answers for the hand's end, the score boards and the GM dismissal, which
// the room framework requires of every room. Each goes as the full operation lands in the file
// of its concern (whoever lands it deletes its definition here).

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"

void BigPineaRoom::OnGameOver(bool /*end*/) {
  betting_round_ = BettingRound::GameEnd;
  game_state_ = Waiting;
}

void BigPineaRoom::FinalReport(bool /*rightway*/) {}

int BigPineaRoom::ApplyScoreBoardList(proto::CProtoRspApplyScoreBoardList* /*list*/) { return 0; }

void BigPineaRoom::GmDismiss() {
  BroadDismissStatus(emDismiss_GMDissmiss, 0);
  ClearRoom(false, false);
}

int BigPineaRoom::CheckPopScoreBoard(PlayerInterface* /*player*/, fund_type* /*gold*/) {
  return kPopApply;
}

void BigPineaRoom::CheckTimeOutScoreBoard() {
  NewTimer(1000, RoomTimerContext::DZ_ONE_SECOND, nullptr);
}
