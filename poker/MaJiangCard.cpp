/*
 * Holds the table of valid tile values and the helpers that test, count, group, remove and print
 * tiles. A suited value is suit * 10 + face.
 */
#include "poker/MaJiangCard.h"

#include <algorithm>

namespace {

std::set<Card::Value> BuildValueSet() {
  std::set<Card::Value> values;
  for (int suit : {Card::WAN, Card::TONG, Card::SUO}) {
    for (int face = Card::ONE; face <= Card::NINE; ++face) {
      values.insert(static_cast<Card::Value>(suit * 10 + face));
    }
  }
  for (int value = Card::FENG_DONG; value <= Card::FENG_BAI; ++value) {
    values.insert(static_cast<Card::Value>(value));
  }
  return values;
}

}  // namespace

// Filled during static initialisation, so static objects elsewhere must not rely on IsVaild while
// they are being constructed.
const std::set<Card::Value> Card::value_set_ = BuildValueSet();

bool Card::IsShiSanYao() const {
  return getSuit() == FENG || getFace() == ONE || getFace() == NINE;
}

bool Card::IsVaild(int data) { return value_set_.count(static_cast<Value>(data)) > 0; }

bool IsFengCard(const Card& card) { return card.getSuit() == Card::FENG; }

bool IsJianCard(const Card& card) { return card.getSuit() == Card::JIAN; }

bool IsZiCard(const Card& card) { return IsFengCard(card) || IsJianCard(card); }

// Values 20 and 30 are refused because their face would be 0.
bool IsCardValueValid(int value) { return value >= 11 && value <= 39 && value % 10 != 0; }

void StatCardCount(const Cards_type& cards, std::map<int, int>& card_count) {
  card_count.clear();
  for (const Card& card : cards) ++card_count[card.getValue()];
}

// Appends to groups already in the map, whereas StatCardCount clears its map first.
void GroupBySuit(const Cards_type& cards, std::map<Card::Suit, Cards_type>& by_suit) {
  for (const Card& card : cards) by_suit[card.getSuit()].push_back(card);
}

// Removes one copy for each tile listed: taking 11 from 11 11 12 leaves 11 12. The order is kept,
// so a sorted hand stays sorted. The two lists must be separate objects, since erasing would upset
// the loop.
int RemoveAll(Cards_type& src, const Cards_type& remove_element) {
  int erased = 0;
  for (const Card& card : remove_element) {
    auto it = std::find(src.begin(), src.end(), card);
    if (it != src.end()) {
      src.erase(it);
      ++erased;
    }
  }
  return erased;
}

std::ostream& operator<<(std::ostream& os, const Cards_type& cards) {
  Cards_type sorted(cards);
  std::sort(sorted.begin(), sorted.end());
  os << " [ ";
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0) os << ", ";
    os << sorted[i].getValue();
  }
  return os << " ]";
}

std::ostream& operator<<(std::ostream& os, const std::set<Card>& cards) {
  os << " [ ";
  for (const Card& card : cards) os << card.getValue() << ", ";
  return os << " ]";
}

Json::Value& ToJson(const Cards_type& cards, Json::Value& array) {
  for (const Card& card : cards) array.append(card.getValue());
  return array;
}
