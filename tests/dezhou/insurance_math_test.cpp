// The arithmetic of all-in insurance: outs and win chances, caps and break-even, payouts in
// exact tenths.

#include "dezhou/InsuranceMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "poker/CardFactory.h"
#include "poker/EvaluatorFactory.h"

namespace {

// Every card that is not in `seen` (names), in deck order.
Cards UnseenBut(const std::string& seen) {
  const Cards known = CardFactory::MakePokerCards(seen);
  Cards unseen;
  for (int suit = 1; suit <= 4; ++suit) {
    for (int face = 1; face <= 13; ++face) {
      CardPtr card = CardFactory::MakePokerCard(static_cast<CardInterface::Face>(face),
                                                static_cast<CardInterface::Suit>(suit));
      const bool is_known = std::any_of(known.begin(), known.end(), [&](const CardPtr& k) {
        return k->getName() == card->getName();
      });
      if (!is_known) unseen.push_back(card);
    }
  }
  return unseen;
}

std::string Names(const Cards& cards) {
  std::vector<std::string> names;
  for (const CardPtr& c : cards) names.push_back(c->getName());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

insurance::Outs Count(int play_type, const std::map<int, std::string>& holes,
                      const std::string& board, const std::string& also_unseen_hidden = "") {
  std::map<int, Cards> hands;
  std::string seen = board;
  for (const auto& [seat, hole] : holes) {
    hands[seat] = CardFactory::MakePokerCards(hole);
    seen += " " + hole;
  }
  Cards unseen = UnseenBut(seen + " " + also_unseen_hidden);
  for (const CardPtr& hidden : CardFactory::MakePokerCards(also_unseen_hidden)) {
    unseen.push_back(hidden);
  }
  return insurance::CountOuts(*GameLogicFactory::GetLogic(play_type), 1, hands,
                              CardFactory::MakePokerCards(board), unseen);
}

TEST(InsuranceMathTest, OutsAgainstOneOpponent) {
  const insurance::Outs outs = Count(23, {{1, "Ah Ad"}, {2, "Kh Kd"}}, "2c 7s 9h");
  EXPECT_EQ("Kc Ks", Names(outs.cards));
  EXPECT_EQ(96, outs.win_rate.at(1));  // 43 of 45
  EXPECT_EQ(4, outs.win_rate.at(2));
  EXPECT_EQ(1, outs.max_win_rate_no);
}

TEST(InsuranceMathTest, AnOutAgainstTwoOpponentsIsOneOutButCountsForBoth) {
  const insurance::Outs outs =
      Count(23, {{1, "Ah Ad"}, {2, "Qc 9c"}, {3, "Qd 9d"}}, "Ts Js 2d");
  EXPECT_EQ("8c 8d 8h 8s Kc Kd Kh Ks", Names(outs.cards));
  EXPECT_EQ(27, outs.counter.at(1));  // 43 unseen, 8 outs each taking 2
  EXPECT_EQ(8, outs.counter.at(2));
  EXPECT_EQ(8, outs.counter.at(3));
  EXPECT_EQ(63, outs.win_rate.at(1));
  EXPECT_EQ(19, outs.win_rate.at(3));
}

TEST(InsuranceMathTest, AFoldedPlayersHiddenCardIsUnseenAndCanBeAnOut) {
  // Seat 4 folded Kc without showing it: it is among the unseen cards.
  const insurance::Outs outs = Count(23, {{1, "Ah Ad"}, {2, "Kh Kd"}}, "2c 7s 9h", "Kc");
  EXPECT_EQ("Kc Ks", Names(outs.cards));
}

TEST(InsuranceMathTest, OmahaOutsUseExactlyTwoHoleCards) {
  // Hearts make the flush, a six the straight; a jack gives the leader broadway and the ten of
  // hearts gives him aces full: neither is an out.
  const insurance::Outs outs =
      Count(24, {{1, "As Ad Kc Qc"}, {2, "8h 9h 2s 3s"}}, "Ah 7h Td");
  EXPECT_EQ("2h 3h 4h 5h 6c 6d 6h 6s Jh Kh Qh", Names(outs.cards));
}

TEST(InsuranceMathTest, EqualHandsHaveNoOuts) {
  const insurance::Outs outs = Count(23, {{1, "Ah Kd"}, {2, "Ad Kh"}}, "2c 7s 9h 4d");
  // A flush draw of neither; only a tie can come.
  EXPECT_TRUE(outs.cards.empty());
}

TEST(InsuranceMathTest, CapsAndBreakEven) {
  struct Case {
    bool turn;
    double pot, own, insured;
    int odds_tenths;
    int64_t cap, break_even;
  } cases[] = {
      {false, 200, 100, 0, 30, 50, 33},   // a quarter of the pot caps 66
      {false, 200, 100, 0, 160, 12, 6},   // two outs in hold'em pay 16 to 1
      {true, 200, 100, 0, 30, 66, 33},    // half the pot allows 66
      {true, 200, 100, 20, 30, 73, 40},   // after a flop purchase of 20
      {true, 200, 100, 20, 8, 100, 100},  // odds below 1: the share caps both
      {false, 3, 1, 0, 30, 0, 0},
  };
  for (const Case& c : cases) {
    const insurance::Caps caps =
        insurance::OfferCaps(c.turn, c.pot, c.own, c.insured, c.odds_tenths);
    EXPECT_EQ(c.cap, caps.cap) << c.pot << " at " << c.odds_tenths;
    EXPECT_EQ(c.break_even, caps.break_even) << c.pot << " at " << c.odds_tenths;
  }
}

TEST(InsuranceMathTest, PayoutsAreExactInTenths) {
  struct Case {
    double premium;
    float odds;
    bool whole;
    double payout;
  } cases[] = {
      {100, 2.3f, false, 130}, {100, 1.8f, false, 80}, {100, 1.3f, false, 30},
      {20, 8, false, 140},     {7, 2.3f, false, 9.1},  {7, 2.3f, true, 9},
      {33, 31, false, 990},    {10, 0.8f, false, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimal_double(c.payout),
              insurance::Payout(c.premium, insurance::OddsTenths(c.odds), c.whole))
        << c.premium << " at " << c.odds;
  }
  EXPECT_EQ("3.000000", insurance::RateText(insurance::OddsTenths(3)));
  EXPECT_EQ("2.300000", insurance::RateText(insurance::OddsTenths(2.3f)));
  EXPECT_EQ("31.000000", insurance::RateText(310));
}

}  // namespace
