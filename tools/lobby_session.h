#pragma once
// The lobby session: a log-in, room queries, a room created by one player and joined by
// another, on whatever game server registers.

#include <ostream>

namespace standin {

class StandInGateway;

// Waits (at most 60 s) for a game server to register at `gateway`, then plays the session as
// `creator` (who creates the room) and `guest` (who joins it), writing to `out`. True when
// every step was answered and the room was created.
bool PlayLobbySession(StandInGateway& gateway, int creator, int guest, std::ostream& out);

}  // namespace standin
