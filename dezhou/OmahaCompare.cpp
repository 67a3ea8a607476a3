/*
 * Ranks an Omaha hand by trying the categories from the strongest down and stopping at the first
 * that can be built from two hole and three board cards. The two-list getStrength stores both
 * lists in the hand strength and passes their union to the one-list form, which checks it against
 * them. Each category test proposes cards in evaluation order and asks the hand strength whether
 * they obey the rule, so the first proposal accepted is the one kept. StrengthKey goes another
 * way: it turns the cards into indexes for OmahaKey and fills no hand strength.
 */
#include "dezhou/OmahaCompare.h"

#include <glog/logging.h>

#include <algorithm>
#include <functional>

#include "poker/HandKey.h"

namespace {

void Append(Cards* to, const Cards& from) { to->insert(to->end(), from.begin(), from.end()); }

// Takes fewer than n when the list is short. On a list in evaluation order these are its highest
// cards.
void AppendFirst(Cards* to, const Cards& from, size_t n) {
  to->insert(to->end(), from.begin(), from.begin() + std::min(n, from.size()));
}

bool Holds(const Cards& list, const CardPtr& card) {
  return std::find(list.begin(), list.end(), card) != list.end();
}

// The suit held more than four times, NONESUIT when there is none (nine cards hold at
// most one such suit).
CardInterface::Suit FlushSuit(const Cards& cards) {
  // Suits serve as indexes after subtracting one, so the four real suits must be numbered 1 to 4.
  int counts[4] = {0, 0, 0, 0};
  CardInterface::Suit suit = CardInterface::NONESUIT;
  for (const CardPtr& card : cards) {
    if (++counts[card->getSuit() - 1] > 4) suit = card->getSuit();
  }
  return suit;
}

Cards OfSuit(const Cards& cards, CardInterface::Suit suit) {
  Cards suited;
  for (const CardPtr& card : cards) {
    if (card->getSuit() == suit) suited.push_back(card);
  }
  return suited;
}

Cards Without(const Cards& cards, const Cards& remove) {
  Cards rest = cards;
  GameLogicBase::RemoveAll(&rest, &remove);
  return rest;
}

// True when `*allcards` is exactly the hole list followed or mixed with the board list
// stored in `strength`: the one-list form evaluates nothing else.
bool MatchesStoredLists(const Cards& allcards, const HandStrengthBase& strength) {
  const Cards& hole = strength.GetHandCard();
  const Cards& board = strength.GetCommCard();
  // Two hole and three board cards are the least from which a hand can be built.
  if (hole.size() < 2 || board.size() < 3 || allcards.size() != hole.size() + board.size()) {
    return false;
  }
  return std::all_of(allcards.begin(), allcards.end(),
                     [&](const CardPtr& card) { return Holds(hole, card) || Holds(board, card); });
}

}  // namespace

void GameLogicOmh::getStrength(const Cards* hole, const Cards* community,
                               HsBasePtr strength) const {
  if (!strength) {
    LOG(ERROR) << "getStrength is ERR!  no hand strength";
    return;
  }
  // A null list counts as empty, which the size tests further on then refuse.
  const Cards hole_cards = hole != nullptr ? *hole : Cards();
  const Cards board_cards = community != nullptr ? *community : Cards();
  Cards all = hole_cards;
  Append(&all, board_cards);
  // Sort only lists without empty pointers; the evaluation below reports them.
  Cards sorted_hole = hole_cards, sorted_board = board_cards;
  if (std::all_of(all.begin(), all.end(), [](const CardPtr& card) { return !!card; })) {
    SortCard(&sorted_hole);
    SortCard(&sorted_board);
  }
  // Both lists must be stored before the call below, which compares the union with them. Their
  // order matters too: the high-card branch and GetXOfAKind take cards from the front as the
  // highest.
  strength->SetHandCard(&sorted_hole);
  strength->SetCommCard(&sorted_board);
  getStrength(&all, strength);
}

void GameLogicOmh::getStrength(Cards* allcards, HsBasePtr strength) const {
  if (!strength) {
    LOG(ERROR) << "getStrength is ERR!  no hand strength";
    return;
  }
  // Clearing comes before the checks, so a refused hand does not keep the result of an earlier
  // evaluation.
  strength->ClearResult();
  if (allcards == nullptr || !CheckCards(*allcards, 7)) return;
  if (!MatchesStoredLists(*allcards, *strength)) {
    LOG(ERROR) << "getStrength is ERR!  not the stored hole and board cards, hole:"
               << strength->GetHandCard().size() << " board:" << strength->GetCommCard().size();
    return;
  }
  SortCard(allcards);

  Cards rank, kicker;
  HandStrengthBase::Ranking ranking;
  // The order of the tests carries the ranking, since a hand often fits several categories. Each
  // test applies the two-plus-three rule itself, so a group that breaks it falls through: four
  // Kings in the hole fail as four and as three of a kind, but two of them still make a pair.
  if (isStraightFlush(allcards, &rank, strength)) {
    ranking = rank.front()->getFace() == CardInterface::Ace ? HandStrengthBase::RoyalFlush
                                                            : HandStrengthBase::StraightFlush;
  } else if (isFourOfAKind(allcards, &rank, &kicker, strength)) {
    ranking = HandStrengthBase::FourOfAKind;
  } else if (isFullHouse(allcards, &rank, strength)) {
    ranking = HandStrengthBase::FullHouse;
  } else if (isFlush(allcards, &rank, strength)) {
    ranking = HandStrengthBase::Flush;
  } else if (isStraight(allcards, CardInterface::NONESUIT, &rank, strength)) {
    ranking = HandStrengthBase::Straight;
  } else if (GetXOfAKind(allcards, 3, &rank, &kicker, strength)) {
    ranking = HandStrengthBase::ThreeOfAKind;
  } else if (isTwoPair(allcards, &rank, &kicker, strength)) {
    ranking = HandStrengthBase::TwoPair;
  } else if (GetXOfAKind(allcards, 2, &rank, &kicker, strength)) {
    ranking = HandStrengthBase::OnePair;
  } else {
    ranking = HandStrengthBase::HighCard;
    // With no pair found, the two highest hole cards go first. Players at one table share the
    // board, so the hole cards decide and the board cards that follow are equal for them.
    AppendFirst(&rank, strength->GetHandCard(), 2);
    AppendFirst(&rank, strength->GetCommCard(), 3);
  }
  // The tests for four, three and two of a kind and for two pair return their side cards apart;
  // appending them completes the five cards that CompareDZ reads.
  Append(&rank, kicker);
  strength->SetRanking(ranking);
  strength->SetRank(rank);
  if (!kicker.empty()) strength->SetKicker(kicker);
}

uint32_t GameLogicOmh::StrengthKey(const Cards* hole, const Cards* board) const {
  const Cards hole_cards = hole != nullptr ? *hole : Cards();
  const Cards board_cards = board != nullptr ? *board : Cards();
  Cards all = hole_cards;
  Append(&all, board_cards);
  if (!CheckCards(all, 7)) return 0;
  // These bounds must hold before the loops below, which fill arrays of four and five entries.
  // CheckCards alone limits only the union, not how it is split.
  if (hole_cards.size() < 2 || hole_cards.size() > 4 || board_cards.size() < 3 ||
      board_cards.size() > 5) {
    LOG(ERROR) << "getStrength is ERR!  hole:" << hole_cards.size()
               << " board:" << board_cards.size();
    return 0;
  }
  uint8_t hole_index[4], board_index[5];
  for (size_t i = 0; i < hole_cards.size(); ++i) hole_index[i] = CardIndex(*hole_cards[i]);
  for (size_t i = 0; i < board_cards.size(); ++i) board_index[i] = CardIndex(*board_cards[i]);
  return OmahaKey(hole_index, static_cast<int>(hole_cards.size()), board_index,
                  static_cast<int>(board_cards.size()));
}

bool GameLogicOmh::isStraightFlush(const Cards* allcards, Cards* rank, const HsBasePtr& strength) {
  rank->clear();
  const CardInterface::Suit suit = FlushSuit(*allcards);
  if (suit == CardInterface::NONESUIT) return false;
  // OfSuit keeps the order of the cards, so the suited list is still in the evaluation order that
  // isStraight needs.
  const Cards suited = OfSuit(*allcards, suit);
  return isStraight(&suited, suit, rank, strength);
}

bool GameLogicOmh::isFourOfAKind(const Cards* allcards, Cards* rank, Cards* kicker,
                                 const HsBasePtr& strength) {
  rank->clear();
  kicker->clear();
  std::vector<Cards> groups;
  getCombination(4, allcards, &groups);
  for (const Cards& group : groups) {
    // Walking from the highest card finds the best kicker the rule allows. With two Kings in the
    // hole and two on the board, a hole Ace fails as the fifth card and the highest remaining
    // board card is taken.
    for (const CardPtr& card : *allcards) {
      if (Holds(group, card)) continue;
      Cards candidate = group;
      candidate.push_back(card);
      if (strength->CheckTowAndThree(&candidate)) {
        *rank = group;
        kicker->push_back(card);
        return true;
      }
    }
  }
  return false;
}

bool GameLogicOmh::isFullHouse(const Cards* allcards, Cards* rank, const HsBasePtr& strength) {
  rank->clear();
  std::vector<Cards> threes;
  getCombination(3, allcards, &threes);
  // Threes come from the highest face down and each is tried with the pairs left over, so a higher
  // three wins over a higher pair: KKK99 is found before 999KK when both obey the rule.
  for (const Cards& three : threes) {
    const Cards rest = Without(*allcards, three);
    std::vector<Cards> pairs;
    getCombination(2, &rest, &pairs);
    for (const Cards& pair : pairs) {
      Cards candidate = three;
      Append(&candidate, pair);
      if (strength->CheckTowAndThree(&candidate)) {
        *rank = candidate;
        return true;
      }
    }
  }
  return false;
}

bool GameLogicOmh::isFlush(const Cards* allcards, Cards* rank, const HsBasePtr& strength) {
  rank->clear();
  const CardInterface::Suit suit = FlushSuit(*allcards);
  if (suit == CardInterface::NONESUIT) return false;
  const Cards suited = OfSuit(*allcards, suit);
  Cards board_part, hole_part;
  strength->CalTowAndThree(&board_part, &hole_part, &suited);
  // Five suited cards are not enough by themselves: four on the board and one in the hole make no
  // flush here.
  if (board_part.size() < 3 || hole_part.size() < 2) return false;
  // The order is by side, not by face. At most one suit can have three cards on a five-card board,
  // so flushes at one table share these first three cards and CompareDZ reaches the hole cards,
  // which decide.
  AppendFirst(rank, board_part, 3);
  AppendFirst(rank, hole_part, 2);
  return true;
}

bool GameLogicOmh::isStraight(const Cards* allcards, CardInterface::Suit suit, Cards* rank,
                              const HsBasePtr& strength) {
  rank->clear();
  auto wanted = [suit](const CardPtr& card) {
    return suit == CardInterface::NONESUIT || card->getSuit() == suit;
  };
  // The five-high straight: the first card of each face Ace to Five.
  CardPtr low[5];
  for (const CardPtr& card : *allcards) {
    if (wanted(card) && card->getFace() <= CardInterface::Five && !low[card->getFace() - 1]) {
      low[card->getFace() - 1] = card;
    }
  }
  Cards five_high;
  for (const CardPtr& card : low) {
    if (card) five_high.push_back(card);
  }

  // The highest run of consecutive faces, one card per face (the first one met).
  Cards run;
  int last_face = -1;
  bool same_face_flag = false;
  for (const CardPtr& card : *allcards) {
    if (!wanted(card)) continue;
    const int face = card->getFace();
    // last_face holds an Ace as 14 while getFace gives 1, so a second Ace needs its own test. The
    // duplicate is left out of the run but noted, as it may be a twin to trade for.
    if (face == last_face || (last_face == 14 && face == CardInterface::Ace)) {
      same_face_flag = true;
      continue;
    }
    if (last_face - 1 == face) {
      run.push_back(card);
    } else if (run.size() >= 5) {
      // Of nine cards at most four are left once a run of five has ended, too few for another run.
      // The five-high straight does not depend on this loop, having its own list.
      break;
    } else {
      run.assign(1, card);
    }
    last_face = AceHighFace(face);
  }

  // A candidate obeys the rule as it is, or after trading cards for same-face twins.
  auto accept = [&](Cards candidate, bool sort_low) {
    bool ok = strength->CheckTowAndThree(&candidate);
    // The run keeps whichever card of a face came first, perhaps from the wrong side. With 9-8-7-6
    // taken from the board and a 5 from the hole, the rule fails, but a second 9 in the hole can
    // replace the board's 9 and mend it.
    if (!ok && same_face_flag) {
      StraightReplaceCard(candidate, strength);
      ok = strength->CheckTowAndThree(&candidate);
      // A traded card lands at the end of the list, so the order from high to low has to be
      // restored.
      if (ok && !sort_low) SortCard(&candidate);
    }
    if (!ok) return false;
    // The Ace must end up behind the Five. CompareDZ counts an Ace as 14 wherever it stands, so an
    // Ace in front would lift this lowest straight above a King-high one, and getStrength would
    // name a suited one RoyalFlush.
    if (sort_low) std::stable_sort(candidate.begin(), candidate.end(), std::greater<CardPtr>());
    *rank = candidate;
    return true;
  };
  // Slides a window of five down the run: 9-8-7-6-5-4 offers the nine-high straight first, then
  // the eight-high one if the rule refuses the first.
  for (size_t start = 0; start + 5 <= run.size(); ++start) {
    if (accept(Cards(run.begin() + start, run.begin() + start + 5), false)) return true;
  }
  // Tried last because it is the lowest straight.
  return five_high.size() == 5 && accept(five_high, true);
}

bool GameLogicOmh::GetXOfAKind(const Cards* allcards, unsigned int X, Cards* rank, Cards* kicker,
                               const HsBasePtr& strength) {
  rank->clear();
  kicker->clear();
  std::vector<Cards> groups;
  if (!getCombination(static_cast<int>(X), allcards, &groups)) return false;
  for (const Cards& group : groups) {
    Cards board_part, hole_part;
    strength->CalTowAndThree(&board_part, &hole_part, &group);
    if (board_part.size() > 3 || hole_part.size() > 2) continue;
    // The test above keeps these unsigned differences from wrapping. A pair with one card on each
    // side leaves one hole and two board places; a pair in the hole leaves none and three.
    const size_t hole_free = 2 - hole_part.size(), board_free = 3 - board_part.size();
    const Cards hole_left = Without(strength->GetHandCard(), group);
    const Cards board_left = Without(strength->GetCommCard(), group);
    Cards candidate = group, kickers;
    // When a side has too few cards its kickers are left out, the candidate stays short and the
    // check below refuses it.
    if (hole_left.size() >= hole_free) AppendFirst(&kickers, hole_left, hole_free);
    if (board_left.size() >= board_free) AppendFirst(&kickers, board_left, board_free);
    Append(&candidate, kickers);
    if (strength->CheckTowAndThree(&candidate)) {
      *rank = group;
      *kicker = kickers;
      return true;
    }
  }
  return false;
}

bool GameLogicOmh::isTwoPair(const Cards* allcards, Cards* rank, Cards* kicker,
                             const HsBasePtr& strength) {
  rank->clear();
  kicker->clear();
  std::vector<Cards> firsts;
  getCombination(2, allcards, &firsts);
  for (const Cards& first : firsts) {
    // Removing the first pair keeps its cards from being used again in the second.
    const Cards rest = Without(*allcards, first);
    std::vector<Cards> seconds;
    getCombination(2, &rest, &seconds);
    for (const Cards& second : seconds) {
      Cards four = first;
      Append(&four, second);
      for (const CardPtr& card : *allcards) {
        // The fifth card must come from the side the pairs leave open. With hole A-K-Q-9 and board
        // A-9-5-4-2 the pairs use two cards of each side, so King and Queen fail and the 5 is
        // kept.
        if (Holds(four, card)) continue;
        Cards candidate = four;
        candidate.push_back(card);
        if (strength->CheckTowAndThree(&candidate)) {
          *rank = four;
          kicker->push_back(card);
          return true;
        }
      }
    }
  }
  return false;
}
