// The room's players as the table shows and governs them: the list of everybody who played in
// the session with his buy-in and result, the record a leaving player leaves behind, and the
// creator's kick.

#include <string>

#include "Common/dezhou.pb.h"
#include "src/GameRoom.h"

// Lists everybody of the session from two maps: all_players_ holds those in the room, cache_seat
// the records of those who left. DepartedRecordOf fills such a record from the player,
// LeaveWithRecord stores it under his id before the base class takes him out, and OnRoomPlayers
// reads it back later. A kick goes through OnReqKickPlayer, which sends the answer, and
// ReqKickPlayer, which decides and hands the target to kickcallback_.
void GameRoom::OnRoomPlayers(PlayerInterface* player) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspRoomPlayers rsp;
  const auto add = [&rsp](int uid, const std::string& nickname, fund_type bubi, fund_type won,
                          bool seated, bool in_room) {
    auto* entry = rsp.add_roomplayers();
    entry->set_m_uid(uid);
    entry->set_m_nickname(nickname);
    entry->set_m_img_url("");
    entry->set_m_take_gold(bubi.str(1));
    entry->set_m_final_gold(won.str(1));
    entry->set_m_sitdown(seated ? 1 : 0);
    entry->set_m_in_room(in_room ? 1 : 0);
  };
  for (const auto& [uid, present] : all_players_) {
    add(static_cast<int>(uid), present->GetLoginData().nickname(), present->get_bubi(),
        present->get_win_score(), present->GetSeat() != Table::INVALID_SEAT, true);
  }
  for (const auto& [uid, left] : cache_seat) {
    add(uid, left.nickname, left.bubi, left.win_score, false, false);
  }
  AddInsuranceTotals(&rsp);
  player->SendProto(proto_dezhou::RspRoomPlayers, &rsp);
}

// LeaveWithRecord erases this room's entry from the player's carry info, so the record must be
// filled before that call for carry_dz to include it.
GameRoom::SeatDZ GameRoom::DepartedRecordOf(PlayerInterface* player) {
  const proto::CProtoLoginData& login = player->GetLoginData();
  SeatDZ record;
  record.final_score_ = player->get_final_score();
  record.uid = static_cast<int>(player->GetUID());
  record.gender = login.gender();
  record.nickname = login.nickname();
  record.img_url = login.img_url();
  record.bet_rate_ = player->get_bet_rate();
  record.bubi = player->get_bubi();
  record.win_score = player->get_win_score();
  record.is_normal_game = player->is_normal_game();
  record.baoxian_score = player->get_insure_score();
  record.delay_count = player->get_delay_count();
  record.fuwu_cost = player->get_fuwu_cost();
  record.base_score_heji_ = player->get_base_score();
  record.small_blind_heji_ = player->get_small_blind();
  record.big_blind_heji_ = player->get_big_blind();
  record.apply_dz = player->getAllStatInfo();
  record.carry_dz = player->getAllCarryInfo();
  return record;
}

// These sums sit on the player object, not in the room, so without the reset he would bring
// another room's amounts into this one and DepartedRecordOf would record them. Buy-in, win score
// and final score are left alone here.
void GameRoom::StartRoomSums(PlayerInterface* player) {
  player->set_normal_game(false);
  player->set_insure_score(0);
  player->set_inusre_buy(0);
  player->set_inusre_pay(0);
  player->set_inusre_win(0);
  player->set_fuwu_cost(0);
  player->set_base_score(0);
  player->set_small_blind(0);
  player->set_big_blind(0);
}

int32_t GameRoom::LeaveWithRecord(PlayerInterface* player, const SeatDZ& record,
                                  bool lifetime_over) {
  const int mid = static_cast<int>(player->GetUID());
  player->getAllCarryInfo().erase(GetID());
  // Assignment replaces the record of an earlier departure: who leaves twice has one entry, with
  // the latest sums.
  cache_seat[mid] = record;
  proto::CProtoNotifyRemovePlayer notice;
  notice.set_type(lifetime_over ? 1 : 2);
  notice.set_mid(mid);
  BroadMessage(proto::NotifyRemovePlayer, &notice, player);
  return RoomBase::Leave(player);
}

int GameRoom::ReqKickPlayer(PlayerInterface* player, int kick_mid) {
  if (static_cast<int>(player->GetUID()) != GetCreaterUID()) return proto::EROOR_NO_PERMISSION;
  if (static_cast<int>(player->GetUID()) == kick_mid) return proto::ERROR_KICK_USERSELF;
  PlayerInterface* target = GetPlayer(static_cast<uid_type>(kick_mid));
  if (target == nullptr) return proto::ERROR_PLAYER_NOT_EXIST;
  // A player dealt into the running hand stays until it ends, even when he folded: his chips
  // are still being settled.
  Seat* seat = GetSeat(target->GetSeat());
  // Somebody watching, or seated but not Ready, can be kicked even while a hand runs; outside
  // Playing the seat does not matter.
  if (game_state_ == Playing && NewIsValidSeat(seat) && seat->data_->player_ == target) {
    return proto::ERROR_PLAYER_PLAYING;
  }
  kick_mids_.insert(kick_mid);
  proto_dezhou::CProtoNotifyPlayerKick notice;
  notice.set_room_name(m_pb_playtype_.m_dezhou().m_room_name());
  notice.set_kick_mid(kick_mid);
  target->SendProto(proto_dezhou::NotifyPlayerKick, &notice);
  // The callback comes last, after the id is recorded and the notice sent, and the target is not
  // used after it.
  if (kickcallback_) kickcallback_(target, true);
  return 0;
}

void GameRoom::OnReqKickPlayer(PlayerInterface* player, proto_dezhou::CProtoReqKickPlayer* req) {
  if (player == nullptr || req == nullptr) return;
  proto_dezhou::CProtoRspKickPlayer rsp;
  // ReqKickPlayer refuses a self-kick, so kickcallback_ is not handed the player who is still
  // needed here for the answer.
  rsp.set_err(ReqKickPlayer(player, req->kick_mid()));
  player->SendProto(proto_dezhou::RspKickPlayer, &rsp);
}
