#include "Common/envelope.h"

#include <glog/logging.h>
#include <google/protobuf/message_lite.h>

#include <string>

namespace envelope {
namespace {

// Length prefix of each of the two blocks.
constexpr size_t kBlockPrefix = sizeof(uint32_t);
// The end-point types this server addresses.
constexpr int32_t kUnnamedSender = 0;
constexpr int32_t kClient = common::emEpType_Client;
constexpr int32_t kGameServer = common::emEpType_GameServer;

common::head Head(int32_t src_type, int32_t src_id, int32_t dst_type) {
  common::head head;
  head.mutable_src()->set_type(src_type);
  head.mutable_src()->set_id(src_id);
  head.mutable_dst()->set_type(dst_type);
  return head;
}

// Parses `block` into `message` whole, required fields included. The library's own check
// would log a line of its own for every missing field; a client could fill the log with those.
bool ParseWhole(const std::string& block, google::protobuf::MessageLite* message) {
  return message->ParsePartialFromString(block) && message->IsInitialized();
}

}  // namespace

common::head PlayerHead(int32_t server_id, int32_t player_id) {
  common::head head = Head(kGameServer, server_id, kClient);
  head.mutable_dst()->add_id(player_id);
  return head;
}

common::head AllPlayersHead(int32_t server_id) {
  common::head head = Head(kGameServer, server_id, kClient);
  head.mutable_dst()->set_is_broad(true);
  head.mutable_dst()->add_id(0);
  return head;
}

common::head ServerTypeHead(int32_t end_point_type) {
  common::head head = Head(kUnnamedSender, 0, end_point_type);
  head.mutable_dst()->set_is_broad(true);
  return head;
}

common::head LoggerHead() { return ServerTypeHead(common::emEpType_Logger); }

common::head GatewayHead(int32_t server_id) {
  common::head head = Head(kGameServer, server_id, common::emEpType_GateWay);
  head.mutable_dst()->add_id(0);
  return head;
}

bool Pack(int16_t cmd, const common::head& head, const google::protobuf::MessageLite* message,
          vantor2::Stream* packet) {
  std::string head_block;
  head.SerializePartialToString(&head_block);
  std::string message_block;
  if (message != nullptr) message->SerializePartialToString(&message_block);

  const size_t size = vantor2::Stream::PACKET_HEADER_SIZE + kBlockPrefix + head_block.size() +
                      kBlockPrefix + message_block.size();
  if (size > vantor2::PACKET_BUFFER_SIZE) {
    // Refused whole: a truncated body would be misread by every receiver.
    LOG(ERROR) << "(ERROR) Pack|envelope too large, cmd:=" << cmd << " size:=" << size
               << " limit:=" << vantor2::PACKET_BUFFER_SIZE;
    return false;
  }
  packet->Reset(cmd);
  packet->WriteBinary(head_block);
  packet->WriteBinary(message_block);
  packet->End();
  return true;
}

bool ReadHead(vantor2::StreamFormat* packet, common::head* head) {
  std::string block;
  packet->ReadBinary(block);
  return ParseWhole(block, head);
}

bool ReadMessage(vantor2::StreamFormat* packet, google::protobuf::MessageLite* message) {
  std::string block;
  packet->ReadBinary(block);
  return ParseWhole(block, message);
}

}  // namespace envelope
