#pragma once
// The requests a game turns on, shaped from what the sender's client was shown (fuzz_shapes.h
// shapes every other request by its fields alone).

#include <string>

namespace google::protobuf {
class Message;
}

namespace dispatchfuzz {

class Choices;
class World;

// Fills `out` (a fresh message of `cmd`'s type) for a request of `cmd` from `player` (-1:
// another server): a table's creation, the creator's answer to a buy-in, a raise, an insurance
// purchase, a gift to a seated player, a placement of dealt cards, a hundred-player stake or a
// lottery bet. False for any other command.
bool ShapeGameRequest(World& world, int player, int cmd, Choices& choices,
                      google::protobuf::Message* out);

// The body of a Big Pineapple placement of the cards `player` was last dealt that plays to
// foul: the highest cards in the front row, the lowest in the back, the lowest left over
// discarded. Empty when he was dealt nothing.
std::string FoulingPlacement(World& world, int player);

// The body of a player-information request about the banker persona of the hundred-player
// table (the persona banking now, else the first one the room drew from); empty when the table
// is none or has no personas.
std::string PersonaQuery(World& world);

}  // namespace dispatchfuzz
