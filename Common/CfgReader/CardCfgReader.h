#pragma once
// Room-card (diamond) prices of a room, by the number of games it is created for: paid by
// the creator or shared by the players (AA). This server loads no price table, so every
// price is 0 unless LoadCfg is called.

#include <map>
#include <vector>

#include "vantor2/singleton.h"

class Configure;

// One row of the general price table.
struct CardCostItem {
  int game_max_ = 0;               // games the room is created for; the row's key
  int aa_pay_ = 0;                 // each player's price when the cost is shared
  std::vector<int> creater_pays_;  // the creator's price by player count (2 to 6)
};

// One row of the hold'em price table.
struct CardCostItemDN {
  int game_max_ = 0;
  int creater_pay_ = 0;       // the creator's price
  std::vector<int> aa_pays_;  // each player's shared price by player count (1 to 7)
};

class CardCfgReader : public Singleton<CardCfgReader, DefaultBuilder<CardCfgReader>> {
 public:
  CardCfgReader() = default;

  // Loads the section card_cost, then LoadCfgDN. Throws std::invalid_argument
  // ("ASSERT(card_cost == nullptr)", or for a row lacking a required price) and then
  // changes nothing; stops the process when card_cost has no row.
  void LoadCfg(Configure* cfg);
  // Loads the section card_cost_dn when present (else keeps the table); throws for a
  // row lacking a required price; stops the process when the section has no row.
  void LoadCfgDN(Configure* cfg);

  // The price of a room: hold'em (and the tile and card games this server does not run)
  // from the second table, the other games from the first; 0 when no row or price
  // applies.
  int GetCardCost(int game_max, bool cost_aa, int player_count, int game_id) const;

  // Valid until the next load.
  const std::map<int, CardCostItem>& GetCardCfg() const { return card_cost_; }
  const std::map<int, CardCostItemDN>& GetCardCfgDN() const { return card_cost_dn_; }

 private:
  std::map<int, CardCostItem> card_cost_;
  std::map<int, CardCostItemDN> card_cost_dn_;
};
