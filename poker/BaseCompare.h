#pragma once
// The result of ranking a poker hand (HandStrengthBase) and the abstract evaluator that
// fills it (GameLogicBase). Each variant derives both; the factories hand them out.

#include <cstdint>
#include <memory>

#include "poker/CardInterface.h"

class HandStrengthBase {
 public:
  // A larger value is a stronger hand; the numbers reach clients and logs.
  enum Ranking {
    INVALID_RANKING = -1,
    HighCard = 11,
    OnePair = 12,
    TwoPair = 13,
    ThreeOfAKind = 14,
    Straight = 15,
    Flush = 16,
    FullHouse = 17,
    FourOfAKind = 18,
    StraightFlush = 19,
    RoyalFlush = 20,
  };

  HandStrengthBase() = default;
  HandStrengthBase(const HandStrengthBase&) = default;
  HandStrengthBase& operator=(const HandStrengthBase&) = default;
  virtual ~HandStrengthBase() = default;

  // The variants that keep hole and board lists override these; the base keeps none.
  virtual void SetHandCard(const Cards* cards);
  virtual void SetCommCard(const Cards* cards);
  // Constant references to the lists; the base answers a shared, always empty list.
  virtual const Cards& GetCommCard() const;
  virtual const Cards& GetHandCard() const;
  // True when five cards use exactly two hole and three board cards; the base: false.
  virtual bool CheckTowAndThree(const Cards* cards) const;
  // Splits `cards` into its board part and hole part (appended, not cleared first).
  virtual void CalTowAndThree(Cards* comm_card, Cards* hand_card, const Cards* cards) const;

  Ranking getRanking() const { return ranking_; }
  void SetRanking(Ranking ranking) { ranking_ = ranking; }
  void setId(int32_t seat_id) { seat_id_ = seat_id; }
  int32_t getId() const { return seat_id_; }
  // The cards that decide the hand, in tie-break order, and the side cards.
  const Cards& GetRank() const { return rank_; }
  const Cards& GetKicker() const { return kicker_; }
  void SetRank(const Cards& rank) { rank_ = rank; }
  void SetKicker(const Cards& kicker) { kicker_ = kicker; }
  // Back to INVALID_RANKING with empty rank and kicker lists; evaluators start with it.
  void ClearResult();

  // -1, 0 or 1: by ranking, then by the faces of rank_, then of kicker_, the Ace counted
  // as 14. Suits never matter. Reads no further than the shorter of two lists.
  int32_t Compare(const HandStrengthBase& other) const;
  bool operator>(const HandStrengthBase& other) const { return Compare(other) == 1; }

 protected:
  // -1, 0 or 1: the faces of two card lists position by position, Ace 14, over the
  // shorter list. Suits never count.
  static int CompareFaces(const Cards& mine, const Cards& theirs);

  int32_t seat_id_ = 0;
  Ranking ranking_ = INVALID_RANKING;
  Cards rank_;
  Cards kicker_;
};

typedef std::shared_ptr<HandStrengthBase> HsBasePtr;

// A stateless, process-wide evaluator of one variant (see GameLogicFactory).
class GameLogicBase {
 public:
  virtual ~GameLogicBase() = default;
  // Ranks all the cards available to one hand into `hs`. Bad input (an empty pointer,
  // a card outside the 52, a card twice, too few cards) logs an ERROR line and leaves
  // `hs` at INVALID_RANKING with empty lists.
  virtual void getStrength(Cards* allcards, HsBasePtr hs) const = 0;
  // Ranks a hand given as hole and board cards; the caller's lists are not changed.
  virtual void getStrength(const Cards* hole, const Cards* board, HsBasePtr hs) const = 0;
  // A single integer that orders hands exactly as HandStrengthBase::Compare orders the
  // results of getStrength (larger is stronger, equal keys tie); 0 for bad input, which
  // is logged as getStrength logs it. For showdowns and outs, where only order matters.
  // The base answers 0: a variant without a key orders through Compare.
  virtual uint32_t StrengthKey(const Cards* hole, const Cards* board) const;

  // Erases from `*all` every card equal (face and suit) to a card of `*remove`; the
  // others keep their order.
  static void RemoveAll(Cards* all, const Cards* remove);
  // Puts `cards` in evaluation order: faces from the Ace (highest) down to the Two, and
  // within one face Spades, Hearts, Clubs, Diamonds.
  static void SortForEvaluation(Cards* cards);

  // True when `cards` holds at least `min_count` cards, each one of the 52 and none
  // twice; otherwise logs why at ERROR and returns false.
  static bool CheckCards(const Cards& cards, size_t min_count);
};
