#pragma once
// The rules by which a robot answers what a room sends it: a hold'em turn (a free random
// choice, or the next step of a scripted official game), an insurance offer (always
// declined) and the opening of the hundred-player betting (a random bet). The rules are
// pure: the robot hands in what it knows of its table and the dice, and gets back the
// request to replay into the room after its thinking delay.

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "Common/decimal_double.h"

namespace google::protobuf {
class Message;
}
namespace proto_dezhou {
class CProtoRspUserOperationDZ;
}
class RobotDice;

// The outcomes of a free choice on a turn.
enum RobotChoice { e_robot_give_up = 0, e_robot_call = 1, e_robot_raise = 2 };

// The figures of a turn notice (5201), read as money.
struct TurnOffer {
  fund_type to_call;    // what the robot must add to call; 0 when it may check (m_iFactor)
  fund_type min_raise;  // the smallest raise (m_sFactor)
  fund_type stack;      // the robot's chips at the table (m_eFactor)

  static TurnOffer From(const proto_dezhou::CProtoRspUserOperationDZ& notice);
};

// What the robot knows of its table when it answers.
struct TableView {
  fund_type big_blind;    // twice the small blind of the room's hold'em options
  int betting_round = 0;  // a HoldemRounds value; 0 outside a hold'em hand
  int gold_type = 0;      // money of the room: 0 club fund (one decimal), 1 gold (whole units)
};

// A request to hand to the room as command `cmd` after `delay` seconds.
struct RobotRequest {
  int cmd = 0;
  std::shared_ptr<google::protobuf::Message> message;
  time_t delay = 0;
};

// The scripted steps of an official club robot game (proto_dezhou::CProtoStepsInfoDZ
// action types) and the position of the next one. Empty: the robot chooses freely.
class RobotScript {
 public:
  void SetSteps(const std::vector<int>& steps) { steps_ = steps; }
  void SetNextIndex(int index) { next_ = index; }
  bool empty() const { return steps_.empty(); }

  // The step at the position while it lies inside the script; past its end a fold (5)
  // when the script folds anywhere, else a call (7).
  int NextStep() const;
  // Moves to the following step, also past the end.
  void Advance() { ++next_; }

 private:
  std::vector<int> steps_;
  int next_ = 0;
};

// The free choice on a turn. With chips above the smallest raise: fold 5 %, raise 20 %,
// call 75 %; with chips above the call: call 95 %, fold 5 %; with chips exactly the call
// (calling puts the robot all in): call 60 %, fold 40 %; without chips: fold. One roll of
// 1000 faces decides.
RobotChoice RandomChoice(const TurnOffer& offer, RobotDice& dice);

// The amount of a raise from `min_raise` with `stack` chips. The street caps how far above
// the smallest raise the robot goes (2 big blinds pre-flop, 4 on the flop, 6 on the turn,
// the stack otherwise; a cap below the smallest raise allows as much above it as it falls
// short). The amount is never below the smallest raise nor above the stack; a stack that
// cannot reach the smallest raise goes in whole.
fund_type RaiseAmount(fund_type min_raise, fund_type stack, const TableView& table,
                      RobotDice& dice);

// The answer to a turn notice: the script's next step when there is a script (which then
// moves on by one; a step the robot does not know gets no answer), else a free choice.
std::optional<RobotRequest> AnswerTurn(const TurnOffer& offer, const TableView& table,
                                       RobotScript& script, RobotDice& dice);

// The answer to any message a room sends a robot: 5201 a turn, 5246 an insurance offer,
// 5802 the opening of the betting; nothing for every other command. `msg` is the room's
// message, only read for 5201.
std::optional<RobotRequest> AnswerRoomMessage(int cmd, const google::protobuf::Message* msg,
                                              const TableView& table, RobotScript& script,
                                              RobotDice& dice);
