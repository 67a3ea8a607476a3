// The betting arithmetic: amounts from clients, legal raises, the turn offer, pre-selected
// actions, extension prices, the first turn's delay and the remaining board's price.

#include "dezhou/HoldemBets.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

using holdem::TurnOffer;

// Checks the betting functions of the holdem namespace with tables of inputs and expected results.
// The functions get everything they need as arguments, so the tests share no state and can run in
// any order. Amounts are compared as decimal_double where tenths must be exact, and as text where
// the turn offer is written into a protobuf message. Most of the cases sit on a boundary: an
// amount equal to the stack, a call that takes the whole stack, or a price too large for 32 bits.
TEST(HoldemBetsTest, BetAmountsFromClients) {
  struct Case {
    std::string text;
    bool whole_units;
    // No value means that the text is refused. With whole units the value counts and not the
    // spelling: "3.0" passes and "10.5" does not. A leading space is accepted, trailing letters
    // are not.
    std::optional<double> amount;
  } cases[] = {
      {"10", true, 10},     {"10.5", false, 10.5}, {"10.5", true, std::nullopt},
      {"0", true, 0},       {"", false, std::nullopt},      {"-1", false, std::nullopt},
      {"nan", false, std::nullopt}, {"inf", false, std::nullopt}, {"1e400", false, std::nullopt},
      {"12abc", false, std::nullopt}, {"abc", false, std::nullopt}, {" 7", false, 7},
      {"3.0", true, 3},
  };
  for (const Case& c : cases) {
    const std::optional<decimal_double> got = holdem::ParseBetAmount(c.text, c.whole_units);
    // Stops the test on a mismatch, so the dereference below is reached only when both sides agree
    // that there is a value.
    ASSERT_EQ(got.has_value(), c.amount.has_value()) << "'" << c.text << "'";
    if (got) {
      EXPECT_EQ(*got, decimal_double(*c.amount)) << c.text;
    }
  }
}

TEST(HoldemBetsTest, ARaiseMustExceedTheAmountToCallAndFitTheStack) {
  struct Case {
    double amount, stack;
    // Decides the case of a zero amount with nothing to call: legal while nobody leads, refused
    // once somebody does.
    bool has_leader;
    double to_call;
    bool legal;
  } cases[] = {
      {10, 100, true, 10, false},   {10.1, 100, true, 10, true}, {11, 100, true, 10, true},
      {101, 100, true, 10, false},  {100, 100, true, 10, true},  {0, 100, false, 0, true},
      {5, 100, true, 0, true},      {0, 100, true, 0, false},
  };
  // The lower bound is exclusive and the upper one inclusive: with 10 to call and a stack of 100,
  // 10 fails, 10.1 and 100 pass, 101 fails.
  for (const Case& c : cases) {
    EXPECT_EQ(holdem::IsRightFactor(c.amount, c.stack, c.has_leader, c.to_call), c.legal)
        << c.amount << " with " << c.to_call << " to call, stack " << c.stack;
  }
}

TEST(HoldemBetsTest, TheSmallestRaiseOfferedFollowsTheUnitOfTheSmallBlind) {
  // A small blind with a fraction gives steps of a tenth, a whole one steps of 1; 2.5 therefore
  // gives 0.1 as well.
  EXPECT_EQ(holdem::BetUnit(0.5), decimal_double(0.1));
  EXPECT_EQ(holdem::BetUnit(1), decimal_double(1));
  EXPECT_EQ(holdem::BetUnit(2.5), decimal_double(0.1));

  proto_dezhou::CProtoRspUserOperationDZ offer;
  // The smallest raise is the amount to call plus one unit: 3 + 0.1 = 3.1, and 3 + 1 = 4 below.
  EXPECT_EQ(holdem::FillTurnOffer({3, 100, holdem::BetUnit(0.5), 10, 2, {}}, &offer), 3.1);
  EXPECT_EQ(offer.m_sfactor(), "3.1");
  proto_dezhou::CProtoRspUserOperationDZ whole;
  EXPECT_EQ(holdem::FillTurnOffer({3, 100, holdem::BetUnit(1), 10, 2, {}}, &whole), 4);
  EXPECT_EQ(whole.m_ifactor(), "3.0");
  EXPECT_EQ(whole.m_efactor(), "100.0");
  // 3 is owed, so no check; the raise to 4 is below the stack of 100, so all-in is not the only
  // raise; two seats can act, so a call is not all that is left.
  EXPECT_FALSE(whole.m_check());
  EXPECT_FALSE(whole.m_allin());
  EXPECT_FALSE(whole.m_call());
}

TEST(HoldemBetsTest, TurnOfferFlagsAndPresets) {
  // Nothing to call, a stack of 30, unit 1, 35 as the amount the presets take shares of, and one
  // seat that can act.
  TurnOffer base{0, 30, 1, 35, 1, {{1, 2}, {2, 3}, {1, 1}, {0, 1}, {-1, 4}}};
  proto_dezhou::CProtoRspUserOperationDZ offer;
  holdem::FillTurnOffer(base, &offer);
  EXPECT_TRUE(offer.m_check());
  EXPECT_TRUE(offer.m_call());  // one seat that can act: a call is all that is left
  ASSERT_EQ(offer.m_curop_size(), 5);
  struct Expected {
    int molecule, denominator;
    // Text with one decimal, even for whole amounts. Cutting goes toward zero: 35 x -1/4 = -8.75
    // becomes -8.0, not -9.0.
    const char* factor;
    bool exist, all_in;
  } expected[] = {
      {1, 2, "17.0", true, false},   // 17.5 cut down to a whole number
      {2, 3, "23.0", true, false},   // 23.3
      {1, 1, "35.0", false, false},  // above the stack
      {0, 1, "30.0", true, true},    // all-in: the stack
      {0, 4, "-8.0", false, false},  // -1 is sent as 0; a negative share is never offered
  };
  for (int i = 0; i < 5; ++i) {
    const auto& item = offer.m_curop(i);
    EXPECT_EQ(item.molecule(), expected[i].molecule) << i;
    EXPECT_EQ(item.denominator(), expected[i].denominator) << i;
    EXPECT_EQ(item.factor(), expected[i].factor) << i;
    EXPECT_EQ(item.m_exist(), expected[i].exist) << i;
    EXPECT_EQ(item.all_in(), expected[i].all_in) << i;
  }

  // Below the smallest raise a preset is not offered; in tenths it is not cut down.
  TurnOffer facing{17, 100, 1, 35, 3, {{1, 2}}};
  proto_dezhou::CProtoRspUserOperationDZ short_offer;
  holdem::FillTurnOffer(facing, &short_offer);
  // Half of 35 is cut to 17, while the smallest raise is 17 + 1 = 18.
  EXPECT_FALSE(short_offer.m_curop(0).m_exist());
  TurnOffer tenths{0, 100, 0.1, 35, 3, {{1, 2}}};
  proto_dezhou::CProtoRspUserOperationDZ tenth_offer;
  holdem::FillTurnOffer(tenths, &tenth_offer);
  EXPECT_EQ(tenth_offer.m_curop(0).factor(), "17.5");

  // Only all-in is left when the smallest raise reaches the stack.
  TurnOffer short_stack{20, 20.5, 1, 35, 2, {}};
  proto_dezhou::CProtoRspUserOperationDZ allin_offer;
  holdem::FillTurnOffer(short_stack, &allin_offer);
  // The smallest raise would be 20 + 1 = 21, more than the stack of 20.5.
  EXPECT_TRUE(allin_offer.m_allin());
}

TEST(HoldemBetsTest, PreSelectedActionsAtTheRefresh) {
  using namespace holdem;
  struct Case {
    int pre;
    double to_call, stack;
    // Once the player has acted, his choice is dropped: a call of any amount survives 500 owed,
    // but not this flag.
    bool acted;
    int after;
  } cases[] = {
      {kPreCheck, 0, 100, false, kPreCheck},
      {kPreCheck, 10, 100, false, kPreCheckOrFold},
      {kPreCall, 10, 100, false, kPreCall},
      {kPreCall, 100, 100, false, kPreNone},
      {kPreCall, 150, 100, false, kPreNone},
      {kPreCheckOrFold, 10, 100, false, kPreCheckOrFold},
      {kPreCheckOrFold, 0, 100, false, kPreNone},
      {kPreCallAny, 500, 100, false, kPreCallAny},
      {kPreNone, 10, 100, false, kPreNone},
      {kPreCallAny, 10, 100, true, kPreNone},
  };
  // A check turns into check-or-fold when something is owed. A plain call is dropped as soon as it
  // would take the whole stack, already at 100 of 100, but a call of any amount stays.
  for (const Case& c : cases) {
    EXPECT_EQ(RefreshPreOp(c.pre, c.to_call, c.stack, c.acted), c.after)
        << c.pre << " owing " << c.to_call << " of " << c.stack;
  }
  // The amount is held between 0 and the stack.
  EXPECT_EQ(CappedCall(-3, 100), 0);
  EXPECT_EQ(CappedCall(30, 20), 20);
}

TEST(HoldemBetsTest, ExtensionPricesDoubleFromTheFreeOne) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int count;
    double big_blind;
    int32_t price;
  } cases[] = {
      {0, 2, 0},       {1, 2, 200},     {2, 2, 400},  {3, 2, 800},  {1, 0.2, 20},
      {2, 0.5, 100},   {25, 2, kMax},   {40, 1, kMax}, {1000, 2, kMax}, {-1, 2, 0},
  };
  // The first paid extension costs 100 big blinds and each further one doubles: count 3 at 2 gives
  // 200 x 4 = 800. Count 25 would be 200 x 2^24, above the 32-bit limit, so the price stops at
  // kMax; 1000 must not overflow on the way. A negative count costs nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(holdem::ExtensionPrice(c.count, c.big_blind), c.price) << c.count;
  }
}

TEST(HoldemBetsTest, TheFirstTurnWaitsLongerAtFullerTables) {
  struct Case {
    int live;
    long ms;
  } cases[] = {{2, 2000}, {3, 3000}, {5, 3000}, {6, 4000}, {8, 5000}, {9, 5000}};
  // The delay grows in steps and not with each seat: 3 and 5 live seats both wait 3000 ms.
  for (const Case& c : cases) EXPECT_EQ(holdem::StartDelayMs(c.live), c.ms) << c.live;
}

TEST(HoldemBetsTest, RemainingBoardPriceByStreet) {
  EXPECT_EQ(*holdem::RemainBoardCost(0, 1, 2), 400);
  EXPECT_EQ(*holdem::RemainBoardCost(3, 1, 2), 200);
  EXPECT_EQ(*holdem::RemainBoardCost(4, 1, 2), 100);
  // With five cards there is nothing left to price and the optional is empty, so test it before
  // dereferencing.
  EXPECT_FALSE(holdem::RemainBoardCost(5, 1, 2).has_value());
  EXPECT_EQ(*holdem::RemainBoardCost(4, 0.5, 1), 50);
}

}  // namespace
