#pragma once
// A mahjong tile as a plain value (suit * 10 + face) and the free functions over tile lists.
// Unrelated to the playing cards (CardInterface, PokerCard, Cards): the two families never mix.

#include <json/json.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <vector>

class Card {
 public:
  enum Suit : int32_t { UNKNOW_SUIT = -1, WAN = 1, TONG = 2, SUO = 3, FENG = 4, JIAN = 5 };

  enum Face : int32_t {
    UNKNOW_FACE = -1,
    ONE = 1,
    TWO = 2,
    THREE = 3,
    FOUR = 4,
    FIVE = 5,
    SIX = 6,
    SEVEN = 7,
    EIGHT = 8,
    NINE = 9,
    ZHONG = 1,
  };

  enum Value : int32_t {
    UNKNOWN_VALUE = -1,
    WANG_1 = 11,
    WANG_2,
    WANG_3,
    WANG_4,
    WANG_5,
    WANG_6,
    WANG_7,
    WANG_8,
    WANG_9,
    TONG_1 = 21,
    TONG_2,
    TONG_3,
    TONG_4,
    TONG_5,
    TONG_6,
    TONG_7,
    TONG_8,
    TONG_9,
    SUO_1 = 31,
    SUO_2,
    SUO_3,
    SUO_4,
    SUO_5,
    SUO_6,
    SUO_7,
    SUO_8,
    SUO_9,
    FENG_DONG = 41,
    FENG_NAN = 42,
    FENG_XI = 43,
    FENG_BEI = 44,
    FENG_ZHONG = 45,
    FENG_FA = 46,
    FENG_BAI = 47,
  };

  // Stores `value` unchanged, without any check; the default and -1 are the empty tile.
  explicit Card(int value = UNKNOWN_VALUE) : value_(static_cast<Value>(value)) {}
  // Stores suit * 10 + face, without any check (UNKNOW_SUIT, UNKNOW_FACE gives -11, not empty).
  Card(Suit suit, Face face) : value_(static_cast<Value>(suit * 10 + face)) {}

  int getValue() const { return value_; }
  Face getFace() const { return static_cast<Face>(value_ % 10); }
  Suit getSuit() const { return static_cast<Suit>(value_ / 10); }
  bool IsEmpty() const { return value_ == UNKNOWN_VALUE; }
  // Terminals and honours: every tile of suit FENG and every tile of face 1 or 9.
  bool IsShiSanYao() const;

  bool operator<(const Card& other) const { return value_ < other.value_; }
  bool operator==(const Card& other) const { return value_ == other.value_; }
  bool operator!=(const Card& other) const { return value_ != other.value_; }

  static bool CompareFace(const Card& card, Face face) { return card.getFace() == face; }
  static bool CompareSuit(const Card& card, Suit suit) { return card.getSuit() == suit; }
  static bool CompareValue(const Card& card_0, const Card& card_1) { return card_0 == card_1; }
  // True for exactly the 34 tiles a wall can hold (11-19, 21-29, 31-39, 41-47).
  static bool IsVaild(int data);

  // The 34 valid tile values; built at start-up, never changed.
  static const std::set<Value> value_set_;

 private:
  Value value_;
};

// The tile list, in the order it was built; a sorted tile list is ascending by value.
typedef std::vector<Card> Cards_type;

// Tile constants of the task system's tile pools (a numbering of their own, not tile values).
enum MaJiangCard {
  One_Wan = 1,
  Two_Wan,
  Three_Wan,
  Four_Wan,
  Five_Wan,
  Six_Wan,
  Seven_Wan,
  Eight_Wan,
  Nine_Wan,
  One_Tong = 11,
  Two_Tong,
  Three_Tong,
  Four_Tong,
  Five_Tong,
  Six_Tong,
  Seven_Tong,
  Eight_Tong,
  Nine_Tong,
  One_Suo = 21,
  Two_Suo,
  Three_Suo,
  Four_Suo,
  Five_Suo,
  Six_Suo,
  Seven_Suo,
  Eight_Suo,
  Nine_Suo,
  Dong = 31,
  Nan = 33,
  Xi = 35,
  Bei = 37,
  Zhong = 41,
  Fa = 43,
  Bai_Ban = 45,
};

inline Card::Face GetFace(const Card& card) { return card.getFace(); }

bool IsFengCard(const Card& card);  // suit FENG (4): winds and, in the wall, dragons too
bool IsJianCard(const Card& card);  // suit JIAN (5)
bool IsZiCard(const Card& card);    // an honour: FENG or JIAN
// A suited tile value (11-39, not a multiple of ten): the only tiles that form runs.
bool IsCardValueValid(int value);

// Clears `card_count`, then counts `cards` by value.
void StatCardCount(const Cards_type& cards, std::map<int, int>& card_count);
// Appends each tile, in list order, to its suit's list; existing entries are kept and extended.
void GroupBySuit(const Cards_type& cards, std::map<Card::Suit, Cards_type>& by_suit);
// Multiset difference: for each tile of `remove_element` erases the first equal tile of `src`.
// Returns the number of tiles erased.
int RemoveAll(Cards_type& src, const Cards_type& remove_element);

// " [ 11, 12, 13 ]": a sorted copy, values separated by ", ".
std::ostream& operator<<(std::ostream& os, const Cards_type& cards);
// " [ 11, 12,  ]": every value followed by ", ".
std::ostream& operator<<(std::ostream& os, const std::set<Card>& cards);

// Appends each tile's value, in list order, to `array`; returns `array`.
Json::Value& ToJson(const Cards_type& cards, Json::Value& array);
