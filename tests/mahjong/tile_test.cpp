/*
 * Pins down how tiles and melds behave as plain values, without a wall or a table. A tile is one
 * integer, suit times ten plus face, and the tile tests check what is derived from it: validity,
 * honours, counts, grouping, text and JSON. The bucket tests then cover melds, which keep their
 * tiles sorted and carry a kind that decides how they compare and where a counter files them.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include "poker/MaJiangBucket.h"
#include "poker/MaJiangCard.h"
#include "tile_helpers.h"

using namespace mahjong_test;

TEST(TileTest, EmptyTileAndUnknownSuitFace) {
  EXPECT_TRUE(Card(-1).IsEmpty());
  EXPECT_TRUE(Card().IsEmpty());
  Card unknown(Card::UNKNOW_SUIT, Card::UNKNOW_FACE);
  // Unknown and empty are different states: -11 is not the -1 that IsEmpty looks for, yet neither
  // value is a valid tile.
  EXPECT_EQ(-11, unknown.getValue());
  EXPECT_FALSE(unknown.IsEmpty());
  EXPECT_FALSE(Card::IsVaild(unknown.getValue()));
  // The empty tile has suit 0 and face -1 by truncating division.
  EXPECT_EQ(0, Card(-1).getSuit());
  EXPECT_EQ(-1, Card(-1).getFace());
}

TEST(TileTest, SuitAndFaceComeFromTheValue) {
  Card five_tong(Card::TONG, Card::FIVE);
  EXPECT_EQ(Card::TONG_5, five_tong.getValue());
  EXPECT_EQ(Card::TONG, five_tong.getSuit());
  EXPECT_EQ(Card::FIVE, GetFace(five_tong));
  EXPECT_EQ(Card::FENG, Card(Card::FENG_BAI).getSuit());
  EXPECT_EQ(7, Card(Card::FENG_BAI).getFace());
  // 31 splits into suit 31 / 10 = 3 and face 31 % 10 = 1.
  EXPECT_TRUE(Card::CompareSuit(Card(31), Card::SUO));
  EXPECT_TRUE(Card::CompareFace(Card(31), Card::ONE));
  EXPECT_TRUE(Card::CompareValue(Card(31), Card(31)));
  EXPECT_TRUE(Card(12) < Card(21));
  EXPECT_NE(Card(12), Card(13));
}

struct ValidityRow {
  int value;
  bool valid;     // Card::IsVaild: a tile some wall holds
  bool suited;    // IsCardValueValid: forms runs
  bool terminal;  // IsShiSanYao
};

TEST(TileTest, ValidityTable) {
  const ValidityRow rows[] = {
      {11, true, true, true},    {12, true, true, false},   {18, true, true, false},
      {19, true, true, true},    {21, true, true, true},    {29, true, true, true},
      {31, true, true, true},    {35, true, true, false},   {39, true, true, true},
      {41, true, false, true},   {44, true, false, true},   {47, true, false, true},
      {10, false, false, false}, {20, false, false, false}, {30, false, false, false},
      {40, false, false, true},  {48, false, false, true},  {51, false, false, true},
      {-1, false, false, false},
  };
  // The three checks are independent, so each row states all of them: 40, 48 and 51 pass
  // IsShiSanYao though no wall holds them. A caller that needs a real tile has to ask IsVaild as
  // well.
  for (const ValidityRow& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(row.valid, Card::IsVaild(row.value));
    EXPECT_EQ(row.suited, IsCardValueValid(row.value));
    EXPECT_EQ(row.terminal, Card(row.value).IsShiSanYao());
  }
  // Three suits of nine faces plus seven honours: 3 * 9 + 7 = 34 distinct values.
  EXPECT_EQ(34u, Card::value_set_.size());
}

TEST(TileTest, HonoursBySuit) {
  EXPECT_TRUE(IsFengCard(Card(41)));
  EXPECT_TRUE(IsFengCard(Card(47)));  // the wall keeps the dragons in suit FENG
  // 45 belongs to suit 4 and is refused here, while 51 has suit 51 / 10 = 5 and is accepted.
  // IsZiCard takes tiles of both suits.
  EXPECT_FALSE(IsJianCard(Card(45)));
  EXPECT_TRUE(IsJianCard(Card(51)));
  EXPECT_TRUE(IsZiCard(Card(51)));
  EXPECT_TRUE(IsZiCard(Card(43)));
  EXPECT_FALSE(IsZiCard(Card(39)));
}

TEST(TileTest, CountGroupAndRemove) {
  // The stale entry for 99 must be gone afterwards: StatCardCount replaces the map's contents
  // instead of adding to them.
  std::map<int, int> counts{{99, 1}};
  StatCardCount(Tiles({12, 11, 12, 41}), counts);
  EXPECT_EQ((std::map<int, int>{{11, 1}, {12, 2}, {41, 1}}), counts);

  std::map<Card::Suit, Cards_type> by_suit;
  // GroupBySuit, by contrast, appends: the 19 already there stays in front, and 13 and 11 follow
  // in source order, unsorted.
  by_suit[Card::WAN] = Tiles({19});
  GroupBySuit(Tiles({13, 22, 11, 45}), by_suit);
  EXPECT_EQ(Tiles({19, 13, 11}), by_suit[Card::WAN]);
  EXPECT_EQ(Tiles({22}), by_suit[Card::TONG]);
  EXPECT_EQ(Tiles({45}), by_suit[Card::FENG]);

  Cards_type src = Tiles({11, 12});
  // Each listed tile takes out at most one copy, and the result is the number removed. The second
  // 11 finds nothing left, so the answer is 1.
  EXPECT_EQ(1, RemoveAll(src, Tiles({11, 11})));
  EXPECT_EQ(Tiles({12}), src);
  Cards_type twice = Tiles({13, 11, 13, 13});
  // The earliest copies go first: 13, 11, 13, 13 loses its first two 13s and leaves 11, 13.
  EXPECT_EQ(2, RemoveAll(twice, Tiles({13, 13})));
  EXPECT_EQ(Tiles({11, 13}), twice);
}

TEST(TileTest, Printing) {
  // A tile list prints in sorted order, whatever order it holds.
  EXPECT_EQ(" [ 11, 12, 13 ]", Print(Tiles({13, 11, 12})));
  EXPECT_EQ(" [  ]", Print(Cards_type()));
  // The set form writes the separator after the last tile too, unlike the list form.
  EXPECT_EQ(" [ 11, 12,  ]", Print(std::set<Card>{Card(12), Card(11)}));
  EXPECT_EQ(" [  ]", Print(std::set<Card>()));
  EXPECT_EQ("[ [ 11, 12, 13 ], 3]", Print(RunOf(11)));
  EXPECT_EQ(" [ [ [ 22, 22 ], 2], [ [ 41, 41, 41 ], 0] ]", Print(Buckets{Pair(22), Pung(41)}));
}

TEST(TileTest, JsonKeepsListOrder) {
  Json::Value array(Json::arrayValue);
  // The 7 shows that ToJson appends to an array that already has elements.
  array.append(7);
  ToJson(Tiles({13, 11}), array);
  // FastWriter ends its text with a newline, so only the nine characters of the array are
  // compared.
  EXPECT_EQ("[7,13,11]", Json::FastWriter().write(array).substr(0, 9));

  Json::Value melds;
  ToJson(Buckets{Pair(22), RunOf(11)}, melds);
  ASSERT_EQ(2u, melds.size());
  EXPECT_EQ(22, melds[0][1].asInt());
  EXPECT_EQ(13, melds[1][2].asInt());
}

TEST(BucketTest, ConstructionSortsAndEqualityReadsKindAndFirstTile) {
  Bucket empty;
  EXPECT_EQ(-1, empty.GetCardType());
  EXPECT_TRUE(empty.GetCards().empty());
  EXPECT_EQ(0, empty.from_who_);
  EXPECT_EQ(majiang::GangType_Unknown, empty.gang_type);

  Bucket run(majiang::kBucketShunZi, Tiles({23, 21, 22}));
  EXPECT_EQ(Tiles({21, 22, 23}), run.GetCards());
  // Values other than the defaults, so that the copy below proves these fields are carried over.
  run.from_who_ = 3;
  run.gang_type = majiang::GangType_Two;
  Bucket copy = run;
  EXPECT_EQ(3, copy.from_who_);
  EXPECT_EQ(majiang::GangType_Two, copy.gang_type);

  // Equality looks no further than the kind and the first tile, so 21, 25, 29 equals 21, 22, 23.
  // Compare GetCards() where the whole meld matters.
  EXPECT_TRUE(RunOf(21) == Meld(majiang::kBucketShunZi, {21, 25, 29}));
  EXPECT_FALSE(RunOf(21) == Meld(majiang::kBucketKe, {21, 22, 23}));
  EXPECT_TRUE(CompareCardType(run, majiang::kBucketShunZi));
  EXPECT_TRUE(CompareSuit(run, Card::TONG));
  EXPECT_FALSE(CompareSuit(run, Card::WAN));
}

TEST(BucketTest, CounterSortsMeldsByKind) {
  CardTypeCounter counter;
  // Concealed kinds are filed with their open ones. Kind 9 fits no list and is dropped, so seven
  // melds give 1 + 2 + 2 + 1 = 6 entries.
  for (const Bucket& b : Buckets{RunOf(11), Pung(12), ConcealedPung(13), Pair(14),
                                 Meld(majiang::kBucketGang, {15, 15, 15, 15}),
                                 Meld(majiang::kBucketAnGang, {16, 16, 16, 16}), Meld(9, {17})}) {
    counter(b);
  }
  EXPECT_EQ(1u, counter.shun_zi_.size());
  EXPECT_EQ(2u, counter.ke_.size());
  EXPECT_EQ(2u, counter.gang_.size());
  EXPECT_EQ(1u, counter.dui_zi_.size());
}
