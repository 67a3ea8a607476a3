#pragma once
// Shaped requests: the choices of a request's body (fuzz_choices.h) turned into a well-formed
// message of its command that names what the table makes meaningful. Every field is chosen
// from values that fit its name (room numbers for a room, the players' ids for a player,
// seats, clubs, amounts around the table's stakes, card names); the requests a game turns on
// are shaped from what the sender's client was shown: a raise within his turn's options,
// insurance within the offer, a card of his folded hand, a hand played at the table, an
// action chosen ahead of his turn, a placement of the cards he was dealt into rows with room, a
// stake on an area or hand type open for betting, and a table's creation with valid options.

#include <string>

namespace dispatchfuzz {

class World;

// The message block of a request of `cmd` from `player` (-1: another server), shaped from
// `choices`; empty for a command that carries no message.
std::string ShapeBody(World& world, int player, int cmd, const std::string& choices);

}  // namespace dispatchfuzz
