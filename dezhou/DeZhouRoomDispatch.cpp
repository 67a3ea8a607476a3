// Start-up, the command table and the timer table of the hold'em room. Each concern adds its
// commands and timers to the two tables here, one line each.

#include <glog/logging.h>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "poker/EvaluatorFactory.h"
#include "src/PlayerInterface.h"

namespace {

// A handler of a command that carries a message of type Req. The server core parses every
// command into its registered type; a message of another type (or none) is a routing fault
// and is dropped with an ERROR line rather than misread.
template <typename Req, typename R, typename Room>
DeZhouRoom::CommandHandler Takes(R (Room::*handler)(PlayerInterface*, Req*)) {
  return [handler](DeZhouRoom* room, PlayerInterface* player, google::protobuf::Message* msg) {
    Req* req = dynamic_cast<Req*>(msg);
    if (req == nullptr) {
      FLOG(ERROR) << "roomid:" << room->GetID() << ",mid:" << player->GetUID()
                  << ",message is not a " << Req::descriptor()->full_name();
      return;
    }
    (room->*handler)(player, req);
  };
}

}  // namespace

void DeZhouRoom::Init(KickCallBackFun& call, TaskSystem* /*task_system*/) {
  event_alarm_handler_ = [this](std::shared_ptr<vantor2::timer2::TimerContext> ctx) {
    OnTimer(ctx);
  };
  table_->CreateSeatRecords();
  GameRoom::Init(call);
  play_cfg_ = PlayCfg(roombasecfg_.type_id_);
  logic_ = GameLogicFactory::GetLogic(roombasecfg_.type_id_);
}

const std::map<int, DeZhouRoom::CommandHandler>& DeZhouRoom::Commands() {
  static const std::map<int, CommandHandler> commands = {
      // entering, seating and leaving
      {proto::ReqPlayerSitUp, Takes(&DeZhouRoom::OnReqPlayerSitUp)},
      // room queries and kicks
      {proto_dezhou::ReqRoomPlayers,
       [](DeZhouRoom* r, PlayerInterface* p, google::protobuf::Message*) { r->OnRoomPlayers(p); }},
      {proto_dezhou::ReqPlayerInfo, Takes(&DeZhouRoom::OnReqPlayerInfo)},
      {proto_dezhou::ReqKickPlayer, Takes(&DeZhouRoom::OnReqKickPlayer)},
      // hand history, collections, hiding and gifts
      {proto_dezhou::ReqTextGuide, Takes(&DeZhouRoom::OnReqTextGuide)},
      {proto_dezhou::ReqGetHideCost, Takes(&DeZhouRoom::OnReqGetHideCost)},
      // hand start
      {proto::ReqReady, Takes(&DeZhouRoom::OnReady)},
      {proto::ReqStartNewGame,
       [](DeZhouRoom* r, PlayerInterface* p, google::protobuf::Message*) { r->OnReqStartGame(p); }},
      // player actions, pre-actions, pause and extension
      {proto_dezhou::ReqDoubleDZ, Takes(&DeZhouRoom::OnRaise)},
      {proto_dezhou::ReqFlowDZ,
       [](DeZhouRoom* r, PlayerInterface* p, google::protobuf::Message*) { r->OnCall(p, false); }},
      {proto_dezhou::ReqGiveUpDZ,
       [](DeZhouRoom* r, PlayerInterface* p, google::protobuf::Message*) {
         r->OnFold(p, 1, false);
       }},
      {proto_dezhou::ReqPreOprationDZ, Takes(&DeZhouRoom::OnPreOperation)},
      {proto_dezhou::ReqPauseGame,
       [](DeZhouRoom* r, PlayerInterface* p, google::protobuf::Message*) {
         r->OnPauseGame(p, false);
       }},
      {proto_dezhou::ReqContinueGame,
       [](DeZhouRoom* r, PlayerInterface* p, google::protobuf::Message*) {
         r->OnContinueGame(p, false);
       }},
      {proto_dezhou::ReqAddDelayTime,
       [](DeZhouRoom* r, PlayerInterface* p, google::protobuf::Message*) {
         r->OnReqAddDelayTime(p);
       }},
      // shown cards
      {proto_dezhou::ReqShowFoldCard, Takes(&DeZhouRoom::OnReqShowFoldCard)},
      // insurance and the remaining board
      {proto_dezhou::ReqBuyInsurance, Takes(&DeZhouRoom::OnReqBuyInsurance)},
      {proto_dezhou::ReqShowRemainCard,
       [](DeZhouRoom* r, PlayerInterface* p, google::protobuf::Message*) {
         r->OnReqShowRemainCard(p);
       }},
  };
  return commands;
}

int DeZhouRoom::OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) {
  if (player == nullptr) {
    FLOG(ERROR) << "roomid:" << GetID() << " player ==  null";
    return 0;
  }
  if (GameRoom::OnMessage(player, cmd, msg) == 0) return 0;
  const auto& commands = Commands();
  auto it = commands.find(cmd);
  if (it != commands.end()) it->second(this, player, msg);
  return 0;
}

const std::map<int, DeZhouRoom::TimerHandler>& DeZhouRoom::Timers() {
  static const std::map<int, TimerHandler> timers = {
      // dismissal and the room's lifetime
      {RoomTimerContext::DISMISS_VOTE_TIMER, [](DeZhouRoom* r, Seat*) { r->OnVoteTimer(); }},
      {RoomTimerContext::DISMISS_TIMEOUT_TIMER,
       [](DeZhouRoom* r, Seat*) { r->OnDismissTimeOut(); }},
      {RoomTimerContext::DISMISS_TIMEOUT_TIMER_V2,
       [](DeZhouRoom* r, Seat*) { r->OnDismissTimeOut(); }},
      {RoomTimerContext::FINAL_REPORT_DELAY,
       [](DeZhouRoom* r, Seat*) {
         r->BroadDismissStatus(r->GetDismissResult(), 0);
         r->DismissSucc();
       }},
      // buy-in applications and task progress
      {RoomTimerContext::DZ_ONE_SECOND, [](DeZhouRoom* r, Seat*) { r->OnOneSecond(); }},
      // the hand's flow: the next hand, the first turn, the board's delay, the turn clock,
      // the run-out, the fold-out's wait and the pause's end
      {RoomTimerContext::AUTO_READY,
       [](DeZhouRoom* r, Seat*) {
         r->game_state_ = Waiting;
         r->CheckCanStartGame();
       }},
      {RoomTimerContext::DZ_START_DELAY, [](DeZhouRoom* r, Seat*) { r->GoToNextPlayer(); }},
      {RoomTimerContext::PUSH_CARD_DELAY,
       [](DeZhouRoom* r, Seat*) { r->SendPlayerOp(r->activeplayer_, false); }},
      {RoomTimerContext::DZ_AUTO_FLOW, [](DeZhouRoom* r, Seat*) { r->OnTurnTimeOut(false); }},
      {RoomTimerContext::DZ_AUTO_GIVEUP, [](DeZhouRoom* r, Seat*) { r->OnTurnTimeOut(true); }},
      {RoomTimerContext::SHOW_CARD_DELAY,
       [](DeZhouRoom* r, Seat*) {
         r->ShowGame();
         r->ArmTimer(kSettleDelayMs, RoomTimerContext::DZ_CAL_DELAY);
       }},
      {RoomTimerContext::DZ_SHOW_DELAY, [](DeZhouRoom* r, Seat*) { r->OnFoldShowDelay(); }},
      {RoomTimerContext::PAUSE_GAME,
       [](DeZhouRoom* r, Seat*) { r->OnContinueGame(nullptr, true); }},
      // insurance: the window, a leader's time, the next offer
      {RoomTimerContext::INSURE_SHOWCARD, [](DeZhouRoom* r, Seat*) { r->OnInsureShowCard(); }},
      {RoomTimerContext::BUY_INSURE, [](DeZhouRoom* r, Seat* s) { r->OnBuyInsureTimeOut(s); }},
      {RoomTimerContext::INSURE_NOTIFY_DEALY,
       [](DeZhouRoom* r, Seat*) { r->OnInsureNotifyDelay(); }},
      // seats on hold and robots
      {RoomTimerContext::HANGE_UP_GAME, [](DeZhouRoom* r, Seat* s) { r->OnHangUpTimeOut(s); }},
      // settlement
      {RoomTimerContext::DZ_CAL_DELAY, [](DeZhouRoom* r, Seat*) { r->SettleRound(); }},
      {RoomTimerContext::ROBOT_DELAY_SITDOWN,
       [](DeZhouRoom* r, Seat*) { r->RobotDelaySitDown(); }},
  };
  return timers;
}

void DeZhouRoom::OnTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx) {
  auto* timer = dynamic_cast<EventTimerContext*>(ctx.get());
  if (timer == nullptr) return;
  const auto& timers = Timers();
  auto it = timers.find(timer->type_);
  if (it != timers.end()) it->second(this, timer->seat_);
}

void DeZhouRoom::OnVoteTimer() {
  BroadDismissStatus(emDismiss_TimeOut, 0);
  DismissSucc();
}

void DeZhouRoom::OnDismissTimeOut() {
  clear_room_time_out_ = true;
  if (game_state_ == Playing || game_state_ == Freezing) return;  // the hand's end ends the room
  BroadDismissStatus(emDismiss_TimeOut, 0);
  DismissSucc();
}

void DeZhouRoom::OnOneSecond() {
  CheckTimeOutScoreBoard();
  if (game_state_ != Playing) return;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    PlayerInterface* player = it->data_->player_;
    if (!IsRobot(player)) sendAddTaskValue(static_cast<int>(player->GetUID()), 1, 1);
  }
}

void DeZhouRoom::OnHangUpTimeOut(Seat* seat) {
  MaJiangSeatData* data = GetSeatData(seat);
  if (data == nullptr || data->player_ == nullptr) return;
  PlayerInterface* player = data->player_;
  if (IsRobot(player)) {
    RobotSitDown(player, static_cast<int>(GetMinGold().GetValue()));
  } else {
    SitUp(player, 0);
  }
}
