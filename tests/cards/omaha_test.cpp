/*
 * Checks the Omaha evaluator, where a hand must use exactly two hole cards and three board cards.
 * The two-list call gives the evaluator both groups, while the one-list call relies on groups
 * stored in the result beforehand. Later tests cover the helpers beneath it: sorting, picking
 * groups of equal faces, listing combinations, and swapping cards of the same face so that a
 * straight obeys the rule.
 */
#include <gtest/gtest.h>

#include "card_test_util.h"
#include "dezhou/OmahaCompare.h"
#include "poker/EvaluatorFactory.h"
#include "support/log_capture.h"

using cardtest::Hand;
using cardtest::Names;

namespace {

typedef HandStrengthBase HS;

HsBasePtr EvaluateOmaha(const std::string& hole, const std::string& board) {
  HsBasePtr hs = HsFactory::Create(24);
  const Cards h = Hand(hole), b = Hand(board);
  GameLogicFactory::GetLogic(24)->getStrength(&h, &b, hs);
  return hs;
}

// A hand strength that knows hole and board, for the group operations.
HsBasePtr WithLists(const std::string& hole, const std::string& board) {
  // Only stores the two lists and evaluates nothing, so the ranking is still unset. The result
  // must keep its own lists, because h and b end with this function.
  HsBasePtr hs = HsFactory::Create(24);
  const Cards h = Hand(hole), b = Hand(board);
  hs->SetHandCard(&h);
  hs->SetCommCard(&b);
  return hs;
}

// Many rows hold a stronger hand that the rule forbids. With one heart in the hole, five hearts on
// the board make no flush. With four kings on the board only three may play, so a pair of aces in
// the hole gives a full house, and unpaired hole cards give just three of a kind.
TEST(OmahaTest, RankingsRankAndKickers) {
  struct Row {
    const char* hole;
    const char* board;
    HS::Ranking ranking;
    // For high cards the two hole cards come first and the three board cards follow; for flushes
    // the board cards lead. The list is therefore not always in falling order, as in Ah 9s Kh Th
    // 8h.
    const char* rank;
    const char* kicker;
  } rows[] = {
      {"Ah Kh 2c 3d", "Qh Jh Th 9s 8s", HS::RoyalFlush, "Ah Kh Qh Jh Th", ""},
      {"Ah Kh Qh 2c", "Jh Th 9h 7s 8s", HS::StraightFlush, "Kh Qh Jh Th 9h", ""},
      {"As 2s 3c 4c", "5s 6s 7s 8d Kd", HS::Flush, "7s 6s 5s As 2s", ""},
      {"Kh Ks 3d 2s", "Kd Kc 9h 4h 7c", HS::FourOfAKind, "Ks Kh Kc Kd 9h", "9h"},
      {"Kh 7c 3d 2s", "Ks Kd Kc 9h 4h", HS::FourOfAKind, "Ks Kh Kc Kd 7c", "7c"},
      {"Ah Ad 3c 4c", "Ks Kd Kh Kc 2s", HS::FullHouse, "Ks Kh Kc Ah Ad", ""},
      {"Qh Jd 9c 5s", "Ks Kd Kh Kc 2s", HS::ThreeOfAKind, "Ks Kh Kc Qh Jd", "Qh Jd"},
      {"9h 8h Kh 2c", "Ah 5h 3h Qd Jc", HS::Flush, "Ah 5h 3h Kh 9h", ""},
      {"Ah 3c 4d 9s", "2h 5h 8h Th Kh", HS::HighCard, "Ah 9s Kh Th 8h", ""},
      {"Ah Kh Qh Jh", "Th 2c 3d 7s 8s", HS::HighCard, "Ah Kh Th 8s 7s", ""},
      {"Qh Jh 5d 4c", "Ks Qs Js Ts 9s", HS::Straight, "Ks Qh Jh Ts 9s", ""},
      {"2c 3d 8h 9h", "Ks Qs Js Ts 9s", HS::Straight, "Qs Js Ts 9h 8h", ""},
      {"9s 8s 7s 6s", "5s 4d 3c Kh 2h", HS::Straight, "7s 6s 5s 4d 3c", ""},
      {"Ah 2c 7d 8s", "3h 4s 5c Kd Kc", HS::Straight, "5c 4s 3h 2c Ah", ""},
      {"Ah Kd 5s 5c", "Qd Jc 4h 3d 2h", HS::Straight, "5s 4h 3d 2h Ah", ""},
      {"Ac 2d 9c 9d", "As 2h 3h 4s 5c", HS::Straight, "5c 4s 3h 2d Ac", ""},
      {"Ks Qs Js Ts", "9s 2h 3d 4c 5h", HS::HighCard, "Ks Qs 9s 5h 4c", ""},
      {"7h 7d 7c 2s", "Kd Qc 9s 5h 3d", HS::OnePair, "7h 7c Kd Qc 9s", "Kd Qc 9s"},
      {"6c 6d 5c 5d", "Ah Ks Qd 6h 5h", HS::ThreeOfAKind, "6h 6c 6d Ah Ks", "Ah Ks"},
      {"Jc Jd Tc Td", "Js Ts 9h 2d 3c", HS::ThreeOfAKind, "Js Jc Jd Ts 9h", "Ts 9h"},
      {"Ac Ad 8h 2s", "Ks Kh 5c 5d 3h", HS::TwoPair, "Ac Ad Ks Kh 5c", "5c"},
      {"Js Jd Ac 9h", "6d 4c 2s Th 8c", HS::OnePair, "Js Jd Th 8c 6d", "Th 8c 6d"},
      {"Kd 9h 6c 3s", "Ac Qd 8h 7s 2c", HS::HighCard, "Kd 9h Ac Qd 8h", ""},
      {"Ah Kd 5s 5c", "Qd Jc 4h", HS::OnePair, "5s 5c Qd Jc 4h", "Qd Jc 4h"},
  };
  for (const Row& row : rows) {
    HsBasePtr hs = EvaluateOmaha(row.hole, row.board);
    EXPECT_EQ(row.ranking, hs->getRanking()) << row.hole << " / " << row.board;
    EXPECT_EQ(row.rank, Names(hs->GetRank())) << row.hole << " / " << row.board;
    EXPECT_EQ(row.kicker, Names(hs->GetKicker())) << row.hole << " / " << row.board;
  }
}

// The players in each row share a board. In the second row both pair the king with one from the
// hole, so the other hole card decides, ace over jack, before the queen and nine of the board are
// looked at.
TEST(OmahaTest, Showdowns) {
  struct Row {
    const char* first;
    const char* second;
    const char* board;
    int expected;
  } rows[] = {
      {"Ah Kh 4c 5d", "As Kd 6h 7h", "Qd Jc Th 2s 3s", 0},   // the same broadway
      {"Kh Ac 7d 2s", "Ks Jc 7h 2d", "Kd Qc 9s 5h 3d", 1},   // hole kicker before the board's
      {"Ah 3c 4d 9s", "Kc 2d 5c 6c", "2h 5h 8h Th Kh", -1},  // no flush: kings up wins
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected,
              EvaluateOmaha(row.first, row.board)->Compare(*EvaluateOmaha(row.second, row.board)))
        << row.first << " / " << row.second << " / " << row.board;
  }
}

// Six cards fail the size check. Seven cards pass it, but then fail either for the repeated ace or
// because five hole and two board cards are not a valid split.
TEST(OmahaTest, BadInputGivesTheInvalidRanking) {
  struct Row {
    const char* hole;
    const char* board;
    const char* error;
  } rows[] = {
      {"Ah Kd", "Qd Jc 4h 3d", "getStrength is ERR!  allcard size:6"},
      {"Ah Kd Qc", "Qd Jc Ah 3d", "getStrength is ERR!  duplicate card:Ah"},
      {"Ah Kd Qc 2s 3s", "Qd Jc", "getStrength is ERR!  not the stored hole and board cards"},
  };
  for (const Row& row : rows) {
    testsupport::LogCapture log;
    HsBasePtr hs = EvaluateOmaha(row.hole, row.board);
    EXPECT_EQ(HS::INVALID_RANKING, hs->getRanking()) << row.hole;
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, row.error)) << log.Dump();
  }
}

// A single list does not say which cards are from the hole, so the result must already hold both
// groups. The same nine cards are refused with a fresh result and ranked once the groups are
// stored.
TEST(OmahaTest, OneListFormNeedsTheStoredLists) {
  testsupport::LogCapture log;
  HsBasePtr hs = HsFactory::Create(24);
  Cards all = Hand("Ah Kd 5s 5c Qd Jc 4h 3d 2h");
  GameLogicFactory::GetLogic(24)->getStrength(&all, hs);
  EXPECT_EQ(HS::INVALID_RANKING, hs->getRanking());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "not the stored hole and board cards"));

  hs = WithLists("Ah Kd 5s 5c", "Qd Jc 4h 3d 2h");
  GameLogicFactory::GetLogic(24)->getStrength(&all, hs);
  // Ace and king cannot play with Q J here because no ten is present; the best hand is the wheel,
  // using Ah and 5s from the hole with 4h 3d 2h.
  EXPECT_EQ(HS::Straight, hs->getRanking());
  EXPECT_EQ("Ah Kd Qd Jc 5s 5c 4h 3d 2h", Names(all));  // evaluation order
}

TEST(OmahaTest, TwoPlusThreeTest) {
  HsBasePtr hs = WithLists("Ah Kd 5s 5c", "Qd Jc 4h 3d 2h");
  // The rows use two hole and three board cards, then three and two, then none and five. In the
  // last row 9s is in neither group, so only two board cards are counted.
  const std::pair<const char*, bool> rows[] = {{"5s Ah 4h 3d 2h", true},
                                               {"5s 5c Ah 4h 3d", false},
                                               {"Qd Jc 4h 3d 2h", false},
                                               {"Ah Kd Qd Jc 9s", false}};
  for (const auto& row : rows) {
    const Cards cards = Hand(row.first);
    EXPECT_EQ(row.second, hs->CheckTowAndThree(&cards)) << row.first;
  }
  Cards board, hole;
  const Cards cards = Hand("5s 4h 3d 2h Ah 9s");
  // The board output comes before the hole output. Each part keeps the order of the input, and 9s
  // is dropped because it belongs to neither group.
  hs->CalTowAndThree(&board, &hole, &cards);
  EXPECT_EQ("5s Ah", Names(hole));
  EXPECT_EQ("4h 3d 2h", Names(board));
}

// Faces run from ace down, and equal faces run spades, hearts, clubs, diamonds. The expected texts
// of the group tests below depend on this order.
TEST(OmahaGroupsTest, SortCard) {
  Cards cards = Hand("2c Ah Kd As 9c");
  GameLogicOmh::SortCard(&cards);
  EXPECT_EQ("As Ah Kd 9c 2c", Names(cards));
  cards = Hand("Ad 5c Ac");
  GameLogicOmh::SortCard(&cards);
  EXPECT_EQ("Ac Ad 5c", Names(cards));
}

// One empty group and no group at all both give an empty text, so a test that must tell them apart
// has to check the size as well.
std::string Groups(const std::vector<Cards>& groups) {
  std::string out;
  for (const Cards& group : groups) out += (out.empty() ? "" : " | ") + Names(group);
  return out;
}

// Lists each way to take k cards of one face, higher faces first. Four aces and two kings with k =
// 2 give 6 + 1 = 7 groups, and four aces with k = 3 give 4.
TEST(OmahaGroupsTest, GetCombination) {
  struct Row {
    int k;
    const char* cards;
    const char* groups;
  } rows[] = {
      {2, "5d Kc 2c Kh Kd 5s", "Kh Kc | Kh Kd | Kc Kd | 5s 5d"},
      {3, "5d Kc 2c Kh Kd 5s", "Kh Kc Kd"},
      {4, "5d Kc 2c Kh Kd 5s", ""},
      {2, "Ad Ks Ac Kh Ah As", "As Ah | As Ac | As Ad | Ah Ac | Ah Ad | Ac Ad | Ks Kh"},
      {3, "Ad Ac Ah As", "As Ah Ac | As Ah Ad | As Ac Ad | Ah Ac Ad"},
  };
  for (const Row& row : rows) {
    std::vector<Cards> groups;
    const Cards cards = Hand(row.cards);
    // The return value tells whether a group was found, so it must be false exactly when the
    // expected text is empty.
    EXPECT_EQ(*row.groups != '\0', GameLogicOmh::getCombination(row.k, &cards, &groups));
    EXPECT_EQ(row.groups, Groups(groups)) << row.k << " of " << row.cards;
  }
  // A group already in the output stays in front, so results are appended and a caller that reuses
  // the vector must clear it.
  std::vector<Cards> kept = {Hand("2c")};
  const Cards pair = Hand("9s 9d");
  EXPECT_TRUE(GameLogicOmh::getCombination(2, &pair, &kept));
  EXPECT_EQ("2c | 9s 9d", Groups(kept));
}

TEST(OmahaGroupsTest, Combination) {
  std::vector<Cards> result;
  Cards combination;
  GameLogicOmh::Combination(0, 2, Hand("Ah Kh Qh"), combination, result);
  EXPECT_EQ("Ah Kh | Ah Qh | Kh Qh", Groups(result));
  result.clear();
  // Choosing no cards yields one empty group rather than none. The scratch list is reused here, so
  // the first call must have left it empty.
  GameLogicOmh::Combination(0, 0, Hand("Ah Kh Qh"), combination, result);
  ASSERT_EQ(1u, result.size());
  EXPECT_TRUE(result[0].empty());
}

// A straight may be found with the wrong split, so cards are exchanged for ones of the same face
// from the other group. In the first row all five come from the board, and Js and Qs give way to
// Jh and Qh. In the second, three come from the hole, and Js is replaced by Jh. In the last the
// hole offers no matching face, so the cards stay as they are and still break the rule.
TEST(OmahaGroupsTest, StraightRepair) {
  struct Row {
    const char* hole;
    const char* board;
    const char* candidate;
    const char* repaired;
  } rows[] = {
      {"Qh Jh 5d 4c", "Ks Qs Js Ts 9s", "Ks Qs Js Ts 9s", "Ks Ts 9s Jh Qh"},
      {"Ks Qs Js 2c", "Qh Jh Th 9h 3c", "Ks Qs Js Th 9h", "Ks Qs Th 9h Jh"},
      {"8h 7h 5d 4c", "Ks Qs Js Ts 9s", "Ks Qs Js Ts 9s", "Ks Qs Js Ts 9s"},
  };
  for (const Row& row : rows) {
    HsBasePtr hs = WithLists(row.hole, row.board);
    Cards candidate = Hand(row.candidate);
    GameLogicOmh::StraightReplaceCard(candidate, hs);
    EXPECT_EQ(row.repaired, Names(candidate)) << row.hole << " / " << row.board;
  }
}

TEST(OmahaGroupsTest, FindAndReplace) {
  const Cards twins = Hand("Qh Jh Th 9h 3c");
  Cards result = Hand("Ks Qs Js Th 9h");
  // The exchanged card is removed and its twin goes to the end, so the list no longer runs from
  // high to low.
  EXPECT_EQ(1, GameLogicOmh::FindAndReplace(Hand("Qs")[0], &twins, &result));
  EXPECT_EQ("Ks Js Th 9h Qh", Names(result));
  // No king among the twins, so the result is 0 and nothing moves.
  EXPECT_EQ(0, GameLogicOmh::FindAndReplace(Hand("Ks")[0], &twins, &result));
  EXPECT_EQ("Ks Js Th 9h Qh", Names(result));
  // A count of 0 replaces nothing, even though Jh is there as a twin for Js.
  GameLogicOmh::ReplaceCard(Hand("Js"), twins, result, 0);
  EXPECT_EQ("Ks Js Th 9h Qh", Names(result));
}

}  // namespace
