#pragma once
// The body of every packet exchanged with a gateway: the routing head (common::head), then the
// message, each as a byte block of the packet codecs (32-bit little-endian length, then the
// bytes); a missing message is an empty block. Nothing follows the second block.
//
// The heads below are the only ones the server sends; each names the sending path it serves.

#include <cstdint>

#include "Common/common.pb.h"
#include "vantor2/stream.h"

namespace google {
namespace protobuf {
class MessageLite;
}  // namespace protobuf
}  // namespace google

namespace envelope {

// A reply or notice to one player, and each per-player packet of a room broadcast: from this
// server (type 2, `server_id`) to the client `player_id`.
common::head PlayerHead(int32_t server_id, int32_t player_id);
// A notice to every player connected to a gateway: destination ids [0] with the broadcast flag.
common::head AllPlayersHead(int32_t server_id);
// A broadcast to every server of `end_point_type` (a common::end_point value); the sender
// names itself as type 0, id 0.
common::head ServerTypeHead(int32_t end_point_type);
// An SQL record or another message for the logger service: ServerTypeHead(logger).
common::head LoggerHead();
// A message the gateway itself consumes: registration, players bridged to or released from
// this server.
common::head GatewayHead(int32_t server_id);

// Makes `packet` a complete packet of command `cmd` whose body is `head` and `message` (null:
// an empty block). Messages are serialised as they are, required fields unset or not, since the
// rooms send some incomplete ones. When the envelope would not fit one packet nothing is
// written: `packet` is left untouched, an ERROR line is logged and false is returned.
bool Pack(int16_t cmd, const common::head& head, const google::protobuf::MessageLite* message,
          vantor2::Stream* packet);

// Reads the first block of a received packet into `head` (cleared first). False when the
// block is missing, empty or not a complete head; the caller then drops the packet (and logs
// it), since the sender cannot be told. Logs nothing itself.
bool ReadHead(vantor2::StreamFormat* packet, common::head* head);

// Reads the next block into `message` (cleared first). False when it does not parse, a missing
// required field included; an empty or missing block parses only into a message without
// required fields. Logs nothing itself: the caller decides what a refusal is worth.
bool ReadMessage(vantor2::StreamFormat* packet, google::protobuf::MessageLite* message);

}  // namespace envelope
