#pragma once
// The packet of the standard framing: a 6-byte header "QS", body length, command.
//
//   offset 0  'Q' 'S'
//   offset 2  body length, unsigned 16 bits (packet size - 6)
//   offset 4  command, signed 16 bits
//   offset 6  body

#include "vantor2/streambase.h"

namespace vantor2 {

class Stream : public StreamFormat {
 public:
  static constexpr size_t PACKET_HEADER_SIZE = 6;
  static constexpr char PROTOCOL_HEAD_FLAG[] = "QS";

  // A packet object with no header yet (size 0); call Reset before writing fields.
  Stream();
  // A new packet for sending with command `cmd`; End fills in the body length.
  explicit Stream(int16_t cmd);
  // Wraps a received packet (not null) for reading; reads start at byte 6.
  explicit Stream(NativeStreamPtr data);

  // Reuses the packet for command `cmd`, discarding the old body.
  void Reset(int16_t cmd);

  size_t GetHeaderSize() const override { return PACKET_HEADER_SIZE; }
};

}  // namespace vantor2
