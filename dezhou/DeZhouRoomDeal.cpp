// Dealing: the hole cards of a new hand from a freshly shuffled deck (or, in an official club
// room playing a robot game with no person at the table, from the recorded hand), the head of
// the hand's replay record, and the board cards of each street.

#include "Common/func_log.h"
#include "dezhou/BestHandMarks.h"
#include "dezhou/DeZhouRoom.h"
#include "src/PlayerInterface.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

namespace {

proto_dezhou::CProtoCardDZ CardNames(const Cards& cards) {
  proto_dezhou::CProtoCardDZ names;
  for (const CardPtr& card : cards) names.add_cards(card->getName());
  return names;
}

}  // namespace

void DeZhouRoom::OnDealHole() {
  const bool scripted = IsOffiRobotGame() && !offi_robot_game_cfg_.hold_cards.empty();
  if (scripted) {
    GenCardsWithConfig();
  } else {
    GenCardsWithLuck();
  }
  OpenReplay(&log_game_detail_dz_, dealer_, [](Seat* seat) -> const Cards& {
    return seat->poker_data_->m_card.cards_;
  });
}

void DeZhouRoom::GenCardsWithLuck() {
  poker_card_generator_.Reset(1);
  betting_round_ = Preflop;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    Cards hole;
    poker_card_generator_.GenRandGroup(hole, play_cfg_->handcards_count);
    GiveHoleCards(*it, hole);
  }
  ShowDealtCards();
}

void DeZhouRoom::GenCardsWithConfig() {
  poker_card_generator_.Reset(1);
  betting_round_ = Preflop;
  const int players = GetJoinGamePlayers();
  // A recorded hand is dealt only at a table of robots, and only when it fits the table.
  if (HasRealPlayer() ||
      !RecordFitsTable(offi_robot_game_cfg_, PlayType(), players)) {
    FLOG(INFO) << "game players not equal card palyers! offi_robot_game_cfg id:"
               << offi_robot_game_cfg_.id << ",players:" << players;
    m_vTestCards.clear();
    offi_robot_game_cfg_.Clear();
    GenCardsWithLuck();
    return;
  }
  m_vTestCards = offi_robot_game_cfg_.hold_cards;
  for (const Cards& hand : m_vTestCards) {
    for (const CardPtr& card : hand) poker_card_generator_.PopSpecifiedCard(card);
  }
  Test_Gen_Cards = offi_robot_game_cfg_.center_cards;
  size_t next_hand = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    GiveHoleCards(*it, m_vTestCards[next_hand++]);
    PlayerInterface* player = it->data_->player_;
    if (!IsRobot(player)) continue;
    auto steps = offi_robot_game_cfg_.seat_steps.find(it->no_);
    player->set_robot_game_steps(steps != offi_robot_game_cfg_.seat_steps.end()
                                     ? steps->second
                                     : std::vector<int>());
    // The blind was the robot's first scripted step.
    if (it->no_ == sb_ || it->no_ == bb_) player->set_robot_next_step_idx(1);
  }
  ShowDealtCards();
}

void DeZhouRoom::GiveHoleCards(Seat* seat, const Cards& hole) {
  PokerData* data = seat->poker_data_.get();
  data->m_card.clear();
  data->holdpoker_.clear();
  holdem::RecordHoleCards(data, hole);
  seat->data_->player_->set_normal_game(true);
  const proto_dezhou::CProtoCardDZ names = CardNames(hole);
  LogTextAction(Step::emPushCard, seat->no_, 0, seat->data_->final_score_, &names);
}

void DeZhouRoom::ShowDealtCards() {
  for (const auto& [mid, player] : all_players_) {
    proto_dezhou::CProtoRspShowCardDZ view;
    PackShowCard(player, &view);
    player->SendProto(proto_dezhou::RspShowCardDZ, &view);
    if (player->GetSeat() != Table::INVALID_SEAT) {
      LogAction(Step::emPushCard, player->GetSeat(), 0, nullptr, &view);
    }
  }
}

void DeZhouRoom::GetRoundCommCards(int round_card_number, Cards& round_comm_cards) {
  round_comm_cards.clear();
  const int center_count = static_cast<int>(Center_Cards_.size());
  const int scripted_count = static_cast<int>(Test_Gen_Cards.size());
  if (scripted_count > center_count && scripted_count - center_count >= round_card_number) {
    for (int i = center_count; i < scripted_count; ++i) {
      if (!poker_card_generator_.FindSpecifiedCard(Test_Gen_Cards[i])) continue;
      poker_card_generator_.PopSpecifiedCard(Test_Gen_Cards[i]);
      round_comm_cards.push_back(Test_Gen_Cards[i]);
      if (static_cast<int>(round_comm_cards.size()) == round_card_number) return;
    }
  }
  // The board is never weighted: the turn and the river come from the top of the shuffled deck
  // whatever was insured.
  const int have = static_cast<int>(round_comm_cards.size());
  if (have < round_card_number && center_count <= 4 && 5 - center_count >= round_card_number) {
    poker_card_generator_.GenRandGroup(round_comm_cards, round_card_number - have);
  }
}
