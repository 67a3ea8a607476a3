// The turns of a street, placing the dealt cards with their checks, showing placements, the seat
// views every card message uses, time-outs and hosting.

#include <cmath>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "poker/CardFactory.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"

namespace {
constexpr long kAutoDelayMs = 500;  // a placed or hosted seat's turn
// The size of a complete placement, for ordinary seats too: five cards in round 1 and two in each
// of four later rounds make 13.
constexpr int kFantasyCards = 13;

// Compares names, not pointers, so two separate CardPtr objects for the same card match.
bool HasCardNamed(const Cards& cards, const std::string& name) {
  for (const CardPtr& card : cards) {
    if (card->getName() == name) return true;
  }
  return false;
}
}  // namespace

// Callers need only test the result for null: a missing player and a seat that fails
// NewIsValidSeat both give it. The function argument puts the caller's name in the log line.
Seat* BigPineaRoom::PlayingSeat(PlayerInterface* player, const char* function) {
  if (player == nullptr) {
    FLOG_AS(ERROR, function) << " Roomid:" << GetID() << " player is null";
    return nullptr;
  }
  Seat* seat = GetSeat(player->GetSeat());
  if (!NewIsValidSeat(seat)) {
    REFUSAL_LOG_AS(player, function) << " Roomid:" << GetID() << " seat is null";
    return nullptr;
  }
  return seat;
}

// In seconds. Without room options it is 0, which leaves an ordinary turn the 5 extra seconds
// added in SendPlayerOp and a fantasy turn none.
int BigPineaRoom::ThinkTime() const {
  return room_options_ != nullptr ? room_options_->m_think_time() : 0;
}

// op_time is the number of seconds the table is told, while timer_ms is the real wait; they differ
// for a placed or hosted seat. The entry in seatOptionTime is what marks the seat as on turn, and
// EndTurn removes it together with the timer.
void BigPineaRoom::StartTurn(Seat* seat, int op_time, long timer_ms) {
  seat->poker_data_->m_data_bp.StartOpTime = static_cast<int>(Now());
  seatOptionTime[seat->no_] = op_time;
  NewTimer(timer_ms, RoomTimerContext::BP_PLAYING_TIME, seat);
}

void BigPineaRoom::SendTurnNotice(Seat* seat) {
  proto_bigpinea::CProtoRspUserOperationBP op;
  op.set_m_curop(0);
  op.set_mid(static_cast<int>(seat->data_->player_->GetUID()));
  op.set_seatno(seat->no_);
  seat->data_->player_->SendProto(proto_bigpinea::RspUserOperationBP, &op);
}

// Opens the turn of the given seat, and of waiting fantasy seats when their time has come, then
// announces the turns to the table. Besides GoToNextPlayer, OnReqTuoGuan calls it to restart a
// turn already open.
void BigPineaRoom::SendPlayerOp(int iSeatNo) {
  if (room_state_ != emRoomState_Playing || game_state_ != Playing) return;
  const int think = ThinkTime();
  int op_time = think + 5;
  const int ordinary = GetNotFantasyPlayers();
  // With one ordinary seat the round doesn't matter. With two ordinary seats and one fantasy seat,
  // the fantasy seat waits for round 4, in step with fantasy_deferred in handlerPlayingPlaceCards,
  // which refuses its cards in rounds 1 to 3.
  if (ordinary == 1 || (m_iCurrentRound == 4 && ordinary == 2 && fantasy_count == 1)) {
    // Fantasy seats act beside the last ordinary turns.
    for (auto it = table_->begin(); it != table_->end(); ++it) {
      if (!NewIsValidSeat(*it)) continue;
      const DataOfBigPinea& bp = it->poker_data_->m_data_bp;
      // This runs again on later turns, so a fantasy seat already on turn or already placed is
      // passed over; otherwise its clock would start afresh each time.
      if (bp.fantasy <= 0 || seatOptionTime.count(it->no_) != 0 || bp.handler_round_flag) continue;
      SendTurnNotice(*it);
      op_time = think * 5;
      StartTurn(*it, op_time, op_time * 1000L);
    }
  }
  Seat* seat = GetSeat(iSeatNo);
  if (NewIsValidSeat(seat)) {
    const DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
    // A seat that placed ahead of its turn has nothing left to choose, so it gets no notice, but
    // its turn is still opened below to have the cards shown.
    if (!bp.handler_round_flag && !bp.handler_show_card) {
      op_time = think + 5;
      SendTurnNotice(seat);
    }
    const bool automatic = bp.handler_round_flag ||
                           seat->data_->seat_state_ == SeatData::emStatus_TuoGuan;
    if (bp.fantasy > 0) op_time = think * 5;
    // With a think time of 20, an ordinary seat is given 25 seconds and a fantasy seat 100. A
    // placed or hosted seat is announced with the same figure, but its timer fires after 500 ms
    // and playing_timeout finishes the turn.
    StartTurn(seat, op_time, automatic ? kAutoDelayMs : op_time * 1000L);
  }
  if (seatOptionTime.empty()) return;
  proto_bigpinea::CProtoNotifyCurrentSeatBP notice;
  const time_t now = Now();
  for (const auto& [no, seconds] : seatOptionTime) {
    Seat* on_turn = GetSeat(no);
    // A turn that began in an earlier second is left out, so the notice does not give its full
    // time again.
    if (!NewIsValidSeat(on_turn) || on_turn->poker_data_->m_data_bp.StartOpTime < now) continue;
    auto* item = notice.add_m_optionseat();
    item->set_m_iseatno(no);
    item->set_m_ioptime(seconds);
    FillTurnPrice(on_turn->data_->player_, item);
  }
  BroadMessage(proto_bigpinea::NotifyCurrentSeatBP, &notice, nullptr);
}

// Passes the turn on, or ends the round when it comes back to start_seat. An activeplayer_ of 0
// means no seat is active, both before and after the step.
void BigPineaRoom::GoToNextPlayer() {
  if (room_state_ != emRoomState_Playing || game_state_ != Playing || activeplayer_ == 0) {
    FLOG(ERROR) << " room_state_:" << room_state_ << " game_state_:" << game_state_
                << " activeplayer_:" << activeplayer_;
    return;
  }
  activeplayer_ = GetNextValidSeat(activeplayer_, true);
  if (activeplayer_ == 0) {
    FLOG(ERROR) << "activeplayer_:0";
    return;
  }
  // If the seats follow each other as 3, 5, 1 and start_seat is 3, the step from 1 back to 3 means
  // that all have had their turn, so the next round is dealt.
  if (activeplayer_ != start_seat) {
    SendPlayerOp(activeplayer_);
  } else {
    SetBettingRound();
  }
}

// Clears the last round's flags, advances the counter and deals, in that order. No turn opens
// here: the BP_START_TIME timer, set without a seat because it belongs to the whole room, follows
// the deal.
void BigPineaRoom::SetBettingRound() {
  RestPlayerRoundFlag();
  ++m_iCurrentRound;
  GenCardsWithLuck(false);
  // GoToNextPlayer compares against this seat to find the end of the round.
  start_seat = GetNextValidSeat(dealer_, true);
  NewTimer(StartDelayMs(), RoomTimerContext::BP_START_TIME, nullptr);
}

void BigPineaRoom::RestPlayerRoundFlag() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    DataOfBigPinea& bp = it->poker_data_->m_data_bp;
    if (bp.fantasy > 0) continue;  // a fantasy seat keeps its deal and flags
    // From round 2 an ordinary seat gets three cards, places two and discards one, which is what
    // the checks in handlerPlayingPlaceCards expect.
    bp.handler_count = 3;
    // If these two flags stayed set, the seat's next placement would be refused as a repeat.
    bp.handler_round_flag = false;
    bp.handler_show_card = false;
    bp.handler_cards.clear();
  }
}

// Takes a player's own choice of rows. The counts, the game state and the cards are checked first;
// the seat's flags, hosting state and offline count change only after the last check. A refusal is
// logged and returns without a reply.
void BigPineaRoom::handlerPlayingPlaceCards(PlayerInterface* player,
                                            proto_bigpinea::CProtoReqUserPlaceCards* msg) {
  Seat* seat = PlayingSeat(player, "handlerPlayingPlaceCards");
  if (seat == nullptr) return;
  DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
  const int items = msg->m_roadcards_size();
  const int ordinary = GetNotFantasyPlayers();
  // With two ordinary seats and a single fantasy seat, the fantasy seat may not place before round
  // 4, the round in which SendPlayerOp opens its turn.
  const bool fantasy_deferred = fantasy_count == 1 && m_iCurrentRound >= 1 &&
                                m_iCurrentRound <= 3 && ordinary == 2;
  if (bp.fantasy > 0 && (items != kFantasyCards || fantasy_deferred)) {
    REFUSAL_LOG(player) << " uid:" << player->GetUID() << " seatid:" << seat->no_
                        << " m_iCurrentRound:" << m_iCurrentRound << " m_roadcards_size:" << items
                        << " fantasy_count:" << fantasy_count << " fantasy:" << bp.fantasy
                        << " NotFantasyCount:" << ordinary;
    return;
  }
  if (bp.fantasy <= 0 && ((m_iCurrentRound == 1 && items != 5) ||
                          (m_iCurrentRound >= 2 && items != 2))) {
    REFUSAL_LOG(player) << " uid:" << player->GetUID() << " seatid:" << seat->no_
                        << " m_iCurrentRound:" << m_iCurrentRound << " m_roadcards_size:" << items
                        << " fantasy:" << bp.fantasy;
    return;
  }
  if (betting_round_ != BettingRound::Playing || game_state_ != Playing ||
      room_state_ != emRoomState_Playing) {
    REFUSAL_LOG(player) << " Roomid:" << GetID()
                        << " betting_round_:" << static_cast<int>(betting_round_)
                        << " game_state:" << game_state_ << " room_state:" << room_state_;
    return;
  }
  // An ordinary seat places once a round. RestPlayerRoundFlag leaves a fantasy seat's flags alone,
  // so its one placement stands through the later rounds.
  if (bp.handler_round_flag || bp.handler_show_card) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << player->GetUID()
                        << " seatid:" << seat->no_
                        << " handler_round_flag:" << bp.handler_round_flag
                        << " handler_show_card:" << bp.handler_show_card;
    return;
  }
  RoadCardsMap rows;
  for (const proto_bigpinea::CProtoRoadCards& item : msg->m_roadcards()) {
    if (item.m_roadid() < 1 || item.m_roadid() > 3) {
      REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << player->GetUID()
                          << " roadid:" << item.m_roadid();
    }
    CardPtr card = CardFactory::MakePokerCard(item.m_card());
    if (!card) {
      // A text that names no card can never match a dealt one.
      REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << player->GetUID()
                          << " no card named:" << item.m_card();
      return;
    }
    rows[item.m_roadid()].push_back(card);
  }
  auto hs = seat_hs.find(seat->no_);
  if (hs == seat_hs.end()) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << player->GetUID()
                        << " seatid:" << seat->no_
                        << "seat_hs.find(player->GetSeat()) == seat_hs.end()";
    return;
  }
  HandStrengthBp& hand = hs->second;
  const int checked = hand.CheckSelectCards(rows);
  if (checked < 0) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << "check cards ret:" << checked;
    return;
  }
  Cards discards;
  const int left = hand.FindDiscards(rows, discards);
  // In round 1 all five cards must go into rows, so nothing may be left. Later, two of three are
  // placed and one is left; more than one is refused.
  if (bp.fantasy <= 0 && ((m_iCurrentRound == 1 && left != 0) || left > 1)) {
    REFUSAL_LOG(player) << " Roomid:" << GetID() << " uid:" << player->GetUID()
                        << " seatid:" << seat->no_ << " m_iCurrentRound:" << m_iCurrentRound
                        << " dis_cards_len:" << left << " fantasy:" << bp.fantasy;
    return;
  }
  // The deal must be fully accounted for: a fantasy seat dealt 14 cards places 13 and leaves 1,
  // and 13 + 1 equals handler_count.
  if (bp.fantasy > 0 && (fantasy_deferred || bp.handler_count != kFantasyCards + left)) {
    REFUSAL_LOG(player) << " uid:" << player->GetUID() << " seatid:" << seat->no_
                        << " m_iCurrentRound:" << m_iCurrentRound
                        << " fantasy_count:" << fantasy_count << " dis_cards_len:" << left
                        << " handler_count:" << bp.handler_count << " fantasy:" << bp.fantasy;
    return;
  }
  hand.AddSelectCards(rows);
  // Placing cards by hand ends hosting and clears the count of missed turns, so the next turn gets
  // its full time.
  if (seat->data_->seat_state_ == SeatData::emStatus_TuoGuan) {
    seat->data_->seat_state_ = SeatData::emStatus_SitDown;
  }
  if (player->get_offline_count() > 0) player->set_offline_count(0);
  Evaluate(&hand);
  // Must be set before the call below, since GetSelectCardsFinishCount skips a seat without it and
  // the finish would go unseen.
  bp.handler_round_flag = true;
  // An ordinary seat on turn shows its cards to all at once. One that placed early only gets its
  // own confirmation; when its turn comes, the short timer shows the cards. Fantasy seats take the
  // private path too.
  const bool on_turn = seatOptionTime.count(seat->no_) != 0 && bp.fantasy <= 0;
  handlerPlayingShowCards(player, on_turn ? 0 : 1);
}

// The log line carries the name of handlerPlayingPlaceCards even when HandlerHosting is the
// caller.
void BigPineaRoom::Evaluate(HandStrengthBp* hand) {
  hand->analysis();
  hand->CheckSelfExplode();
  FLOG_AS(INFO, "handlerPlayingPlaceCards") << "roomid:" << GetID() << " " << hand->debug();
}

// The timer is cancelled only if the seat was on turn, so calling this for another seat changes
// nothing.
void BigPineaRoom::EndTurn(Seat* seat) {
  if (seatOptionTime.erase(seat->no_) != 0) {
    CancelTimer(RoomTimerContext::BP_PLAYING_TIME, seat);
  }
}

void BigPineaRoom::ShowPlacement(Seat* seat) {
  // Set before packing: while it is false, PackShowCard withholds the current deal from the view
  // for others, and the broadcast would lack the new cards.
  seat->poker_data_->m_data_bp.handler_show_card = true;
  proto_bigpinea::CProtoNotifyUserPlaceCards notice;
  PackShowCard(seat->data_->player_, notice.mutable_m_stinfo(), kOthersView);
  BroadMessage(proto_bigpinea::NotifyUserPlaceCards, &notice, nullptr);
  LogAction(2, seat->no_, &notice.m_stinfo(), nullptr, nullptr);
  for (const auto& [mid, watcher] : all_players_) OnReqCardReader(watcher);
}

// Follows a placement, whether made by hand, by hosting or earlier and now due. A flag of 1
// confirms to the player alone and 0 shows the table, except that a fantasy seat is kept private
// in both cases. Then it reveals the fantasy hands if due, and ends the game or passes the turn.
void BigPineaRoom::handlerPlayingShowCards(PlayerInterface* player, int flag) {
  Seat* seat = PlayingSeat(player, "handlerPlayingShowCards");
  if (seat == nullptr) return;
  DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
  if (flag == 1 || bp.fantasy > 0) {
    if (bp.fantasy > 0) {
      // Held back here until every fantasy seat has placed and all hands are complete, then shown
      // together below.
      fantasy_last_show.insert(seat->no_);
      EndTurn(seat);
    }
    proto_bigpinea::CProtoRspUserPlaceCards rsp;
    PackShowCard(player, rsp.mutable_m_stinfo(), kOwnView);
    player->SendProto(proto_bigpinea::RspUserPlaceCards, &rsp);
    OnReqCardReader(player);
  } else {
    EndTurn(seat);
    ShowPlacement(seat);
  }
  // With three live players, one of them fantasy, the set must hold one seat and all three must
  // have 13 placed cards. A fantasy hand thus stays hidden while an ordinary seat still has cards
  // to come.
  if (fantasy_count > 0 && static_cast<int>(fantasy_last_show.size()) == fantasy_count &&
      GetSelectCardsFinishCount() == liveplayers_) {
    for (int no : fantasy_last_show) {
      Seat* fantasy_seat = GetSeat(no);
      if (NewIsValidSeat(fantasy_seat)) ShowPlacement(fantasy_seat);
    }
  }
  // Checked before the turn moves on, so that a finished game neither opens another turn nor deals
  // another round.
  if (isGameOver()) {
    OnGameOver(true);
    return;
  }
  // An early ordinary placement has not been shown, so it must not move the turn. When all seats
  // are fantasy there is no ordinary seat to drive the round, and the active seat's placement does
  // it instead.
  if ((bp.fantasy <= 0 && bp.handler_show_card) || (all_fantasy && seat->no_ == activeplayer_)) {
    GoToNextPlayer();
  }
}

// Counts the seats that have placed and whose rows hold all 13 cards. An ordinary seat that has
// merely finished the current round is not counted.
int BigPineaRoom::GetSelectCardsFinishCount() {
  int count = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it) || !it->poker_data_->m_data_bp.handler_round_flag) continue;
    auto hs = seat_hs.find(it->no_);
    if (hs != seat_hs.end() && hs->second.GetSelectCardsLen() == kFantasyCards) ++count;
  }
  return count;
}

// Fills one seat's view for its owner or for the others, as flag says. The player must not be
// null, but the seat may be missing or invalid: the message then has no cards, yet still lists the
// seats in play.
void BigPineaRoom::PackShowCard(PlayerInterface* player, proto_bigpinea::CProtoRspShowCardBP* msg,
                                int flag) {
  Seat* seat = GetSeat(player->GetSeat());
  msg->set_m_seatno(player->GetSeat());
  msg->set_m_status(seat != nullptr && seat->data_ ? seat->data_->seat_state_ : 0);
  msg->set_m_factor(0);
  if (NewIsValidSeat(seat)) {
    msg->set_m_curround(m_iCurrentRound);
    const DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
    auto hs = seat_hs.find(seat->no_);
    if (hs != seat_hs.end()) {
      const HandStrengthBp& hand = hs->second;
      msg->set_m_handshow(bp.handler_show_card);
      msg->set_m_handlerplace(bp.handler_round_flag);
      msg->set_m_handcount(bp.handler_count);
      msg->set_m_handlerfinish(bp.handler_finish);
      if (flag == kOwnView) {
        for (const CardPtr& card : hand.GetHandCard()) msg->add_m_holdcard(card->getName());
        // A deal of 14 or more whose cards are not in the hand yet is sent as placeholders: a
        // handler_count of 14 gives 14 entries of "0", telling the owner the number but no names.
        if (hand.GetHandCard().empty() && bp.handler_count >= 14) {
          for (int i = 0; i < bp.handler_count; ++i) msg->add_m_holdcard("0");
        }
      }
      // The others never see a card of the current deal before the seat is shown: neither its
      // place in a row nor its discard, nor what the rows or the foul flag would tell of it.
      const bool hide = flag == kOthersView && !bp.handler_show_card;
      // Cards of earlier rounds are not among these, so they stay visible to the others while the
      // newly placed ones are filtered out by name.
      const Cards& unseen = hand.GetHandCard();
      bool hidden_any = false;
      for (const CardPtr& card : hand.GetDiscardCards()) {
        if (hide && HasCardNamed(unseen, card->getName())) {
          hidden_any = true;
          continue;
        }
        msg->add_m_discard(card->getName());
      }
      for (const auto& [id, road] : hand.GetRoads()) {
        auto* info = msg->add_m_roadinfo();
        info->set_m_roadid(id);
        bool hidden_row = false;
        for (const CardPtr& card : road.GetRoadCards()) {
          if (hide && HasCardNamed(unseen, card->getName())) {
            hidden_row = true;
            continue;
          }
          info->add_m_cards(card->getName());
        }
        hidden_any = hidden_any || hidden_row;
        // The row's id and its earlier cards have already been added; only the face, ranking and
        // score are withheld.
        if (hidden_row) continue;
        info->set_m_face(road.GetMaxFace());
        info->set_m_ranking(road.getRanking());
        info->set_m_roadscore(road.GetRankingScore());
      }
      if (!hidden_any) msg->set_m_selfexplode(hand.IsSelfExplode());
    }
  }
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (NewIsValidSeat(*it)) msg->add_m_alive_seatno(it->no_);
  }
}

// The seat may have emptied while the timer ran, so it is checked before its player is used.
void BigPineaRoom::OnPlayingTimeout(Seat* seat) {
  if (!NewIsValidSeat(seat)) return;
  playing_timeout(seat->data_->player_);
}

void BigPineaRoom::playing_timeout(PlayerInterface* player) {
  if (player == nullptr) {
    FLOG(ERROR) << " Roomid:" << GetID() << " player is null";
    return;
  }
  Seat* seat = GetSeat(player->GetSeat());
  if (!NewIsValidSeat(seat)) {
    FLOG(ERROR) << " Roomid:" << GetID() << " !NewIsValidSeat(seat)";
    return;
  }
  CancelTimer(RoomTimerContext::BP_PLAYING_TIME, seat);
  // A seat that has already placed only needs its cards shown; one that has not gets them placed
  // for it. The 500 ms timer of an early or hosted seat ends up here as well.
  AutoOp(player, seat->poker_data_->m_data_bp.handler_round_flag ? 0 : 1);
}

// A flag of 1 counts a missed turn and places the cards automatically; otherwise the existing
// placement is shown. The meaning differs from the flag of handlerPlayingShowCards.
void BigPineaRoom::AutoOp(PlayerInterface* player, int flag) {
  if (player == nullptr) {
    FLOG(ERROR) << " Roomid:" << GetID() << " player is null";
    return;
  }
  if (flag == 1) {
    player->add_offline_count(1);
    HandlerHosting(player);
  } else {
    handlerPlayingShowCards(player, 0);
  }
}

void BigPineaRoom::HandlerHosting(PlayerInterface* player) {
  Seat* seat = PlayingSeat(player, "HandlerHosting");
  if (seat == nullptr) return;
  auto hs = seat_hs.find(seat->no_);
  if (hs == seat_hs.end()) {
    FLOG(ERROR) << " Roomid:" << GetID() << "seat_hs.find(player->GetSeat()) == seat_hs.end()";
    return;
  }
  // The first missed turn leaves the seat as it is. At the second the count is 2 and the seat
  // becomes hosted, so SendPlayerOp gives its later turns only the short timer. A placement by
  // hand in between resets the count.
  if (player->get_offline_count() > 1 && seat->data_->seat_state_ == SeatData::emStatus_SitDown) {
    seat->data_->seat_state_ = SeatData::emStatus_TuoGuan;
  }
  hs->second.AutoPlaceCard();
  Evaluate(&hs->second);
  // As with a placement by hand, the flag must be set before showing, or this seat would be
  // missing from the count of finished hands.
  seat->poker_data_->m_data_bp.handler_round_flag = true;
  handlerPlayingShowCards(player, 0);
}

// Only ends hosting; it is HandlerHosting that starts it. A seat that is not hosted gets an error
// sent to the asking player alone, while a success is broadcast.
void BigPineaRoom::OnReqTuoGuan(PlayerInterface* player, google::protobuf::Message*) {
  if (player == nullptr) return;
  Seat* seat = GetSeat(player->GetSeat());
  if (!NewIsValidSeat(seat)) {
    REFUSAL_LOG(player) << "seat is empty!";
    return;
  }
  int err = 0;
  if (seat->data_->seat_state_ != SeatData::emStatus_TuoGuan) {
    REFUSAL_LOG(player) << "seat_state:" << seat->data_->seat_state_
                        << " emStatus_TuoGuan:" << SeatData::emStatus_TuoGuan;
    err = proto::ERROR_OPTION_INVALID;
  } else {
    seat->data_->seat_state_ = SeatData::emStatus_SitDown;
    player->set_offline_count(0);
  }
  proto::CProtoNotifyTuoGuan notice;
  notice.set_err(err);
  notice.set_seatno(seat->no_);
  notice.set_op_type(0);
  PackSitDownPlayerInfo(player, notice.mutable_info());
  notice.mutable_info()->set_m_score(seat->data_->final_score_.str(1));
  if (err != 0) {
    player->SendProto(proto::NotifyTuoGuan, &notice);
    return;
  }
  BroadMessage(proto::NotifyTuoGuan, &notice, nullptr);
  // The open turn was running on the hosted seat's 500 ms timer. Starting it again, now that the
  // seat is no longer hosted, gives the player the full time if the cards are not yet placed.
  if (game_state_ == Playing && seatOptionTime.count(seat->no_) != 0) SendPlayerOp(seat->no_);
}
