/*
 * Fills card lists for the lottery: whole packs, shuffled, for the room's deck, or one ordered
 * pack without the cards already known.
 */
#include "lottery/CardGeneratorLottery.h"

#include <glog/logging.h>

#include "lottery/LotteryCard.h"

namespace {

// Calls `visit` for every face and suit of one 52-card deck, face-major.
template <typename Visit>
void ForEachDeckCard(const Visit& visit) {
  for (int face = CardInterface::Ace; face <= CardInterface::King; ++face) {
    // Stops at Spades, so the joker suit never enters a deck.
    for (int suit = CardInterface::Diamonds; suit <= CardInterface::Spades; ++suit) {
      visit(static_cast<CardInterface::Face>(face), static_cast<CardInterface::Suit>(suit));
    }
  }
}

}  // namespace

void CardGeneratorLottery::Reset(int pack_count) {
  Cards& cards = deck_.cards_;
  cards.clear();
  for (int pack = 0; pack < pack_count; ++pack) {
    ForEachDeckCard([&cards](CardInterface::Face face, CardInterface::Suit suit) {
      cards.push_back(LotteryCard::MakePokerCard(face, suit));
    });
  }
  CHECK_EQ(cards.size(), 52u * pack_count) << "cards_.size() == 52 * pack_count";
  deck_.shuffle();
}

void CardGeneratorLottery::ResetMaskCards(Cards& cards, const Cards& mask) {
  // `cards` is emptied before `mask` is read, so the two must be different lists.
  cards.clear();
  ForEachDeckCard([&](CardInterface::Face face, CardInterface::Suit suit) {
    for (const CardPtr& known : mask) {
      // Returns from the lambda only: this card is skipped and the walk goes on.
      if (known->getFace() == face && known->getSuit() == suit) return;
    }
    cards.push_back(LotteryCard::MakePokerCard(face, suit));
  });
}
