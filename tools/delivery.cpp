/*
 * Turns the raw bytes of one packet into a Delivery and decides whether its routing head reaches a
 * given client.
 */
#include "tools/delivery.h"

#include <memory>

#include "Common/envelope.h"
#include "vantor2/stream.h"

namespace standin {

bool Delivery::IsForPlayer(int32_t player) const {
  if (!head_ok || head.dst().type() != common::emEpType_Client) return false;
  if (head.dst().is_broad()) return true;
  for (int32_t id : head.dst().id()) {
    if (id == player) return true;
  }
  return false;
}

bool ReadDelivery(const std::string& wire, Delivery* out) {
  // The size is checked first because the bytes are then copied into the stream's fixed buffer.
  if (wire.size() < vantor2::Stream::PACKET_HEADER_SIZE ||
      wire.size() > vantor2::PACKET_BUFFER_SIZE) {
    return false;
  }
  auto native = std::make_shared<vantor2::NativeStream>();
  wire.copy(native->buffer_, wire.size());
  native->packetsize_ = wire.size();
  vantor2::Stream packet(native);
  out->cmd = packet.GetCmd();
  out->wire = wire;
  // Head and message are read in packet order; a bad head clears only head_ok, and the result is
  // still true.
  out->head_ok = envelope::ReadHead(&packet, &out->head);
  out->message.clear();
  packet.ReadBinary(out->message);
  return true;
}

}  // namespace standin
