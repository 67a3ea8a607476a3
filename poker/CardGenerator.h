#pragma once
// The deck of the poker rooms: refilled and shuffled at the start of every hand, dealt
// from the back. Every shuffle and draw goes through the deck's RandomSource.

#include <vector>

#include "poker/CardInterface.h"
#include "poker/RandomSource.h"

class CardGeneratorSSS {
 public:
  enum GeneratorType { POKER_CARD_GENERATOR = 0, MAJIANG_CARD_GENERATOR = 1 };
  static const int MAJIANG_CARDS_COUNT = 40;

  // `random` must outlive the deck; the default is GameRandom(), the strong source in the server.
  explicit CardGeneratorSSS(GeneratorType type, RandomSource& random = GameRandom());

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

  // ---- Hand-type generators (DeckGenerators.cpp). Each takes the cards of a hand of the
  // chosen type out of the deck and appends them to `result`, which should be empty; when no
  // such hand is left it falls back to random cards from the back of the deck where noted.
  // They draw from the deck's random source. ----

  // A five-card bull-game hand of `type`: 0-10 (bull points, 0 none) ranked, 12 straight,
  // 13 flush, 14 full house, 15 four of a kind, 16 five pictures, 17 five small, 18 straight
  // flush; any other type does nothing.
  void GenOneGroup(int type, Cards& result);
  // A three-card hand of three-card-game `type`: 0-2 ranked, 3 straight, 4 flush, 5 straight
  // flush, 6 three of a kind; any other type does nothing.
  void GenOneGroupZJH(int type, Cards& result);
  // Five (three) cards the bull game (three-card game) ranks as `type`, found by sliding a
  // window over up to 1001 shuffles of the deck; five (three) random cards otherwise.
  void GenCommonGroup(int type, Cards& cards);
  void GenCommonGroupZJH(int type, Cards& cards);
  // Four cards of a random face and the first undealt card of another face of 9 or less.
  // Needs a full deck.
  void GenSiZha(Cards& result);
  // The first five undealt cards of face 10 or more. Needs five such cards left.
  void GenWuHuaNiu(Cards& result);
  // Five small cards (bull type 17) drawn from the cards of face 5 or less; random otherwise.
  void GenWuXiaoNiu(Cards& result);
  // Poker categories built from groups of one face (GenOfACards); random when they run out.
  void GenOnepair(Cards& result);
  void GenTwopair(Cards& result);
  void GenThreeOfAKing(Cards& result);
  void GenFullHouse(Cards& result);
  void GenFourOfAKing(Cards& result);
  // `PrimCount` groups of `PrimSingle` cards of one face, then `SeconCount` groups of
  // `SeconSingle`, every group of another random face; the first five cards are the hand.
  void GenOfACards(Cards& result, int PrimSingle, int PrimCount, int SeconSingle, int SeconCount);
  // Five consecutive faces (Ace low or high), not all of one suit; empty when none is left.
  void GenStraight(Cards& result);
  // Five cards of one suit; random when no suit has five left.
  void GenFlush(Cards& result);
  // A straight flush from Ace-to-5 up to 9-to-King of a random suit; random when missing.
  void GenStraightFlush(Cards& result);
  // Ace, King, Queen, Jack and 10 of one suit; random when no suit has all five left.
  void GenRoyaShun(Cards& result);
  // Three consecutive faces (Ace-2-3 up to Jack-Queen-King) of any suits; random when missing.
  void GenShunZiZJH(Cards& result);
  // Three cards of a random suit; random when fewer are left.
  void GenSameHuaZJH(Cards& result);
  // Three consecutive faces of a random suit; random when missing.
  void GenHuaShunZJH(Cards& result);
  // Three cards of a random face; random when fewer are left.
  void GenBaoZiZJH(Cards& result);
  // Two cards whose values add up to `itype` points (modulo 10): a popped card and the first
  // undealt card that completes it, or a second popped card when none does.
  void GenBlanceCardsLYC(int itype, Cards& cards);

  // The undealt cards; the back is the top of the deck. Rooms read it to see what is
  // still to come.
  Cards cards_;

 private:
  GeneratorType type_;
  RandomSource* random_;
};

// For each card of `remove_element`, erases the first card of `src` equal to it (face and
// suit); returns how many were erased.
int RemoveAll(Cards& src, const Cards& remove_element);
// For each value of `tmp`, erases its first occurrence from `faces`.
void Removeface(std::vector<int>& faces, std::vector<int>& tmp);
void Removeface(std::vector<int>& faces, int& tmp);
