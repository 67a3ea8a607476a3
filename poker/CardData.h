#pragma once
// The card record of one seat: its hole cards, the hole and board cards flagged for the
// best-hand display, and the rank of that hand.

#include <vector>

#include "poker/CardInterface.h"

// The hand record of the legacy three-card, bull and points games.
struct HandStrength {
  int id_ = 0;       // seat id
  int ranking_ = 0;  // category in the legacy numbering
  Cards cards_;      // the hand in display order
  bool three_same_ = false;
  int value_ = 0;  // point value
  int rate_ = 0;   // multiplier class

  // Back to the constructed state.
  void Clear();
  int getRanking() const { return ranking_; }
  const Cards& GetRank() const { return cards_; }
  // The value when the multiplier class is below 5, otherwise 0.
  int GetShowValue() const { return rate_ < 5 ? value_ : 0; }
};

struct card_data_t {
  struct SubItem {
    CardPtr card;
    bool used_ = false;  // one of the five cards of the best hand
    bool same_ = false;  // in the made group of the best hand, not a kicker
    bool show_ = false;  // shown to the other players
  };

  Cards cards_;                // hole cards of the current hand, in the order dealt
  HandStrength handstrength_;  // legacy record
  CardPtr max_card_;           // never set by this server; clear() keeps it
  std::vector<SubItem> holdcard_;
  std::vector<SubItem> centercard_;
  int m_iRank = 0;  // Ranking number of the best hand, 0 when none is known

  // Empties the card lists and the legacy record and zeroes m_iRank; keeps max_card_.
  void clear();
};
