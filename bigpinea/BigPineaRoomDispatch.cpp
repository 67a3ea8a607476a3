// Where the room's commands and timers go, the room-wide timer actions and the card reader.

#include <algorithm>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/PlayerInterface.h"

namespace {

// A handler (the room's own or a GameRoom member) whose request is of type Msg: a message of
// another type (or none) is logged and dropped, so no handler ever sees a null request.
template <typename Msg, auto Handler>
void Typed(BigPineaRoom* room, PlayerInterface* player, google::protobuf::Message* msg) {
  // A dynamic_cast of a null pointer gives null, so the one test below covers both a missing
  // message and one of another type.
  Msg* typed = dynamic_cast<Msg*>(msg);
  if (typed == nullptr) {
    FLOG_AS(ERROR, "OnMessage") << "roomid:" << room->GetID() << " unexpected message "
                                << (msg != nullptr ? msg->GetTypeName() : "(none)")
                                << " for " << Msg::descriptor()->full_name();
    return;
  }
  (room->*Handler)(player, typed);
}

// A handler (the room's own or a GameRoom member) that reads nothing of the request.
template <auto Handler>
void Plain(BigPineaRoom* room, PlayerInterface* player, google::protobuf::Message*) {
  (room->*Handler)(player);
}

// A handler that takes the request as it came.
template <void (BigPineaRoom::*Handler)(PlayerInterface*, google::protobuf::Message*)>
void Uncast(BigPineaRoom* room, PlayerInterface* player, google::protobuf::Message* msg) {
  (room->*Handler)(player, msg);
}

// The creator's start reads nothing of the request.
void StartRequest(BigPineaRoom* room, PlayerInterface* player, google::protobuf::Message*) {
  room->OnReqStartGame(player);
}

// OnReqPlayerSitUp answers an int the dispatch does not use.
void SitUpRequest(BigPineaRoom* room, PlayerInterface* player, google::protobuf::Message* msg) {
  // Makes the same check as Typed, so OnReqPlayerSitUp gets a request that is not null and is of
  // its own type.
  auto* req = dynamic_cast<proto::CProtoReqPlayerSitUp*>(msg);
  if (req == nullptr) {
    FLOG_AS(ERROR, "OnMessage") << "roomid:" << room->GetID() << " unexpected message for 350";
    return;
  }
  room->OnReqPlayerSitUp(player, req);
}

}  // namespace

// Maps a command to a plain function pointer. The wrappers Typed, Plain and Uncast give handlers
// of different signatures this one shape; a new handler needs a line here or OnMessage ignores its
// command. A command listed twice would keep just one of its lines, without an error.
const std::map<int, BigPineaRoom::CommandHandler>& BigPineaRoom::Commands() {
  // Built once, on the first call, and shared by every room, so the entries hold no room of their
  // own and get it as an argument.
  static const std::map<int, CommandHandler> table = {
      {proto::ReqReady, &Typed<proto::CProtoReqReady, &BigPineaRoom::OnReady>},
      {proto::ReqPlayerSitUp, &SitUpRequest},
      {proto::ReqTuoGuan, &Uncast<&BigPineaRoom::OnReqTuoGuan>},
      {proto::ReqStartNewGame, &StartRequest},
      {proto_bigpinea::ReqUserPlaceCards,
       &Typed<proto_bigpinea::CProtoReqUserPlaceCards, &BigPineaRoom::handlerPlayingPlaceCards>},
      {proto_bigpinea::ReqCardReader, &Plain<&BigPineaRoom::OnReqCardReader>},
      {proto_dezhou::ReqPauseGame, &Plain<&BigPineaRoom::OnPauseGame>},
      {proto_dezhou::ReqContinueGame,
       [](BigPineaRoom* room, PlayerInterface* player, google::protobuf::Message*) {
         // The false marks a resume asked for by a player; the end of a pause by timer 53 is the
         // other case.
         room->OnContinueGame(player, false);
       }},
      {proto_dezhou::ReqRoomPlayers, &Plain<&BigPineaRoom::OnRoomPlayers>},
      {proto_dezhou::ReqPlayerInfo,
       &Typed<proto_dezhou::CProtoReqPlayerInfo, &BigPineaRoom::OnReqPlayerInfo>},
      {proto_dezhou::ReqKickPlayer,
       &Typed<proto_dezhou::CProtoReqKickPlayer, &BigPineaRoom::OnReqKickPlayer>},
      {proto_dezhou::ReqGetHideCost, &Plain<&BigPineaRoom::OnReqGetHideCost>},
      {proto_bigpinea::ReqAddDelayTimeBP, &Plain<&BigPineaRoom::OnReqAddDelayTime>},
      {proto_bigpinea::ReqTextGuideBP,
       &Typed<proto_bigpinea::CProtoReqTextGuideBP, &BigPineaRoom::OnReqTextGuide>},
  };
  return table;
}

// Both dismissal kinds share one action, so whichever fires first sets the same flag. Each action
// takes a seat, even the room-wide ones that ignore it, so that one pointer type fits the whole
// table.
const std::map<int, BigPineaRoom::TimerAction>& BigPineaRoom::TimerActions() {
  static const std::map<int, TimerAction> table = {
      {RoomTimerContext::DISMISS_VOTE_TIMER, &BigPineaRoom::OnVoteTimeout},
      {RoomTimerContext::DISMISS_TIMEOUT_TIMER, &BigPineaRoom::OnDismissTimeout},
      {RoomTimerContext::DISMISS_TIMEOUT_TIMER_V2, &BigPineaRoom::OnDismissTimeout},
      {RoomTimerContext::DZ_ONE_SECOND, &BigPineaRoom::OnOneSecond},
      {RoomTimerContext::HANGE_UP_GAME, &BigPineaRoom::OnHangUpTimeout},
      {RoomTimerContext::BP_START_TIME, &BigPineaRoom::OnStartTimeout},
      {RoomTimerContext::BP_PLAYING_TIME, &BigPineaRoom::OnPlayingTimeout},
      {RoomTimerContext::FINAL_REPORT_DELAY, &BigPineaRoom::OnFinalReportDelay},
      {RoomTimerContext::BP_PREREADY_TIME, &BigPineaRoom::OnPrereadyTimeout},
      {RoomTimerContext::BP_READY_TIME, &BigPineaRoom::OnReadyTimeout},
      {RoomTimerContext::PAUSE_GAME, &BigPineaRoom::OnPauseTimeout},
  };
  return table;
}

int BigPineaRoom::OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) {
  // A result of 0 means the common layer has dealt with the command. It is asked first, so a line
  // in Commands() takes effect only for commands that layer does not take.
  if (GameRoom::OnMessage(player, cmd, msg) == 0) return 0;
  auto handler = Commands().find(cmd);
  if (handler != Commands().end()) handler->second(this, player, msg);
  return 0;
}

void BigPineaRoom::OnTimer(std::shared_ptr<vantor2::timer2::TimerContext> ctx) {
  // The queue hands over the general context type; only an EventTimerContext carries the kind and
  // the seat read below. Another context, or a kind without a line in the table, is dropped
  // without a log line.
  auto* timer = dynamic_cast<EventTimerContext*>(ctx.get());
  if (timer == nullptr) return;
  auto action = TimerActions().find(timer->type_);
  if (action != TimerActions().end()) (this->*(action->second))(timer->seat_);
}

void BigPineaRoom::OnVoteTimeout(Seat*) {
  BroadDismissStatus(emDismiss_TimeOut, 0);
  DismissSucc();
}

void BigPineaRoom::OnDismissTimeout(Seat*) {
  // Set before the test below, because during a hand this flag is the only trace the timer leaves.
  // The room is then dismissed later, once the hand is over, instead of with chips still at stake.
  clear_room_time_out = true;
  if (game_state_ == Playing || game_state_ == Freezing) return;  // the hand ends first
  BroadDismissStatus(emDismiss_TimeOut, 0);
  DismissSucc();
}

void BigPineaRoom::OnFinalReportDelay(Seat*) {
  // Sends the stored dismiss_result_ rather than a time-out, since the outcome was already settled
  // when this delay began.
  BroadDismissStatus(dismiss_result_, 0);
  DismissSucc();
}

void BigPineaRoom::OnOneSecond(Seat*) {
  // Must come before the return below: it also arms the next tick, so skipping it between hands
  // would stop the one-second timer for good.
  CheckTimeOutScoreBoard();
  if (game_state_ != Playing) return;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    // NewIsValidSeat vouches for the seat's records and its player, which is why data_ and player_
    // are used without further checks. A seat that sits the hand out gets nothing for this second.
    if (NewIsValidSeat(*it)) sendAddTaskValue(static_cast<int>(it->data_->player_->GetUID()), 1, 1);
  }
}

void BigPineaRoom::OnHangUpTimeout(Seat* seat) {
  // The seat may have been emptied between arming the timer and its firing, so each pointer is
  // tested before the next is followed.
  if (seat == nullptr || seat->data_ == nullptr || seat->data_->player_ == nullptr) return;
  // SitUp may put the stand-up off until the hand ends; its result is not used here, so nobody is
  // told of a refusal.
  SitUp(seat->data_->player_, 0);
}

void BigPineaRoom::OnReqCardReader(PlayerInterface* asker) {
  if (asker == nullptr) return;
  std::map<int, Cards> by_suit;
  // Starts from the cards in the generator; the loop below adds the hands of other seats that are
  // still hidden from the asker.
  for (const CardPtr& card : poker_card_generator_.cards_) by_suit[card->getSuit()].push_back(card);
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!IsValidSeat(*it) || it->data_->player_->GetSeat() == 0) continue;
    // The asker knows his own cards, and a seat whose handler_show_card is set is left out as a
    // whole. An asker without a seat has number 0, which matches no seat as they count from 1, so
    // he gets every hidden hand.
    if (it->no_ == asker->GetSeat() || it->poker_data_->m_data_bp.handler_show_card) continue;
    // Uses find because the index operator would add an empty hand to seat_hs for a seat that was
    // not dealt in.
    auto hs = seat_hs.find(it->no_);
    if (hs == seat_hs.end()) continue;
    for (const CardPtr& card : hs->second.GetHandCard()) by_suit[card->getSuit()].push_back(card);
  }
  proto_bigpinea::CProtoRspCardReader rsp;
  // The map walks the suits in ascending order, and a suit with no hidden card has no entry, so it
  // is absent from the answer rather than sent with a count of 0.
  for (auto& [suit, cards] : by_suit) {
    // By face, so that the list tells neither the deck's order nor whose hand holds a card.
    std::sort(cards.begin(), cards.end(),
              [](const CardPtr& a, const CardPtr& b) { return a->getFace() < b->getFace(); });
    auto* item = rsp.add_m_cardssuit();
    item->set_m_suit(suit);
    // Equals the number of names added below; hidden cards of faces 11, 1 and 7 go out as 1, 7, 11
    // with a count of 3.
    item->set_m_suitcount(static_cast<int>(cards.size()));
    for (const CardPtr& card : cards) item->add_m_suitcards(card->getName());
  }
  asker->SendProto(proto_bigpinea::RspCardReader, &rsp);
}
