#pragma once
// The lottery's deck, its hand-type classifier and its odds engine.
//
//   CardGeneratorLottery generator;            // one per room
//   generator.Reset(1);                        // 52 shuffled cards
//   Cards deal;
//   generator.GenRandGroup(deal);              // the round's seven cards
//   Cards shown(deal.begin(), deal.begin() + 5), rank;
//   int type = CardGeneratorLottery::GetCardType(shown, rank);   // hand type so far
//   std::vector<int> bettable;
//   LotteryOdds odds = CardGeneratorLottery::GetOdds(shown, bettable, banker_mid, tables);
//
// Hand types are the numbers of the client protocol's CARD_TYPE: 1 high card to 9 straight
// flush, a royal flush included; 10 (royal flush) is never produced, 0 means no type.
// Everything runs on the event-loop thread; each room owns its own deck.

#include <cstdint>
#include <map>
#include <vector>

#include "poker/CardGenerator.h"
#include "poker/CardInterface.h"
#include "poker/RandomSource.h"

class LotteryCardTypeDB;

// Hand type -> odds in tenths of the stake, truncated (15 pays 1.5 times the stake).
typedef std::map<int, int> LotteryOdds;

class CardGeneratorLottery {
 public:
  // The hand types; 10 (royal flush) has no enumerator, MaxValue only bounds the values.
  enum LotteryRanking {
    INVALID_RANKING_ = 0,
    HighCard = 1,
    OnePair = 2,
    TwoPair = 3,
    ThreeOfAKind = 4,
    Straight = 5,
    Flush = 6,
    FullHouse = 7,
    FourOfAKind = 8,
    StraightFlush = 9,
    MaxValue = 11,
  };

  // `random` must outlive the deck; the default is GameRandom(), the strong source in the server.
  explicit CardGeneratorLottery(RandomSource& random = GameRandom())
      : deck_(CardGeneratorSSS::POKER_CARD_GENERATOR, random) {}

  // ---- The deck (the back of cards() is dealt first) ----

  // Refills the deck with `pack_count` packs of new lottery cards, face-major (Ad Ac Ah
  // As 2d ...), and shuffles it. pack_count >= 0.
  void Reset(int pack_count);
  // Shuffles the undealt cards (unbiased Fisher-Yates over the random source).
  void Shuffle() { deck_.shuffle(); }
  // Takes the card at the back of the deck. On an empty deck logs an ERROR line and
  // returns an empty pointer.
  CardPtr Pop() { return deck_.Pop(); }
  // Pops `count` cards (seven: the round's deal) and appends them to `cards` in the
  // order popped, without clearing it; stops early when the deck runs out.
  void GenRandGroup(Cards& cards, int count = 7) { deck_.GenRandGroup(cards, count); }
  int count() const { return deck_.count(); }
  // The undealt cards, the next one to be dealt last.
  const Cards& cards() const { return deck_.cards_; }

  // Replaces `cards` with new cards of every face and suit of one 52-card deck that no
  // card of `mask` has (same face and suit), face-major: Ad Ac Ah As 2d ... Ks.
  static void ResetMaskCards(Cards& cards, const Cards& mask);

  // ---- The classifier ----

  // The hand type of 2, 5, 6 or 7 cards; `rank` is replaced by the cards making it. Two
  // cards: OnePair for equal faces, else HighCard, `rank` both cards as given. Other
  // counts log "getStrength is ERR!  allcard size:" and give 0, `rank` untouched. With
  // 5 to 7 cards `allcards` is reordered as CheckCardType does.
  static LotteryRanking GetCardType(Cards& allcards, Cards& rank);
  // The hand type of 5 to 7 cards (0 and an ERROR line for other counts). Reorders
  // `allcards` in place (Aces first, then King down to Two, equal faces in the reverse
  // of their input order) and appends the five cards of the hand to `rank`, which the
  // caller passes empty: straights highest card first (Five-high: 5 4 3 2 A), groups of
  // one face before their kickers. Cards of faces 1-13 and suits 1-5.
  static LotteryRanking CheckCardType(Cards& allcards, Cards& rank);
  // The hand type of a HoldemKey (poker/HandKey.h): the same type CheckCardType gives the
  // same cards, a royal flush counting as a straight flush. 0 for the key 0.
  static LotteryRanking HandTypeOfKey(uint32_t key);

  // ---- The odds engine ----

  // The odds of every hand type for the 2 (hole cards), 5 (flop) or 6 (turn) cards shown,
  // against banker `mid`, and in `enabled` (cleared first) the types that may be bet on,
  // ascending: those with odds above 0.
  //  - 2 cards: from the pre-flop rows of `tables` under the key "As,Kd" of the cards as
  //    given; odds = (sumcount - count) / count x ratio / 10000, in tenths. A pair never
  //    offers HighCard; a start without rows offers nothing.
  //  - 5 or 6 cards: exact, over every completion to seven cards of the unseen cards;
  //    fair odds (N - cnt) / cnt x ratio / 10000, 0.08 < odds < 0.1 raised to 0.1.
  //  - 7 or any other count: an ERROR line, nothing bettable.
  // The result always holds the types 1 to 9 (0 where not offered), plus any other type
  // a pre-flop row names. `current` is not changed.
  static LotteryOdds GetOdds(const Cards& current, std::vector<int>& enabled, int mid,
                             const LotteryCardTypeDB& tables);

  // How many of the `total` completions of a start or board make each hand type.
  struct TypeCounts {
    int64_t total = 0;
    int64_t by_type[MaxValue] = {};
  };
  // Every completion of the 2 to 7 cards `known` to seven cards with the cards of one
  // deck that `known` does not hold: all 2,118,760 boards of a start, the 1,081 turn and
  // river pairs of a flop. Counted with HoldemKey; a hand with a card outside the 52
  // (a configured test card) or a card twice is counted with CheckCardType instead.
  static TypeCounts CountCompletions(const Cards& known);

 private:
  CardGeneratorSSS deck_;  // the poker rooms' deck mechanics, holding lottery cards
};
