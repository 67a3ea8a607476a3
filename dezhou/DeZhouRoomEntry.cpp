// What an entering or returning player is told about the table, and what the others are told
// about him: the enter notice (30), the players of the room (358), the occupied seats (349), the
// newcomer (31), and a seated player's connection state (40).
//
// Login addresses: a player sees his own in full and everybody else's cut to its first two
// parts ("a.b.*.*"), so that nobody can aim at another player's connection.

#include <algorithm>
#include <string>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"

namespace {

// Seconds a pending buy-in application, or a seat on hold, is kept.
constexpr int kApplyWindow = 180;
constexpr int kHoldWindow = 180;
// An unstarted room is dismissed after this many seconds.
constexpr int kStartWindow = 1800;

int32_t SecondsLeft(time_t deadline, time_t now) {
  return static_cast<int32_t>(std::max<time_t>(0, deadline - now));
}

}  // namespace

void DeZhouRoom::PackPlayerDescription(PlayerInterface* described, PlayerInterface* viewer,
                                       proto::CProtoNotifyAddPlayer* info) {
  const proto::CProtoLoginData& login = described->GetLoginData();
  info->set_m_userid(static_cast<int32_t>(described->GetUID()));
  info->set_m_nike(login.nickname());
  info->set_m_face(login.img_url());
  info->set_m_sex(login.gender());
  info->set_m_ip(described == viewer ? login.ip() : MaskedIp(login.ip()));
  info->set_m_pos(described->GetSeat());
  MaJiangSeatData* data = GetSeatData(described->GetSeat());
  if (data == nullptr || data->player_ != described) return;
  info->set_m_score(data->final_score_.str(1));
  info->set_m_sitdown(data->seat_state_);
  if (data->seat_state_ == SeatData::emStatus_Applying) {
    info->set_m_applytime(SecondsLeft(described->get_apply_time() + kApplyWindow, Now()));
  }
}

void DeZhouRoom::NotifyPlayerEnter(PlayerInterface* player, bool curline) {
  const time_t now = Now();
  const time_t game_end = create_room_time_ + 60 * static_cast<time_t>(room_options_ != nullptr
                                                                            ? room_options_->m_game_time()
                                                                            : 0);
  proto::CProtoNotifyEnterRoom notice;
  notice.set_m_state(roomcfg_.type_id_);
  notice.set_m_deskid(GetID());
  notice.set_m_maxcircle(game_max_);
  notice.set_m_curline(curline);
  notice.set_room_use_time(SecondsLeft(game_end, now));
  notice.set_m_score("0.0");
  notice.set_m_time(room_state_ == emRoomState_Playing
                        ? SecondsLeft(game_end, now)
                        : SecondsLeft(create_room_time_ + kStartWindow, now));
  notice.set_room_state(room_state_);
  notice.set_m_creater(static_cast<int32_t>(creater_mid_));
  *notice.mutable_m_playtype() = m_pb_playtype_;
  player->SendProto(proto::NotifyEnterRoom, &notice);
}

void DeZhouRoom::SendOthersInfoToMe(PlayerInterface* player, bool really_enter) {
  proto::CProtoNotifyOtherPlayerToMe notice;
  notice.set_type(really_enter ? 0 : 1);
  for (const auto& [id, other] : all_players_) {
    proto::CProtoNotifyAddPlayer* info = notice.add_info();
    PackPlayerDescription(other, player, info);
    if (!info->has_m_score()) {
      info->set_m_score("0.0");
      info->set_m_sitdown(0);
    }
  }
  player->SendProto(proto::NotifyOtherPlayerToMe, &notice);
}

void DeZhouRoom::NotifyPlayerSitDownToMe(PlayerInterface* player) {
  const time_t now = Now();
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!IsValidSeat(*it)) continue;
    MaJiangSeatData* data = it->data_.get();
    PlayerInterface* seated = data->player_;
    if (seated->GetSeat() <= 0) continue;
    proto::CProtoNotifyPlayerSitDown notice;
    PackPlayerDescription(seated, player, notice.mutable_info());
    if (seated == player && data->seat_state_ == SeatData::emStatus_Applying &&
        seated->get_apply_time() > 0) {
      notice.set_time(SecondsLeft(seated->get_apply_time() + kApplyWindow, now));
    }
    if (data->seat_state_ == SeatData::emStatus_LeaveDesk) {
      notice.set_desk_time(
          SecondsLeft(it->poker_data_->m_data_dz.leave_desk_time + kHoldWindow, now));
    }
    notice.set_err(0);
    notice.set_seatno(it->no_);
    player->SendProto(proto::NotifyPlayerSitDown, &notice);
  }
}

void DeZhouRoom::BroadCastMeEnter(PlayerInterface* player) {
  // Sending may release a player (a broken link), so walk a copy of the ids.
  std::vector<uint32_t> ids;
  for (const auto& entry : all_players_) ids.push_back(entry.first);
  for (uint32_t id : ids) {
    PlayerInterface* other = GetPlayer(id);
    if (other != nullptr) SnapShotSend(player, other);
  }
}

void DeZhouRoom::SnapShotSend(PlayerInterface* other, PlayerInterface* player) {
  proto::CProtoNotifyAddPlayer notice;
  PackPlayerDescription(other, player, &notice);
  player->SendProto(proto::NotifyAddPlayer, &notice);
}

