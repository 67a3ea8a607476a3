/*
 * Checks the hold'em evaluator on chosen hands: the ranking it finds, the five cards it reports,
 * their kickers, and who wins a showdown. Each evaluation takes an empty result from one factory
 * and passes it to the shared evaluator for play type 23, which fills it in. Further tests fix the
 * side effects callers depend on: which call reorders the caller's list, and how an old result is
 * cleared on reuse or on bad input.
 */
#include <gtest/gtest.h>

#include "card_test_util.h"
#include "dezhou/DeZhou_Compare.h"
#include "poker/EvaluatorFactory.h"
#include "support/log_capture.h"

using cardtest::Hand;
using cardtest::Names;

namespace {

typedef HandStrengthBase HS;

// The lists are local, yet the result is read after they are gone, so it must not depend on them.
HsBasePtr Evaluate(const std::string& hole, const std::string& board) {
  HsBasePtr hs = HsFactory::Create(23);
  const Cards h = Hand(hole), b = Hand(board);
  GameLogicFactory::GetLogic(23)->getStrength(&h, &b, hs);
  return hs;
}

// Each hand goes in as one list, since hold'em does not care which cards are in the hole. With
// three pairs the best two count and the kicker is the highest card left: an ace in one row, but a
// six from the third pair when the other card is a deuce. Of two triples, the lower one supplies
// the pair of the full house.
TEST(HoldemTest, RankingsRankAndKickers) {
  struct Row {
    const char* cards;
    HS::Ranking ranking;
    // The cards that make the ranking come first, then the fillers from high to low. Equal faces
    // are ordered spades, hearts, clubs, diamonds, and a wheel ends with its ace.
    const char* rank;
    // Repeats the tail of the rank list for pairs, two pairs, triples and four of a kind. It is
    // empty for the other rankings, including high card.
    const char* kicker;
  } rows[] = {
      {"Ah Kh Qh Jh Th 2c 3d", HS::RoyalFlush, "Ah Kh Qh Jh Th", ""},
      {"5s 4s 3s 2s As Ks Qd", HS::StraightFlush, "5s 4s 3s 2s As", ""},
      {"9c 8c 7c 6c 5c 4c Ad", HS::StraightFlush, "9c 8c 7c 6c 5c", ""},
      {"Kc Kd Ks Kh 7s 7d 2c", HS::FourOfAKind, "Ks Kh Kc Kd 7s", "7s"},
      {"Qs Qh Qd 9s 9h 9c 2d", HS::FullHouse, "Qs Qh Qd 9s 9h", ""},
      {"Ah 9h 7h 4h 2h Kh 3s", HS::Flush, "Ah Kh 9h 7h 4h", ""},
      {"As Kd Qc Jh Ts 9s 8s", HS::Straight, "As Kd Qc Jh Ts", ""},
      {"Ad 2c 3h 4s 5d 9c Kh", HS::Straight, "5d 4s 3h 2c Ad", ""},
      {"8s 8h 7d 7c 6s 6h Ac", HS::TwoPair, "8s 8h 7c 7d Ac", "Ac"},
      {"8s 8h 7d 7c 6s 6h 2c", HS::TwoPair, "8s 8h 7c 7d 6s", "6s"},
      {"Js Jd Ac 9h 6d 4c 2s", HS::OnePair, "Js Jd Ac 9h 6d", "Ac 9h 6d"},
      {"Ac Qd 9h 7s 5c 3d 2h", HS::HighCard, "Ac Qd 9h 7s 5c", ""},
      {"7h 7d 7c Ks 2d", HS::ThreeOfAKind, "7h 7c 7d Ks 2d", "Ks 2d"},
      {"Ah Ad As Kh Kd Ks 2c", HS::FullHouse, "As Ah Ad Ks Kh", ""},
      {"6c 5h 4d 3s 2c Ah 7d", HS::Straight, "7d 6c 5h 4d 3s", ""},
      {"Kd Kc 9s 9c 4h 4d 2s", HS::TwoPair, "Kc Kd 9s 9c 4h", "4h"},
  };
  for (const Row& row : rows) {
    HsBasePtr hs = Evaluate(row.cards, "");
    EXPECT_EQ(row.ranking, hs->getRanking()) << row.cards;
    EXPECT_EQ(row.rank, Names(hs->GetRank())) << row.cards;
    EXPECT_EQ(row.kicker, Names(hs->GetKicker())) << row.cards;
  }
}

// This form sorts the caller's own list, from high to low with spades before hearts on equal
// faces. A caller that still needs the dealt order must pass a copy or use the two-list form.
TEST(HoldemTest, OneListFormLeavesTheListInEvaluationOrder) {
  Cards cards = Hand("2c Ah Kd As 9c");
  HsBasePtr hs = HsFactory::Create(23);
  GameLogicFactory::GetLogic(23)->getStrength(&cards, hs);
  EXPECT_EQ("As Ah Kd 9c 2c", Names(cards));
  EXPECT_EQ(HS::OnePair, hs->getRanking());
  EXPECT_EQ("Kd 9c 2c", Names(hs->GetKicker()));
}

TEST(HoldemTest, TwoListFormKeepsTheCallersLists) {
  const Cards hole = Hand("2c Ah"), board = Hand("Kd As 9c");
  HsBasePtr hs = HsFactory::Create(23);
  GameLogicFactory::GetLogic(23)->getStrength(&hole, &board, hs);
  EXPECT_EQ("2c Ah", Names(hole));
  EXPECT_EQ("Kd As 9c", Names(board));
}

TEST(HoldemTest, ReevaluatingClearsTheFormerResult) {
  HsBasePtr hs = HsFactory::Create(23);
  // The pair is evaluated first because it leaves three kickers behind; a flush has none, so any
  // that remain would be stale.
  const Cards pair = Hand("Js Jd Ac 9h 6d 4c 2s"), flush = Hand("Ah 9h 7h 4h 2h Kh 3s");
  // A null second list is accepted, and all seven cards then come from the first.
  GameLogicFactory::GetLogic(23)->getStrength(&pair, nullptr, hs);
  GameLogicFactory::GetLogic(23)->getStrength(&flush, nullptr, hs);
  EXPECT_EQ(HS::Flush, hs->getRanking());
  EXPECT_TRUE(hs->GetKicker().empty());
}

TEST(HoldemTest, BadInputGivesTheInvalidRankingAndAnErrorLine) {
  // Five entries, so the list passes the size check and is refused only for the empty pointer at
  // index 1, counting from 0.
  const Cards with_empty = {Hand("Ah")[0], CardPtr(), Hand("Kd")[0], Hand("7c")[0], Hand("2s")[0]};
  struct Row {
    Cards cards;
    const char* error;
  } rows[] = {
      {Hand("Ah Kd Qc Js"), "getStrength is ERR!  allcard size:4"},
      {Cards(), "getStrength is ERR!  allcard size:0"},
      {Hand("Ah Kd Qc Js Ah"), "getStrength is ERR!  duplicate card:Ah"},
      {with_empty, "getStrength is ERR!  invalid card at:1"},
  };
  // Taken by non-const reference because the one-list form may modify the list it gets.
  for (Row& row : rows) {
    // A new capture for each row, made before the call, so the count of 1 covers that row alone.
    testsupport::LogCapture log;
    HsBasePtr hs = HsFactory::Create(23);
    hs->SetRanking(HS::Flush);  // a stale result must not survive
    const Cards before = row.cards;
    GameLogicFactory::GetLogic(23)->getStrength(&row.cards, hs);
    EXPECT_EQ(HS::INVALID_RANKING, hs->getRanking()) << row.error;
    EXPECT_TRUE(hs->GetRank().empty());
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, row.error)) << log.Dump();
    EXPECT_EQ(before, row.cards) << "a refused list is not reordered";
  }
}

// Two players on one board: 1 when the first wins, -1 when the second does, 0 split.
int Showdown(const std::string& first, const std::string& second, const std::string& board) {
  // Both results are temporaries that live until the whole expression ends, so dereferencing the
  // second one here is valid.
  return Evaluate(first, board)->Compare(*Evaluate(second, board));
}

// Only the best five of seven count. With Ah Qd against As Jc on a board pair of kings, the aces
// tie and the queen beats the jack. With Ah 3d against Ac 4d on K Q J 9 8, both play A K Q J 9, so
// the small cards never matter and the pot is split.
TEST(HoldemTest, Showdowns) {
  struct Row {
    const char* first;
    const char* second;
    const char* board;
    int expected;
    const char* why;
  } rows[] = {
      {"Ac 2d", "Kc 2h", "Qs 9h 7d 5c 3s", 1, "high card kicker"},
      {"Ah Qd", "As Jc", "Kd Kc 8h 6s 2d", 1, "second kicker after the board pair"},
      {"Ah 3d", "Ac 4d", "Ks Qh Jd 9c 8s", 0, "the board plays the last kickers"},
      {"Ah 2d", "6c 7d", "3s 4h 5c Kd Qs", -1, "the wheel loses to the six-high straight"},
      {"Ah 2d", "Kc Qd", "3s 4h 5c 9d Ts", 1, "the wheel beats ace high"},
      {"2h 2d", "3c 3d", "As Ah Kc Kd Qs", 0, "pocket pairs counterfeited by two board pairs"},
      {"Jh 2d", "9c 3d", "As Ah Kc Kd Qs", 0, "the board's queen outkicks both"},
      {"Jh 2d", "9c 3d", "Ts Th 8c 8d 4s", 1, "jack kicker with two pair on board"},
      {"Ac 2d", "Kc 3d", "9s 9h 9c 9d 4s", 1, "four of a kind on board: the ace kicks"},
      {"5c 2d", "6c 3d", "9s 9h 9c 9d Ks", 0, "four of a kind on board with the king"},
      {"Ah 5h", "Kd Qd", "Th 8h 3h 2c 2s", 1, "flush over the board pair"},
      {"Ah 5h", "Kh Qc", "Th 8h 3h 2h 2s", 1, "nut flush"},
      {"9h 8d", "Ac Kd", "Ts Jh Qd 2c 3s", -1, "broadway beats queen high straight"},
      {"Qh Qd", "Ah Kd", "Qs 9h 9c 2c 2s", 1, "full house queens over nines"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected, Showdown(row.first, row.second, row.board)) << row.why;
    // Exchanging the players must give the opposite result, which catches a comparison that
    // favours one side.
    EXPECT_EQ(-row.expected, Showdown(row.second, row.first, row.board)) << row.why;
  }
}

}  // namespace
