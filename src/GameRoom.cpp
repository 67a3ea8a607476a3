/*
 * Carries a poker-style room from its opening to the start of a hand, and sorts the client
 * commands that such rooms answer alike. OnMessage picks a handler by command number, while ready
 * and start requests come through their own methods. FinishOpening arms the timers that bound the
 * session, and OnReqStartGame later takes the start window away again. Both OnReqStartGame and
 * OnReady end in CheckCanStartGame, the hook through which a concrete room decides whether to
 * deal. Two states are kept apart: room_state_ tells whether the session is open for play,
 * game_state_ how far the current hand is.
 */
#include "src/GameRoom.h"

#include "Common/CfgReader/CardCfgReader.h"
#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "src/Player.h"
#include "src/RefusalLine.h"
#include "src/RoomListener.h"
#include "src/RoomRequest.h"

GameRoom::GameRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                   RoomTimer* room_timer)
    : GameRoomBase(roomid, cfg, ios, room_timer) {}

GameRoom::~GameRoom() = default;

void GameRoom::Init(KickCallBackFun& call) {
  kickcallback_ = call;
  // Until something raises it, GetNeedCard answers the bare table price.
  cost_ext = 0;
}

int GameRoom::OnMessage(PlayerInterface* user, int cmd, google::protobuf::Message* msg) {
  switch (cmd) {
    case proto::ReqDismissRoom:
      OnReqDismiss(user, msg);
      return 0;
    case proto::ReqChatMsg:
      OnChat(user, msg);
      return 0;
    case proto::ReqLocations:
      OnLocation(user, msg);
      return 0;
    case proto::ReqPersonalSetting:
      OnReqPersonalSetting(user, msg);
      return 0;
    case proto::ReqGetPersonalSetting:
      OnReqGetPersonalSetting(user, msg);
      return 0;
    case proto::ReqCreaterSetting:
      OnReqCreaterSetting(user, msg);
      return 0;
    case proto::ReqGetCreaterSetting:
      OnReqGetCreaterSetting(user, msg);
      return 0;
    case proto::ReqGetBuBiSetting:
      OnReqGetBuBiSetting(user, msg);
      return 0;
    case proto::ReqBuBiSetting:
      OnReqBuBiSetting(user, msg);
      return 0;
    case proto::ReqApplyScoreBoard:
      OnApplyScoreBoard(user, msg, false);
      return 0;
    case proto::ReqApplyScoreBoardList:
      OnReqApplyScoreBoardList(user, msg);
      return 0;
    case proto::ReqAckScoreBoard:
      // False marks an answer sent by a client, as opposed to the expiry of an application.
      OnAckScoreBoard(user, msg, false);
      return 0;
    case proto::ReqPlayerSitDown:
      OnReqPlayerSitDown(user, msg);
      return 0;
    case proto_dezhou::ReqChatCostCfg:
      OnChatCostCfg(user);
      return 0;
    case proto_dezhou::ReqSetRemark:
      OnReqSetRemark(user, msg);
      return 0;
    case proto_dezhou::ReqHideRecord:
      OnReqHideRecord(user, msg);
      return 0;
    case proto_dezhou::ReqGiftGiving:
      OnReqGiftGiving(user, msg);
      return 0;
    case proto_dezhou::ReqCollectionDZ:
      OnReqCollection(user, msg);
      return 0;
    default:
      return -1;
  }
}

void GameRoom::RobotTest(int iRobotNum) { RaiseEvent(RoomListener::REQ_ROBOT, nullptr, iRobotNum); }

void GameRoom::ResetPlayerMax() {
  const int count = GetCommPlayType()->m_playercount();
  // A count of 3 stays 3, while 0, -1 or 6 all become 4.
  const int seats = (count <= 0 || count > 4) ? 4 : count;
  // Both configuration copies and the table take the same number, so that code reading any of them
  // sees the same seats.
  roombasecfg_.maxplayer = seats;
  roomcfg_.maxplayer = seats;
  table_->reset(seats);
}

RoomLimits GameRoom::Limits() { return RoomLimits(GetPlayType(), GetOfficialClubRoom()); }

int GameRoom::GetNeedCard() {
  // Leaves before cost_ext is added, so a limit-free room costs 0 even with an extra set.
  // Elsewhere a table price of 10 with an extra of 2 gives 12.
  if (limit_free_) return 0;
  FLOG(INFO) << "game_max_:" << game_max_;
  const proto::CProtoCommonOption& comm = *GetCommPlayType();
  const int need = CardCfgReader::getInstance()->GetCardCost(game_max_, comm.m_aa(),
                                                             comm.m_playercount(), PlayType());
  FLOG(INFO) << "need_count:" << need;
  return need + cost_ext;
}

score_value_type GameRoom::GetMinGold() { return Limits().MinGold(); }

score_value_type GameRoom::GetMaxGold() { return Limits().MaxGold(); }

score_value_type GameRoom::GetMinBubi() { return Limits().MinBubi(); }

score_value_type GameRoom::GetWinTop() { return Limits().WinTop(); }

void GameRoom::SetCreaterPayer(int creater, int payer) {
  creater_mid_ = creater;
  payer_mid_ = payer;
  FLOG(INFO) << "roomid:" << GetID() << ",creater_mid_:" << creater << ",card_payer_:" << payer;
}

void GameRoom::SetCreaterName(const std::string& name, const std::string& img) {
  creater_name_ = name;
  creater_img_ = img;
  FLOG(INFO) << "name:" << name << ", img:" << img;
}

void GameRoom::OnReqStartGame(PlayerInterface* player) {
  // Either state is enough to refuse, so a repeated start request neither announces the opening
  // twice nor touches the timers.
  if (room_state_ == emRoomState_Playing || game_state_ == Playing) {
    REFUSAL_LOG(player) << "room_state_ = RoomInterface::emRoomState_Playing || game_state_ = "
                           "RoomInterface::Playing";
    return;
  }
  if (static_cast<int>(player->GetUID()) != GetCreaterUID()) {
    REFUSAL_LOG(player) << "player->GetUID() != GetCreaterUID()";
    return;
  }
  // Ends the start window armed by FinishOpening; left running, it would dismiss a room already in
  // play. The game-time limit has its own timer id and goes on.
  CancelTimer(RoomTimerContext::DISMISS_TIMEOUT_TIMER, nullptr);
  room_state_ = emRoomState_Playing;
  proto::CProtoNotifyStartNewGame notice;
  notice.set_m_room_state(1);
  BroadMessage(proto::NotifyStartNewGame, &notice, nullptr);
  // Comes last, so that the room is already Playing and the players have been told before a hand
  // can begin.
  CheckCanStartGame();
}

void GameRoom::AnnounceOpening() {
  // The name is filled in before CREATE_ROOM is raised, so listeners can read it from the room. A
  // name set earlier is kept and saves the lookup.
  if (GetClubName().empty()) {
    std::string name = Player::get_club_name(GetCommPlayType()->m_club_id());
    SetClubName(name);
  }
  RaiseEvent(RoomListener::CREATE_ROOM, nullptr);
}

void GameRoom::FinishOpening() {
  AnnounceOpening();
  LogRoomBrief();
  // An official room does not wait for a creator's start request, so it gets no start window.
  if (GetOfficialClubRoom()) {
    room_state_ = emRoomState_Playing;
  } else {
    NewTimer(kStartWindowMs, RoomTimerContext::DISMISS_TIMEOUT_TIMER, nullptr);
  }
  // The option counts minutes: 90 gives 5,400,000 ms. The time runs from the opening, not from the
  // first hand, and applies to official rooms too.
  NewTimer(m_pb_playtype_.m_dezhou().m_game_time() * 60000L,
           RoomTimerContext::DISMISS_TIMEOUT_TIMER_V2, nullptr);
  NewTimer(1000, RoomTimerContext::DZ_ONE_SECOND, nullptr);
}

void GameRoom::SendRoundCount(PlayerInterface* player) {
  proto::CProtoNotifyRoundState notice;
  notice.set_m_curcircle(game_count_);
  notice.set_m_curmaxcircle(game_max_);
  if (player == nullptr) {
    BroadMessage(proto::NotifyRoundState, &notice, nullptr);
  } else {
    player->SendProto(proto::NotifyRoundState, &notice);
  }
}

void GameRoom::OnReady(PlayerInterface* player, proto::CProtoReqReady* req) {
  if (game_state_ != Waiting && game_state_ != Freezing) {
    REFUSAL_LOG(player) << "ASSERT (room_state_ != Waiting ). mid:=" << player->GetUID()
                        << ", room:=" << GetID() << ", room_state_:=" << game_state_;
    return;
  }
  Seat* seat = GetSeat(player->GetSeat());
  // The seat's records are read only after IsValidSeat has accepted it, so the order of the two
  // tests matters. The second test makes sure the seat holds this very player.
  if (!IsValidSeat(seat) || seat->data_->player_ != player) {
    LogReadyWithoutSeat(player);
    return;
  }
  const bool ready = req->m_ready() != 0;
  // Any nonzero request counts as ready, so a 2 after a 1 changes nothing and stops here without
  // another broadcast.
  if (seat->data_->status_.test(SeatData::emStatus_Ready) == ready) {
    LogReadyUnchanged(player, req->m_ready());
    return;
  }
  seat->data_->status_.set(SeatData::emStatus_Ready, ready);
  proto::CProtoRspReady rsp;
  rsp.set_m_pos(seat->no_);
  rsp.set_m_ready(req->m_ready());
  BroadMessage(proto::RspReady, &rsp, nullptr);
  // Also runs when a mark was just cleared; whether the remaining marks suffice is left to the
  // concrete room.
  CheckCanStartGame();
}
