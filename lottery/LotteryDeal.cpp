/*
 * Turns the operator's debug text into fixed cards and deals a round's seven cards.
 * ParseDebugCards checks the whole text before it builds a card, so its result is either complete
 * or empty. DealRound takes an empty list as the sign for a fully random deal, so a refused text
 * needs no separate error path.
 */
#include "lottery/LotteryDeal.h"

#include <exception>
#include <set>
#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "lottery/LotteryCard.h"

namespace {

// The numbers of a comma-separated list; false when an item is no number.
bool ParseNumbers(const std::string& text, std::vector<int>& numbers) {
  size_t start = 0;
  // The bound includes text.size(), so an empty text or a trailing comma still yields one empty
  // item; stoi throws on it and the list is refused.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    try {
      size_t used = 0;
      numbers.push_back(std::stoi(item, &used));
      // stoi stops at the first character that is no digit: "12x" gives used 2 against size 3 and
      // is refused.
      if (used != item.size()) return false;
    } catch (const std::exception&) {
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace

Cards ParseDebugCards(const std::string& text) {
  Cards fixed;
  std::vector<int> faces, suits;
  size_t semicolon = text.find(';');
  bool ok = semicolon != std::string::npos && ParseNumbers(text.substr(0, semicolon), faces) &&
            ParseNumbers(text.substr(semicolon + 1), suits) && faces.size() == suits.size() &&
            faces.size() >= 2 && faces.size() <= 7;
  std::set<std::pair<int, int>> seen;
  for (size_t i = 0; ok && i < faces.size(); ++i) {
    // The range checks come first, so only valid pairs enter `seen`; emplace reports false for a
    // card named twice.
    ok = faces[i] >= 1 && faces[i] <= 13 && suits[i] >= 1 && suits[i] <= 4 &&
         seen.emplace(faces[i], suits[i]).second;
  }
  if (!ok) {
    FLOG_AS(ERROR, "GeneratorDebugCards") << "debug cards refused, dealing at random";
    return fixed;
  }
  for (size_t i = 0; i < faces.size(); ++i) {
    fixed.push_back(LotteryCard::MakePokerCard(static_cast<CardInterface::Face>(faces[i]),
                                               static_cast<CardInterface::Suit>(suits[i])));
  }
  return fixed;
}

void DealRound(CardGeneratorLottery& generator, const Cards& fixed, Cards& cards) {
  cards.clear();
  generator.Reset(1);
  if (fixed.empty()) {
    generator.GenRandGroup(cards);
    return;
  }
  cards = fixed;
  // The shuffled deck without the fixed cards, dealt from its back.
  std::set<std::pair<int, int>> taken;
  for (const CardPtr& card : fixed) taken.emplace(card->getFace(), card->getSuit());
  // Popped cards that equal a fixed one are dropped without counting. With three fixed cards, four
  // others are kept; with seven the loop does not run.
  while (cards.size() < 7 && generator.count() > 0) {
    CardPtr card = generator.Pop();
    if (taken.count({card->getFace(), card->getSuit()}) == 0) cards.push_back(card);
  }
  FLOG_AS(ERROR, "GeneratorDebugCards") << "fixed deal:" << PrintCards(cards);
}
