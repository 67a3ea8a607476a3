/*
 * Starts a packet in its existing buffer with the magic flag and command; the body length is set
 * later, by End.
 */
#include "vantor2/stream.h"

namespace vantor2 {

Stream::Stream() = default;

Stream::Stream(int16_t cmd) { Reset(cmd); }

Stream::Stream(NativeStreamPtr data) : StreamFormat(std::move(data)) {}

void Stream::Reset(int16_t cmd) {
  Flush();
  WriteHeader(PROTOCOL_HEAD_FLAG, 2, PACKET_FLAG_OFFSET);
  WriteHeader(reinterpret_cast<const char*>(&cmd), sizeof(cmd), PACKET_CMD_OFFSET);
}

}  // namespace vantor2
