#pragma once
// The checks of a stake request in the hundred-player room (command 5803), in the order the
// client relies on: the round step, then each entry (area, streak, amount), then the claimed
// total, the money, the banker and the limits. A request is accepted or refused as a whole;
// the check only reads, so a refusal changes nothing.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/decimal_double.h"

namespace proto_hundred {
class CProtoReqUserBetting;
}  // namespace proto_hundred

// One accepted entry of a request: the area and the amount on it.
struct HundredStake {
  int position = 0;
  fund_type amount = 0;
};

// What the room knows about the requester and the table when a request arrives.
struct HundredBetContext {
  bool betting_open = false;       // the room is playing and the round is in its betting step
  std::set<int> areas;             // the betting areas (2 to 5) whose seats exist
  std::map<int, int> streaks;      // area -> rounds in a row the requester staked on it
  fund_type fund = 0;              // the requester's money now
  bool is_player_banker = false;   // the requester holds the banker seat
  fund_type table_total = 0;       // the table's stake this round so far
  fund_type table_cap = 0;         // the cap of the table's stake (the banker's money)
  fund_type player_total = 0;      // the requester's stake this round so far
  fund_type player_cap = 0;        // the cap of one player's stake in a round
  bool whole_units = false;        // a gold room: amounts must be whole
};

// The outcome of the checks: `err` 0 and the entries in request order, or the error value of
// the first check that failed (and, for the log, how far the reading got).
struct HundredBetCheck {
  int err = 0;
  std::vector<HundredStake> stakes;
  fund_type sum = 0;
  std::string note;  // "pos:<area>|bet:<text>|" per entry read, for the room's action log
  std::string why;   // the compared values of a refusal, for the ERROR line
};

// Rounds on one area after which the area is closed to the player until he skips a round.
constexpr int kHundredMaxStreak = 5;

// Runs every check of `req` against `ctx`. Amount texts are read as decimal numbers (text
// that does not read counts 0) and truncated to tenths; an amount that is not above 0, not
// finite or, with `whole_units`, not whole refuses the request as a wrong amount.
HundredBetCheck CheckHundredBet(const proto_hundred::CProtoReqUserBetting& req,
                                const HundredBetContext& ctx);
