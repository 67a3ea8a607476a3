#pragma once
// What one client repeating a request costs the server's log: the request built with the least
// a command's message must hold, sent many times from one player, and the lines logged
// meanwhile. A refused request is a WARNING under the sender's count of refusal lines
// (src/RefusalLine.h), so a flood may write a handful of lines, never one a request.
//
//   ExpectEveryFloodQuiet([&](int cmd, google::protobuf::Message* request) {
//     return Flood(driver_, alice, cmd, request, kFloodCopies);
//   });

#include <google/protobuf/message.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/message_driver.h"

class PlayerInterface;

namespace roomtest {

// A message of `prototype`'s type with every required field set to its default value, nested
// messages included: it parses strictly whatever the command.
std::unique_ptr<google::protobuf::Message> WellFormed(const google::protobuf::Message& prototype);

// The lines logged while a flood ran: every line, the ERROR lines among them, and their text.
struct FloodLines {
  int total = 0;
  int errors = 0;
  std::string dump;
};

// Calls `send` `copies` times and answers the lines logged meanwhile.
FloodLines Flood(const std::function<void()>& send, int copies);

// Sends `copies` copies of `msg` as command `cmd` from `player` through `driver` (a null `msg`:
// a command without a body, handed to his room as the dispatch hands it, with no message) and
// answers the lines they caused. The player must stay in his room.
FloodLines Flood(MessageDriver& driver, PlayerInterface* player, int cmd,
                 const google::protobuf::Message* msg, int copies);

// How many copies of a request a flood sends.
constexpr int kFloodCopies = 100;

// Floods the room with every command a client may send (those `wanted` accepts, when given),
// each as its well-formed request (null for a command without a body): `flood` brings the room
// to the moment under test, sends the request kFloodCopies times and answers the lines the
// flood caused. Expects each flood to log at most a minute's refusal lines and no ERROR line;
// a failure names the command.
void ExpectEveryFloodQuiet(
    const std::function<FloodLines(int cmd, google::protobuf::Message* request)>& flood,
    const std::function<bool(int cmd)>& wanted = nullptr);

// Makes an account row for every player of a flood that has none, through the data layer
// (which must be connected), so that their account reads find a row as every player's do.
// The rows stay: flood tests running in parallel processes share them.
void EnsureAccounts(const std::vector<uint32_t>& mids);

}  // namespace roomtest
