// The best-hand display: after every board street each seat's hand is ranked against the board
// and every person in the room is sent his own view of the table (his hole cards and the board
// flagged, his rank, the seats still in, his chance during insurance). Another player's hole
// cards never appear in a view. Also the request to show a folded card.

#include <algorithm>

#include "Common/func_log.h"
#include "dezhou/BestHandMarks.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/Showdown.h"
#include "poker/EvaluatorFactory.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

void DeZhouRoom::SendBestCardToPlayer() {
  gl.clear();
  // Before the flop the loop does not run, so gl stays empty and MarkPotLeaders changes no pot.
  for (auto it = table_->begin(); it != table_->end() && betting_round_ > Preflop; ++it) {
    if (!NewIsValidSeat(*it)) continue;
    PokerData* data = it->poker_data_.get();
    HsBasePtr hand = HsFactory::Create(PlayType());
    logic_->getStrength(&data->holdpoker_, &Center_Cards_, hand);
    // The seat number travels with the hand; after sorting it is the only link from a hand back to
    // its seat.
    hand->setId(it->no_);
    gl.push_back(hand);
    holdem::MarkBestHand(&data->m_card, *hand, Center_Cards_);
  }
  // MarkPotLeaders takes the first live hand it meets as the strongest, so the sort has to come
  // first. The marks and pot leaders must likewise be complete before any view is packed.
  std::stable_sort(gl.begin(), gl.end(), TempCompareDZ);
  MarkPotLeaders();

  bool first = true;
  for (const auto& [mid, player] : all_players_) {
    proto_dezhou::CProtoRspShowCardDZ view;
    PackShowCard(player, &view);
    player->SendProto(proto_dezhou::RspShowCardDZ, &view);
    // The log gets one view per street, that of the first player in the map, instead of one per
    // viewer.
    if (first) LogAction(Step::emCenterCard, 0, 0, nullptr, &view);
    first = false;
  }
  // GoToNextPlayer moves on from the current seat, so placing the turn on the dealer lets the next
  // live seat after him open the street.
  SetCurrentSeat(dealer_);
  // SetBettingRound treats bets as level only while this is false; left true, it would keep the
  // new street from closing.
  bGuo = false;
  CleanZeroFactor();
}

void DeZhouRoom::MarkPotLeaders() {
  for (Pot_type& pot : pots_) {
    // Pots with one contender, more than three or no money keep the max_no_ they had.
    if (pot.vseats_.size() < 2 || pot.vseats_.size() > 3 || !(pot.amount_ > 0)) continue;
    // The strongest live contender leads the pot when no other live contender ties him.
    const HsBasePtr* leader = nullptr;
    const HsBasePtr* runner_up = nullptr;
    for (const HsBasePtr& hand : gl) {
      Seat* seat = GetSeat(hand->getId());
      if (pot.vseats_.count(hand->getId()) == 0 || !HoldemSeats::Live(seat)) continue;
      if (leader == nullptr) {
        leader = &hand;
      } else {
        runner_up = &hand;
        break;
      }
    }
    if (leader == nullptr) continue;
    // Two hands are enough to decide, since gl is sorted. If seats 3 and 5 tie for best, max_no_
    // becomes 0; if seat 3 is alone in front, or the only one left live, it becomes 3.
    const bool ahead = runner_up == nullptr || CompareDZ(**leader, **runner_up) != 0;
    pot.max_no_ = ahead ? (*leader)->getId() : 0;
  }
}

void DeZhouRoom::PackShowCard(PlayerInterface* viewer, proto_dezhou::CProtoRspShowCardDZ* msg) {
  Seat* seat = GetSeat(viewer->GetSeat());
  // The seat must still hold this very player; a bystander, or someone whose seat has passed to
  // another, gets the plain view below.
  const bool valid = NewIsValidSeat(seat) && seat->data_->player_ == viewer;
  if (valid) {
    const card_data_t& cards = seat->poker_data_->m_card;
    const bool folded = seat->poker_data_->m_data_dz.m_iGiveUp > 0;
    // Once a single player is left the hand is no longer contested, so even he is shown unflagged
    // cards, rank -1 and the fold flag. A folded player keeps his rank while others still contend,
    // but his win chance fields stay unset.
    const bool live = !folded && liveplayers_ > 1;
    holdem::AppendHoleCards(cards.holdcard_, live, msg->mutable_m_holdcard());
    if (live) {
      holdem::AppendBoardCards(cards.centercard_, msg->mutable_m_centercard());
      PackWinRate(seat->no_, msg);
    } else {
      holdem::AppendPlainCards(Center_Cards_, false, msg->mutable_m_centercard());
    }
    msg->set_seatno(seat->no_);
    msg->set_rank(liveplayers_ > 1 ? cards.m_iRank : -1);
    msg->set_status(seat->data_->seat_state_);
    msg->set_m_fold(folded || liveplayers_ <= 1);
  } else {
    msg->set_seatno(viewer->GetSeat());
    msg->set_rank(0);
    msg->set_status(0);
    msg->set_win_rate(-1);
    msg->set_max_win_rate(true);
    holdem::AppendPlainCards(Center_Cards_, true, msg->mutable_m_centercard());
  }
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (HoldemSeats::Live(*it)) msg->add_alive_seatno(it->no_);
  }
}

// The number of insurance entries picks the source: none reads the first pot, one reads the pots
// of that entry, and several read the viewer's best leading pot.
void DeZhouRoom::PackWinRate(int seatno, proto_dezhou::CProtoRspShowCardDZ* msg) {
  // A pot the viewer has no win chance recorded in shows him none (-1).
  auto rate_in = [seatno](const Pot_type& pot) {
    auto it = pot.win_rate.find(seatno);
    return it != pot.win_rate.end() ? it->second : -1;
  };
  auto pot_numbered = [this](int index) -> const Pot_type* {
    for (const Pot_type& pot : pots_) {
      if (pot.index_ == index) return &pot;
    }
    return nullptr;
  };
  if (insure_info_.empty()) {
    if (insurance_round_ == emInsuranceRound_None) {
      msg->set_win_rate(-1);
      msg->set_max_win_rate(true);
      return;
    }
    // If no pot carries index 1, the win chance fields are left unset.
    if (const Pot_type* pot = pot_numbered(1)) {
      msg->set_win_rate(rate_in(*pot));
      msg->set_max_win_rate(pot->max_win_rate_no == seatno);
      msg->set_pot_index(-1);
    }
    return;
  }
  if (insure_info_.size() == 1) {
    for (const auto& item : insure_info_.begin()->second.item()) {
      // Items count pots from 0 while index_ counts from 1, so item 0 reads pot 1. Each match
      // overwrites the one before, and the last one stands.
      const Pot_type* pot = pot_numbered(item.pot_index() + 1);
      if (pot == nullptr) continue;
      msg->set_win_rate(rate_in(*pot));
      msg->set_max_win_rate(pot->max_win_rate_no == seatno);
      msg->set_pot_index(-1);
    }
    return;
  }
  int best = 0;
  int best_index = -1;
  if (insure_info_.count(seatno) != 0) {
    for (const Pot_type& pot : pots_) {
      // Only pots where this seat holds the top chance compete. Leading pot 1 with 40 and pot 3
      // with 65 gives a rate of 65 and pot index 2. A seat that leads nowhere, or has no insurance
      // entry, gets 0, false and -1.
      if (pot.max_win_rate_no != seatno || rate_in(pot) <= best) continue;
      best = rate_in(pot);
      best_index = pot.index_ - 1;
    }
  }
  msg->set_win_rate(best);
  msg->set_max_win_rate(best > 0);
  msg->set_pot_index(best_index);
}

void DeZhouRoom::OnReqShowFoldCard(PlayerInterface* player,
                                   proto_dezhou::CProtoReqShowFoldCard* req) {
  if (room_state_ != emRoomState_Playing) {
    REFUSAL_LOG(player)
        << "room_state_ != RoomInterface::emRoomState_Playing || game_state_ != Playing";
    return;
  }
  if (player->GetSeat() == Table::INVALID_SEAT) {
    REFUSAL_LOG(player) << "pUser->GetSeat() == Table::INVALID_SEAT";
    return;
  }
  Seat* seat = GetSeat(player->GetSeat());
  if (!IsValidSeat(seat) || seat->data_->player_ != player) {
    REFUSAL_LOG(player) << "seat == nullptr";
    return;
  }
  proto_dezhou::CProtoRspShowFoldCard rsp;
  rsp.set_m_index(req->m_index());
  rsp.set_m_card(req->m_card());
  // The answer starts as a refusal and is turned round only if the named card is among the
  // player's own hole cards.
  rsp.set_status(false);
  rsp.set_err(proto::ERROR_CARD_NOT_EXIST);
  for (card_data_t::SubItem& item : seat->poker_data_->m_card.holdcard_) {
    if (item.card->getName() != req->m_card()) continue;
    // Type 0 takes back a card chosen earlier; any other value shows it.
    item.show_ = req->m_type() != 0;
    rsp.set_err(0);
    rsp.set_status(item.show_);
    // OnFoldShowDelay reads this to decide whether the cards are broadcast before the hand is
    // settled.
    show_fold_card = true;
    break;
  }
  player->SendProto(proto_dezhou::RspShowFoldCard, &rsp);
}

void DeZhouRoom::PackShownCards(PlayerInterface* viewer, proto_dezhou::CProtoRspShowCardDZ* msg) {
  PackShowCard(viewer, msg);
  // A hand still contending at an all-in or a showdown is on the table.
  if (HoldemSeats::Live(GetSeat(viewer->GetSeat())) && liveplayers_ > 1) return;
  auto* hole = msg->mutable_m_holdcard();
  // These views are broadcast to the whole room, unlike those of SendBestCardToPlayer, so each
  // hole card not marked as shown has to be removed here.
  hole->erase(std::remove_if(hole->begin(), hole->end(),
                             [](const proto_dezhou::CProtoBestCard& card) {
                               return !card.m_show();
                             }),
              hole->end());
}

void DeZhouRoom::OnFoldShowDelay() {
  if (show_fold_card) {
    proto_dezhou::CProtoNotifyEndShowCardDZ shown;
    for (auto it = table_->begin(); it != table_->end(); ++it) {
      if (IsValidSeat(*it)) PackShownCards(it->data_->player_, shown.add_m_stinfo());
    }
    BroadMessage(proto_dezhou::NotifyEndShowCardDZ, &shown, nullptr);
  }
  // Settling happens whether or not cards were shown, and after the broadcast, which still reads
  // the seats of this hand.
  SettleRound();
}
