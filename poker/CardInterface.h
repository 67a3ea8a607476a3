#pragma once
// The playing card shared by every poker game of the server, its list type and the
// free comparisons that the whole library uses as card identity and sort order.

#include <boost/shared_ptr.hpp>
#include <ostream>
#include <string>
#include <vector>

// An immutable playing card. Faces run Ace (1) to King (13); the Ace is stored low and
// the evaluators that rank it above the King count it as 14 themselves.
class CardInterface {
 public:
  enum Face {
    NONEFACE = 0,
    Ace = 1,
    FirstFace = Ace,
    Two = 2,
    Three = 3,
    Four = 4,
    Five = 5,
    Six = 6,
    Seven = 7,
    Eight = 8,
    Nine = 9,
    Ten = 10,
    Jack = 11,
    Queen = 12,
    King = 13,
    BlackJoker = 14,
    RedJoker = 15,
    LastFace = RedJoker,
  };
  enum Suit {
    NONESUIT = 0,
    Diamonds = 1,
    FirstSuit = Diamonds,
    Clubs = 2,
    Hearts = 3,
    Spades = 4,
    Joker = 5,
    LastSuit = Joker,
  };

  virtual ~CardInterface() = default;
  virtual Face getFace() const = 0;
  virtual Suit getSuit() const = 0;
  // Point value: the face capped at 10 (Ace 1, picture cards 10).
  virtual int getValue() const = 0;
  // The two-letter name, face letter then suit letter ("As", "Tc").
  virtual std::string getName() const = 0;
  // -1, 0 or 1: by face with the Ace lowest, then by suit (Diamonds < Clubs < Hearts < Spades).
  virtual int Compare(const CardInterface& other) const = 0;
  // As Compare, except that the Ace ranks above the King when the faces differ.
  virtual int CompareZJH(const CardInterface& other) const = 0;
};

// Holds face, suit and name for the concrete card classes.
class CardBase : public CardInterface {
 public:
  CardBase() { clear(); }
  CardBase(Face face, Suit suit) : face_(face), suit_(suit) {}

  Face getFace() const override { return face_; }
  Suit getSuit() const override { return suit_; }
  // Sets face and suit to 0; the name is kept.
  void clear() {
    face_ = NONEFACE;
    suit_ = NONESUIT;
  }

 protected:
  Face face_;
  Suit suit_;
  std::string name_;
};

// The face with the Ace counted above the King, as 14.
inline int AceHighFace(int face) { return face == CardInterface::Ace ? 14 : face; }

typedef boost::shared_ptr<CardInterface> CardPtr;
// The card list of the whole system. Lists share immutable cards.
typedef std::vector<CardPtr> Cards;

// Card order on pointers; these dereference both pointers, so neither may be empty.
bool ComparePoker(const CardPtr& a, const CardPtr& b);        // a before b, Ace low
bool ComparePokerAceMax(const CardPtr& a, const CardPtr& b);  // a before b, Ace high
bool operator<(const CardPtr& a, const CardPtr& b);           // Compare == -1
bool operator>(const CardPtr& a, const CardPtr& b);           // Compare == 1
// Card identity for std::find and every removal from a list: same face and suit, not
// the same object. An empty pointer equals only an empty pointer.
bool operator==(const CardPtr& a, const CardPtr& b);

// Writes " [ As,Kd, ]": every name followed by a comma, between " [ " and " ]".
std::ostream& operator<<(std::ostream& out, const Cards& cards);
