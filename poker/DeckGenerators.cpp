// The deck's hand-type generators: deal a hand of a chosen type instead of a random one.

#include <algorithm>
#include <map>
#include <vector>

#include "poker/CardGenerator.h"
#include "poker/Referee.h"
#include "vantor2/time_tracer.h"

namespace {

const int kShuffleAttempts = 1001;

// A number from `low` to `high`, both included.
int RandIn(RandomSource& random, int low, int high) {
  return low + static_cast<int>(random.Uniform(static_cast<uint32_t>(high - low + 1)));
}

// The first undealt card that `pred` accepts, or an empty pointer.
template <typename Pred>
CardPtr FirstCard(const Cards& deck, Pred pred) {
  auto it = std::find_if(deck.begin(), deck.end(), [&pred](const CardPtr& c) { return pred(*c); });
  return it == deck.end() ? CardPtr() : *it;
}

// Up to `count` undealt cards that `pred` accepts, in deck order.
template <typename Pred>
Cards FirstCards(const Cards& deck, size_t count, Pred pred) {
  Cards found;
  for (const CardPtr& card : deck) {
    if (found.size() == count) break;
    if (pred(*card)) found.push_back(card);
  }
  return found;
}

// For each face of `faces`, the first undealt card of that face (and of `suit` unless 0);
// false when one is missing.
bool CardsOfFaces(const Cards& deck, const std::vector<int>& faces, int suit, Cards& hand) {
  // On false, `hand` still holds the cards found before the gap, so callers must go by the return
  // value; TakeOrFallBack then ignores the partial hand.
  for (int face : faces) {
    CardPtr card = FirstCard(deck, [face, suit](const CardInterface& c) {
      return c.getFace() == face && (suit == 0 || c.getSuit() == suit);
    });
    if (!card) return false;
    hand.push_back(card);
  }
  return true;
}

// Faces simply count upwards without wrapping: FacesFrom(10, 5) ends in 14, which as a face is
// BlackJoker, so a caller that reaches past the King must turn 14 into the Ace, as GenStraight
// does.
std::vector<int> FacesFrom(int lowest, int count) {
  std::vector<int> faces;
  for (int i = 0; i < count; ++i) faces.push_back(lowest + i);
  return faces;
}

// Takes `hand` out of the deck and appends it to `result`; with no hand, `fallback` random
// cards instead.
void TakeOrFallBack(CardGeneratorSSS& deck, const Cards& hand, bool found, int fallback,
                    Cards& result) {
  if (!found) {
    deck.GenRandGroup(result, fallback);
    return;
  }
  // Generators pick cards while these are still in the deck; this removal is what keeps a dealt
  // card from being dealt again.
  RemoveAll(deck.cards_, hand);
  result.insert(result.end(), hand.begin(), hand.end());
}

int Rank(int game_type, const Cards& hand) {
  card_data_t record;
  record.cards_ = hand;
  Referee::getStrength(game_type, record, Referee::kSpecialAll);
  return record.m_iRank;
}

// Slides a window of `size` over `cards` for the first run of cards ranked `type`.
bool FindWindow(const Cards& cards, size_t size, int game_type, int type, Cards& window) {
  // Adding on the left avoids unsigned wrap-around when `cards` is shorter than `size`: the loop
  // then does not run. With 52 cards and size 5 it tries 48 overlapping windows.
  for (size_t start = 0; start + size <= cards.size(); ++start) {
    Cards candidate(cards.begin() + start, cards.begin() + start + size);
    if (Rank(game_type, candidate) == type) {
      window = candidate;
      return true;
    }
  }
  return false;
}

// Up to 1001 shuffles of `pool` searched for a window of the wanted type.
bool SearchShuffles(CardGeneratorSSS& deck, Cards& pool, size_t size, int game_type, int type,
                    Cards& window) {
  for (int attempt = 0; attempt < kShuffleAttempts; ++attempt) {
    // The shuffle works on the caller's pool itself. CommonGroup passes the deck's own cards, so
    // even a failed search leaves the deck reordered.
    ShuffleWith(pool, deck.random());
    if (FindWindow(pool, size, game_type, type, window)) return true;
  }
  return false;
}

void CommonGroup(CardGeneratorSSS& deck, int game_type, size_t size, int type, Cards& cards) {
  Cards window;
  const bool found = SearchShuffles(deck, deck.cards_, size, game_type, type, window);
  cards.clear();
  TakeOrFallBack(deck, window, found, static_cast<int>(size), cards);
}

// One of `candidates`, drawn after shuffling them as the original draw did.
int DrawOne(RandomSource& random, std::vector<int>& candidates) {
  ShuffleWith(candidates, random);
  return candidates.back();
}

void Erase(std::vector<int>& values, int value) {
  values.erase(std::remove(values.begin(), values.end(), value), values.end());
}

// Appends undealt cards of `face` to `working` until it holds `target` cards.
void FillWithFace(const Cards& deck, int face, size_t target, Cards& working) {
  for (const CardPtr& card : deck) {
    if (working.size() >= target) return;
    if (card->getFace() == face) working.push_back(card);
  }
}

}  // namespace

// Removes one matching card from `src` per entry of `remove_element` and returns how many were
// found; missing ones are skipped. Matching is by face and suit, not by object. The two arguments
// must be different vectors, because erasing from `src` would invalidate the loop over
// `remove_element`.
int RemoveAll(Cards& src, const Cards& remove_element) {
  int erased = 0;
  for (const CardPtr& card : remove_element) {
    auto it = std::find_if(src.begin(), src.end(), [&card](const CardPtr& c) { return c == card; });
    if (it != src.end()) {
      src.erase(it);
      ++erased;
    }
  }
  return erased;
}

void Removeface(std::vector<int>& faces, std::vector<int>& tmp) {
  for (int& value : tmp) Removeface(faces, value);
}

void Removeface(std::vector<int>& faces, int& tmp) {
  auto it = std::find(faces.begin(), faces.end(), tmp);
  if (it != faces.end()) faces.erase(it);
}

// Types 0 to 10 are found by shuffling and ranking; 12 to 18 go to generators that first narrow
// the deck to suitable cards. Any other number, 11 included, leaves `result` untouched.
void CardGeneratorSSS::GenOneGroup(int type, Cards& result) {
  vantor2::TimeTracer trace(new vantor2::SimpleDumpHelper("CardGeneratorSSS::GenOneGroup", 1000));
  if (type >= 0 && type <= 10) return GenCommonGroup(type, result);
  switch (type) {
    case 12:
      return GenStraight(result);
    case 13:
      return GenFlush(result);
    case 14:
      return GenFullHouse(result);
    case 15:
      return GenSiZha(result);
    case 16:
      return GenWuHuaNiu(result);
    case 17:
      return GenWuXiaoNiu(result);
    case 18:
      return GenStraightFlush(result);
    default:
      return;
  }
}

void CardGeneratorSSS::GenOneGroupZJH(int type, Cards& result) {
  if (type >= 0 && type <= 2) return GenCommonGroupZJH(type, result);
  switch (type) {
    case 3:
      return GenShunZiZJH(result);
    case 4:
      return GenSameHuaZJH(result);
    case 5:
      return GenHuaShunZJH(result);
    case 6:
      return GenBaoZiZJH(result);
    default:
      return;
  }
}

void CardGeneratorSSS::GenCommonGroup(int type, Cards& cards) {
  CommonGroup(*this, Referee::kBullGame, 5, type, cards);
}

void CardGeneratorSSS::GenCommonGroupZJH(int type, Cards& cards) {
  CommonGroup(*this, Referee::kThreeCardGame, 3, type, cards);
}

void CardGeneratorSSS::GenSiZha(Cards& result) {
  const int face = RandIn(random(), CardInterface::Ace, CardInterface::King);
  result = FirstCards(cards_, cards_.size(),
                      [face](const CardInterface& c) { return c.getFace() == face; });
  // The drawn cards are still in the deck here, so without the `!= face` test a low face could be
  // matched again and the same card added twice.
  CardPtr low = FirstCard(
      cards_, [face](const CardInterface& c) { return c.getFace() <= 9 && c.getFace() != face; });
  if (low) result.push_back(low);
  RemoveAll(cards_, result);
}

void CardGeneratorSSS::GenWuHuaNiu(Cards& result) {
  const Cards hand =
      FirstCards(cards_, 5, [](const CardInterface& c) { return c.getFace() >= 10; });
  TakeOrFallBack(*this, hand, true, 0, result);
}

void CardGeneratorSSS::GenWuXiaoNiu(Cards& result) {
  // The search runs on a copy that holds only faces up to 5, which for a full 52-card deck is 20
  // cards and so 16 windows per shuffle. The deck itself keeps its order.
  Cards small =
      FirstCards(cards_, cards_.size(), [](const CardInterface& c) { return c.getFace() <= 5; });
  Cards window;
  const bool found = SearchShuffles(*this, small, 5, Referee::kBullGame, 17, window);
  TakeOrFallBack(*this, window, found, 5, result);
}

// The four numbers are the size and count of the main groups, then the size and count of the side
// groups. Each recipe adds up to five cards: here 2 * 1 + 1 * 3, for a full house 3 * 1 + 2 * 1.
void CardGeneratorSSS::GenOnepair(Cards& result) { GenOfACards(result, 2, 1, 1, 3); }
void CardGeneratorSSS::GenTwopair(Cards& result) { GenOfACards(result, 2, 2, 1, 1); }
void CardGeneratorSSS::GenThreeOfAKing(Cards& result) { GenOfACards(result, 3, 1, 1, 2); }
void CardGeneratorSSS::GenFullHouse(Cards& result) { GenOfACards(result, 3, 1, 2, 1); }
void CardGeneratorSSS::GenFourOfAKing(Cards& result) { GenOfACards(result, 4, 1, 1, 1); }

// Counts the undealt cards of each face, draws random faces for the main groups and then for the
// side groups, and collects their cards in `working`. The deck is not changed until
// TakeOrFallBack, which deals five random cards if fewer than five were collected.
void CardGeneratorSSS::GenOfACards(Cards& result, int PrimSingle, int PrimCount, int SeconSingle,
                                   int SeconCount) {
  std::map<int, int> per_face;
  for (const CardPtr& card : cards_) ++per_face[card->getFace()];
  std::vector<int> primary;
  std::vector<int> secondary;
  for (const auto& entry : per_face) {
    if (entry.second >= PrimSingle) primary.push_back(entry.first);
    if (entry.second >= SeconSingle) secondary.push_back(entry.first);
  }

  Cards working;
  if (static_cast<int>(primary.size()) >= PrimCount) {
    for (int i = 0; i < PrimCount; ++i) {
      const int face = DrawOne(random(), primary);
      FillWithFace(cards_, face, working.size() + PrimSingle, working);
      Erase(primary, face);
      // In the recipes above, a face fit for a main group also fits a side group, so it is in both
      // lists. Its cards are still in the deck, and drawing the face again would add the same
      // cards twice.
      Erase(secondary, face);
    }
    for (int j = 0; j < SeconCount; ++j) {
      if (static_cast<int>(secondary.size()) <= SeconCount - j) continue;
      const int face = DrawOne(random(), secondary);
      FillWithFace(cards_, face, PrimSingle * PrimCount + (j + 1) * SeconSingle, working);
      Erase(secondary, face);
    }
  }
  const bool found = working.size() >= 5;
  if (found) working.resize(5);
  TakeOrFallBack(*this, working, found, 5, result);
}

void CardGeneratorSSS::GenStraight(Cards& result) {
  std::vector<std::vector<int>> straights;
  for (int lowest = 1; lowest <= 10; ++lowest) {
    std::vector<int> faces = FacesFrom(lowest, 5);
    std::replace(faces.begin(), faces.end(), 14, static_cast<int>(CardInterface::Ace));
    straights.push_back(faces);
  }
  ShuffleWith(straights, random());
  for (const std::vector<int>& faces : straights) {
    Cards hand;
    int first_suit = 0;
    for (int face : faces) {
      // Suits start at 1, so the first card may have any suit. The later ones must avoid that
      // suit, which keeps the straight from also being a flush.
      CardPtr card = FirstCard(cards_, [face, first_suit](const CardInterface& c) {
        return c.getFace() == face && c.getSuit() != first_suit;
      });
      // A missing face only shortens the hand, and the size check after the loop then moves on to
      // the next run.
      if (!card) continue;
      if (first_suit == 0) first_suit = card->getSuit();
      hand.push_back(card);
    }
    if (hand.size() == 5) return TakeOrFallBack(*this, hand, true, 0, result);
  }
}

void CardGeneratorSSS::GenFlush(Cards& result) {
  std::map<int, int> per_suit;
  std::vector<int> suits;
  for (const CardPtr& card : cards_) {
    // Comparing with exactly 5 lists a suit once, when its fifth card is counted, however many
    // more follow.
    if (++per_suit[card->getSuit()] == 5) suits.push_back(card->getSuit());
  }
  if (suits.empty()) return GenRandGroup(result, 5);
  const int suit = DrawOne(random(), suits);
  const Cards hand =
      FirstCards(cards_, 5, [suit](const CardInterface& c) { return c.getSuit() == suit; });
  TakeOrFallBack(*this, hand, true, 0, result);
}

void CardGeneratorSSS::GenStraightFlush(Cards& result) {
  const int suit = static_cast<int>(random().Uniform(4)) + 1;
  // Starts go from 1 to 9, so the highest run is nine to King and no face passes 13; ten to Ace is
  // left to GenRoyaShun. Only this one suit and start are tried, and a single missing card leads
  // to five random ones.
  const int lowest = static_cast<int>(random().Uniform(9)) + 1;
  Cards hand;
  const bool found = CardsOfFaces(cards_, FacesFrom(lowest, 5), suit, hand);
  TakeOrFallBack(*this, hand, found, 5, result);
}

void CardGeneratorSSS::GenRoyaShun(Cards& result) {
  std::map<int, Cards> by_suit;
  for (const CardPtr& card : cards_) {
    if (card->getFace() >= 10 || card->getFace() == CardInterface::Ace) {
      by_suit[card->getSuit()].push_back(card);
    }
  }
  std::vector<int> suits;
  for (const auto& entry : by_suit) {
    // With one copy of each card in the deck, five cards here mean that the suit still has ten to
    // Ace complete.
    if (entry.second.size() == 5) suits.push_back(entry.first);
  }
  if (suits.empty()) return GenRandGroup(result, 5);
  TakeOrFallBack(*this, by_suit[DrawOne(random(), suits)], true, 0, result);
}

void CardGeneratorSSS::GenShunZiZJH(Cards& result) {
  // 11 is the last start, giving Jack, Queen, King; the suit argument 0 below accepts mixed suits.
  const int lowest = RandIn(random(), 1, 11);
  Cards hand;
  const bool found = CardsOfFaces(cards_, FacesFrom(lowest, 3), 0, hand);
  TakeOrFallBack(*this, hand, found, 3, result);
}

void CardGeneratorSSS::GenSameHuaZJH(Cards& result) {
  const int suit = RandIn(random(), 1, 4);
  const Cards hand =
      FirstCards(cards_, 3, [suit](const CardInterface& c) { return c.getSuit() == suit; });
  TakeOrFallBack(*this, hand, hand.size() == 3, 3, result);
}

void CardGeneratorSSS::GenHuaShunZJH(Cards& result) {
  const int suit = RandIn(random(), 1, 4);
  const int lowest = RandIn(random(), 1, 11);
  Cards hand;
  const bool found = CardsOfFaces(cards_, FacesFrom(lowest, 3), suit, hand);
  TakeOrFallBack(*this, hand, found, 3, result);
}

void CardGeneratorSSS::GenBaoZiZJH(Cards& result) {
  const int face = RandIn(random(), 1, 13);
  const Cards hand =
      FirstCards(cards_, 3, [face](const CardInterface& c) { return c.getFace() == face; });
  TakeOrFallBack(*this, hand, hand.size() == 3, 3, result);
}

// Deals two cards whose point values add up to `itype` modulo 10. With a first card worth 7 and
// `itype` 5, the second must be worth 8, as 15 % 10 is 5. If no such card is left, the second one
// is random; if Pop gives no card, `cards` stays unchanged.
void CardGeneratorSSS::GenBlanceCardsLYC(int itype, Cards& cards) {
  CardPtr first = Pop();
  if (!first) return;
  cards.push_back(first);
  auto it = std::find_if(cards_.begin(), cards_.end(), [&first, itype](const CardPtr& c) {
    return (c->getValue() + first->getValue()) % 10 == itype;
  });
  if (it == cards_.end()) {
    GenRandGroup(cards, 1);
    return;
  }
  // The pointer is copied into `cards` first, because erase invalidates the iterator.
  cards.push_back(*it);
  cards_.erase(it);
}
