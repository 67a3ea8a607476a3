/*
 * Sets up a hundred-player room and routes the commands and timer expiries that reach it to the
 * methods that serve them. Init binds the timer handler and looks up the play type's entry, so
 * InitGlobalPlayCfg has to run before it and CreateRoom after it. CreateRoom resets the session
 * and arms the ready timer, whose expiry comes back through OnTimer and starts the round cycle.
 */
#include "hundred/HundredRoom.h"

#include "Common/dezhou.pb.h"
#include "Common/func_log.h"

// Shared by the rooms, which keep pointers to its entries from Init on, so an entry must not be
// erased while a room lives.
std::map<int, HundredRoom::PlayDiffCfg> HundredRoom::s_play_cfgs_;

void HundredRoom::InitGlobalPlayCfg() {
  PlayDiffCfg cfg;
  cfg.max_players = 3;
  s_play_cfgs_[kPlayType] = cfg;
}

HundredRoom::HundredRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                         RoomTimer* room_timer)
    : GameRoom(roomid, cfg, ios, room_timer) {}

// The seats own their records (Seat's unique pointers), so nothing is left to free here.
HundredRoom::~HundredRoom() = default;

void HundredRoom::Init(KickCallBackFun& call, TaskSystem* /*task_system*/) {
  event_alarm_handler_ = [this](std::shared_ptr<vantor2::timer2::TimerContext> ctx) {
    OnTimer(ctx);
  };
  table_->CreateSeatRecords();
  GameRoom::Init(call);
  auto cfg = s_play_cfgs_.find(roomcfg_.type_id_);
  // An unregistered play type leaves a null pointer; find, unlike operator[], adds no empty entry
  // for it.
  play_cfg_ = cfg == s_play_cfgs_.end() ? nullptr : &cfg->second;
  loadBaseConfig();
}

void HundredRoom::CreateRoom(int robot_count, int creater_mid, bool limit_free) {
  FLOG(INFO) << "creater_mid_ = " << creater_mid;
  GenerateDeskID();
  ResetPlayerMax();
  proto::CProtoDeZhouOption* room_options = m_pb_playtype_.mutable_m_dezhou();
  room_options->set_m_think_time(kThinkTime);
  cur_op_time = kThinkTime;
  SetCostRate(GetCommPlayType()->m_cost_rate());
  game_max_ = 0;
  game_count_ = 0;
  creater_mid_ = creater_mid;
  limit_free_ = limit_free;
  robot_count_ = robot_count;
  last_use_time_ = static_cast<int>(Now());
  create_room_time_ = Now();
  // Has to be set before the settings and personas are read below, as both are chosen by the
  // room's money type.
  gold_type_ = room_options->m_gold_type();
  game_state_ = Waiting;
  room_state_ = emRoomState_Wait;
  game_stpe_ = emGs_Wait;
  AnnounceOpening();
  InitGameConfig();
  LoadSysDealerInfo();
  NewTimer(kReadyMs, RoomTimerContext::BP_READY_TIME, nullptr);
}

int HundredRoom::OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) {
  if (player == nullptr) {
    FLOG(ERROR) << "roomid:" << GetID() << " player ==  null";
    return 0;
  }
  // A result of 0 ends the handling here, so the switch sees only commands the base class did not
  // take.
  if (GameRoom::OnMessage(player, cmd, msg) == 0) return 0;
  switch (cmd) {
    case proto_hundred::ReqUserBetting:
      // A message of another type casts to null, and the request is dropped without an answer.
      if (auto* req = dynamic_cast<proto_hundred::CProtoReqUserBetting*>(msg)) {
        OnReqUserBetting(player, req);
      }
      break;
    case proto_hundred::ReqHistoryList:
      OnReqHistoryList(player);
      break;
    case proto_hundred::ReqPrizeHistoryList:
      OnReqPrizeHistoryList(player);
      break;
    case proto_dezhou::ReqRoomPlayers:
      OnRoomPlayers(player);
      break;
    case proto_dezhou::ReqGetHideCost:
      OnReqGetHideCost(player);
      break;
    case proto_dezhou::ReqPlayerInfo:
      if (auto* req = dynamic_cast<proto_dezhou::CProtoReqPlayerInfo*>(msg)) {
        OnReqPlayerInfo(player, req);
      }
      break;
    case proto_hundred::ReqGetUpDealList:
      OnReqGetUpDealList(player);
      break;
    case proto_hundred::ReqApplyUpDeal:
      OnReqApplyUpDeal(player);
      break;
    case proto_hundred::ReqApplyDownDeal:
      OnReqApplyDownDeal(player);
      break;
    default:
      break;  // the test-card commands and anything unknown are ignored
  }
  return 0;
}

void HundredRoom::OnTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx) {
  // The cast is unchecked: whatever context reaches this handler must be a RoomTimerContext.
  const auto& timer = static_cast<const RoomTimerContext&>(*ctx);
  switch (timer.type_) {
    case RoomTimerContext::BP_READY_TIME:
      CheckCanStartGame();
      break;
    case RoomTimerContext::BP_START_TIME:
      StartTimeOut();
      break;
    case RoomTimerContext::BP_PLAYING_TIME:
      PlayingTimeOut();
      break;
    case RoomTimerContext::DZ_ONE_SECOND:
      UpdatePlayerBet();
      // The tick can also fire outside play, and then no member's task progress is advanced.
      if (game_state_ == Playing) {
        for (const auto& [mid, member] : all_players_) sendAddTaskValue(mid, 1, 1);
      }
      break;
    case RoomTimerContext::BP_PREREADY_TIME:
      HandlerPreready();
      break;
    default:
      break;
  }
}

