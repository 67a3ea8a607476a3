/*
 * Keeps the undrawn tiles in one list and draws from its back, where removal moves no other tile.
 * Reset fills and shuffles the list; the later methods arrange coming draws by moving, removing or
 * appending tiles.
 */
#include "poker/MaJiangWall.h"

#include <glog/logging.h>

#include <algorithm>

void CardGenerator::Reset(bool have_wan, bool have_feng) {
  cards_.clear();
  std::vector<Card::Suit> suits{Card::TONG, Card::SUO};
  if (have_wan) suits.push_back(Card::WAN);
  for (int copy = 0; copy < 4; ++copy) {
    for (Card::Suit suit : suits) {
      for (int face = Card::ONE; face <= Card::NINE; ++face) {
        cards_.push_back(Card(suit, static_cast<Card::Face>(face)));
      }
    }
    if (have_feng) {
      for (int value = Card::FENG_DONG; value <= Card::FENG_BAI; ++value) {
        cards_.push_back(Card(value));
      }
    }
  }
  // One unbiased shuffle already makes every order equally likely.
  ShuffleWith(cards_, *random_);
}

Card CardGenerator::Pop() {
  if (cards_.empty()) {
    LOG(ERROR) << "CardGenerator::Pop on an empty wall, returning the empty tile";
    return Card();
  }
  // Copied first, because pop_back destroys the element that back() refers to.
  Card card = cards_.back();
  cards_.pop_back();
  return card;
}

bool CardGenerator::RequestCard(const Card& card) {
  auto it = std::find(cards_.begin(), cards_.end(), card);
  if (it == cards_.end()) return false;
  // `card` is read again after this erase, so it must not be a reference into the list returned by
  // Peek.
  cards_.erase(it);
  cards_.push_back(card);
  return true;
}

bool CardGenerator::PopSpecifiedCard(int vaule) {
  auto it = std::find(cards_.begin(), cards_.end(), Card(vaule));
  if (it == cards_.end()) return false;
  cards_.erase(it);
  return true;
}

void CardGenerator::ResortCardHeap(Cards_type& card_gen) {
  // A list A, B, C is appended as C, B, A, so Pop returns A first.
  std::reverse(card_gen.begin(), card_gen.end());
  cards_.insert(cards_.end(), card_gen.begin(), card_gen.end());
}

void CardGenerator::DebugGenCards(std::vector<int>&, Cards_type&, int) {}
