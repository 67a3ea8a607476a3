// Buy-in applications: the checks of an application, automatic or the creator's approval,
// seating a first buy-in and topping up a seat.

#include <optional>

#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "src/GameRoom.h"
#include "src/RefusalLine.h"
#include "src/RoomRequest.h"

namespace {

// Takes a player's request to bring money to the table from its first check to the chips on his
// seat. Both OnApplyScoreBoard entries run CheckApplication and then Apply, which either leaves a
// pending record for the creator or goes straight to CarryOutBuyIn. The creator's answer reaches
// AckScoreBoard through OnAckScoreBoard, and an approval runs the same CarryOutBuyIn. The two
// halves share the player's stat record, found by his apply time: its state tells whether a
// decision is still open. A pending application moves no money.
constexpr int kHundredGame = 26;

}  // namespace

// Returns 0 or an error code. With stop_at_first the first failed check ends the run; without it
// the later checks still run and a later failure overwrites an earlier one, so the caller gets the
// last code. Without seated_rules the amount limits for a player who already has a seat are
// skipped.
int GameRoom::CheckApplication(PlayerInterface* player, fund_type gold, bool seated_rules,
                               bool stop_at_first) {
  int err = 0;
  auto fail = [&err, stop_at_first](int code) {
    err = code;
    return stop_at_first;
  };
  // Money that was not read, or that the stores could not tell, judges no other check either
  // (the amount allowed is taken from it): the answer is "try again".
  const std::optional<fund_type> read = UsableMoney(player);
  if (!read) {
    REFUSAL_LOG_AS(player, "OnApplyScoreBoard") << " gold:" << gold << " total not read";
    return proto::ERROR_SERVER_ERROR;
  }
  const fund_type usable = *read;
  if (gold > usable) {
    REFUSAL_LOG_AS(player, "OnApplyScoreBoard") << " gold:" << gold << " total: " << usable;
    const int refusal = BuyInRefusal(player, proto::ERROR_CLUB_FUND_LACK);
    // A server error ends the checks even when the caller wants them all, so that no later code
    // can replace it.
    if (fail(refusal) || refusal == proto::ERROR_SERVER_ERROR) return err;
  }
  const RoomLimits limits = Limits();
  const fund_type min = limits.MinGold();
  const fund_type max = limits.MaxGold();
  if (!limits.BuyInPossible()) {
    REFUSAL_LOG_AS(player, "OnApplyScoreBoard")
        << "no buy-in possible, roomid:" << GetID() << " ,min:" << min << " ,max: " << max;
    if (fail(proto::EROOR_GOLD_INVALID)) return err;
  }
  MaJiangSeatData* seat = GetSeatData(player->GetSeat());
  if (seat == nullptr) {
    // Both limits are inclusive: with min 200 and max 1000, 200 and 1000 pass while 199 and 1001
    // fail. Zero is refused even if min is zero.
    if (!(gold > fund_type(0)) || gold > max || gold < min) {
      REFUSAL_LOG_AS(player, "OnApplyScoreBoard")
          << "gold:" << gold << " ,min:" << min << " ,max: " << max;
      if (fail(proto::EROOR_GOLD_INVALID)) return err;
    }
  } else if (seated_rules) {
    const fund_type held = seat->final_score_ + seat->add_score_;
    // Chips already held count against the maximum. With max 1000, 700 held and 500 usable, 300
    // may be added, so 400 fails although he could pay it. At or above the maximum the room left
    // is 0 and every positive amount fails.
    const fund_type room_left = held >= max ? fund_type(0) : max - held;
    const fund_type allowed = GetMinFundType(room_left, usable);
    // A seat in the sit-down state may add any positive amount; in any other state the top-up must
    // reach the room minimum.
    const fund_type least = seat->seat_state_ == SeatData::emStatus_SitDown ? fund_type(0) : min;
    if (gold > allowed || gold < least || !(gold > fund_type(0))) {
      REFUSAL_LOG_AS(player, "OnApplyScoreBoard")
          << "gold:" << gold << " ,min:" << least << " ,max: " << allowed;
      if (fail(proto::EROOR_GOLD_INVALID)) return err;
    }
  }
  // Only the record under the current apply time is looked at. While it is pending a second
  // application is refused, since recording a new one would move the apply time away from it.
  const PlayerInterface::PlayerStatInfo* last = player->getStatInfo(player->get_apply_time());
  if (last != nullptr && last->state == PlayerInterface::Player_Apply) {
    REFUSAL_LOG_AS(player, "OnApplyScoreBoard")
        << "get_apply_time:" << player->get_apply_time() << "apply_time" << last->apply_time;
    if (fail(proto::ERROR_APPLY_EXIST)) return err;
  }
  // Runs only when all the checks above passed, so its code never hides one of theirs.
  if (err == 0 && GetPlayType().m_dezhou().m_checkip()) {
    err = CheckGpsAndIp(GetPlayType().m_dezhou().m_checkgps() ? kCheckBoth : kCheckIp,
                        static_cast<int>(player->GetUID()), player->GetLoginData().ip(), "", "");
    if (err != 0 && stop_at_first)
      REFUSAL_LOG_AS(player, "OnApplyScoreBoard") << "CheckGpsAndIp:" << err;
  }
  return err;
}

// Runs every check and always answers with the resulting code once the request is readable. The
// reply goes out before the announcement, so the player hears the result of his request ahead of
// any approval notice.
void GameRoom::OnApplyScoreBoard(PlayerInterface* player, google::protobuf::Message* msg,
                                 bool /*unused*/) {
  if (GetCommPlayType()->m_gameid() == kHundredGame || player == nullptr) return;
  auto* req = RequestAs<proto::CProtoReqApplyScoreBoard>(msg, __FUNCTION__);
  if (req == nullptr) return;
  const fund_type gold(req->gold());
  int err = CheckApplication(player, gold, true, false);
  // An automatic approval is answered once it is carried out.
  if (err == 0) err = Apply(player, gold, true);
  proto::CProtoRspApplyScoreBoard rsp;
  rsp.set_err(err);
  player->SendProto(proto::RspApplyScoreBoard, &rsp);
  if (err == 0) AnnounceApplication(player);
}

// The entry without a request message: a failure is only logged, with no reply to the player. A
// seated player gets neither the amount limits nor a top-up here.
void GameRoom::OnApplyScoreBoard(PlayerInterface* player, fund_type gold) {
  if (player == nullptr) {
    FLOG(ERROR) << "pUser == NULL";
    return;
  }
  if (CheckApplication(player, gold, false, true) != 0) return;
  if (Apply(player, gold, false) == 0) AnnounceApplication(player);
}

// Returns 0 for a pending application as well as for one carried out, so AnnounceApplication asks
// NeedsApproval again to tell them apart.
int GameRoom::Apply(PlayerInterface* player, fund_type gold, bool top_up) {
  if (NeedsApproval(player)) {
    KeepPending(player, gold);
    return 0;
  }
  if (player->GetSeat() > 0 && !top_up) {
    // Applying without a request never tops a seat up: it only records the approval.
    player->SetSitDown(PlayerInterface::Sit_Down);
    RecordApplication(player, gold, PlayerInterface::Auto_Agree);
    return 0;
  }
  // The money comes before the record: a failed buy-in leaves no approved application behind.
  const int result = CarryOutBuyIn(player, gold);
  if (result != 0) return result;
  player->SetSitDown(PlayerInterface::Sit_Down);
  RecordApplication(player, gold, PlayerInterface::Auto_Agree);
  return 0;
}

void GameRoom::AnnounceApplication(PlayerInterface* player) {
  if (!NeedsApproval(player)) {
    proto::CProtoNotifyAckScoreBoard ack;
    ack.set_agree(1);
    ack.set_mid(static_cast<int32_t>(player->GetUID()));
    player->SendProto(proto::NotifyAckScoreBoard, &ack);
  }
  RaiseEvent(RoomListener::Modify_APPLY, player);
}

// The creator's own applications never wait, even when the room asks for approval.
bool GameRoom::NeedsApproval(PlayerInterface* player) {
  return GetPlayType().m_dezhou().m_allow_enter() &&
         player->GetUID() != static_cast<uid_type>(GetCreaterUID());
}

// The same time goes into the record and into the player's apply time; that match is how
// CheckApplication and AckScoreBoard find the record again. The carry bet is replaced here, not
// added to.
void GameRoom::RecordApplication(PlayerInterface* player, fund_type gold, int state) {
  PlayerInterface::PlayerStatInfo info;
  info.state = state;
  info.gold = gold;
  info.apply_time = static_cast<int32_t>(Now());
  player->addStatInfo(info);
  player->set_apply_time(info.apply_time);
  player->set_carry_bet(gold);
}

void GameRoom::KeepPending(PlayerInterface* player, fund_type gold) {
  AskCreator(player, gold);
  RecordApplication(player, gold, PlayerInterface::Player_Apply);
}

// Does nothing when the creator is not in the room; the pending record stays and can still be
// answered later.
void GameRoom::AskCreator(PlayerInterface* player, fund_type gold) {
  PlayerInterface* creator = GetPlayer(static_cast<uid_type>(GetCreaterUID()));
  if (creator == nullptr) return;
  proto::CProtoNotifyApplyScoreBoard notice;
  notice.set_nick(player->GetLoginData().nickname());
  notice.set_gold(gold.str(GetRetainDecimalBit()));
  notice.set_mid(static_cast<int32_t>(player->GetUID()));
  creator->SendProto(proto::NotifyApplyScoreBoard, &notice);
}

int GameRoom::CarryOutBuyIn(PlayerInterface* player, fund_type gold) {
  // What is taken, seated and counted is one amount: in a gold room its whole units.
  gold = BookableAmount(gold);
  if (!(gold > fund_type(0))) return proto::EROOR_GOLD_INVALID;
  // Read before the buy-in, so that a newcomer who gets his seat below is still counted as a first
  // buy-in and not as a replenishment.
  const bool seated = player->GetSeat() > 0;
  int result;
  if (seated) {
    result = TopUpSeat(player, gold) ? 0 : BuyInNotTaken(player, gold);
  } else {
    result = NotifyPlayerSitDown(player, gold, true);
  }
  if (result != 0) return result;
  // Totals build on what is kept for this room. With a carry bet of 500 and no replenishment, a
  // top-up of 200 leaves 700 and 200; a first buy-in raises the carry bet alone.
  PlayerInterface::PlayerCarryInfo carry;
  if (const PlayerInterface::PlayerCarryInfo* kept = player->getCarrInfo(GetID())) carry = *kept;
  carry.roomid = GetID();
  carry.carry_bet += gold;
  if (seated) carry.replenishment += gold;
  player->addCarryInfo(carry);
  return 0;
}

bool GameRoom::TopUpSeat(PlayerInterface* player, fund_type gold) {
  Seat* seat = GetSeat(player->GetSeat());
  MaJiangSeatData* data = GetSeatData(seat);
  if (data == nullptr) return false;
  // What the table holds of him after the top-up: a final score of 300, an added score of 100 and
  // 200 new gold make 600. In a running or frozen hand the hand's total factor is added too, so a
  // factor of 50 makes it 650.
  fund_type total = data->final_score_ + data->add_score_ + gold;
  if ((game_state_ == Playing || game_state_ == Freezing) && seat->poker_data_) {
    total += seat->poker_data_->m_data_dz.GetTotalFactor();
  }
  // The money first; the chips follow only what was taken.
  if (!TakeBuyIn(player, gold, total)) {
    REFUSAL_LOG(player) << "top-up not taken, mid:" << player->GetUID() << ",roomid:" << GetID()
                        << ",gold:" << gold;
    return false;
  }
  // Top-ups gather in add_score_, leaving final_score_ untouched; what a seat holds is the sum of
  // both.
  data->add_score_ += gold;
  if (data->seat_state_ == SeatData::emStatus_LeaveDesk) {
    // The state changes before the start check, so that check already sees the seat as sitting
    // down.
    data->seat_state_ = SeatData::emStatus_SitDown;
    proto_dezhou::CProtoNotifyHangUpReturn back;
    back.set_seatno(seat->no_);
    back.set_final_score((data->final_score_ + data->add_score_).str(GetRetainDecimalBit()));
    BroadMessage(proto_dezhou::NotifyHangUpReturn, &back, nullptr);
    if (game_state_ != Playing) CheckCanStartGame();
  }
  CancelTimer(RoomTimerContext::HANGE_UP_GAME, seat);
  return true;
}

// Expects a positive amount and negates it for the stores; table_amount must already include it.
// Any outcome other than kApplied counts as not taken, and the callers then add no chips.
bool GameRoom::TakeBuyIn(PlayerInterface* player, fund_type amount, fund_type table_amount) {
  std::string room = std::to_string(GetID());
  // The record the buy-in writes goes on claiming what the table holds of him beside the seat.
  table_amount += ClaimedBesideSeat(static_cast<int>(player->GetUID()));
  const proto::CProtoCommonOption& comm = *GetCommPlayType();
  if (IsFundRoom()) {
    std::string agent = std::to_string(player->get_agent_id());
    return player->update_club_fund(-amount, comm.m_club_id(), table_amount, comm.m_gameid(),
                                    game_count_, kBuyInLogType, room,
                                    agent) == MoneyOutcome::kApplied;
  }
  // This store takes ints, so the amount must be whole by now; CarryOutBuyIn sees to that through
  // BookableAmount.
  return player->UpdateCardGold(-static_cast<int>(amount.GetValue()), GetClubID(),
                                static_cast<int>(table_amount.GetValue()), game_count_,
                                kBuyInLogType, room) == MoneyOutcome::kApplied;
}

// Does not check who is deciding; OnAckScoreBoard does that before calling. time_out matters only
// for how a refusal is recorded.
void GameRoom::AckScoreBoard(proto::CProtoReqAckScoreBoard* req, bool time_out) {
  if (GetCommPlayType()->m_gameid() == kHundredGame || req == nullptr) return;
  const int mid = req->mid();
  PlayerInterface* player = GetPlayer(static_cast<uid_type>(mid));
  auto cached = cache_seat.find(mid);
  // A player found both in the room and in the cache, or in neither, is neither departed nor
  // present and ends in the last branch.
  const bool departed = cached != cache_seat.end() && player == nullptr;
  const bool present = cached == cache_seat.end() && player != nullptr;
  // A decision that cannot be carried out is the creator's request refused.
  PlayerInterface* creator = GetPlayer(static_cast<uid_type>(GetCreaterUID()));

  proto::CProtoNotifyAckScoreBoard ack;
  ack.set_agree(req->agree());
  ack.set_mid(mid);
  // For a departed player the first pending application still within its lifetime is cancelled
  // whatever the answer, and no money is taken.
  if (departed) {
    PlayerInterface::PlayerStatInfo* open = nullptr;
    for (auto& [time, info] : cached->second.apply_dz) {
      if (info.state == PlayerInterface::Player_Apply && Now() - info.apply_time < kApplyLifetime) {
        open = &info;
        break;
      }
    }
    if (open == nullptr) {
      REFUSAL_LOG(creator) << "cache_seat: this apply already ack! mid:" << mid;
      return;
    }
    open->state = PlayerInterface::Player_Cancel;
    BroadMessage(proto::NotifyAckScoreBoard, &ack, nullptr);
  } else if (present) {
    PlayerInterface::PlayerStatInfo* info = player->getStatInfo(player->get_apply_time());
    if (info == nullptr) {
      REFUSAL_LOG(creator) << "all_player: this apply not exist! info = nullptr! mid:" << mid;
      return;
    }
    // Keeps one application from being carried out twice: after an approval the state is
    // Create_Agree, and a repeated answer stops here.
    if (info->state != PlayerInterface::Player_Apply) {
      REFUSAL_LOG(creator) << "all_players_: this apply already ack! state =" << info->state
                           << " mid : " << mid;
      return;
    }
    if (req->agree() == 0) {
      // A refusal that arrives once the lifetime is used up is recorded as a timeout, even if the
      // creator sent it himself.
      info->state = (time_out || Now() - info->apply_time >= kApplyLifetime)
                        ? PlayerInterface::TimeOut_Refuse
                        : PlayerInterface::Create_Refuse;
    } else {
      // The approval takes the money now. When it cannot, the application stays pending (a
      // newcomer's seat notice told him why) and the creator is asked again: he approves it
      // once more when the stores are back, or refuses it, or it expires.
      const fund_type gold = info->gold;
      const int result = CarryOutBuyIn(player, gold);
      if (result != 0) {
        REFUSAL_LOG(creator) << "approval not carried out, mid:" << mid << ",gold:" << gold
                             << ",result:" << result;
        AskCreator(player, gold);
        // Leaving here skips the player's answer, the timer and the event, as nothing has been
        // decided yet.
        return;
      }
      // Seating may have replaced the record: look it up again.
      if (auto* approved = player->getStatInfo(player->get_apply_time())) {
        approved->state = PlayerInterface::Create_Agree;
      }
    }
    // Applies to a refusal as well as to an approval.
    if (Seat* seat = GetSeat(player->GetSeat())) CancelTimer(RoomTimerContext::HANGE_UP_GAME, seat);
    player->SendProto(proto::NotifyAckScoreBoard, &ack);
  } else {
    REFUSAL_LOG(creator) << "Player is not enter room!";
  }
  RaiseEvent(RoomListener::Modify_APPLY, nullptr);
}

void GameRoom::OnAckScoreBoard(PlayerInterface* player, google::protobuf::Message* msg,
                               bool time_out) {
  if (GetCommPlayType()->m_gameid() == kHundredGame) return;
  auto* req = RequestAs<proto::CProtoReqAckScoreBoard>(msg, __FUNCTION__);
  if (player == nullptr || req == nullptr) return;
  if (player->GetUID() != static_cast<uid_type>(GetCreaterUID())) {
    REFUSAL_LOG(player) << "player:" << player->GetUID() << " create: " << GetCreaterUID();
    return;
  }
  AckScoreBoard(req, time_out);
}

// Anyone but the creator gets no list and no reply, only a log entry.
void GameRoom::OnReqApplyScoreBoardList(PlayerInterface* player, google::protobuf::Message*) {
  if (player == nullptr || player->GetUID() != static_cast<uid_type>(GetCreaterUID())) {
    REFUSAL_LOG(player) << "this player is not creater!!!!";
    return;
  }
  proto::CProtoRspApplyScoreBoardList list;
  ApplyScoreBoardList(&list);
  player->SendProto(proto::RspApplyScoreBoardList, &list);
}
