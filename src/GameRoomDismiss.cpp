// Dismissing a room and clearing it at the end of its session.

#include <cassert>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "src/ConfigMgr.h"
#include "src/GameRoom.h"
#include "src/RefusalLine.h"
#include "src/RoomRecords.h"
#include "src/ServerCore.h"

void GameRoom::OnReqDismiss(PlayerInterface* user, google::protobuf::Message* /*msg*/) {
  // The request has no body: the dispatch hands it on unread.
  if (user == nullptr) return;
  const bool creator = user->GetUID() == creater_mid_;
  // Every check runs; the reply carries the last failing one.
  int err = 0;
  if (game_state_ != Waiting) {
    err = proto::ERROR_GAME_PLAYING;
    // The creator's request dismisses the room when the hand ends.
    if (creator) dismiss_result_ = emDismiss_CreaterDismiss;
  }
  if (!creator) err = proto::EROOR_NO_PERMISSION;
  if (dismiss_starter_ > 0) {
    REFUSAL_LOG(user) << "dismiss already started,roomid:" << GetID()
                      << ",dismiss_starter_:" << dismiss_starter_ << ",mid:" << user->GetUID();
    err = proto::ERROR_ROOM_NOT_EXIST;
  }
  // Only an accepted request counts as the session's dismissal: a refused one must not block
  // the creator's.
  if (err == 0) dismiss_starter_ = static_cast<int32_t>(user->GetUID());

  proto::CProtoRspDismissRoom rsp;
  rsp.set_err(err);
  user->SendProto(proto::RspDismissRoom, &rsp);
  if (err != 0) return;

  BroadDismissStatus(emDismiss_CreaterDismiss, 0);
  if (room_state_ == emRoomState_Playing) {
    DismissSucc();
  } else {
    ClearRoom(false, false);
  }
}

void GameRoom::SendDismissStatus(PlayerInterface* player, int type) {
  proto::CProtoNotifyDismissRoom notice;
  notice.set_m_type(type);
  notice.set_m_create_uid(GetCreaterUID());
  notice.set_m_create_name(GetCreaterName());
  player->SendProto(proto::NotifyDismissRoom, &notice);
}

void GameRoom::BroadDismissStatus(int type, int /*exp_seat*/) {
  dismiss_result_ = type;
  if (type != emDismiss_Wait) CancelTimer(RoomTimerContext::DISMISS_VOTE_TIMER, nullptr);
  proto::CProtoNotifyDismissRoom notice;
  notice.set_m_type(type);
  notice.set_m_create_uid(GetCreaterUID());
  notice.set_m_create_name(GetCreaterName());
  BroadMessage(proto::NotifyDismissRoom, &notice, nullptr);
}

void GameRoom::ClearSessionData() {
  dismiss_starter_ = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (it->data_) it->data_->dismiss_status_ = 0;
  }
  CancelTimer(RoomTimerContext::DISMISS_VOTE_TIMER, nullptr);
  options_.clear();
  creater_mid_ = 0;
  game_max_ = 0;
  game_count_ = 0;
  cache_seat.clear();
  mids_.clear();
  kick_mids_.clear();
  leave_fond_mids_.clear();
  leave_win_fond_mids.clear();
  served_videos_.clear();
}

void GameRoom::DismissSucc() {
  CancelAllTimers();
  if (game_state_ == Playing) {
    LogGame(0);
    game_state_ = Freezing;
  }
  room_state_ = emRoomState_End;
  LogRoomBrief();
  FinalReport(true);
  ClearRoom(false, false);
}

bool GameRoom::DismissIfPending() {
  // A stopping server waits for its rooms to close: a room that dealt on would hold it up for
  // the rest of its session.
  const bool stopping = ServerCore::Get().GetServerStatus() > 0;
  if (stopping) dismiss_result_ = emDismiss_ServerUpdate;
  if (!stopping && dismiss_result_ != emDismiss_CreaterDismiss &&
      dismiss_result_ != emDismiss_GMDissmiss && dismiss_result_ != emDismiss_DismissClub &&
      dismiss_result_ != emDismiss_KickClub) {
    return false;
  }
  FLOG(INFO) << "roomid:" << GetID() << " dismissed, type:" << dismiss_result_;
  BroadDismissStatus(dismiss_result_, 0);
  DismissSucc();
  return true;
}

void GameRoom::DismissOrStartHand() {
  if (DismissIfPending()) return;
  if (room_state_ == emRoomState_Playing && CanStartHand()) {
    CancelTimer(RoomTimerContext::AUTO_READY, nullptr);
    StartNewGame();
    return;
  }
  game_state_ = Waiting;
}

void GameRoom::DismissSucc_Outer(int /*dismisser*/, int type) {
  FLOG(INFO) << "dismiss_type:" << type << ",roomid:" << GetID();
  if (game_state_ != Waiting) {
    dismiss_result_ = type;  // carried out when the hand ends
    return;
  }
  BroadDismissStatus(type, 0);
  ClearRoom(false, false);
}

void GameRoom::ClearRoom(bool notify, bool stop_server) {
  // Reached from dismissal, the end of the last game, the room's time-outs and administrators:
  // a room already freed (number 0) or being cleared must not go into the pool twice.
  if (clearing_ || GetID() == 0) {
    FLOG(INFO) << "room already cleared, roomid:" << GetID();
    return;
  }
  clearing_ = true;
  room_state_ = emRoomState_End;
  roomid_t = GetID();
  game_count_t = game_count_;

  if (game_count_ > 0) {
    RoomStat();
    StatClubData();
  }
  if (GetPlayType().m_dezhou().m_league_id() > 0) CheckReturnDiamond();

  // Money first: a hand cut off gives every stake back to its seat, and releasing the players
  // stands them up, which pays their chips and pending top-ups back.
  ReturnHandStakes();
  ReleasePlayers(notify);
  // The table holds nothing of anyone now: what it could not pay, the retry pays.
  RetryClaimsLeft();
  CancelAllTimers();

  ServerCore& core = ServerCore::Get();
  core.NotifyCreaterRemoveRoom(this);
  core.FreeRoom(this);

  GameClean();
  RoomClean();
  ResetSession();
  clearing_ = false;

  if (!stop_server) RaiseEvent(RoomListener::GAME_OVER, nullptr);
}

void GameRoom::ReturnHandStakes() {
  if (game_state_ == Waiting) return;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    MaJiangSeatData* data = it->data_.get();
    if (data == nullptr || data->player_ == nullptr) continue;
    const score_value_type stake = GetSeatHandStake(*it);
    assert(stake >= score_value_type(0));
    if (stake > score_value_type(0)) {
      FLOG(INFO) << "hand cut off, stake back, roomid:" << GetID()
                 << ",mid:" << data->player_->GetUID() << ",stake:" << stake
                 << ",final_score_:" << data->final_score_;
      data->final_score_ += stake;
    }
  }
  game_state_ = Waiting;
}

void GameRoom::ReleasePlayers(bool notify) {
  // Every release makes a player leave (and may free him): walk a copy of the ids and look
  // each one up again.
  std::vector<uint32_t> ids;
  for (const auto& entry : all_players_) ids.push_back(entry.first);
  for (uint32_t id : ids) {
    PlayerInterface* player = GetPlayer(id);
    if (player != nullptr && kickcallback_) kickcallback_(player, notify);
  }
  for (const auto& [id, player] : all_players_) {
    FLOG(ERROR) << "player still in the cleared room, roomid:" << GetID() << ",mid:" << id;
  }
}

void GameRoom::ResetSession() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    MaJiangSeatData* data = it->data_.get();
    if (it->poker_data_) {
      it->poker_data_->m_data_dz.clear(2);
      it->poker_data_->m_data_bp.clear(1);
    }
    if (data == nullptr) continue;
    data->final_score_ = 0;
    data->win_chips_ = 0;
    data->holecards_.clear();
    data->is_load_gold = false;
    data->status_.reset(SeatData::emStatus_Ready);
  }
  ForgetPayingSeats();
  creater_mid_ = 0;
  payer_mid_ = 0;
  card_cost_sum_ = 0;
  club_id_ = 0;
  club_name_.clear();
  club_img_.clear();
  league_id_ = 0;
  league_name_.clear();
  league_exist_ = false;
  league_fee_taken_ = 0;
  cost_rate_ = 0;
  // The template sign stays, as the options do, until the room is opened again: the GAME_OVER
  // listeners read it to open a room of the template in this one's place.
  blacklisk_.clear();
  roomid_t = 0;
  game_count_t = 0;
  game_state_ = Waiting;
  dismiss_result_ = -1;
  official_club_room_ = false;
  offi_club_robot_game_ = false;
  offi_robot_game_cfg_.Clear();
  last_dealer_id_ = 0;
  one_game_loser_lost_.clear();
  one_game_loser_total_fee_ = 0;
}

void GameRoom::RoomStat() {
  const std::string sql = RoomLogFinishedStatement(
      PlayTypeCfgReader::getInstance()->GetPlayLogDbByType(PlayType()), GetDeskID(), GetID());
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}

void GameRoom::StatClubData() {
  if (club_id_ <= 0 || card_cost_sum_ <= 0) return;
  const std::string sql =
      ClubStatStatement(ConfigMgr::getInstance()->GetAppDB(),
                        ClubStatPayerKind(*GetCommPlayType()), club_id_, card_cost_sum_);
  if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
}
