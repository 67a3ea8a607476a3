#pragma once
// The requests a game turns on, shaped from what the sender's client was shown (fuzz_shapes.h
// shapes every other request by its fields alone).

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

}  // namespace dispatchfuzz
