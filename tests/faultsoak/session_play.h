#pragma once
// What the members of a soak trial do during its session, whichever game it plays: they begin
// (log in, open and join rooms, buy in), then play in steps; the client keeps no state of its
// own beyond what the server told it, and a request that does not fit the moment is refused by
// the server, which is part of the test.

#include <map>
#include <string>

namespace faultsoak {

// The hand starts each member has been told of, by member id.
using HandStarts = std::map<int, int>;

// Redis refusing writes into the restart: the stop undoes every hand its tables dealt since
// the refusal began (their records were never written), and with it a league fee that such a
// hand made its table keep. The hand starts told before and after the refusal began: a hand
// told in between may have been written or not.
struct Undoing {
  HandStarts before;
  HandStarts after;
};

// How many league fees a session's tables keep, at least and at most.
struct FeesKept {
  int least = 0;
  int most = 0;
};

class SessionPlay {
 public:
  virtual ~SessionPlay() = default;

  // The members log in and take their places.
  virtual void Begin() = 0;
  // One step of play: every offer or window the server sent since the last step is answered;
  // with `act`, one random request of the game's other kinds is sent too.
  virtual void Step(bool act) = 0;
  // The league fees the tables keep in their creators' room cards, once every packet of the
  // session has come in: a table keeps it from its second hand on, or when its creator
  // dismissed it in the middle of its first hand; unless `undoing` (null when there was none)
  // undid the hand or dismissal that kept it.
  virtual FeesKept LeagueFeesKept(const Undoing* /*undoing*/) const { return {}; }
  // What the session came to, for the trial's line: rounds or hands dealt, stakes and offers.
  virtual std::string Summary() const = 0;
};

}  // namespace faultsoak
