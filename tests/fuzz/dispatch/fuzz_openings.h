#pragma once
// How each room kind's table is brought under way before an input's requests arrive, through
// the same dispatch and by the same requests as real clients send: player 0 opens a club-fund
// table without fee (so that every chip stays with the players), some of the others buy in
// and sit, and a hand or round is started. Players 4 and 5 stay out of the room, so that
// requests of players who are elsewhere or nowhere are tried too.

namespace dispatchfuzz {

class World;

// Opens the world's table and starts its play (the lottery's room opens by itself).
void OpenTables(World& world);

}  // namespace dispatchfuzz
