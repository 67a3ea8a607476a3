#pragma once
// One run of the dispatch fuzzer's input, as the fuzzer, the corpus replay and the soak test
// make it: a server of the input's room kind with its table under way, every request delivered
// in turn, then the stop with every room closed, and the money checked after every step
// (fuzz_checks.h). A fault ends the process (abort) with a message, as a fuzzer's find.

#include <cstdint>
#include <functional>
#include <map>

#include "fuzz_input.h"

namespace dispatchfuzz {

class World;

// What a run showed, for comparing two runs of one input and seeing how deep a run went.
struct RunSummary {
  int play_type = 0;
  uint64_t packets = 0;                 // sent by the server
  uint64_t digest = 0;                  // of everything sent but the log records
  std::map<int, uint64_t> sent;         // packets by command
  uint64_t fantasy_deals = 0;           // Big Pineapple deals of a fantasy hand
  uint64_t extensions_refused = 0;      // time extensions refused for want of room cards
  uint64_t players_jackpot_prizes = 0;  // hundred-player jackpot prizes won by players
  std::map<int, uint64_t> money_moves;  // players' fund and gold changes made, by occasion
  bool robots = false;                  // a world with robots and the official club's rooms
  uint64_t robot_moves = 0;             // requests robots made
  uint64_t robot_gold_moves = 0;        // robots' gold changes made
  uint64_t official_rooms = 0;          // official rooms opened
};

// The room kind of an input's kind byte: its bits 0 to 2 (modulo the five kinds; 5 and 6 are
// hold'em and Omaha with robots), unless the environment variable VANTOR_FUZZ_PLAY_TYPE
// (23 .. 27) fixes it for a whole run.
int KindOfInput(int kind_choice);
// Whether the run has the official club's rooms and robots: bits 0 to 2 of the kind byte are
// 5 (hold'em) or 6 (Omaha), or VANTOR_FUZZ_ROBOTS=1 asks for them in a whole run (of
// hold'em or Omaha).
bool RobotsInInput(int kind_choice);
// The kind byte of a world with robots of `play_type` (hold'em or Omaha) and table options
// `options` (bits 3 to 7).
int RobotKindChoice(int play_type, int options);

RunSummary RunInput(const FuzzInput& input);

// The same for requests made as the run goes: `next` fills the next request for the world as it
// stands (false: the session is over); each one it gave is delivered at once.
RunSummary RunSession(int kind_choice, uint32_t seed,
                      const std::function<bool(World&, Request*)>& next);

}  // namespace dispatchfuzz
