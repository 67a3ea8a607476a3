#pragma once
// Ranks the hands of three legacy card games: the three-card game (game type 21), the
// five-card bull game (22) and the two- or three-card points game (10).

#include "poker/CardData.h"
#include "poker/CardInterface.h"

class Referee {
 public:
  enum GameType { kPointsGame = 10, kThreeCardGame = 21, kBullGame = 22 };
  // Special hands of the bull game, recognised only when their bit of the mask is set.
  enum SpecialType {
    kSpecialStraight = 1,
    kSpecialFlush = 2,
    kSpecialFullHouse = 4,
    kSpecialStraightFlush = 8,
    kSpecialAll = 15,
  };

  virtual ~Referee() = default;

  // Ranks `allcards.cards_` (left in its order) for `iGameType` into `allcards.m_iRank`; the
  // points game also fills the legacy record `handstrength_`. `iSpecialType` is the bull
  // game's mask of special hands. Any other game type changes nothing.
  static void getStrength(int iGameType, card_data_t& allcards, int iSpecialType);
  // 1 when `left` is the higher points-game hand, -1 when lower, 0 when equal: a triple beats
  // a hand without one, otherwise the larger value wins.
  static int Compare(const HandStrength& left, const HandStrength& right);
};

// True when Referee::Compare(left, right) is 1; `referee` is not used.
bool CompareAdaptation(Referee* referee, const HandStrength& left, const HandStrength& right);
// Appends the cards of `hs` in display order: four of a kind before its odd card.
void SortByShowCards(const HandStrength& hs, Cards& cards);
