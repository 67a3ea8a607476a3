// Side pots and chip collection. The pots are rebuilt from the seats' hand totals every time
// they are reported: each all-in level makes one pot, then what the seats put in above the
// highest all-in makes the pots of the levels they reached. The chips of a folded seat fall into
// the level above them, and chips nobody matched make a last pot of their payers alone, which
// settlement gives back. Every chip bet in the hand is in exactly one pot.

#include <algorithm>
#include <vector>

#include "dezhou/DeZhouRoom.h"
#include "dezhou/HoldemSeats.h"

namespace {

// The seats of `table` with chips not yet in a pot: all-in seats only (`allin`), or every one.
std::vector<const DataOfDeZhou*> Contributors(Table* table, bool allin) {
  std::vector<const DataOfDeZhou*> selected;
  for (auto it = table->begin(); it != table->end(); ++it) {
    if (!it->poker_data_) continue;
    const DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    if (dz.bet == score_value_type(0)) continue;
    if (!allin || dz.last_op == DeZhouRoom::Allin) selected.push_back(&dz);
  }
  return selected;
}

// The pot sizes, lowest first, that `seats` reach with what they have not put in a pot: a seat
// that has not folded tops a level at its remainder, and the highest remainder tops the last
// level whoever holds it, so that the levels take every chip of these seats.
std::vector<score_value_type> Levels(std::vector<const DataOfDeZhou*> seats) {
  std::stable_sort(seats.begin(), seats.end(),
                   [](const DataOfDeZhou* a, const DataOfDeZhou* b) { return a->bet < b->bet; });
  std::vector<score_value_type> levels;
  score_value_type formed = 0;
  for (size_t i = 0; i < seats.size(); ++i) {
    if (seats[i]->last_op == DeZhouRoom::Fold && i + 1 != seats.size()) continue;
    const score_value_type level = seats[i]->bet - formed;
    if (!(level > score_value_type(0))) continue;
    levels.push_back(level);
    formed += level;
  }
  return levels;
}

// Appends to `pots` one pot per level of `levels`, each seat of `table` giving the level or
// what it has left.
void AppendPots(Table* table, const std::vector<score_value_type>& levels,
                DeZhouRoom::Pots_type* pots) {
  for (const score_value_type& level : levels) {
    DeZhouRoom::Pot_type pot;
    for (auto it = table->begin(); it != table->end(); ++it) {
      if (!it->poker_data_) continue;
      DataOfDeZhou& dz = it->poker_data_->m_data_dz;
      if (dz.bet == score_value_type(0)) continue;
      const score_value_type given = dz.bet >= level ? level : dz.bet;
      dz.bet -= given;
      pot.player_bets_[it->no_] = given;
      pot.amount_ += given;
      pot.not_insure_amount_ += given;
      // A departed player's chips contend for nobody.
      if (!it->data_ || it->data_->player_ == nullptr) continue;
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

}  // namespace

void DeZhouRoom::BuildPots(Table* table, Pots_type* pots) {
  pots->clear();
  for (auto it = table->begin(); it != table->end(); ++it) {
    if (!it->poker_data_) continue;
    DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    dz.bet = dz.GetTotalFactor();
  }
  // The all-in totals are level tops, so this pass takes every chip of the all-in seats; the
  // second takes all that is left, whoever put it in and whether or not anybody can still act.
  AppendPots(table, Levels(Contributors(table, true)), pots);
  AppendPots(table, Levels(Contributors(table, false)), pots);
}

void DeZhouRoom::StepCollectBets() {
  if (is_collect) return;
  BuildPots(table(), &pots_);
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
    StepCollectBets();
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
