// vantor-lottery-card-types: the rows of the lottery's start table, exactly.
//
//   vantor-lottery-card-types > sql/51-lottery-card-types.sql
//
// For every start of two hole cards, in both orders ("As,Kd" and "Kd,As"), counts the hand
// type of every one of the 2,118,760 boards of five of the other 50 cards, and writes the
// counts as INSERT statements for `lottery_card_type` (types that no board makes get no
// row). Starts that differ only by suits or by the order of their cards have the same
// counts, so each of the 169 kinds of start is counted once.

#include <glog/logging.h>

#include <cstdio>
#include <map>
#include <tuple>

#include "lottery/CardGeneratorLottery.h"
#include "lottery/LotteryCard.h"

namespace {

typedef CardGeneratorLottery Lottery;

typedef Lottery::TypeCounts TypeCounts;

// The kind of a start: its two faces, higher first, and whether it is suited.
std::tuple<int, int, bool> KindOf(const CardPtr& a, const CardPtr& b) {
  const int fa = AceHighFace(a->getFace()), fb = AceHighFace(b->getFace());
  return {std::max(fa, fb), std::min(fa, fb), a->getSuit() == b->getSuit()};
}

}  // namespace

int main(int, char** argv) {
  google::InitGoogleLogging(argv[0]);
  FLAGS_logtostderr = true;

  Cards deck;
  Lottery::ResetMaskCards(deck, Cards());
  std::map<std::tuple<int, int, bool>, TypeCounts> counted;

  std::printf(
      "-- Made by vantor-lottery-card-types: for every start of two hole cards, the hand\n"
      "-- types of all boards of five of the other 50 cards.\n");
  for (const CardPtr& first : deck) {
    std::printf(
        "INSERT INTO `lottery_card_type` (`key`, `cardtype`, `count`, `sum_count`) VALUES\n");
    const char* separator = "";
    for (const CardPtr& second : deck) {
      if (second->getFace() == first->getFace() && second->getSuit() == first->getSuit()) continue;
      auto kind = KindOf(first, second);
      auto found = counted.find(kind);
      if (found == counted.end()) {
        found = counted.emplace(kind, Lottery::CountCompletions({first, second})).first;
      }
      const TypeCounts& counts = found->second;
      const std::string key = PrintCards({first, second});
      for (int type = Lottery::HighCard; type < Lottery::MaxValue; ++type) {
        if (counts.by_type[type] == 0) continue;
        std::printf("%s('%s',%d,%lld,%lld)", separator, key.c_str(), type,
                    static_cast<long long>(counts.by_type[type]),
                    static_cast<long long>(counts.total));
        separator = ",\n";
      }
    }
    std::printf(";\n");
  }
  return 0;
}
