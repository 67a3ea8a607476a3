/*
 * Turns the cards placed in a hand's rows into rankings and derives fouls and fantasy levels from
 * them. The analysis() without arguments copies each placed row; a complete one goes through
 * statistics, which sorts it and groups it by face into card1 to card4, and RankThree or RankFive
 * then reads those shared lists. The results are kept in roads. CheckSelfExplode must run before
 * CheckFantasy or CheckReFantasy, because both read the foul flag it sets.
 */
#include "bigpinea/BigPineaCompare.h"

#include <glog/logging.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

namespace {

void Append(Cards* to, const Cards& from) { to->insert(to->end(), from.begin(), from.end()); }

bool IsAce(const CardPtr& card) { return card->getFace() == CardInterface::Ace; }

const char* RankingName(HandStrengthBase::Ranking ranking) {
  static const char* const kNames[] = {"HighCard",      "OnePair",   "TwoPair",   "ThreeOfAKind",
                                       "Straight",      "Flush",     "FullHouse", "FourOfAKind",
                                       "StraightFlush", "RoyalFlush"};
  if (ranking < HandStrengthBase::HighCard || ranking > HandStrengthBase::RoyalFlush) {
    return "INVALID_RANKING";
  }
  return kNames[ranking - HandStrengthBase::HighCard];
}

// A row is ranked once it holds exactly its capacity.
bool IsComplete(int road_id, size_t count) {
  return count > 0 && count == RoadInfo::Capacity(road_id);
}

}  // namespace

void HandStrengthBp::SetHandCard(const Cards* cards) {
  if (cards == nullptr) {
    handcard_.clear();
  } else {
    handcard_ = *cards;
  }
}

void HandStrengthBp::SortCard(Cards* allcards, int flag) {
  if (flag == 0) {
    GameLogicBase::SortForEvaluation(allcards);
  } else {
    std::stable_sort(allcards->begin(), allcards->end(), std::greater<CardPtr>());
  }
}

int HandStrengthBp::statistics(Cards& cards) {
  card1.clear();
  card2.clear();
  card3.clear();
  card4.clear();
  SortCard(&cards, 0);
  Cards* by_count[] = {&card1, &card2, &card3, &card4};
  size_t run_start = 0;
  // The loop runs one step past the last card so that the final run is closed too: for K K 9, i =
  // 2 puts both Kings in card2 and i = 3 puts the Nine in card1.
  for (size_t i = 1; i <= cards.size(); ++i) {
    if (i < cards.size() && cards[i]->getFace() == cards[run_start]->getFace()) continue;
    // A run of more than four only comes from a card named twice; no group holds it.
    const size_t run = i - run_start;
    if (run <= 4)
      by_count[run - 1]->insert(by_count[run - 1]->end(), cards.begin() + run_start,
                                cards.begin() + i);
    run_start = i;
  }
  return 0;
}

bool HandStrengthBp::check_arr_line(const Cards& cards) {
  if (cards.size() != 5) {
    LOG(ERROR) << "(ERROR) check_arr_line|newcards.size():" << cards.size();
    return false;
  }
  Cards newcards = cards;
  SortCard(&newcards, 0);
  // With an Ace in front and a Two at the back the Ace plays low: start at the next card.
  const size_t first = IsAce(newcards.front()) && newcards.back()->getFace() == CardInterface::Two;
  // For A 5 4 3 2 first is 1, so only 5-4, 4-3 and 3-2 are compared; A K Q J 2 also skips the Ace
  // but fails at J-2. Equal faces fail as well.
  for (size_t i = first + 1; i < newcards.size(); ++i) {
    if (AceHighFace(newcards[i]->getFace()) + 1 != AceHighFace(newcards[i - 1]->getFace())) {
      return false;
    }
  }
  return true;
}

bool HandStrengthBp::check_arr_same_color(const Cards& cards) {
  if (cards.size() != 5) {
    LOG(ERROR) << "(ERROR) check_arr_same_color|newcards.size():" << cards.size();
    return false;
  }
  std::set<int> suits;
  for (const CardPtr& card : cards) suits.insert(card->getSuit());
  return suits.size() == 1;
}

HandStrengthBase::Ranking HandStrengthBp::RankThree(const Cards& sorted, Cards* rank,
                                                    Cards* kicker) const {
  // Straights and flushes do not count in a three-card row: 6 5 4 of one suit is a high card, with
  // all three cards in rank and no kicker.
  if (card3.size() == 3) {
    *rank = card3;
    return ThreeOfAKind;
  }
  if (card2.size() == 2) {
    *rank = card2;
    *kicker = card1;
    return OnePair;
  }
  *rank = sorted;
  return HighCard;
}

HandStrengthBase::Ranking HandStrengthBp::RankFive(Cards& sorted, Cards* rank,
                                                   Cards* kicker) const {
  // Only five different faces can make a straight or a flush here; a row with any repeated face
  // skips both checks.
  if (card1.size() == 5) {
    const bool line = check_line(sorted), color = check_same_color(sorted);
    Ranking ranking = HighCard;
    if (line && color) {
      const bool royal = IsAce(sorted.front()) && sorted.back()->getFace() == CardInterface::Ten;
      ranking = royal ? RoyalFlush : StraightFlush;
    } else if (line) {
      ranking = Straight;
    } else if (color) {
      ranking = Flush;
    }
    // With the Ace at the back the Five becomes the front card, which analysis then takes as the
    // max face. This applies to the five-high straight flush too, and it reorders the caller's
    // list.
    if (line && IsAce(sorted.front()) && sorted.back()->getFace() == CardInterface::Two) {
      SortCard(&sorted, 1);  // the five-high straight: 5 4 3 2 A
    }
    *rank = sorted;
    return ranking;
  }
  // Grouped hands: the deciding groups, then the singles as kickers.
  struct Shape {
    // These fields count cards, not groups: K K 9 9 4 leaves four cards in card2 and one in card1,
    // which matches {0, 0, 4, 1}.
    size_t fours, threes, pairs, singles;
    Ranking ranking;
  };
  static const Shape kShapes[] = {
      {0, 0, 2, 3, OnePair},   {0, 0, 4, 1, TwoPair},     {0, 3, 0, 2, ThreeOfAKind},
      {0, 3, 2, 0, FullHouse}, {4, 0, 0, 1, FourOfAKind},
  };
  for (const Shape& shape : kShapes) {
    if (card4.size() != shape.fours || card3.size() != shape.threes ||
        card2.size() != shape.pairs || card1.size() != shape.singles) {
      continue;
    }
    // The larger group goes first so that rank.front() is the deciding card: 8 8 8 K K gets the
    // max face Eight, not King.
    Append(rank, card4);
    Append(rank, card3);
    Append(rank, card2);
    *kicker = card1;
    return shape.ranking;
  }
  *rank = sorted;
  return HighCard;
}

int HandStrengthBp::analysis(Cards& allcards, RoadInfo& roadinfo) {
  if (roadinfo.getRanking() > 0) return 0;
  // Must precede the ranking calls, which read card1 to card4 and expect the cards sorted
  // Ace-high.
  statistics(allcards);
  roadinfo.ClearResult();
  if (allcards.size() != 3 && allcards.size() != 5) return -1;
  Cards rank, kicker;
  const Ranking ranking = allcards.size() == 3 ? RankThree(allcards, &rank, &kicker)
                                               : RankFive(allcards, &rank, &kicker);
  roadinfo.SetRanking(ranking);
  roadinfo.SetRank(rank);
  roadinfo.SetKicker(kicker);
  Append(&rank, kicker);
  roadinfo.SetRoadCards(&rank);
  roadinfo.SetMaxFace(rank.front()->getFace());
  roadinfo.SetRankingScore();
  return 0;
}

void HandStrengthBp::analysis() {
  for (const auto& placed : selece_cards) {
    const int id = placed.first;
    // A copy, because ranking and sorting reorder the cards while selece_cards keeps the placing
    // order.
    Cards cards = placed.second;
    auto found = roads.find(id);
    if (found == roads.end()) {
      RoadInfo fresh;
      fresh.SetRoadID(id);
      found = roads.emplace(id, fresh).first;
    }
    RoadInfo& road = found->second;
    if (IsComplete(id, cards.size())) {
      if (road.getRanking() >= 0 || analysis(cards, road) == 0) continue;
    }
    SortCard(&cards, 0);
    road.SetRoadCards(&cards);
  }
}

bool HandStrengthBp::CompareRoad() const {
  if (roads.size() != 3) return false;
  auto front = roads.find(RoadInfo::kFrontRoad), middle = roads.find(RoadInfo::kMiddleRoad),
       back = roads.find(RoadInfo::kBackRoad);
  if (front == roads.end() || middle == roads.end() || back == roads.end()) return false;
  return back->second >= middle->second && middle->second >= front->second;
}

int HandStrengthBp::CheckSelfExplode() {
  // Rows 1 and 3 are also compared directly, because row 2 may still be incomplete when both of
  // them are ranked.
  static const int kLowerHigher[][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (const auto& pair : kLowerHigher) {
    auto lower = roads.find(pair[0]), higher = roads.find(pair[1]);
    if (lower == roads.end() || higher == roads.end()) continue;
    // A negative ranking means the row is not ranked yet, so the check can run before the hand is
    // finished.
    if (lower->second.getRanking() < 0 || higher->second.getRanking() < 0) continue;
    if (lower->second > higher->second) {
      SelfExplode = true;
      return 1;
    }
  }
  return 0;
}

int HandStrengthBp::CheckFantasy() {
  // Reset first, so that a foul or a missing front row gives 0 and not the level of an earlier
  // call.
  Fantasy = 0;
  auto front = roads.find(RoadInfo::kFrontRoad);
  if (SelfExplode || front == roads.end()) return Fantasy;
  const RoadInfo& row = front->second;
  if (row.getRanking() == ThreeOfAKind) {
    Fantasy = 3;
  } else if (row.getRanking() == OnePair) {
    // A pair below Queens matches no case and leaves 0: Q Q 5 gives 1, while J J A gives 0 because
    // the max face is the pair's.
    switch (row.GetMaxFace()) {
      case CardInterface::Queen:
        Fantasy = 1;
        break;
      case CardInterface::King:
        Fantasy = 2;
        break;
      case CardInterface::Ace:
        Fantasy = 3;
        break;
    }
  }
  return Fantasy;
}

int HandStrengthBp::CheckReFantasy(int last_fantasy) {
  Fantasy = 0;
  if (last_fantasy <= 0 || SelfExplode) return Fantasy;
  auto front = roads.find(RoadInfo::kFrontRoad), back = roads.find(RoadInfo::kBackRoad);
  const bool front_trips = front != roads.end() && front->second.getRanking() == ThreeOfAKind;
  // Relies on the rankings rising with strength, so a straight flush or royal flush also counts;
  // an unranked row is negative and fails.
  const bool back_quads = back != roads.end() && back->second.getRanking() >= FourOfAKind;
  if (front_trips || back_quads) Fantasy = 4;
  return Fantasy;
}

std::string HandStrengthBp::debug() const {
  std::ostringstream out;
  for (const auto& entry : roads) {
    const RoadInfo& road = entry.second;
    out << " roads[" << entry.first << "]: Rangking:" << road.getRanking()
        << " card_type:" << RankingName(road.getRanking()) << " max_face:" << road.GetMaxFace()
        << " cards[";
    for (const CardPtr& card : road.GetRoadCards()) out << card->getName() << "|";
    out << "]";
  }
  out << " discards[";
  for (const CardPtr& card : discard_cards) out << card->getName() << "|";
  out << "]";
  return out.str();
}

void HandStrengthBp::clear() {
  handcard_.clear();
  discard_cards.clear();
  roads.clear();
  selece_cards.clear();
  // CheckSelfExplode only ever raises this flag, so a reused hand would stay fouled without the
  // reset.
  SelfExplode = false;
  Fantasy = 0;
}

void GameLogicBP::getStrength(Cards*, HsBasePtr) const {}

void GameLogicBP::getStrength(const Cards*, const Cards*, HsBasePtr) const {}
