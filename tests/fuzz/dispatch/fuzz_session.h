#pragma once
// Long seeded sessions: a driver that plays a room kind as six clients and the platform's
// servers would, interleaved, for as long as asked. Every request is chosen from what the
// server shows at that moment: the awaited player's move (a call, raise or fold, insurance
// when it is offered, a placement of the cards dealt, a stake or bet while betting is open),
// else what keeps the table going (a table opened when there is none, players joining, buying
// in and being approved, getting ready, the creator starting the room, time passing), now and
// then what play seldom brings about by itself (a folded hold'em player standing up in the
// hand he has chips in, and the table dismissed while it holds them; the moves beside a
// hold'em turn at the moments they are meant for; a new table), and now and then
// anything else a client or server sends (queries, settings, pausing, queueing for
// the bank, leaving, the hall's notices, administrators' commands, a malformed request). The
// requests are written as an input's (fuzz_input.h), so that a session is kept and replayed
// like any input: the soak test runs sessions, and the fuzzer starts from some as seeds.

#include <cstdint>
#include <random>

#include "fuzz_input.h"

namespace dispatchfuzz {

class World;

class SessionDriver {
 public:
  // A session of the input kind byte `kind_byte` (fuzz_run.h); every choice is drawn from
  // `seed`, which also seeds the run.
  SessionDriver(int kind_byte, uint32_t seed);

  // The next request for `world` as it stands.
  Request Next(World& world);

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  std::string Choices();
  Request Make(int command, int player, int pause_ms = 0);
  // A request of any kind, from anybody.
  Request Noise(World& world);
  // The move the table awaits of `player`.
  Request Move(World& world, int player);
  // What keeps a poker table going; the banker games' members and bank.
  Request Upkeep(World& world);
  // Whether the session leaves table `room`, which awaits its start, unstarted: once per table,
  // for one hold'em or Omaha table in so many of those it sees waiting.
  bool LeftUnstarted(int room);
  Request BankerGame(World& world);
  // Hold'em and Omaha (fuzz_session_holdem.cpp), when the table is where it can happen (false:
  // nothing now): a departure play seldom brings about by itself; a move beside the turn's (a
  // remaining board bought, a folded card shown, a hand's history, an action chosen ahead, a
  // pause and its end, a player in an insured hand asking to go, the awaited player coming
  // back into the room, the session moving to a new table).
  bool Departure(World& world, Request* request);
  bool Aside(World& world, Request* request);
  // A player who asked for more time now and then goes on asking in the same turn, until his
  // room cards no longer cover the price (KeepThinking decides it at his first asking;
  // AskedAgain gives his next one, false when he is done).
  void KeepThinking(int player);
  bool AskedAgain(World& world, Request* request);

  const int play_type_;
  std::mt19937 random_;
  uint64_t remain_offer_seen_ = 0;  // the last remaining-board offer the session answered
  int thinker_ = -1;                // the player asking for more time again and again
  int asks_left_ = 0;               // how often he asks yet
  int fresh_table_ = 0;             // the last table seen waiting for its start
  int fresh_tables_ = 0;            // how many tables were seen waiting for their start
};

}  // namespace dispatchfuzz
