// The two step-by-step accounts of a hand: the replay record (for the client's replay player)
// and the text history (the written hand history). Both are stored with the hand's record.

#include "dezhou/DeZhouRoom.h"

namespace {

using Step = proto_dezhou::CProtoStepsInfoDZ;

// An amount of -1 or below marks a step without one.
bool HasAmount(decimal_double amount) { return amount > decimal_double(-1); }

}  // namespace

// Appends one step to the replay record and returns it so that the caller can go on filling it.
// The record owns the step, so the pointer must not be deleted. The messages passed in are copied
// and may be temporaries. The op, pot, report_round and buy messages are written only when the
// action matches; on a mismatch they are skipped silently and the step still carries its action,
// seat number and round.
Step* DeZhouRoom::LogAction(int action, int seatid, decimal_double iParam,
                            const proto_dezhou::CProtoRspUserOperationDZ* op,
                            const proto_dezhou::CProtoRspShowCardDZ* start_cards,
                            const proto_dezhou::CProtoNotifyPotChips* pot,
                            const proto_dezhou::CProtoNotifyCalScoreDZ* report_round,
                            const proto_dezhou::CProtoRspBuyInsurance* buy, decimal_double pay) {
  Step* step = log_game_detail_dz_.add_m_oper();
  step->set_m_opttype(action);
  step->set_m_seatidx(seatid);
  // A step whose seat does not exist goes without a position mark, and the seat number is stored
  // as it was given.
  if (Seat* seat = GetSeat(seatid); seat != nullptr) step->set_m_identification(seat->seat_mark_);
  step->set_m_currentround(betting_round_);
  if (action == Step::emPlayerOp && op != nullptr) *step->mutable_m_op() = *op;
  // An amount of 0 passes this test and is written, which keeps it apart from a step that has no
  // amount.
  if (HasAmount(iParam)) step->set_m_optvalue(iParam.str(1));
  if (action == Step::emPot && pot != nullptr) *step->mutable_m_pot() = *pot;
  if (action == Step::emReport && report_round != nullptr) {
    *step->mutable_m_report() = *report_round;
  }
  // Unlike the other messages, the start cards depend on the pointer alone, whatever the action.
  if (start_cards != nullptr) *step->mutable_m_startcards() = *start_cards;
  if (action == Step::em_Insure_Buy && buy != nullptr) *step->mutable_buy() = *buy;
  if (action == Step::em_Insure_Pay) step->set_pay(pay.str(1));
  return step;
}

// Appends to the text history only; a step that belongs in the replay as well needs its own
// LogAction call. The final score is written on each step, whatever the action.
Step* DeZhouRoom::LogTextAction(int action, int seatid, decimal_double iParam,
                                decimal_double final_score,
                                const proto_dezhou::CProtoCardDZ* cards,
                                const proto_dezhou::CProtoAccountGuideCal* report_round,
                                const proto_dezhou::CProtoNotifyPotChips* pot,
                                const proto_dezhou::CProtoRspBuyInsurance* buy,
                                decimal_double pay) {
  Step* step = log_game_detail_text_dz_.add_m_oper();
  step->set_m_opttype(action);
  step->set_m_seatidx(seatid);
  step->set_final_score(final_score.str(1));
  Seat* seat = GetSeat(seatid);
  // This test is stricter than the null test in LogAction because the block reads through data_
  // and player_.
  if (IsValidSeat(seat)) {
    PlayerInterface* player = seat->data_->player_;
    step->set_m_identification(seat->seat_mark_);
    step->set_m_nike(player->GetLoginData().nickname());
    step->set_m_mid(static_cast<int32_t>(player->GetUID()));
  }
  step->set_m_currentround(betting_round_);
  if (HasAmount(iParam)) step->set_m_optvalue(iParam.str(1));
  if (action == Step::emPot && pot != nullptr) *step->mutable_m_pot() = *pot;
  if (action == Step::emText) {
    if (report_round != nullptr) *step->mutable_m_text() = *report_round;
    // This replaces the round set above, so it must stay after that line: a text step is filed
    // under End whatever street the hand stopped on.
    step->set_m_currentround(End);
  }
  const bool card_step = action == Step::emPushCard || action == Step::emCenterCard ||
                         action == Step::emHightCard;
  // A cards pointer given with some other action is ignored.
  if (card_step && cards != nullptr) *step->mutable_cards() = *cards;
  if (action == Step::em_Insure_Buy && buy != nullptr) *step->mutable_buy() = *buy;
  // The pay amount has no -1 test: with this action it is written whatever its value.
  if (action == Step::em_Insure_Pay) step->set_pay(pay.str(1));
  return step;
}
