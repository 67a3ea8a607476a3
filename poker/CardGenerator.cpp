/*
 * Manages a deck held in cards_: Reset fills it in a fixed order and shuffles, then dealing pops
 * from the back while the search methods take out particular cards by equality. They share that
 * one list, so a card taken by one is gone for the others. PopCardByRanking stands apart and
 * touches no deck.
 */
#include "poker/CardGenerator.h"

#include <glog/logging.h>

#include <algorithm>

#include "poker/CardFactory.h"

CardGeneratorSSS::CardGeneratorSSS(GeneratorType type, RandomSource& random)
    : type_(type), random_(&random) {}

void CardGeneratorSSS::Reset(int pack_count) {
  cards_.clear();
  for (int pack = 0; pack < pack_count; ++pack) {
    for (int face = CardInterface::Ace; face <= CardInterface::King; ++face) {
      for (int suit = CardInterface::Diamonds; suit <= CardInterface::Spades; ++suit) {
        cards_.push_back(CardFactory::MakePokerCard(static_cast<CardInterface::Face>(face),
                                                    static_cast<CardInterface::Suit>(suit)));
      }
    }
  }
  // A negative pack_count leaves the deck empty and ends the process here, since 0 differs from 52
  // * pack_count; zero packs pass.
  CHECK(count() == 52 * pack_count) << "count() == 52 * pack_count";
  shuffle();
}

void CardGeneratorSSS::shuffle() { ShuffleWith(cards_, *random_); }

CardPtr CardGeneratorSSS::Pop() {
  if (cards_.empty()) {
    LOG(ERROR) << "CardGeneratorSSS::Pop FAILED, the deck is empty";
    return CardPtr();
  }
  CardPtr card = cards_.back();
  cards_.pop_back();
  return card;
}

void CardGeneratorSSS::GenRandGroup(Cards& cards, int iCardNum) {
  for (int i = 0; i < iCardNum; ++i) {
    CardPtr card = Pop();
    if (!card) return;
    cards.push_back(card);
  }
}

bool CardGeneratorSSS::PopSpecifiedCard(CardPtr card) {
  if (!card) return false;
  // Finds the first equal card only, so with several packs the other copies stay in the deck.
  auto it = std::find(cards_.begin(), cards_.end(), card);
  if (it == cards_.end()) return false;
  cards_.erase(it);
  return true;
}

bool CardGeneratorSSS::FindSpecifiedCard(CardPtr card) const {
  return card && std::find(cards_.begin(), cards_.end(), card) != cards_.end();
}

void CardGeneratorSSS::AddSuitCards(int suit) {
  auto add_suit = [this](CardInterface::Suit added) {
    for (int face = CardInterface::Ace; face <= CardInterface::King; ++face) {
      cards_.push_back(CardFactory::MakePokerCard(static_cast<CardInterface::Face>(face), added));
    }
  };
  // The tests are cumulative: 1 adds 13 cards, 2 adds 26, and 0 adds none but still shuffles.
  if (suit >= 1) add_suit(CardInterface::Spades);
  if (suit >= 2) add_suit(CardInterface::Hearts);
  shuffle();
}

bool CardGeneratorSSS::PopBestCard(Cards& out) {
  bool nine_taken = false;
  for (auto it = cards_.begin(); it != cards_.end();) {
    const int value = (*it)->getValue();
    if (value == 10 || (value == 9 && !nine_taken)) {
      nine_taken = nine_taken || value == 9;
      out.push_back(*it);
      // erase already yields the next position, so only the other branch advances.
      it = cards_.erase(it);
    } else {
      ++it;
    }
  }
  // Counts whatever out held on entry as well, and the moved cards have left the deck even when
  // the answer is false.
  return out.size() == 5;
}

bool CardGeneratorSSS::PopCardByRanking(int rank, Cards& out) {
  static const int kFaces[3][5] = {{3, 3, 3, 3, 2}, {11, 12, 13, 11, 12}, {1, 1, 2, 2, 4}};
  if (rank < 15 || rank > 17) return false;
  // The check above keeps the row index within 0 to 2: rank 16 picks row 1, the faces J Q K J Q.
  for (int face : kFaces[rank - 15]) {
    const int suit = static_cast<int>(GameRandom().Uniform(4)) + 1;
    out.push_back(CardFactory::MakePokerCard(static_cast<CardInterface::Face>(face),
                                             static_cast<CardInterface::Suit>(suit)));
  }
  return true;
}
