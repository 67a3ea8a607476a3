/*
 * Checks how two finished hands settle against each other through CompareByBp: the result of each
 * row, the royalties of each row, and the counts of rows won and lost. A table of chosen pairs
 * fixes exact outcomes, fouled hands included, while a seeded run of random pairs checks that
 * swapping the hands negates the result. Both go through Settle, which gathers the output
 * arguments and the return value in one Settled.
 */
#include <gtest/gtest.h>

#include "bp_test_util.h"
#include "poker/RandomSource.h"

using bptest::Finished;

namespace {

// The counts and the result start at -1, which no expected outcome uses, so a value that
// CompareByBp leaves unwritten cannot pass for a genuine 0.
struct Settled {
  std::map<int, decimal_double> win, bet;
  int win_count = -1, lose_count = -1, result = -1;
};

Settled Settle(const HandStrengthBp& mine, const HandStrengthBp& next) {
  Settled s;
  // If this entry survived, Rows would return four numbers and match none of the three-number
  // expectations.
  s.win[9] = 9;  // emptied first
  s.result = mine.CompareByBp(next, s.win, s.bet, s.win_count, s.lose_count);
  return s;
}

// The three rows of a settled map as whole numbers, front first.
std::vector<int> Rows(const std::map<int, decimal_double>& by_row) {
  std::vector<int> out;
  // A std::map iterates by ascending key, which gives the front-to-back order. The cast drops
  // fractions, so it suits only whole-point results.
  for (const auto& row : by_row) out.push_back(static_cast<int>(row.second.GetValue()));
  return out;
}

TEST(BigPineaSettlementTest, Rows) {
  // Expected values are seen from `mine`. In the fourth case the middle straight (4) beats trips
  // (2) and nets 2, while the back row is lost yet nets 0 because both flushes carry 4.
  struct Row {
    HandStrengthBp mine, next;
    std::vector<int> win, bet;
    int win_count, lose_count;
    const char* why;
  } rows[] = {
      {Finished("Kh Qd 2c", "Ah Ad 7c 5d 3s", "Js 9s 6s 4s 2s"),
       Finished("Ks Qc 2d", "As Ac 7d 5h 3c", "9d 8c 7s 6h 5s"),
       {0, 0, 1},
       {0, 0, 2},
       1,
       0,
       "back flush (4) over back straight (2), the other rows tied"},
      {Finished("Kh Qd 2c", "9h 8d 7c 6s 5d", "Ah Jh 6h 4h 2h"),
       Finished("Ks Qc 2d", "9s 8c 7d 6h 5c", "Kc Tc 4c 3c 2c"),
       {0, 0, 1},
       {0, 0, 0},
       1,
       0,
       "tied middle straights carry 4 points each and settle nothing"},
      {Finished("5h 5d 2c", "9h 8d 7c 6s 5s", "Ah Jh 6h 4h 2h"),
       Finished("4s 4c 2d", "9s 8c 7d 6h 5c", "Ad Jd 6d 4d 2d"),
       {1, 0, 0},
       {0, 0, 0},
       1,
       0,
       "a won row without royalties on either side"},
      {Finished("6h 6d 2c", "9h 8d 7c 6s 5s", "Ah Jh 6h 4h 2h"),
       Finished("Qs Qd 3c", "Ks Kc Kd 6c 5c", "Ad Jd 8d 4d 2d"),
       {-1, 1, -1},
       {-6, 2, 0},
       1,
       2,
       "each row: own royalty minus the other's, whoever wins it"},
      {Finished("Kh Kd 2c", "9h 9d 9c 6s 5s", "Ah Jh 6h 4h 2h"),
       Finished("Qs Qd Qc", "As Ac 7d 5h 3c", "Ad Jd 8d 4d 2d"),
       {1, 1, 1},
       {8, 2, 4},
       3,
       0,
       "against a fouled hand: every row and its own royalties"},
      {Finished("Qs Qd Qc", "As Ac 7d 5h 3c", "Ad Jd 8d 4d 2d"),
       Finished("Kh Kd 2c", "9h 9d 9c 6s 5s", "Ah Jh 6h 4h 2h"),
       {-1, -1, -1},
       {-8, -2, -4},
       0,
       3,
       "fouled: loses every row and pays the other's royalties"},
      {Finished("Qs Qd Qc", "As Ac 7d 5h 3c", "Ad Jd 8d 4d 2d"),
       Finished("Ah Ad Ac", "Ks Kc 7h 5d 3s", "Kd Jc 8h 4c 2s"),
       {0, 0, 0},
       {0, 0, 0},
       0,
       0,
       "two fouled hands settle nothing"},
  };
  for (const Row& row : rows) {
    Settled s = Settle(row.mine, row.next);
    EXPECT_EQ(row.win, Rows(s.win)) << row.why;
    EXPECT_EQ(row.bet, Rows(s.bet)) << row.why;
    EXPECT_EQ(row.win_count, s.win_count) << row.why;
    EXPECT_EQ(row.lose_count, s.lose_count) << row.why;
    // The return value repeats the number of rows won, also with fouled hands: 3 when only the
    // other fouled, 0 when both did.
    EXPECT_EQ(row.win_count, s.result) << row.why;
  }
}

TEST(BigPineaSettlementTest, GetScore) {
  // The row result gives the sign and the royalties the size: 8 - 2 = 6 for a win, -6 for a loss,
  // 0 for a tie.
  EXPECT_EQ(6, HandStrengthBp::GetScore(1, 8, 2));
  EXPECT_EQ(-6, HandStrengthBp::GetScore(-1, 8, 2));
  EXPECT_EQ(0, HandStrengthBp::GetScore(0, 8, 2));
}

// Random finished hands from a seeded deck: most of them foul, some are valid.
class RandomHands {
 public:
  explicit RandomHands(uint64_t seed) : random_(seed) {}

  HandStrengthBp Next() {
    // A full deck for each hand means that the two hands of a pair may share cards.
    Cards deck = cardtest::FullDeck();
    ShuffleWith(deck, random_);
    auto names = [&deck](size_t from, size_t count) {
      std::string out;
      for (size_t i = from; i < from + count; ++i) out += deck[i]->getName() + " ";
      return out;
    };
    // The ranges 0-2, 3-7 and 8-12 do not overlap, so the thirteen cards are distinct.
    return Finished(names(0, 3), names(3, 5), names(8, 5));
  }

 private:
  SeededRandom random_;
};

TEST(BigPineaSettlementTest, SwappingTwoHandsFlipsEverySign) {
  RandomHands hands(20261213);
  int valid_pairs = 0, mixed_pairs = 0;
  for (int i = 0; i < 400; ++i) {
    HandStrengthBp a = hands.Next(), b = hands.Next();
    Settled ab = Settle(a, b), ba = Settle(b, a);
    // Must come before the loop: operator[] on a map inserts a missing row as a default value,
    // which would hide its absence.
    ASSERT_EQ(3u, ab.win.size());
    ASSERT_EQ(3u, ab.bet.size());
    for (int id = 1; id <= 3; ++id) {
      EXPECT_EQ(-ab.win[id], ba.win[id]) << a.debug() << " /" << b.debug();
      EXPECT_EQ(-ab.bet[id], ba.bet[id]) << a.debug() << " /" << b.debug();
      // Within a row a stronger hand never scores fewer royalties than a weaker one.
      if (ab.win[id] == decimal_double(1)) {
        EXPECT_GE(ab.bet[id], decimal_double(0)) << a.debug();
      }
    }
    EXPECT_EQ(ab.win_count, ba.lose_count);
    EXPECT_EQ(ab.lose_count, ba.win_count);
    // Pairs in which both hands foul add to neither counter.
    valid_pairs += a.CompareRoad() && b.CompareRoad();
    mixed_pairs += a.CompareRoad() != b.CompareRoad();
  }
  // The seed gives both kinds of pair, so both paths were exercised.
  EXPECT_GT(valid_pairs, 0);
  EXPECT_GT(mixed_pairs, 0);
}

}  // namespace
