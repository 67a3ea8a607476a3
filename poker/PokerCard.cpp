/*
 * Converts faces and suits to letters and back by their position in two symbol strings, and orders
 * cards by face, then by suit.
 */
#include "poker/PokerCard.h"

#include <cstring>
#include <stdexcept>

const char PokerCard::face_symbols[] = "A23456789TJQK";
const char PokerCard::suit_symbols[] = "dchs";

namespace {

int Sign(int difference) { return (difference > 0) - (difference < 0); }

}  // namespace

PokerCard::PokerCard(Face face, Suit suit) : CardBase(face, suit) {
  name_ = {getFaceSymbol(), getSuitSymbol()};
}

int PokerCard::Compare(const CardInterface& other) const {
  if (face_ != other.getFace()) return Sign(face_ - other.getFace());
  return Sign(suit_ - other.getSuit());
}

int PokerCard::CompareZJH(const CardInterface& other) const {
  // Differing faces are ordered by their AceHighFace values, where Compare uses the raw faces.
  if (face_ != other.getFace()) return Sign(AceHighFace(face_) - AceHighFace(other.getFace()));
  return Sign(suit_ - other.getSuit());
}

CardInterface::Face PokerCard::convertFaceSymbol(char symbol) {
  // strchr also matches the terminating zero, which would turn '\0' into face 14, so it is ruled
  // out first. 'T' at index 9 gives 10.
  const char* found = symbol == '\0' ? nullptr : std::strchr(face_symbols, symbol);
  if (found == nullptr) throw std::invalid_argument("");
  return static_cast<Face>(found - face_symbols + 1);
}

CardInterface::Suit PokerCard::convertSuitSymbol(char symbol) {
  const char* found = symbol == '\0' ? nullptr : std::strchr(suit_symbols, symbol);
  if (found == nullptr) throw std::invalid_argument("");
  return static_cast<Suit>(found - suit_symbols + 1);
}
