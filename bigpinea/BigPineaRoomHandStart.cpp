// Starting a hand: the ready and start requests, the start check, the seats' preparation, the
// dealer, the start notice and the deal of every street.

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/PlayerInterface.h"

void BigPineaRoom::GameClean() {
  liveplayers_ = 0;
  activeplayer_ = 0;
  m_iCurrentRound = 0;
  all_fantasy = false;
  has_cost = false;
  poker_card_generator_.Reset(1);
  seat_hs.clear();
  round_mids.clear();
  seatOptionTime.clear();
  fantasy_last_show.clear();
  log_gold_bp_.Clear();
  log_game_detail_bp_.Clear();
  log_game_detail_text_bp_.Clear();
  if (fantasy_count < 0) fantasy_count = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (it->poker_data_ == nullptr || it->data_ == nullptr) continue;
    PokerData* poker = it->poker_data_.get();
    poker->m_data_bp.clear(0);
    if (fantasy_count < 1) poker->m_data_bp.clear(1);
    poker->m_data_dz.clear(1);
    poker->holdpoker_.clear();
    poker->bppoker.clear();
    it->data_->scores_ = 0;
    it->data_->win_chips_ = 0;
    if (it->data_->player_ != nullptr) it->data_->player_->get_player_record_one().clear();
  }
  one_game_loser_lost_.clear();
  one_game_loser_total_fee_ = 0;
}
