// The creator's pause and resume, and the extra thinking time a player buys during his turn.

#include <algorithm>
#include <cstdint>
#include <string>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/RefusalLine.h"

namespace {

// Pausing cuts each running turn down to the seconds it has left, resuming starts it again from
// those seconds, and a purchase lengthens it. The shared state is seatOptionTime, seconds by seat,
// read together with the seat's StartOpTime: what remains is the seconds less the time since
// StartOpTime. Code that changes one must bring the other into line before the turn runs on.
// DelayPrice turns the count of purchases already made into the price of the next, both for
// charging and for display.
constexpr int kExtraSeconds = 15;
constexpr int kDelayCardType = 8;  // extra thinking time, in the card records
// A purchase never costs more than this many cards, however many came before.
constexpr int64_t kMaxDelayPrice = 1000000000;

}  // namespace

// The first purchase is free, the second costs the base score times 100, and each later one
// doubles. With a base score of 0.5, counts 0, 1, 2 and 3 give 0, 50, 100 and 200.
fund_type BigPineaRoom::DelayPrice(int purchases) const {
  if (purchases <= 0) return 0;
  const int64_t unit = static_cast<int64_t>(baseScore.GetValue() * 100);
  int64_t price = unit;
  // Doubling stops once the cap is reached, so a long run of purchases cannot overflow; the min
  // below trims the last step.
  for (int i = 1; i < purchases && price < kMaxDelayPrice; ++i) price *= 2;
  return fund_type(static_cast<double>(std::min(price, kMaxDelayPrice)));
}

void BigPineaRoom::FillTurnPrice(PlayerInterface* player, proto_bigpinea::CProtoCurOpInfo* info) {
  const int purchases = player->get_delay_count();
  // Cost and seconds stay unset while the player's next purchase is still free.
  if (purchases <= 0) return;
  info->set_m_cost(DelayPrice(purchases).str(1));
  info->set_m_second(ThinkTime() + 5);
}

void BigPineaRoom::OnPauseGame(PlayerInterface* player) {
  if (player == nullptr) return;
  int err = 0;
  if (room_state_ != emRoomState_Playing) {
    REFUSAL_LOG(player) << "room_state_ != RoomInterface::emRoomState_Playing || game_state_ != "
                           "RoomInterface::Playing";
    err = proto::ERROR_GAME_NOT_START;
  } else if (game_state_ == Freezing) {
    err = proto::ERROR_ROOM_FREEZING_ERROR;
  } else if (player->GetUID() != creater_mid_) {
    err = proto::ERROR_CLUB_NO_AUTHORITY;
  } else {
    // From here the pause is granted; the refusals above leave timers and turns untouched, and
    // both outcomes are answered at the end.
    HoldPause();
    // The running turns keep what they have left (at least a second); the street delay and
    // the turn timers stand still until the resume.
    CancelTimer(RoomTimerContext::BP_START_TIME, nullptr);
    for (auto& [seatno, seconds] : seatOptionTime) {
      Seat* seat = GetSeat(seatno);
      if (seat == nullptr || !NewIsValidSeat(seat)) continue;
      // A turn of 20 seconds that began 12 seconds before the pause keeps 8. The result is written
      // back into seatOptionTime, where the resume picks it up.
      const int used = pause_time - seat->poker_data_->m_data_bp.StartOpTime;
      seconds = std::max(1, seconds - used);
      CancelTimer(RoomTimerContext::BP_PLAYING_TIME, seat);
    }
  }
  AnswerPause(player, err);
}

void BigPineaRoom::OnContinueGame(PlayerInterface* player, bool time_out) {
  if (room_state_ != emRoomState_Pause) {
    REFUSAL_LOG(player) << "room_state_ != RoomInterface::emRoomState_Playing || game_state_ != "
                           "RoomInterface::Playing";
    return;
  }
  int err = 0;
  // The pause timer calls in with no player, so the creator check applies to requests only.
  if (!time_out && (player == nullptr || player->GetUID() != creater_mid_)) {
    err = proto::ERROR_CLUB_NO_AUTHORITY;
  }
  if (err == 0) {
    CancelTimer(RoomTimerContext::PAUSE_GAME, nullptr);
    room_state_ = emRoomState_Playing;
  }
  proto_dezhou::CProtoRspContinueGame rsp;
  rsp.set_err(err);
  rsp.set_creater_uid(static_cast<int>(creater_mid_));
  // A refusal is broadcast as well, with the error set; only afterwards does the method stop.
  BroadMessage(proto_dezhou::RspContinueGame, &rsp, nullptr);
  if (err != 0) return;
  // Paused between hands: there is no turn to restore, so the room just checks whether a hand can
  // start.
  if (game_state_ != Playing) {
    CheckCanStartGame();
    return;
  }
  if (seatOptionTime.empty()) {
    // Paused during the street delay: the street's first turn is given now.
    OnStartTimeout(nullptr);
    return;
  }
  proto_bigpinea::CProtoNotifyCurrentSeatBP turns;
  const int now = static_cast<int>(Now());
  for (const auto& [seatno, seconds] : seatOptionTime) {
    Seat* seat = GetSeat(seatno);
    if (seat == nullptr || !NewIsValidSeat(seat)) continue;
    proto_bigpinea::CProtoCurOpInfo* info = turns.add_m_optionseat();
    info->set_m_iseatno(seatno);
    info->set_m_ioptime(seconds);
    // The seconds were already reduced at the pause, so counting restarts now; with the old start
    // time the standstill would be charged to the player at the next pause or purchase.
    seat->poker_data_->m_data_bp.StartOpTime = now;
    FillTurnPrice(seat->data_->player_, info);
    NewTimer(seconds * 1000L, RoomTimerContext::BP_PLAYING_TIME, seat);
  }
  BroadMessage(proto_bigpinea::NotifyCurrentSeatBP, &turns, nullptr);
}

void BigPineaRoom::OnPauseTimeout(Seat*) { OnContinueGame(nullptr, true); }

void BigPineaRoom::OnReqAddDelayTime(PlayerInterface* player) {
  if (player == nullptr || player->GetSeat() == Table::INVALID_SEAT) {
    REFUSAL_LOG(player) << "player == nullptr || player->GetSeat() == Table::INVALID_SEAT";
    return;
  }
  const int seatno = player->GetSeat();
  auto turn = seatOptionTime.find(seatno);
  Seat* seat = GetSeat(seatno);
  if (turn == seatOptionTime.end() || seat == nullptr || !NewIsValidSeat(seat) ||
      room_state_ != emRoomState_Playing || game_state_ != Playing) {
    REFUSAL_LOG(player) << "seatOptionTime.find(player->GetSeat()) == seatOptionTime.end() roomid:"
                        << GetID() << " mid:" << player->GetUID() << " room_state_:" << room_state_;
    return;
  }
  proto_bigpinea::CProtoRspAddDelayTimeBP rsp;
  proto_bigpinea::CProtoCurOpInfo* info = rsp.mutable_info();
  info->set_m_iseatno(seatno);
  info->set_m_ioptime(0);
  const int purchases = player->get_delay_count();
  // The cap in DelayPrice keeps this within int range. A price of 0 skips the charge altogether.
  const int price = static_cast<int>(DelayPrice(purchases).GetValue());
  // Charged before it is granted: a failed charge grants nothing.
  if (const int refusal =
          price > 0 ? ChargeCards(player, price, kDelayCardType, proto::ERROR_GOLD_LACK) : 0;
      refusal != 0) {
    rsp.set_err(refusal);
    player->SendProto(proto_bigpinea::RspAddDelayTimeBP, &rsp);
    return;
  }
  DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
  const int now = static_cast<int>(Now());
  // With 20 seconds given and 12 used, 8 + 15 leaves 23. Zero comes out when the turn is already
  // 15 seconds or more overdue, and then no new timer is set.
  const int remaining = std::max(0, turn->second - (now - bp.StartOpTime) + kExtraSeconds);
  // The turn now runs from here: later purchases, snapshots and a pause count from it.
  turn->second = remaining;
  bp.StartOpTime = now;
  player->add_delay_count();
  if (purchases == 0) player->update_free_delay();
  rsp.set_err(0);
  info->set_m_ioptime(remaining);
  // The price shown is that of the following purchase, hence the count after this one.
  info->set_m_cost(DelayPrice(purchases + 1).str(1));
  info->set_m_second(kExtraSeconds);
  BroadMessage(proto_bigpinea::RspAddDelayTimeBP, &rsp, nullptr);
  if (remaining > 0) NewTimer(remaining * 1000L, RoomTimerContext::BP_PLAYING_TIME, seat);
}
