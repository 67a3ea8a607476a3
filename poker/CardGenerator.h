#pragma once
// The deck of the poker rooms: refilled and shuffled at the start of every hand, dealt
// from the back. Every shuffle and draw goes through the deck's RandomSource.

#include "poker/CardInterface.h"
#include "poker/RandomSource.h"

class CardGeneratorSSS {
 public:
  enum GeneratorType { POKER_CARD_GENERATOR = 0, MAJIANG_CARD_GENERATOR = 1 };
  static const int MAJIANG_CARDS_COUNT = 40;

  // `random` must outlive the deck; the default is the process-wide strong source.
  explicit CardGeneratorSSS(GeneratorType type, RandomSource& random = SystemRandom());

  // Replaces the random source (tests inject a seeded one); it must outlive the deck.
  void SetRandomSource(RandomSource& random) { random_ = &random; }
  RandomSource& random() const { return *random_; }
  GeneratorType type() const { return type_; }

  // Refills the deck with `pack_count` packs of 52 cards (Ad, Ac, Ah, As, 2d, ... Ks)
  // and shuffles it; whatever was left is discarded. pack_count >= 0.
  void Reset(int pack_count);
  // Shuffles the undealt cards in place (unbiased Fisher-Yates).
  void shuffle();
  int count() const { return static_cast<int>(cards_.size()); }
  // Takes the card at the back of the deck. On an empty deck logs an ERROR line and
  // returns an empty pointer.
  CardPtr Pop();
  // Pops `iCardNum` cards and appends them to `cards` in the order popped; stops early
  // (after the ERROR line of Pop) when the deck runs out.
  void GenRandGroup(Cards& cards, int iCardNum);
  // Takes the undealt card equal to `card` (face and suit) out of the deck, keeping the
  // order of the others. False for an empty pointer or a card no longer in the deck.
  bool PopSpecifiedCard(CardPtr card);
  // True when a card equal to `card` is still undealt; false for an empty pointer.
  bool FindSpecifiedCard(CardPtr card) const;

  // Appends the thirteen spades (suit >= 1) and the thirteen hearts (suit >= 2), then
  // shuffles the whole deck.
  void AddSuitCards(int suit);
  // Moves to the end of `out` the first undealt card worth 9 and every card worth 10
  // (tens and picture cards); true when `out` then holds exactly five cards.
  bool PopBestCard(Cards& out);
  // Appends five new cards of fixed faces with random suits, not taken from any deck:
  // rank 15 faces 3 3 3 3 2, 16 J Q K J Q, 17 A A 2 2 4. Other ranks return false.
  static bool PopCardByRanking(int rank, Cards& out);

  // The undealt cards; the back is the top of the deck. Rooms read it to see what is
  // still to come.
  Cards cards_;

 private:
  GeneratorType type_;
  RandomSource* random_;
};
