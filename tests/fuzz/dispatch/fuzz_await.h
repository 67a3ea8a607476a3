#pragma once
// Who moves next: the request an input addresses to "the awaited player" goes to the seat the
// table waits for, so that a game advances as it does with real clients instead of refusing
// every action as out of turn.

class PlayerInterface;

namespace dispatchfuzz {

class World;

// The player whose move the table awaits now: the seat whose hold'em turn is offered or that
// has an unanswered insurance offer, a Big Pineapple seat with dealt cards to place, and where
// everybody moves at once (a hundred-player or lottery betting window) `preferred`; -1 when
// the table awaits no move.
int AwaitedNow(World& world, int preferred);
// The same, the clock running on in steps until the table awaits a move, at most a minute.
int AwaitedPlayer(World& world, int preferred);
// Whether `player` holds an insurance offer of the running hand that he has not answered.
bool InsuranceOffered(World& world, int player);
// Whether the last buy-in or top-up `player` applied for awaits the creator's answer (false
// for null).
bool ApplicationPending(PlayerInterface* player);

}  // namespace dispatchfuzz
