// Side pots and chip collection. The pots are rebuilt from the seats' hand totals every time
// they are reported: each all-in level makes one pot, the bets above the highest all-in a last
// one, and the chips of a folded seat fall into the level above them.

#include <algorithm>
#include <vector>

#include "dezhou/DeZhouRoom.h"
#include "dezhou/HoldemSeats.h"

void DeZhouRoom::BuildPots(Table* table, int type, Pots_type* pots) {
  std::vector<DataOfDeZhou*> selected;
  for (auto it = table->begin(); it != table->end(); ++it) {
    if (!it->poker_data_) continue;
    DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    if (type == 1) dz.bet = dz.GetTotalFactor();
    if (dz.bet == score_value_type(0)) continue;
    const bool allin = dz.last_op == Allin;
    if ((type == 1 && allin) || (type == 2 && !allin)) selected.push_back(&dz);
  }
  std::stable_sort(selected.begin(), selected.end(),
                   [](const DataOfDeZhou* a, const DataOfDeZhou* b) { return a->bet < b->bet; });

  std::vector<score_value_type> levels;
  score_value_type formed = 0;
  for (size_t i = 0; i < selected.size(); ++i) {
    if (selected[i]->last_op == Fold && i + 1 != selected.size()) continue;
    const score_value_type level = selected[i]->bet - formed;
    if (!(level > score_value_type(0))) continue;
    levels.push_back(level);
    formed += level;
  }

  if (type == 1) pots->clear();
  for (const score_value_type& level : levels) {
    Pot_type pot;
    for (auto it = table->begin(); it != table->end(); ++it) {
      if (!it->poker_data_ || !it->data_) continue;
      DataOfDeZhou& dz = it->poker_data_->m_data_dz;
      if (dz.bet == score_value_type(0)) continue;
      const score_value_type given = dz.bet >= level ? level : dz.bet;
      dz.bet -= given;
      pot.player_bets_[it->no_] = given;
      pot.amount_ += given;
      pot.not_insure_amount_ += given;
      if (it->data_->player_ == nullptr) continue;  // a departed player's chips contend for nobody
      if (dz.m_iGiveUp != 0) {
        pot.give_seats_.insert(it->no_);
        pot.giveup = true;
      } else {
        pot.vseats_.insert(it->no_);
      }
    }
    pot.index_ = static_cast<int>(pots->size()) + 1;
    pots->push_back(std::move(pot));
  }
}

void DeZhouRoom::StepCollectBets(int type) {
  if (is_collect) return;
  BuildPots(table(), type, &pots_);
}

void DeZhouRoom::CollectBets() {
  Pot_type pot;
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    const DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    if (dz.m_iGiveUp <= 0 && dz.GetTotalFactor() != score_value_type(0)) pot.vseats_.insert(it->no_);
  }
  pot.amount_ = chips_pool;
  pot.not_insure_amount_ = chips_pool;
  pot.index_ = static_cast<int>(pots_.size()) + 1;
  pots_.push_back(std::move(pot));
}

void DeZhouRoom::SendChipPool(bool recy) {
  proto_dezhou::CProtoNotifyPotChips notice;
  HoldemSeats seats(table());
  if (seats.AllinCount() > 0) {
    StepCollectBets(1);
    if (seats.NotAllinCount() > 0) StepCollectBets(2);
    for (const Pot_type& pot : pots_) notice.add_inert_chip(pot.amount_.str(1));
  } else {
    notice.add_inert_chip(chips_pool.str(1));
  }
  notice.set_pot(chips_pool.str(1));
  notice.set_recy(recy);
  BroadMessage(proto_dezhou::NotifyPotChips, &notice, nullptr);
  LogAction(proto_dezhou::CProtoStepsInfoDZ::emPot, 0, -1, nullptr, nullptr, &notice);
  if (recy) {
    LogTextAction(proto_dezhou::CProtoStepsInfoDZ::emPot, 0, -1, 0, nullptr, nullptr, &notice);
  }
}
