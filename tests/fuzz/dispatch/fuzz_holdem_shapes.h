#pragma once
// The hold'em and Omaha requests beside the turn's move, shaped from what the sender's client
// holds: a card of a folded hand shown, a played hand's history, an action chosen ahead of the
// turn (fuzz_game_shapes.h shapes the turn's own moves).

namespace google::protobuf {
class Message;
}

namespace dispatchfuzz {

class Choices;
class World;

// Fills `out` (a fresh message of `cmd`'s type) for a request of `cmd` from `player` (-1:
// another server): a fold card shown or hidden, a hand's history, a pre-chosen action. False
// for any other command.
bool ShapeHoldemRequest(World& world, int player, int cmd, Choices& choices,
                        google::protobuf::Message* out);

}  // namespace dispatchfuzz
