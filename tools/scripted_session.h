#pragma once
// A short client session played through a stand-in gateway against the game server registered
// there, for a person to follow: a log-in, a room query, a room created by one player and
// joined by another. Every request and every reply is printed with its decoded message.

#include <ostream>

namespace standin {

class StandInGateway;

// Waits (at most 60 s) for a game server to register at `gateway`, then plays the session as
// the players `first` (who creates the room) and `first` + 1 (who joins it), writing to `out`.
// True when every step was answered and the room was created.
bool PlayScriptedSession(StandInGateway& gateway, int first, std::ostream& out);

}  // namespace standin
