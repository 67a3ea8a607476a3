#pragma once
// Sends a client's request into a room the way the server's dispatch does: the message is
// serialised, parsed strictly into the type registered for the command (a missing required
// field fails the test and nothing is delivered) and handed to the room the player is in.

#include <google/protobuf/message.h>

#include <map>
#include <memory>

class PlayerInterface;

namespace roomtest {

class MessageDriver {
 public:
  // What Send answers when the request never reached a room.
  static constexpr int kNotDelivered = -1000;

  // Registers the message type of `cmd` (copied); later registrations replace earlier ones.
  void Register(int cmd, const google::protobuf::Message& prototype);

  // Delivers `msg` as command `cmd` from `player` to his room's OnMessage, parsed into the type
  // registered for `cmd` (the type of `msg` when none is). The room's answer, or kNotDelivered
  // (with a test failure) when the player is in no room or the message does not parse.
  int Send(PlayerInterface* player, int cmd, const google::protobuf::Message& msg);

 private:
  std::map<int, std::unique_ptr<google::protobuf::Message>> types_;
};

}  // namespace roomtest
