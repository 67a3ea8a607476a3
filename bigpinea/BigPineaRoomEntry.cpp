// Entering and leaving the room: the join answer, the views a player receives on the way in
// (the room, the others, the seated players, the table with every seat as he may see it, his
// own hand when he comes back during a hand) and the record a leaving player keeps.

#include <algorithm>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/PlayerInterface.h"

namespace {
// Takes a player into the room and lets him out again. Enter restores the sums found in cache_seat
// or starts new ones, answers the join and then sends its views in a fixed order, ending with
// OnReConnect. A player still in all_players_ skips registration and restoring but gets the same
// views, so first entry and reconnect share one path. Cards and addresses depend on who looks, so
// these messages are packed for one receiver at a time. Leave stands the player up first and goes
// on to Leave_ only when that succeeds.
constexpr int kApplyWindow = 180;   // seconds an application or an empty desk waits
constexpr int kIdleRoomSeconds = 1800;

// Clamps before the cast, so a deadline already passed goes out as 0: an application made 200
// seconds ago gives 180 - 200 = -20, sent as 0.
int NotBelowZero(long v) { return static_cast<int>(std::max(0L, v)); }
}  // namespace

std::string BigPineaRoom::IpFor(PlayerInterface* about, PlayerInterface* viewer) {
  const std::string& ip = about->GetLoginData().ip();
  return about == viewer ? ip : MaskedIp(ip);
}

// A refused player gets the join answer with its error code and no views; the same code is
// returned to the caller.
int32_t BigPineaRoom::Enter(PlayerInterface* player) {
  player->SetConnectStatus(true);
  int32_t result = 0;
  bool real_entry = false;
  // For a player already present this block is skipped: result stays 0 and real_entry false, which
  // marks the views below as a reconnect.
  if (all_players_.count(player->GetUID()) == 0) {
    result = GameRoom::Enter(player);
    real_entry = result == 0;
    auto cached = cache_seat.find(static_cast<int>(player->GetUID()));
    if (cached != cache_seat.end()) {
      SeatDZ& record = cached->second;
      player->set_final_score(record.final_score_);
      player->set_bubi(record.bubi);
      player->set_win_score(record.win_score);
      player->set_normal_game(record.is_normal_game);
      player->set_fuwu_cost(record.fuwu_cost);
      player->set_base_score(record.base_score_heji_);
      // Cancelled applications are dropped. The apply time is overwritten on each pass, so the
      // last application kept is the one that counts.
      for (auto& [time, info] : record.apply_dz) {
        if (info.state == PlayerInterface::Player_Cancel) continue;
        player->addStatInfo(info);
        player->set_apply_time(time);
      }
      for (auto& [room, carry] : record.carry_dz) player->addCarryInfo(carry);
      // A record serves one entry; left in place, it would overwrite newer sums at a later one.
      cache_seat.erase(cached);
    } else {
      StartRoomSums(player);
    }
  }
  proto::CProtoRspJoinRoom join;
  join.set_m_errorcode(result);
  player->SendProto(proto::RspJoinRoom, &join);
  player->SetSitDown(PlayerInterface::Invalid);
  if (result != 0) return result;
  NotifyPlayerEnter(player, !real_entry);
  SendOthersInfoToMe(player, !real_entry);
  NotifyPlayerSitDownToMe(player);
  // On a reconnect the others are not told again, since he never left all_players_.
  if (real_entry) BroadCastMeEnter(player);
  TableSnapShot(player, proto_bigpinea::NotifyTableShotBP);
  // Runs on a first entry too; for a player without a seat it comes down to the round count and,
  // during a hand, the card reader.
  OnReConnect(player);
  return 0;
}

// m_game_time is in minutes. A room created at second 1000 with 30 minutes ends at 2800, so at
// 1600 the client is told 1200 seconds.
void BigPineaRoom::NotifyPlayerEnter(PlayerInterface* player, bool reconnect) {
  const long now = static_cast<long>(Now());
  const long game_end = create_room_time_ + room_options_->m_game_time() * 60L;
  proto::CProtoNotifyEnterRoom notice;
  notice.set_m_state(PlayType());
  notice.set_m_deskid(GetID());
  notice.set_m_maxcircle(game_max_);
  notice.set_m_curline(reconnect);
  notice.set_room_use_time(NotBelowZero(game_end - now));
  notice.set_m_score("0");
  // Outside the playing state this countdown runs to 1800 seconds after creation instead of the
  // end of the game time.
  notice.set_m_time(room_state_ == emRoomState_Playing
                        ? NotBelowZero(game_end - now)
                        : NotBelowZero(create_room_time_ + kIdleRoomSeconds - now));
  notice.set_room_state(room_state_);
  notice.set_m_creater(static_cast<int>(creater_mid_));
  *notice.mutable_m_playtype() = m_pb_playtype_;
  player->SendProto(proto::NotifyEnterRoom, &notice);
}

void BigPineaRoom::FillPlayerCard(PlayerInterface* about, PlayerInterface* viewer,
                                  proto::CProtoNotifyAddPlayer* info) {
  const proto::CProtoLoginData& login = about->GetLoginData();
  info->set_m_userid(static_cast<int>(about->GetUID()));
  info->set_m_nike(login.nickname());
  info->set_m_sex(login.gender());
  info->set_m_ip(IpFor(about, viewer));
  info->set_m_pos(about->GetSeat());
  MaJiangSeatData* data = GetSeatData(about->GetSeat());
  // A seat number alone is not enough: the seat's data must point back to this player, otherwise
  // he is shown as standing with score 0.
  if (about->GetSeat() == 0 || data == nullptr || data->player_ != about) {
    info->set_m_score("0");
    info->set_m_sitdown(0);
    return;
  }
  info->set_m_score(data->final_score_.str(1));
  info->set_m_sitdown(data->seat_state_);
  // The countdown is set for applicants alone: applied at second 1000 and viewed at 1060, it shows
  // 120.
  if (data->seat_state_ == SeatData::emStatus_Applying) {
    info->set_m_applytime(NotBelowZero(data->apply_time_ + kApplyWindow - static_cast<long>(Now())));
  }
}

void BigPineaRoom::SendOthersInfoToMe(PlayerInterface* player, bool reconnect) {
  proto::CProtoNotifyOtherPlayerToMe list;
  list.set_type(reconnect ? 1 : 0);
  for (const auto& [mid, other] : all_players_) {
    proto::CProtoNotifyAddPlayer* info = list.add_info();
    FillPlayerCard(other, player, info);
    // The list leaves the picture empty, while BroadCastMeEnter puts img_url into the same field.
    info->set_m_face("");
  }
  player->SendProto(proto::NotifyOtherPlayerToMe, &list);
}

// Sends one message per seated player, the receiver's own seat included, rather than a single
// list.
void BigPineaRoom::NotifyPlayerSitDownToMe(PlayerInterface* player) {
  const long now = static_cast<long>(Now());
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!IsValidSeat(*it) || it->data_->player_->GetSeat() == 0) continue;
    MaJiangSeatData* data = it->data_.get();
    PlayerInterface* seated = data->player_;
    proto::CProtoNotifyPlayerSitDown notice;
    notice.set_err(0);
    notice.set_seatno(it->no_);
    PackSitDownPlayerInfo(seated, notice.mutable_info());
    notice.mutable_info()->set_m_score(data->final_score_.str(1));
    notice.mutable_info()->set_m_ip(IpFor(seated, player));
    // The remaining application time goes to the applicant himself here; the held seat's countdown
    // below goes to whoever is entering.
    if (seated == player && data->seat_state_ == SeatData::emStatus_Applying &&
        data->apply_time_ > 0) {
      notice.set_time(NotBelowZero(data->apply_time_ + kApplyWindow - now));
    }
    if (data->seat_state_ == SeatData::emStatus_LeaveDesk) {
      notice.set_desk_time(NotBelowZero(
          it->poker_data_->m_data_dz.leave_desk_time + kApplyWindow - now));
    }
    player->SendProto(proto::NotifyPlayerSitDown, &notice);
  }
}

void BigPineaRoom::BroadCastMeEnter(PlayerInterface* player) {
  proto::CProtoNotifyAddPlayer card;
  for (const auto& [mid, other] : all_players_) {
    // The message is reused, and FillPlayerCard sets the application time only for applicants, so
    // each receiver starts from an empty card. It is packed anew because the address is masked for
    // everybody but its owner.
    card.Clear();
    FillPlayerCard(player, other, &card);
    card.set_m_face(player->GetLoginData().img_url());
    other->SendProto(proto::NotifyAddPlayer, &card);
  }
}

void BigPineaRoom::TableSnapShot(PlayerInterface* player, int cmd) {
  proto_bigpinea::CProtoNotifyTableShotBP snapshot;
  PackTableProto(player, snapshot);
  player->SendProto(cmd, &snapshot);
}

void BigPineaRoom::PackTableProto(PlayerInterface* viewer,
                                  proto_bigpinea::CProtoNotifyTableShotBP& snapshot) {
  const long now = static_cast<long>(Now());
  snapshot.set_m_idealer(dealer_);
  snapshot.set_m_curround(m_iCurrentRound);
  snapshot.set_m_igamestatu(game_state_);
  snapshot.set_m_iroomstatu(room_state_);
  // A viewer without a seat gets no seat number at all, so the field stays unset rather than 0.
  if (viewer->GetSeat() > 0) snapshot.set_m_iseatno(viewer->GetSeat());
  if (room_state_ == emRoomState_Pause) {
    snapshot.set_m_pausetime(static_cast<int>(pause_time - now + kPauseSeconds));
  }
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    // Decides what is revealed: the viewer's own seat is packed with kOwnView, the others with
    // kOthersView.
    const bool own = it->no_ == viewer->GetSeat();
    PackShowCard(own ? viewer : it->data_->player_, snapshot.add_m_tablecardinfo(),
                 own ? kOwnView : kOthersView);
  }
  for (const auto& [no, seconds] : seatOptionTime) {
    Seat* seat = GetSeat(no);
    if (!NewIsValidSeat(seat)) continue;
    const int started = seat->poker_data_->m_data_bp.StartOpTime;
    auto* item = snapshot.add_m_curopinfo();
    item->set_m_iseatno(no);
    // With 20 seconds allowed and a start 8 seconds ago, 12 remain. A seat whose StartOpTime is
    // not set yet shows the full 20.
    item->set_m_ioptime(NotBelowZero(seconds - (started > 0 ? now - started : 0)));
    FillTurnPrice(seat->data_->player_, item);
  }
}

void BigPineaRoom::OnReConnect(PlayerInterface* player) {
  const bool in_hand = game_state_ == Playing || game_state_ == Freezing;
  Seat* seat = GetSeat(player->GetSeat());
  // The seat must hold this very player before its net status is changed or its cards are shown to
  // him.
  if (IsValidSeat(seat) && seat->data_->player_ == player) {
    seat->data_->status_.set(SeatData::emStatus_Netstat);
    BroadNetStat(player);
    // The hand is sent while it is played and while its result is on show; between hands there is
    // nothing to restore.
    if (in_hand) {
      proto_bigpinea::CProtoRspReconnectBP view;
      PackShowCard(player, view.mutable_m_cardinfo(), kOwnView);
      player->SendProto(proto_bigpinea::RspReconnectBP, &view);
    }
  }
  SendRoundCount(player);
  if (in_hand) OnReqCardReader(player);
}

int32_t BigPineaRoom::Leave(PlayerInterface* player) {
  if (player->GetSeat() > 0) {
    const int32_t err = SitUp(player, 0);
    // These two codes mean that he cannot stand up during the hand. The flag makes EndHandForSeat
    // finish the departure through kickcallback_; until then the error is returned and he stays in
    // the room.
    if (err == proto::ERROR_INSURE_WATTING || err == proto::ERROR_FANTASY_ERROR) {
      GetPokerData(player->GetSeat())->m_data_bp.is_auto_leave = true;  // after the hand
    }
    if (err != 0) return err;
  }
  player->SetSitDown(PlayerInterface::Sit_Up);
  return Leave_(player);
}

// The record is taken from the player before LeaveWithRecord lets him go.
int32_t BigPineaRoom::Leave_(PlayerInterface* player) {
  SeatDZ record = DepartedRecordOf(player);
  // The carry amount is kept only beside an application on record.
  if (!record.apply_dz.empty()) record.carry_bet = player->get_carry_bet();
  return LeaveWithRecord(player, record, clear_room_time_out);
}
