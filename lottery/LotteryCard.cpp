/*
 * Builds lottery cards and translates between face and suit values and their two-letter names.
 * Face letters come from PokerCard, while the suit letters are its own table with a fifth entry
 * for the joker suit.
 */
#include "lottery/LotteryCard.h"

#include <glog/logging.h>

#include <stdexcept>

#include "poker/PokerCard.h"

const char LotteryCard::suit_symbols[] = "dchsw";

LotteryCard::LotteryCard(Face face, Suit suit) : CardBase(face, suit) {
  // Must pass before the name is built, because face - 1 and suit - 1 index the letter tables: Ace
  // of Spades reads entries 0 and 3.
  CHECK(face >= Ace && face <= King && suit >= Diamonds && suit <= Joker)
      << "lottery card face:" << face << " suit:" << suit;
  name_ = {GetFaceSymbol(), GetSuitSymbol()};
}

char LotteryCard::GetFaceSymbol() const { return PokerCard::face_symbols[face_ - 1]; }

int LotteryCard::Compare(const CardInterface& other) const {
  return face_ < other.getFace() ? -1 : 1;
}

int LotteryCard::CompareZJH(const CardInterface&) const { return -1; }

CardInterface::Face LotteryCard::ConvertFaceSymbol(char symbol) {
  return PokerCard::convertFaceSymbol(symbol);
}

CardInterface::Suit LotteryCard::ConvertSuitSymbol(char symbol) {
  if (symbol == suit_symbols[Joker - 1]) return Joker;
  return PokerCard::convertSuitSymbol(symbol);
}

CardPtr LotteryCard::MakePokerCard(Face face, Suit suit) {
  return CardPtr(new LotteryCard(face, suit));
}

CardPtr LotteryCard::MakePokerCard(const std::string& text) {
  try {
    // at() throws on a text shorter than two characters, so that case and an unknown letter end in
    // the same handler.
    return MakePokerCard(ConvertFaceSymbol(text.at(0)), ConvertSuitSymbol(text.at(1)));
  } catch (const std::exception&) {
    LOG(ERROR) << "CardFactory::MakePokerCard FAILED, invalid_argument:=" << text;
    return CardPtr();
  }
}

std::string PrintCards(const Cards& cards) {
  std::string text;
  for (const CardPtr& card : cards) {
    if (!text.empty()) text += ',';
    text += card->getName();
  }
  return text;
}
