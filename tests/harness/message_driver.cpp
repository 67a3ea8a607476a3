/*
 * Turns a request into bytes and back into its registered type, then passes the parsed copy to the
 * player's room.
 */
#include "harness/message_driver.h"

#include <gtest/gtest.h>

#include <string>

#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"

namespace roomtest {

void MessageDriver::Register(int cmd, const google::protobuf::Message& prototype) {
  std::unique_ptr<google::protobuf::Message> copy(prototype.New());
  copy->CopyFrom(prototype);
  types_[cmd] = std::move(copy);
}

int MessageDriver::Send(PlayerInterface* player, int cmd, const google::protobuf::Message& msg) {
  RoomInterface* room = player->GetRoomObject();
  if (room == nullptr) {
    ADD_FAILURE() << "player " << player->GetUID() << " is in no room for command " << cmd;
    return kNotDelivered;
  }
  auto registered = types_.find(cmd);
  const google::protobuf::Message& type = registered != types_.end() ? *registered->second : msg;
  std::unique_ptr<google::protobuf::Message> parsed(type.New());
  // Partial serialising lets a message with unset required fields get this far, so it is the parse
  // that rejects it.
  if (!parsed->ParseFromString(msg.SerializePartialAsString())) {
    ADD_FAILURE() << "command " << cmd << " does not parse as " << type.GetTypeName() << ": "
                  << msg.InitializationErrorString();
    return kNotDelivered;
  }
  // The parsed message is destroyed when Send returns, so a room must copy what it wants to keep.
  return room->OnMessage(player, cmd, parsed.get());
}

}  // namespace roomtest
