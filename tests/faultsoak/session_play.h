#pragma once
// What the members of a soak trial do during its session, whichever game it plays: they begin
// (log in, open and join rooms, buy in), then play in steps; the client keeps no state of its
// own beyond what the server told it, and a request that does not fit the moment is refused by
// the server, which is part of the test.

#include <string>

namespace faultsoak {

class SessionPlay {
 public:
  virtual ~SessionPlay() = default;

  // The members log in and take their places.
  virtual void Begin() = 0;
  // One step of play: every offer or window the server sent since the last step is answered;
  // with `act`, one random request of the game's other kinds is sent too.
  virtual void Step(bool act) = 0;
  // How many league tables have dealt their second hand, as their creators were told: each
  // keeps its creator's league fee in room cards from then on.
  virtual int LeagueTablesPastTheirFirstHand() const { return 0; }
  // What the session came to, for the trial's line: rounds or hands dealt, stakes and offers.
  virtual std::string Summary() const = 0;
};

}  // namespace faultsoak
