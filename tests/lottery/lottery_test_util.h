#pragma once
// Helpers for the lottery tests: hands of lottery cards written as blank-separated names.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lottery/LotteryCard.h"

namespace lotterytest {

// The lottery cards named by `names` ("Ah Kd 7c"); fails the test on an unknown name.
inline Cards Hand(const std::string& names) {
  Cards cards;
  std::istringstream in(names);
  for (std::string name; in >> name;) {
    CardPtr card = LotteryCard::MakePokerCard(name);
    EXPECT_TRUE(card) << "bad card name: " << name;
    if (card) cards.push_back(card);
  }
  return cards;
}

// The names of `cards` joined by blanks.
inline std::string Names(const Cards& cards) {
  std::string out;
  for (const CardPtr& card : cards) out += (out.empty() ? "" : " ") + card->getName();
  return out;
}

}  // namespace lotterytest
