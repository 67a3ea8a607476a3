// The best-hand flags of a seat's cards: what a player sees marked in his own view.

#include "dezhou/BestHandMarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "poker/CardFactory.h"
#include "poker/EvaluatorFactory.h"

namespace {

// "Ah Kd" -> "AhU KdUS": each card with U when used and S when in the made group.
std::string Flags(const std::vector<card_data_t::SubItem>& items) {
  // Cards keep the order of the list, so comparing the text also checks their positions. A card
  // without flags is its bare name.
  std::string out;
  for (const card_data_t::SubItem& item : items) {
    if (!out.empty()) out += ' ';
    out += item.card->getName();
    if (item.used_) out += 'U';
    if (item.same_) out += 'S';
    if (item.show_) out += '!';
  }
  return out;
}

// The outcome of one marking, used both for what the code produced and for what a case expects.
struct Marked {
  std::string hole, board;
  int rank;
};

// Deals `hole` to a seat, evaluates it on `board` with the play type's evaluator and marks it.
Marked Mark(int play_type, const std::string& hole, const std::string& board,
            bool show_first = false) {
  // The order matters: the hole cards must be recorded before the evaluator reads them from
  // holdpoker_, and the evaluator must fill the hand before the marking reads its best five. The
  // same play type picks both the hand object and the logic that fills it.
  PokerData data;
  holdem::RecordHoleCards(&data, CardFactory::MakePokerCards(hole));
  // Set before the marking, so that a test can tell whether the marking keeps it.
  if (show_first) data.m_card.holdcard_[0].show_ = true;
  const Cards center = CardFactory::MakePokerCards(board);
  HsBasePtr hand = HsFactory::Create(play_type);
  GameLogicFactory::GetLogic(play_type)->getStrength(&data.holdpoker_, &center, hand);
  holdem::MarkBestHand(&data.m_card, *hand, center);
  return {Flags(data.m_card.holdcard_), Flags(data.m_card.centercard_), data.m_card.m_iRank};
}

TEST(BestHandMarksTest, DealtCardsAreUsedAndAPocketPairIsMarked) {
  PokerData holdem_seat;
  holdem::RecordHoleCards(&holdem_seat, CardFactory::MakePokerCards("Ah Ad"));
  EXPECT_EQ(Flags(holdem_seat.m_card.holdcard_), "AhUS AdUS");
  EXPECT_EQ(holdem_seat.holdpoker_.size(), 2u);
  EXPECT_EQ(holdem_seat.m_card.cards_.size(), 2u);

  // Before any board every hole card counts as used, even with four of them, and the kings are
  // paired although they are not neighbours.
  PokerData omaha_seat;
  holdem::RecordHoleCards(&omaha_seat, CardFactory::MakePokerCards("Kh 7c Ks 2d"));
  EXPECT_EQ(Flags(omaha_seat.m_card.holdcard_), "KhUS 7cU KsUS 2dU");
}

TEST(BestHandMarksTest, FlagsFollowTheBestFiveAndTheirMadeGroup) {
  // The used flag covers the best five cards, the same flag just the pair, two pair or full house
  // within them. In the first case the five are K K J 9 7, so the 4 and the 2 stay bare and only
  // the kings are marked same. In the omaha case four hearts in hand and one on the board would
  // make a flush, but with exactly two hole cards allowed the best is ace high.
  struct Case {
    const char* name;
    int play_type;
    const char* hole;
    const char* board;
    Marked expected;
  } cases[] = {
      {"a board pair nobody improves", 23, "2c 7d", "Ks Kh 9c Jd 4s",
       {"2c 7dU", "KsUS KhUS 9cU JdU 4s", HandStrengthBase::OnePair}},
      {"a straight marks five, none same", 23, "9h Tc", "Jd Qs Kh 2c 3d",
       {"9hU TcU", "JdU QsU KhU 2c 3d", HandStrengthBase::Straight}},
      {"a flush", 23, "Ah 2h", "9h Th Kh Ks 3c",
       {"AhU 2hU", "9hU ThU KhU Ks 3c", HandStrengthBase::Flush}},
      {"two pair with a kicker", 23, "Qh Qd", "9c 9s Ah 4d 2c",
       {"QhUS QdUS", "9cUS 9sUS AhU 4d 2c", HandStrengthBase::TwoPair}},
      {"a full house is all made group", 23, "8h 8d", "8c 3s 3h Kd 2c",
       {"8hUS 8dUS", "8cUS 3sUS 3hUS Kd 2c", HandStrengthBase::FullHouse}},
      {"omaha takes exactly two hole cards", 24, "Ah Kh Qh Jh", "Th 9c 2d",
       {"AhU KhU Qh Jh", "ThU 9cU 2dU", HandStrengthBase::HighCard}},
  };
  for (const Case& c : cases) {
    const Marked got = Mark(c.play_type, c.hole, c.board);
    EXPECT_EQ(got.hole, c.expected.hole) << c.name;
    EXPECT_EQ(got.board, c.expected.board) << c.name;
    EXPECT_EQ(got.rank, c.expected.rank) << c.name;
  }
}

TEST(BestHandMarksTest, ShownCardsStayShownAcrossTheStreets) {
  // The 2c is outside the best five, so it loses its used flag but keeps the shown one set before
  // the evaluation.
  EXPECT_EQ(Mark(23, "2c 7d", "Ks Kh 9c Jd 4s", true).hole, "2c! 7dU");
}

TEST(BestHandMarksTest, ViewsOfTheCards) {
  PokerData data;
  holdem::RecordHoleCards(&data, CardFactory::MakePokerCards("Qh Qd"));
  // Only the second queen is shown, so the checks below can tell a flag copied per card from one
  // set for all.
  data.m_card.holdcard_[1].show_ = true;
  proto_dezhou::CProtoRspShowCardDZ view;
  // Both calls append to one field: entries 0 and 1 are the live view, 2 and 3 the folded view of
  // the same two cards.
  holdem::AppendHoleCards(data.m_card.holdcard_, true, view.mutable_m_holdcard());
  holdem::AppendHoleCards(data.m_card.holdcard_, false, view.mutable_m_holdcard());
  holdem::AppendPlainCards(CardFactory::MakePokerCards("2c 3c"), true, view.mutable_m_centercard());
  ASSERT_EQ(view.m_holdcard_size(), 4);
  // Live: flagged, never shown; folded: unflagged, shown as chosen.
  EXPECT_TRUE(view.m_holdcard(0).m_used() && view.m_holdcard(0).m_same());
  EXPECT_FALSE(view.m_holdcard(1).m_show());
  EXPECT_FALSE(view.m_holdcard(2).m_used() || view.m_holdcard(2).m_same());
  EXPECT_FALSE(view.m_holdcard(2).m_show());
  EXPECT_TRUE(view.m_holdcard(3).m_show());
  EXPECT_EQ(view.m_centercard(1).m_card(), "3c");
  // Plain cards have no evaluated hand behind them, so the argument true marks them used and never
  // same.
  EXPECT_TRUE(view.m_centercard(1).m_used());
  EXPECT_FALSE(view.m_centercard(1).m_same());
}

}  // namespace
