/*
 * Builds the 52 cards once, on first use, and answers requests with pointers into that table.
 * Names are decoded by the PokerCard symbol converters and then meet the same range check as a
 * direct call.
 */
#include "poker/CardFactory.h"

#include <glog/logging.h>

#include <array>
#include <sstream>
#include <stdexcept>

#include "poker/PokerCard.h"

namespace {

const std::array<CardPtr, 52>& CardTable() {
  static const std::array<CardPtr, 52> table = [] {
    std::array<CardPtr, 52> cards;
    for (int face = CardInterface::Ace; face <= CardInterface::King; ++face) {
      for (int suit = CardInterface::Diamonds; suit <= CardInterface::Spades; ++suit) {
        cards[(face - 1) * 4 + suit - 1] = CardPtr(new PokerCard(
            static_cast<CardInterface::Face>(face), static_cast<CardInterface::Suit>(suit)));
      }
    }
    return cards;
  }();
  return table;
}

}  // namespace

CardPtr CardFactory::MakePokerCard(CardInterface::Face face, CardInterface::Suit suit) {
  if (face < CardInterface::Ace || face > CardInterface::King || suit < CardInterface::Diamonds ||
      suit > CardInterface::Spades) {
    LOG(ERROR) << "CardFactory::MakePokerCard FAILED, invalid_argument:= face:" << face
               << " suit:" << suit;
    return CardPtr();
  }
  // Must match the index formula used to fill the table: a Seven of suit 2 gives 6*4+2-1 = 25.
  return CardTable()[(face - 1) * 4 + suit - 1];
}

CardPtr CardFactory::MakePokerCard(const std::string& name) {
  try {
    // at() throws when the name has fewer than two characters; the catch below turns that into an
    // empty pointer.
    return MakePokerCard(PokerCard::convertFaceSymbol(name.at(0)),
                         PokerCard::convertSuitSymbol(name.at(1)));
  } catch (const std::exception&) {
    LOG(ERROR) << "CardFactory::MakePokerCard FAILED, invalid_argument:=" << name;
    return CardPtr();
  }
}

Cards CardFactory::MakePokerCards(const std::string& names) {
  Cards cards;
  std::istringstream in(names);
  for (std::string name; in >> name;) {
    CardPtr card = MakePokerCard(name);
    // One bad name also drops the cards already parsed, so a partial list is never returned.
    if (!card) return Cards();
    cards.push_back(card);
  }
  return cards;
}
