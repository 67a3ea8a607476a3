// The robot's decision rules: free choices at the edges of their rolls, raise ranges per
// street, scripted games, thinking delays, insurance and hundred-player bets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "Common/dezhou.pb.h"
#include "Common/hundred.pb.h"
#include "robot_dice.h"
#include "src/HoldemRounds.h"
#include "src/RobotPlay.h"

namespace {

using robots_test::QueuedDice;

// Takes the stack first, whereas TurnOffer is filled with the call, the smallest raise and then
// the stack. Offer(100, 10, 20) is a robot holding 100 that must put in 10 to call and at least 20
// to raise.
TurnOffer Offer(double stack, double to_call, double min_raise) {
  return TurnOffer{fund_type(to_call), fund_type(min_raise), fund_type(stack)};
}

// The big blind is derived as twice the small blind, and the raise caps are multiples of it: the
// default small blind of 1.0 gives a big blind of 2.
TableView Table(int round, double small_blind = 1.0, int gold_type = 0) {
  TableView table;
  table.big_blind = fund_type(small_blind * 2);
  table.betting_round = round;
  table.gold_type = gold_type;
  return table;
}

// The command of each answer to a scripted turn, 0 for none.
int PlayScripted(RobotScript& script, QueuedDice& dice) {
  // A stack of 100 against a call of 10 and a smallest raise of 20 leaves fold, call and raise all
  // open, so the script alone decides the command.
  auto answer = AnswerTurn(Offer(100, 10, 20), Table(HoldemRounds::River), script, dice);
  return answer ? answer->cmd : 0;
}

TEST(RobotChoiceTest, EveryRollOfEachBranchGivesItsShare) {
  struct Case {
    const char* name;
    double stack, to_call, min_raise;
    int folds, calls, raises;
  };
  // The last three columns are shares of 1000 rolls and add up to 1000 in each row. A raise needs
  // a stack strictly above the smallest raise: at exactly 20 its 200 rolls go to calling. When the
  // call takes the whole stack, folds grow from 50 to 400.
  const Case cases[] = {
      {"chips above the smallest raise", 100, 10, 20, 50, 750, 200},
      {"chips equal to the smallest raise, above the call", 20, 10, 20, 50, 950, 0},
      {"calling puts the robot all in", 10, 10, 20, 400, 600, 0},
  };
  for (const Case& c : cases) {
    std::map<RobotChoice, int> counts;
    // Walks through the whole range of the roll once, so the counts are exact shares and need no
    // tolerance.
    for (int roll = 0; roll < 1000; ++roll) {
      QueuedDice dice;
      dice.Then(roll);
      ++counts[RandomChoice(Offer(c.stack, c.to_call, c.min_raise), dice)];
      // One roll out of 1000 per decision is what makes the counts comparable with the table; a
      // second roll or another bound would change the odds.
      ASSERT_EQ(dice.rolls, std::vector<int>({1000})) << c.name;
    }
    // Indexing the map yields 0 for a choice that never came up, which is what the rows without
    // raises compare against.
    EXPECT_EQ(counts[e_robot_give_up], c.folds) << c.name;
    EXPECT_EQ(counts[e_robot_call], c.calls) << c.name;
    EXPECT_EQ(counts[e_robot_raise], c.raises) << c.name;
  }
}

// The shares alone don't show which rolls belong to which choice. With chips to spare, 0 to 49
// folds, 50 to 249 raises and the rest calls; in the other two branches the low rolls call and the
// high ones fold, from 950 or from 600.
TEST(RobotChoiceTest, RollBoundaries) {
  struct Case {
    double stack, to_call, min_raise;
    int roll;
    RobotChoice choice;
  };
  const Case cases[] = {
      {100, 10, 20, 49, e_robot_give_up}, {100, 10, 20, 50, e_robot_raise},
      {100, 10, 20, 249, e_robot_raise},  {100, 10, 20, 250, e_robot_call},
      {20, 10, 20, 949, e_robot_call},    {20, 10, 20, 950, e_robot_give_up},
      {10, 10, 20, 599, e_robot_call},    {10, 10, 20, 600, e_robot_give_up},
  };
  for (const Case& c : cases) {
    QueuedDice dice;
    dice.Then(c.roll);
    EXPECT_EQ(RandomChoice(Offer(c.stack, c.to_call, c.min_raise), dice), c.choice)
        << "stack " << c.stack << " roll " << c.roll;
  }
}

// The three offers are an empty stack with nothing to call, an empty stack facing a bet, and 5
// chips against a call of 10.
TEST(RobotChoiceTest, WithoutChipsOrShortOfTheCallItFoldsWithoutRolling) {
  for (const TurnOffer& offer : {Offer(0, 0, 0), Offer(0, 10, 20), Offer(5, 10, 20)}) {
    QueuedDice dice;
    EXPECT_EQ(RandomChoice(offer, dice), e_robot_give_up);
    EXPECT_TRUE(dice.rolls.empty());
  }
}

TEST(RobotRaiseTest, RangePerStreet) {
  struct Case {
    const char* name;
    int round;
    double small_blind, min_raise, stack;
    double low, high;
  };
  // With a big blind of 2 the caps are 4, 8 and 12. Where the cap lies below the smallest raise,
  // the shortfall is added on top: pre-flop with a smallest raise of 10, 10 - 4 = 6, so the range
  // ends at 16. The stack limits the result last, which turns 16 into 12.
  const Case cases[] = {
      {"pre-flop caps at 2 big blinds", HoldemRounds::Preflop, 1, 3, 100, 3, 4},
      {"flop caps at 4 big blinds", HoldemRounds::Flop, 1, 3, 100, 3, 8},
      {"turn caps at 6 big blinds", HoldemRounds::Turn, 1, 3, 100, 3, 12},
      {"river goes up to the stack", HoldemRounds::River, 1, 3, 100, 3, 100},
      {"no hand under way goes up to the stack", 0, 1, 3, 100, 3, 100},
      {"a cap below the smallest raise reaches as far above it", HoldemRounds::Preflop, 1, 10, 100,
       10, 16},
      {"the stack below the smallest raise plus that reach", HoldemRounds::Preflop, 1, 10, 12, 10,
       12},
      {"a stack of exactly the smallest raise", HoldemRounds::Flop, 1, 10, 10, 10, 10},
      {"tenths of the small blind", HoldemRounds::Flop, 0.5, 1.5, 50, 1.5, 4},
  };
  for (const Case& c : cases) {
    QueuedDice dice;
    // Drawing the top of the range makes the returned amount equal the upper bound, so both the
    // range asked for and the use of the draw are checked.
    dice.AmountsAt(QueuedDice::Pick::kHigh);
    const fund_type amount = RaiseAmount(fund_type(c.min_raise), fund_type(c.stack),
                                         Table(c.round, c.small_blind), dice);
    ASSERT_EQ(dice.amounts.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(dice.amounts[0].first, c.low) << c.name;
    EXPECT_DOUBLE_EQ(dice.amounts[0].second, c.high) << c.name;
    EXPECT_EQ(amount, fund_type(c.high)) << c.name;
  }
}

// With 10 chips against a smallest raise of 20 there is no range to draw from, so the stack is
// returned and no amount is drawn.
TEST(RobotRaiseTest, AStackThatCannotReachTheSmallestRaiseGoesInWhole) {
  QueuedDice dice;
  EXPECT_EQ(RaiseAmount(fund_type(20), fund_type(10), Table(HoldemRounds::River), dice),
            fund_type(10));
  EXPECT_TRUE(dice.amounts.empty());
}

TEST(RobotRaiseTest, ProcessDrawsStayInsideTheRangeOnTheGrid) {
  // A fixed seed for std::rand, so that draws taken from it repeat from run to run.
  std::srand(7);
  for (int i = 0; i < 2000; ++i) {
    const fund_type amount = RaiseAmount(fund_type(10), fund_type(100),
                                         Table(HoldemRounds::Preflop), RobotDice::Process());
    ASSERT_GE(amount, fund_type(10));
    // The upper bound is the pre-flop reach for a big blind of 2: 10 + (10 - 4) = 16, well below
    // the stack of 100.
    ASSERT_LE(amount, fund_type(16));
    // An amount rebuilt from its own plain value has to compare equal, so a draw can't carry a
    // fraction that gets lost in the conversion.
    ASSERT_EQ(fund_type(amount.GetValue()), amount);
  }
}

// Step 7 calls, 3 raises and 5 folds. The fourth turn lies past the end, and because the script
// contains a fold, it folds again.
TEST(RobotScriptTest, PlaysItsStepsThenFoldsWhenTheScriptFolds) {
  RobotScript script;
  script.SetSteps({7, 3, 5});
  QueuedDice dice;
  std::vector<int> cmds;
  for (int turn = 0; turn < 4; ++turn) cmds.push_back(PlayScripted(script, dice));
  EXPECT_EQ(cmds, std::vector<int>({proto_dezhou::ReqFlowDZ, proto_dezhou::ReqDoubleDZ,
                                    proto_dezhou::ReqGiveUpDZ, proto_dezhou::ReqGiveUpDZ}));
  EXPECT_TRUE(dice.rolls.empty()) << "a scripted robot never chooses freely";
}

TEST(RobotScriptTest, PastTheEndOfAScriptWithoutFoldItCalls) {
  RobotScript script;
  script.SetSteps({7, 7});
  QueuedDice dice;
  for (int turn = 0; turn < 5; ++turn)
    EXPECT_EQ(PlayScripted(script, dice), proto_dezhou::ReqFlowDZ);
}

// Step 9 gives no answer yet still uses up its turn: the third turn plays the 5 and isn't stuck on
// the unknown step.
TEST(RobotScriptTest, BigBlindStepIsACallAndAnUnknownStepIsSkippedUnanswered) {
  RobotScript script;
  script.SetSteps({17, 9, 5});
  QueuedDice dice;
  EXPECT_EQ(PlayScripted(script, dice), proto_dezhou::ReqFlowDZ);
  EXPECT_EQ(PlayScripted(script, dice), 0);
  EXPECT_EQ(PlayScripted(script, dice), proto_dezhou::ReqGiveUpDZ);
}

TEST(RobotScriptTest, TheRoomSetsThePosition) {
  RobotScript script;
  script.SetSteps({7, 3, 7});
  // Positions count from zero, so 1 selects the second step, the 3.
  script.SetNextIndex(1);
  EXPECT_EQ(script.NextStep(), 3);
  script.SetNextIndex(-1);
  // This script has no fold, so the end rule yields a call, step 7.
  EXPECT_EQ(script.NextStep(), 7) << "a position outside the script follows the end rule";
}

TEST(RobotRequestTest, ThinkingDelayPerAction) {
  struct Case {
    const char* name;
    int step;  // scripted step, or 0 for the insurance offer
    int cmd;
    int low, high;
  };
  const Case cases[] = {
      {"call", 7, proto_dezhou::ReqFlowDZ, 1, 6},
      {"raise", 3, proto_dezhou::ReqDoubleDZ, 1, 6},
      {"fold", 5, proto_dezhou::ReqGiveUpDZ, 1, 10},
      {"insurance", 0, proto_dezhou::ReqBuyInsurance, 1, 6},
  };
  for (const Case& c : cases) {
    QueuedDice dice;
    RobotScript script;
    script.SetSteps({c.step});
    proto_dezhou::CProtoRspUserOperationDZ notice;
    notice.set_m_ifactor("10.0");
    notice.set_m_sfactor("20.0");
    notice.set_m_efactor("100.0");
    // Queues the top of the delay range, which must then come back unchanged as the answer's
    // delay.
    dice.Then(c.high);
    const int in_cmd =
        c.step ? proto_dezhou::RspUserOperationDZ : proto_dezhou::NotifyInsuranceInfo;
    auto answer = AnswerRoomMessage(in_cmd, &notice, Table(HoldemRounds::River), script, dice);
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->cmd, c.cmd) << c.name;
    // Must hold before back() is called, which is undefined on an empty vector.
    ASSERT_FALSE(dice.betweens.empty()) << c.name;
    EXPECT_EQ(dice.betweens.back(), std::make_pair(c.low, c.high)) << c.name;
    EXPECT_EQ(answer->delay, c.high) << c.name;
  }
}

TEST(RobotRequestTest, RaiseCarriesTheAmountWithOneDecimal) {
  proto_dezhou::CProtoRspUserOperationDZ notice;
  notice.set_m_ifactor("1.0");
  notice.set_m_sfactor("3.0");
  notice.set_m_efactor("100.0");
  RobotScript script;
  script.SetSteps({3});
  QueuedDice dice;
  dice.AmountsAt(QueuedDice::Pick::kHigh);
  auto answer = AnswerRoomMessage(proto_dezhou::RspUserOperationDZ, &notice,
                                  Table(HoldemRounds::Flop), script, dice);
  ASSERT_TRUE(answer);
  // Casting to a reference throws if the answer holds another message type, so the test fails
  // there and never reads the wrong fields.
  const auto& raise = dynamic_cast<const proto_dezhou::CProtoReqDoubleDZ&>(*answer->message);
  // The flop cap of 4 big blinds is 4 * 2 = 8, within the 100 available, and the highest draw is
  // sent as text with its decimal even for a whole number.
  EXPECT_EQ(raise.m_ifactor(), "8.0");
}

TEST(RobotRequestTest, InsuranceOfferIsDeclinedWithNoItems) {
  RobotScript script;
  QueuedDice dice;
  // The offer is answered without its message, unlike a turn, which needs its notice to be
  // answered.
  auto answer =
      AnswerRoomMessage(proto_dezhou::NotifyInsuranceInfo, nullptr, Table(0), script, dice);
  ASSERT_TRUE(answer);
  const auto& buy = dynamic_cast<const proto_dezhou::CProtoReqBuyInsurance&>(*answer->message);
  EXPECT_EQ(buy.type(), 0);
  EXPECT_EQ(buy.item_size(), 0);
}

TEST(RobotRequestTest, HundredPlayerBetTextFollowsTheRoomsMoney) {
  struct Case {
    int gold_type;
    const char* text;
  };
  for (const Case& c : {Case{0, "37.0"}, Case{1, "37"}}) {
    RobotScript script;
    QueuedDice dice;
    dice.Then(4).Then(37);  // area, then bet
    auto answer = AnswerRoomMessage(proto_hundred::NotifyUserBetting, nullptr,
                                    Table(0, 1.0, c.gold_type), script, dice);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->cmd, proto_hundred::ReqUserBetting);
    EXPECT_EQ(answer->delay, 2);
    // Only the area and the bet are drawn, in that order; the delay of 2 is not among the draws,
    // so queueing a value for it would shift the others.
    EXPECT_EQ(dice.betweens, (std::vector<std::pair<int, int>>{{2, 5}, {10, 100}}));
    const auto& bet = dynamic_cast<const proto_hundred::CProtoReqUserBetting&>(*answer->message);
    EXPECT_EQ(bet.m_total_bet(), 37);
    ASSERT_EQ(bet.m_betinfo_size(), 1);
    EXPECT_EQ(bet.m_betinfo(0).bet(), c.text);
    EXPECT_EQ(bet.m_betinfo(0).position(), 4);
    // True only when every required protobuf field is set, so the message can be serialized.
    EXPECT_TRUE(bet.IsInitialized());
  }
}

TEST(RobotRequestTest, OtherMessagesAndATurnWithoutItsNoticeGetNoAnswer) {
  RobotScript script;
  QueuedDice dice;
  EXPECT_FALSE(AnswerRoomMessage(proto_dezhou::NotifyDoubleDZ, nullptr, Table(0), script, dice));
  EXPECT_FALSE(
      AnswerRoomMessage(proto_dezhou::RspUserOperationDZ, nullptr, Table(0), script, dice));
  // A message that is present but of another type counts as no notice, just like a null one.
  proto_hundred::CProtoReqUserBetting wrong_kind;
  EXPECT_FALSE(
      AnswerRoomMessage(proto_dezhou::RspUserOperationDZ, &wrong_kind, Table(0), script, dice));
  // The same dice serve all three calls, so this shows that none of them drew a delay before
  // giving up.
  EXPECT_TRUE(dice.betweens.empty());
}

}  // namespace
