#pragma once
// The scripted hundred-player game, for a person to follow and for the end-to-end test that
// checks its money: a club's creator opens a hundred fund room, two members join and stake in
// the first betting window against the banker, the round's results come, and one of them tries
// to leave during the round and after it.

#include <chrono>
#include <ostream>
#include <string>

#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"

namespace standin {

class StandInGateway;

// The players of the game: members of `club`, each with enough club fund for his stakes.
struct HundredPlayers {
  int club = 0;
  int creator = 0;  // opens the room and watches
  int a = 0;        // stakes kStakeA on Spades
  int b = 0;        // stakes kStakeB on Hearts
  std::string room_name = "hundred";  // the name the creator gives the room
};

// The room the creator opens: play type 26 on the club's funds at a service fee of 5 %.
constexpr int kHundredPlayType = 26;
constexpr int kHundredFeeRate = 5;
constexpr int kStakeA = 100;
constexpr int kStakeB = 50;

// How far the game goes.
enum class HundredScript {
  kWholeRound,  // the stakes, the round's results and both leaves
  kStakesOnly,  // up to the accepted stakes (and the refused leave), the round still running
  // A queues for the bank in the first round and banks the second (the settings must let him:
  // banker_num 1, banker_up_min at most his fund); B stakes against him in its betting window,
  // the round still running.
  kAgainstPlayerBanker,
};

// What the game saw. Every message is the one the player named received.
struct HundredOutcome {
  bool passed = false;  // every step went as scripted
  int room_id = 0;
  proto_hundred::CProtoRspUserBetting stake_a;  // the accepted stakes
  proto_hundred::CProtoRspUserBetting stake_b;
  proto_hundred::CProtoNotifyUpDeal banker_up;  // A taking the bank (kAgainstPlayerBanker)
  int leave_in_round = 0;  // the error of A's leave while his stake is in play (-309)
  // The round's results (kWholeRound only): the positions' cards (5806, to A), the banker's
  // result (5807, to A), each staker's own result (5808).
  proto_hundred::CProtoNotifyEndShowCardHR cards;
  proto_hundred::CProtoNotifyDealerScore banker;
  proto_hundred::CProtoNotifyCalScoreHR result_a;
  proto_hundred::CProtoNotifyCalScoreHR result_b;
  std::chrono::milliseconds results_after{0};  // from the room's creation to the cards
  int leave_after = 1;  // the error of A's leave once the next round started (0)
};

// Waits for a game server to register at `gateway`, then plays the game as `players`, writing
// every request and every packet the players receive to `out`. Takes about 40 s for the whole
// round (the results come 22 s after the room opens, the next round 15 s later), as long for
// the stake against A as banker.
HundredOutcome PlayHundredSession(StandInGateway& gateway, const HundredPlayers& players,
                                  std::ostream& out,
                                  HundredScript script = HundredScript::kWholeRound);

}  // namespace standin
