/*
 * Checks the scoring of a finished hand, both pattern by pattern and as the whole set JiFan
 * returns. A fixture holds one win_ record; the tests fill in its melds and winning tile and then
 * ask Holds about a single pattern or Score for the final set. The two can differ: a pattern may
 * hold for the hand and still be absent from the score, because a bigger pattern that covers it
 * takes it out. Since win_ keeps its state between steps of a test, each step changes only what it
 * sets, and the rest carries over.
 */
#include <gtest/gtest.h>

#include "poker/MaJiangFan.h"
#include "poker/MaJiangMeldTests.h"
#include "tile_helpers.h"

using namespace mahjong_test;
using namespace majiang::Fan;

namespace {

const int kWinner = 1;
const int kOpponent = 2;
const int kThirdSeat = 3;

Bucket Kong(int value) { return Meld(majiang::kBucketGang, {value, value, value, value}); }
// Differs from Kong in the bucket kind alone, which is what the kong patterns tell apart.
Bucket ConcealedKong(int value) {
  return Meld(majiang::kBucketAnGang, {value, value, value, value});
}

// Scenarios of a win by seat 1 in the middle of a hand: the dealer is another seat, everybody
// has discarded, nobody is ready; tests change what their scenario needs.
class FanTest : public ::testing::Test {
 protected:
  FanTest() {
    win_.self_seat_no_ = kWinner;
    win_.dealer_ = kThirdSeat;
    win_.drop_cards_ = 6;
    win_.dealer_drop_cards_ = 7;
    win_.last_player_ = kThirdSeat;
    win_.who_drop_ = kWinner;
  }

  // A self-drawn win names the winner both as the source of the tile and as the last player.
  void SelfDrawn(int tile) {
    win_.hu_pai_ = Card(tile);
    win_.who_drop_ = kWinner;
    win_.last_player_ = kWinner;
  }
  // Leaves last_player_ alone: after an earlier SelfDrawn in the same test it still names the
  // winner.
  void OnDiscard(int tile, int from = kOpponent) {
    win_.hu_pai_ = Card(tile);
    win_.who_drop_ = from;
  }
  // Replaces the exposed melds and keeps the concealed ones, so a test that moves to another hand
  // must set both lists unless the other is to stay.
  void Exposed(Buckets melds) { win_.outside_buckets_ = melds; }
  void Concealed(Buckets melds) { win_.inside_buckets_ = melds; }

  // Starts from an empty set, so comparing the result with an exact set also catches patterns that
  // should not be there.
  std::set<int> Score() const {
    std::set<int> fan;
    MaJiangAlgorithm::JiFan(win_, fan);
    return fan;
  }
  // The context is built anew on each call, so changes made to win_ since the last call are seen.
  bool Holds(bool (*pattern)(const FanContext&)) const { return pattern(FanContext(win_)); }

  MaJiangAlgorithm::JiFanParameter win_;
};

}  // namespace

TEST(FanPatternTest, ConstantsCarryPointsAndId) {
  // 88 points and id 1 give 88 * 65536 + 1 = 5767169.
  EXPECT_EQ(5767169, kDaSiXi);
  const struct {
    int pattern, points, id;
  } rows[] = {
      {kDaSiXi, 88, 1},         {kDiHu, 88, 8},
      {kXiaoSiXi, 64, 11},      {kYiSeShuangLongHui, 64, 15},
      {kYiSeSiJieGao, 48, 22},  {kHunYaoJiu, 32, 33},
      {kYiSeSanJiaGao, 24, 44}, {kTianTing, 16, 54},
      {kSanFengKe, 12, 61},     {kShuangAnGang, 8, 75},
      {kShuangJianKe, 6, 84},   {kHuJueZhang, 4, 94},
      {kJianKe, 2, 101},        {kDuanYao, 2, 107},
      {kYiPanGao, 1, 111},      {kTingPai, 1, 120},
  };
  // The points sit above the low 16 bits and the id within them, so a larger constant never has
  // fewer points.
  for (const auto& row : rows) {
    EXPECT_EQ(row.points, Points(row.pattern)) << row.id;
    EXPECT_EQ(row.id, Id(row.pattern)) << row.id;
    EXPECT_EQ(row.points * 65536 + row.id, row.pattern);
  }
}

TEST(FanPatternTest, ChainFunctions) {
  // The second argument is the step between tiles. Here 11, 12, 13 make three, and the repeated 12
  // neither counts nor breaks the chain.
  EXPECT_EQ(3, HasShunZi(Tiles({11, 12, 12, 13, 17}), 1));
  EXPECT_EQ(3, HasShunZi(Tiles({11, 13, 14, 15, 19}), 2));
  // The chain starts at the first tile: 11 would need 13, so the length is 1 even though 12 and 14
  // lie two apart.
  EXPECT_EQ(1, HasShunZi(Tiles({11, 12, 14, 17}), 2));
  EXPECT_EQ(3, HasShunZi(Tiles({11, 13, 15}), 2));
  EXPECT_EQ(1, HasShunZi(Tiles({11}), 1));

  Cards_type chain;
  // Repeated tiles are dropped and the chain ends at the gap between 13 and 15.
  ParserShunZiEx(Tiles({11, 11, 12, 13, 13, 15, 16}), chain);
  EXPECT_EQ(Tiles({11, 12, 13}), chain);
  Cards_type none;
  // A lone tile gives an empty chain here, while HasShunZi counts it as 1.
  ParserShunZiEx(Tiles({11}), none);
  EXPECT_TRUE(none.empty());
}

TEST(FanPatternTest, WindsAndDragonsAreApart) {
  // Values 41 to 44 are winds and 45 to 47 dragons; 44 and 45 test the border between them.
  EXPECT_TRUE(FengGangOrFendKe(Pung(44)));
  EXPECT_FALSE(FengGangOrFendKe(Pung(45)));
  EXPECT_TRUE(IsJianKeOrJianGang(Kong(47)));
  EXPECT_FALSE(IsJianKeOrJianGang(Pung(41)));
  EXPECT_TRUE(IsJianKe(ConcealedPung(46)));
  // The plain pung check refuses a kong of dragons, which the combined check above accepts.
  EXPECT_FALSE(IsJianKe(Kong(46)));
  EXPECT_TRUE(IsFengJiang(Pair(42)));
  EXPECT_FALSE(IsFengJiang(Pair(46)));
  EXPECT_TRUE(IsJianJiang(Pair(46)));
  EXPECT_TRUE(IsTongHua(Buckets{RunOf(11), Pung(19), Pair(15)}));
  EXPECT_FALSE(IsTongHua(Buckets{RunOf(11), Pair(25)}));
  EXPECT_FALSE(IsTongHua(Buckets{}));
  // The faces add up to 27 + 24 + 21 + 18 + 10 = 100, which is not enough. The kong of 19 in the
  // next line adds another 9, and 109 passes.
  EXPECT_FALSE(IsBaiWanDan(Buckets{Pung(19), Pung(18), Pung(17), Pung(16), Pair(15)}));
  EXPECT_TRUE(IsBaiWanDan(Buckets{Kong(19), Pung(18), Pung(17), Pung(16), Pair(15)}));
  EXPECT_FALSE(IsBaiWanDan(Buckets{RunOf(11), RunOf(12), RunOf(13), RunOf(14), Pair(15)}));
}

TEST_F(FanTest, ConcealedSelfDrawnAllSimples) {
  Concealed({RunOf(12), RunOf(12), RunOf(15), RunOf(16), Pair(22)});
  SelfDrawn(22);
  EXPECT_TRUE(Holds(IsZiMo));
  EXPECT_TRUE(Holds(IsBuQiuRen));
  // The self-draw pattern holds but is not scored beside kBuQiuRen. The two runs from 12 give
  // kYiPanGao, and 12 to 14 followed by 15 to 17 give kLianLiu.
  EXPECT_EQ((std::set<int>{kBuQiuRen, kPingHu, kDuanYao, kYiPanGao, kLianLiu, kDanDaoJiang}),
            Score());
}

TEST_F(FanTest, BigFourWinds) {
  Exposed({Pung(41), Pung(42), Pung(43), Pung(44)});
  Concealed({Pair(22)});
  OnDiscard(22);
  // Wind pungs make no chain of shifted pungs.
  EXPECT_FALSE(Holds(IsYiSeSanJiaGao));
  EXPECT_TRUE(Holds(IsPengPengHu));
  EXPECT_TRUE(Holds(IsYaoJiuKe));
  EXPECT_TRUE(Holds(IsDanDaoJiang));
  // The three patterns that hold just above are missing here, being covered by the bigger ones.
  EXPECT_EQ((std::set<int>{kDaSiXi, kHunYiSe, kQuanQiuRen}), Score());
}

TEST_F(FanTest, SevenPairsOnADiscard) {
  Concealed({Pair(11), Pair(15), Pair(23), Pair(27), Pair(33), Pair(38), Pair(41)});
  OnDiscard(23);
  EXPECT_TRUE(Holds(IsDanDaoJiang));
  EXPECT_EQ((std::set<int>{kQiDui}), Score());
}

TEST_F(FanTest, FourShiftedPungsOfOneSuit) {
  Concealed({Pung(12), Pung(13), Pung(14), Pung(15), Pair(22)});
  OnDiscard(22);
  EXPECT_TRUE(Holds(IsYiSeSanJiaGao));
  EXPECT_TRUE(Holds(IsPengPengHu));
  // Three shifted pungs are contained in four, and a hand of four pungs is implied by them, so
  // neither is scored again.
  EXPECT_EQ((std::set<int>{kYiSeSiJieGao, kDuanYao, kDanDaoJiang, kMenQianQing}), Score());

  Concealed({Pung(12), Pung(13), Pung(24), Pung(25), Pair(37)});
  EXPECT_FALSE(Holds(IsYiSeSiJieGao));  // faces 2 to 5, but of two suits
  EXPECT_FALSE(Holds(IsYiSeSanJiaGao));
}

TEST_F(FanTest, OutsideHandNeedsATerminalOrHonourInEveryMeld) {
  // The false rows each spoil one meld of the first row: the run 22-23-24 has no terminal, and the
  // pair 35 is neither terminal nor honour.
  const struct {
    Buckets melds;
    bool outside;
  } rows[] = {
      {{RunOf(11), Pung(11), RunOf(21), RunOf(31), Pair(41)}, true},
      {{RunOf(11), Pung(19), RunOf(21), RunOf(31), Pair(41)}, true},
      {{RunOf(17), RunOf(27), Pung(39), Pung(45), Pair(11)}, true},
      {{RunOf(11), Pung(11), RunOf(22), RunOf(31), Pair(41)}, false},
      {{RunOf(11), Pung(11), RunOf(21), RunOf(31), Pair(35)}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Print(row.melds));
    Concealed(row.melds);
    EXPECT_EQ(row.outside, Holds(IsQuanDaiYao));
  }
}

TEST_F(FanTest, WaitsOnTheWinningTile) {
  // A wait counts as edge or closed only if no other run could have taken the tile. With runs from
  // 11 and 13, the tile 13 may also complete 14-15, and with runs from 11 and 12, the tile 12 may
  // complete 13-14, so both flags are false. In the last row 12-13 was open at both ends.
  const struct {
    Buckets runs;
    int tile;
    bool edge, closed;
  } rows[] = {
      {{RunOf(11)}, 13, true, false},
      {{RunOf(17)}, 17, true, false},
      {{RunOf(11)}, 12, false, true},
      {{RunOf(11), RunOf(13)}, 13, false, false},
      {{RunOf(11), RunOf(12)}, 12, false, false},
      {{RunOf(12)}, 14, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Print(row.runs) + " on " + std::to_string(row.tile));
    Concealed(row.runs);
    SelfDrawn(row.tile);
    EXPECT_EQ(row.edge, Holds(IsBianZhang));
    EXPECT_EQ(row.closed, Holds(IsKanZhang));
  }
}

TEST_F(FanTest, DragonsNeverCountForWindPatterns) {
  const struct {
    Buckets melds;
    std::set<int> expected;  // among the wind and dragon patterns
  } rows[] = {
      {{Pung(41), Pung(42), Pung(43), Pung(45), Pair(11)}, {kSanFengKe, kJianKe}},
      {{Pung(41), Pung(42), Pung(45), Pung(46), Pair(11)}, {kShuangJianKe}},
      {{Pung(41), Pung(42), Pung(43), RunOf(11), Pair(45)}, {kSanFengKe}},
      {{Pung(41), Pung(42), Pung(43), RunOf(11), Pair(44)}, {kXiaoSiXi}},
      {{Pung(45), Pung(46), Kong(47), RunOf(11), Pair(22)}, {kDaSanYuan}},
      {{Pung(45), Pung(46), RunOf(21), RunOf(11), Pair(47)}, {kXiaoSanYuan}},
  };
  // The hands score other patterns too; this set narrows the comparison to the ones under test, so
  // a new pattern of this group must be added here to be noticed.
  const std::set<int> kinds{kDaSiXi,      kXiaoSiXi,     kSanFengKe, kDaSanYuan,
                            kXiaoSanYuan, kShuangJianKe, kJianKe};
  for (const auto& row : rows) {
    SCOPED_TRACE(Print(row.melds));
    Exposed(row.melds);
    OnDiscard(11);
    std::set<int> found;
    for (int pattern : Score()) {
      if (kinds.count(pattern) > 0) found.insert(pattern);
    }
    EXPECT_EQ(row.expected, found);
  }
}

TEST_F(FanTest, HonoursAloneAreNoFlush) {
  Exposed({Pung(41), Pung(42), Pung(43), Pung(45)});
  Concealed({Pair(47)});
  OnDiscard(47);
  EXPECT_TRUE(Holds(IsZiYiSe));
  // The honours share a tens digit, so a flush check that looked at that digit alone would take
  // this hand for one suit.
  EXPECT_FALSE(Holds(IsQingYiSe));
  EXPECT_FALSE(Holds(IsHunYiSe));
  EXPECT_EQ((std::set<int>{kZiYiSe, kSanFengKe, kJianKe, kQuanQiuRen}), Score());
}

TEST_F(FanTest, RobbingTheKongNeedsAnAddedKong) {
  Exposed({RunOf(11), RunOf(21), RunOf(31)});
  Concealed({RunOf(14), Pair(45)});
  OnDiscard(15, kThirdSeat);
  // The two halves differ in this field only. After kMingBu the win robs a kong, and kHuJueZhang
  // is left out although show_count_ is 4; after kPeng it is the other way round.
  win_.last_player_last_op_ = majiang::action::kMingBu;
  win_.show_count_ = 4;
  std::set<int> fan = Score();
  EXPECT_EQ(1u, fan.count(kQiangGangHu));
  EXPECT_EQ(0u, fan.count(kHuJueZhang));

  win_.last_player_last_op_ = majiang::action::kPeng;
  fan = Score();
  EXPECT_EQ(0u, fan.count(kQiangGangHu));
  EXPECT_EQ(1u, fan.count(kHuJueZhang));
}

TEST_F(FanTest, NineGates) {
  // The tiles are three 11s, one each of 12 to 18, three 19s and one extra 15, fourteen in all.
  Concealed({ConcealedPung(11), RunOf(12), Pair(15), RunOf(16), ConcealedPung(19)});
  SelfDrawn(15);
  std::set<int> fan = Score();
  EXPECT_EQ(1u, fan.count(kJiuLianBaoDeng));
  for (int removed : {kQingYiSe, kBuQiuRen, kMenQianQing, kYaoJiuKe}) {
    EXPECT_EQ(0u, fan.count(removed)) << Id(removed);
  }
  // A pung of 18 in place of 19 keeps one suit but leaves no 19 at all.
  Concealed({ConcealedPung(11), RunOf(12), Pair(15), RunOf(16), ConcealedPung(18)});
  EXPECT_FALSE(Holds(IsJiuLianBaoDeng));
}

TEST_F(FanTest, FirstDiscardsOfTheHand) {
  Concealed({RunOf(11), RunOf(21), RunOf(31), RunOf(34), Pair(45)});
  // With no discard made yet, a self-drawn win is kTianHu for the dealer and kDiHu for another
  // seat. The same hand is used throughout, so the dealer, the source of the tile and the discard
  // count decide.
  win_.drop_cards_ = 0;
  win_.dealer_ = kWinner;
  SelfDrawn(45);
  EXPECT_TRUE(Holds(IsTianHu));
  EXPECT_FALSE(Holds(IsDiHu));

  win_.dealer_ = kThirdSeat;
  EXPECT_FALSE(Holds(IsTianHu));
  EXPECT_TRUE(Holds(IsDiHu));

  // The dealer, seat 3, has discarded once and that very tile wins, which turns the case from
  // IsDiHu to IsRenHu.
  win_.dealer_drop_cards_ = 1;
  OnDiscard(45, kThirdSeat);
  EXPECT_TRUE(Holds(IsRenHu));
  EXPECT_FALSE(Holds(IsDiHu));
}

TEST_F(FanTest, KongCounts) {
  // Concealed kongs are put among the exposed melds as well, so the bucket kind must separate
  // them. Four and three kongs are counted across both kinds, while the double patterns need two
  // of the same kind.
  const struct {
    Buckets exposed;
    std::set<int> expected;  // among the kong patterns
  } rows[] = {
      {{Kong(11), Kong(22), Kong(33), ConcealedKong(44)}, {kSiGang}},
      {{Kong(11), Kong(22), ConcealedKong(33), RunOf(14)}, {kSanGang}},
      {{ConcealedKong(11), ConcealedKong(22), RunOf(31), RunOf(14)}, {kShuangAnGang}},
      {{Kong(11), Kong(22), RunOf(31), RunOf(14)}, {kShuangMingGang}},
      {{Kong(11), ConcealedKong(22), RunOf(31), RunOf(14)},
       {majiang::Fan::kMingGang, majiang::Fan::kAnGang}},
  };
  const std::set<int> kinds{kSiGang,
                            kSanGang,
                            kShuangAnGang,
                            kShuangMingGang,
                            majiang::Fan::kMingGang,
                            majiang::Fan::kAnGang};
  for (const auto& row : rows) {
    SCOPED_TRACE(Print(row.exposed));
    Exposed(row.exposed);
    Concealed({Pair(45)});
    OnDiscard(45);
    std::set<int> found;
    for (int pattern : Score()) {
      if (kinds.count(pattern) > 0) found.insert(pattern);
    }
    EXPECT_EQ(row.expected, found);
  }
}

TEST_F(FanTest, RunPatternsLookAtTheRunsOfEachSuitWhateverTheirOrder) {
  Exposed({RunOf(17)});
  Concealed({RunOf(14), RunOf(11), RunOf(25), Pair(33)});
  OnDiscard(33);
  std::set<int> fan = Score();
  // The runs from 17, 14 and 11 cover 11 to 19. The two smaller patterns would fit pairs of these
  // runs, but the full straight takes them out.
  EXPECT_EQ(1u, fan.count(kQingLong));
  EXPECT_EQ(0u, fan.count(kLianLiu));
  EXPECT_EQ(0u, fan.count(kLaoShaoFu));

  // Here the runs start at 15, 13 and 11, a step of two; the next hand steps by one, and its
  // second run from 11 must not break the chain.
  Exposed({RunOf(15)});
  Concealed({RunOf(13), RunOf(11), RunOf(25), Pair(33)});
  EXPECT_TRUE(Holds(IsYiSeSanBuGao));
  Exposed({RunOf(13)});
  Concealed({RunOf(12), RunOf(11), RunOf(11), Pair(33)});
  EXPECT_TRUE(Holds(IsYiSeSanBuGao));
  EXPECT_TRUE(Holds(IsYiPanGao));
}

TEST_F(FanTest, JiFanOnlyAddsAndRemoves) {
  Concealed({RunOf(12), RunOf(12), RunOf(15), RunOf(16), Pair(22)});
  SelfDrawn(22);
  // Neither 7 nor kTingPai comes from this hand, so finding both afterwards shows that JiFan does
  // not clear the set it is given.
  std::set<int> fan{7, kTingPai};
  MaJiangAlgorithm::JiFan(win_, fan);
  EXPECT_EQ(1u, fan.count(7));
  EXPECT_EQ(1u, fan.count(kTingPai));
  EXPECT_EQ(1u, fan.count(kPingHu));
}
