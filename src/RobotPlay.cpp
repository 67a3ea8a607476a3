/*
 * Turns a room message into at most one request for the robot to send back. AnswerRoomMessage
 * picks the path by command; a turn notice is read into a TurnOffer, and AnswerTurn then follows
 * either the script or a random choice, both of which end in the same request builders. Nothing is
 * kept here between calls: the position in the script lives in the caller's RobotScript and the
 * randomness comes from the caller's RobotDice, so the order of the dice calls matters for a
 * repeatable result.
 */
#include "src/RobotPlay.h"

#include <algorithm>
#include <string>

#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "Common/hundred.pb.h"
#include "Common/trans.h"
#include "src/HoldemRounds.h"
#include "src/RobotDice.h"

namespace {

using Step = proto_dezhou::CProtoStepsInfoDZ;

// Thinking delays in seconds: a fold may take longer than a call or a raise.
constexpr int kQuickestThought = 1;
constexpr int kLongestCall = 6;
constexpr int kLongestFold = 10;
constexpr time_t kBettingThought = 2;

fund_type ReadAmount(const std::string& text) { return fund_type(Trans::STOF(text)); }

RobotRequest Request(int cmd, std::shared_ptr<google::protobuf::Message> message, time_t delay) {
  return RobotRequest{cmd, std::move(message), delay};
}

RobotRequest Call(RobotDice& dice) {
  return Request(proto_dezhou::ReqFlowDZ, std::make_shared<proto_dezhou::CProtoReqFlowDZ>(),
                 dice.Between(kQuickestThought, kLongestCall));
}

RobotRequest Fold(RobotDice& dice) {
  return Request(proto_dezhou::ReqGiveUpDZ, std::make_shared<proto_dezhou::CProtoReqGiveUpDZ>(),
                 dice.Between(kQuickestThought, kLongestFold));
}

RobotRequest Raise(const TurnOffer& offer, const TableView& table, RobotDice& dice) {
  auto req = std::make_shared<proto_dezhou::CProtoReqDoubleDZ>();
  // The amount is drawn before the delay, and travels as text with one decimal.
  req->set_m_ifactor(RaiseAmount(offer.min_raise, offer.stack, table, dice).str(1));
  return Request(proto_dezhou::ReqDoubleDZ, std::move(req),
                 dice.Between(kQuickestThought, kLongestCall));
}

RobotRequest DeclineInsurance(RobotDice& dice) {
  auto req = std::make_shared<proto_dezhou::CProtoReqBuyInsurance>();
  req->set_type(0);
  return Request(proto_dezhou::ReqBuyInsurance, std::move(req),
                 dice.Between(kQuickestThought, kLongestCall));
}

// A bet of 10 to 100 on one of the four areas (spades 2 to diamonds 5).
RobotRequest Bet(const TableView& table, RobotDice& dice) {
  const int area = dice.Between(proto_hundred::emPos_Spades, proto_hundred::emPos_Diamonds);
  const int bet = dice.Between(10, 100);
  auto req = std::make_shared<proto_hundred::CProtoReqUserBetting>();
  req->set_m_total_bet(bet);
  proto_hundred::CsubBetInfo* info = req->add_m_betinfo();
  // The text form follows the room's money: a bet of 37 is written "37.0" for club fund and "37"
  // for gold.
  info->set_bet(table.gold_type == 0 ? fund_type(bet).str(1) : std::to_string(bet));
  info->set_position(area);
  return Request(proto_hundred::ReqUserBetting, std::move(req), kBettingThought);
}

RobotRequest Choose(RobotChoice choice, const TurnOffer& offer, const TableView& table,
                    RobotDice& dice) {
  switch (choice) {
    case e_robot_raise:
      return Raise(offer, table, dice);
    case e_robot_call:
      return Call(dice);
    case e_robot_give_up:
      // Leaves the switch for the fold below, which also catches a value outside the enum.
      break;
  }
  return Fold(dice);
}

std::optional<RobotRequest> PlayStep(int step, const TurnOffer& offer, const TableView& table,
                                     RobotDice& dice) {
  switch (step) {
    case Step::em_Bb:  // a big blind step is played as a call
    case Step::emFlowStoC:
      return Call(dice);
    case Step::emDoubleStoC:
      // A scripted raise skips the stack tests of RandomChoice, so RaiseAmount has to cope with a
      // stack below the smallest raise.
      return Raise(offer, table, dice);
    case Step::emGiveUpStoC:
      return Fold(dice);
    default:
      return std::nullopt;  // the room's turn timer acts for the robot
  }
}

}  // namespace

TurnOffer TurnOffer::From(const proto_dezhou::CProtoRspUserOperationDZ& notice) {
  // The order must match the fields of TurnOffer: all three share one type, so a swap would still
  // compile.
  return TurnOffer{ReadAmount(notice.m_ifactor()), ReadAmount(notice.m_sfactor()),
                   ReadAmount(notice.m_efactor())};
}

int RobotScript::NextStep() const {
  // A negative index set through SetNextIndex is treated like one past the end. Steps 7, 7, 5 at
  // index 3 therefore give 5, and steps 7, 7 at index 2 give 7.
  if (next_ >= 0 && static_cast<size_t>(next_) < steps_.size()) return steps_[next_];
  const bool folds =
      std::find(steps_.begin(), steps_.end(), int{Step::emGiveUpStoC}) != steps_.end();
  return folds ? Step::emGiveUpStoC : Step::emFlowStoC;
}

RobotChoice RandomChoice(const TurnOffer& offer, RobotDice& dice) {
  const fund_type zero(0);
  // The tests go from the largest stack down. With stack 50, to_call 20 and min_raise 60 this one
  // fails, and the next one chooses between call and fold.
  if (offer.stack > offer.min_raise && offer.stack > zero) {
    const int r = dice.Roll(1000);
    // The roll is cut into bands: below 50 folds, 50 to 249 raises, 250 and up calls.
    if (r < 50) return e_robot_give_up;
    return r < 250 ? e_robot_raise : e_robot_call;
  }
  if (offer.stack > offer.to_call && offer.stack > zero) {
    return dice.Roll(1000) < 950 ? e_robot_call : e_robot_give_up;
  }
  // A stack of 0 facing a call of 0 is equal too; the test against zero sends it on to the fold.
  if (offer.stack == offer.to_call && offer.stack > zero) {
    return dice.Roll(1000) < 600 ? e_robot_call : e_robot_give_up;
  }
  return e_robot_give_up;
}

fund_type RaiseAmount(fund_type min_raise, fund_type stack, const TableView& table,
                      RobotDice& dice) {
  fund_type cap = stack;
  switch (table.betting_round) {
    case HoldemRounds::Preflop:
      cap = GetMinFundType(table.big_blind * fund_type(2), stack);
      break;
    case HoldemRounds::Flop:
      cap = GetMinFundType(table.big_blind * fund_type(4), stack);
      break;
    case HoldemRounds::Turn:
      cap = GetMinFundType(table.big_blind * fund_type(6), stack);
      break;
    default:
      break;
  }
  // The distance is taken as a positive number either way. Pre-flop with big blind 2 and stack 100
  // the cap is 4: a min_raise of 3 gives extra 1 and a top of 4, a min_raise of 10 gives extra 6
  // and a top of 16.
  const fund_type extra = cap > min_raise ? cap - min_raise : min_raise - cap;
  const fund_type top = GetMinFundType(stack, min_raise + extra);
  // Holds only when the stack is the smaller figure, since extra is not negative; it also keeps
  // the range given to the dice from being reversed.
  if (top < min_raise) return stack;
  return dice.Amount(min_raise, top);
}

std::optional<RobotRequest> AnswerTurn(const TurnOffer& offer, const TableView& table,
                                       RobotScript& script, RobotDice& dice) {
  if (script.empty()) return Choose(RandomChoice(offer, dice), offer, table, dice);
  std::optional<RobotRequest> answer = PlayStep(script.NextStep(), offer, table, dice);
  // Moves on even when the step gave no answer, so an unknown step is not tried again on the next
  // turn.
  script.Advance();
  return answer;
}

std::optional<RobotRequest> AnswerRoomMessage(int cmd, const google::protobuf::Message* msg,
                                              const TableView& table, RobotScript& script,
                                              RobotDice& dice) {
  switch (cmd) {
    case proto_dezhou::RspUserOperationDZ: {
      // The cast gives null both for a null message and for one of another type, so one test
      // covers both.
      const auto* notice = dynamic_cast<const proto_dezhou::CProtoRspUserOperationDZ*>(msg);
      if (notice == nullptr) {
        FLOG(ERROR) << "turn notice without its message, cmd:=" << cmd;
        return std::nullopt;
      }
      return AnswerTurn(TurnOffer::From(*notice), table, script, dice);
    }
    case proto_dezhou::NotifyInsuranceInfo:
      return DeclineInsurance(dice);
    case proto_hundred::NotifyUserBetting:
      return Bet(table, dice);
    default:
      return std::nullopt;
  }
}
