#pragma once
// The packet of the extended framing: a 14-byte header with a sequence number and a CRC-32 of
// the body, and byte blocks that compress themselves with snappy when large.
//
//   offset 0   0x0A 0x0D
//   offset 2   body length, unsigned 16 bits (packet size - 14)
//   offset 4   command, signed 16 bits
//   offset 6   sequence number, unsigned 32 bits
//   offset 10  CRC-32 of the body, unsigned 32 bits
//   offset 14  body
//
// A byte block is a flag byte (0 raw, 1 snappy), an unsigned 32-bit count of the bytes that
// follow, then those bytes.

#include <atomic>

#include "vantor2/streambase.h"

namespace vantor2 {

// Process-wide sequence counter; each new extended packet takes the incremented value, so the
// first packet of the process carries 1.
extern std::atomic<uint32_t> g_session_id;

class StreamEx : public StreamFormat {
 public:
  static constexpr size_t PACKET_HEADER_SIZE = 14;
  static constexpr char PROTOCOL_HEAD_FLAG[] = "\x0A\x0D";
  static constexpr size_t PACKET_SEQ_OFFSET = 6;
  static constexpr size_t PACKET_CRC_OFFSET = 10;
  // Blocks longer than this are compressed.
  static constexpr size_t kRawBlockLimit = 512;
  // A compressed block claiming to expand past this reads as a failed block.
  static constexpr size_t kMaxUncompressedBlock = 16 << 20;

  // A new packet for sending with command `cmd` and the next sequence number.
  explicit StreamEx(int16_t cmd);
  // Wraps a received packet (not null) for reading; reads start at byte 14.
  explicit StreamEx(NativeStreamPtr data);

  // Reuses the packet for command `cmd` with the next sequence number; the old body is dropped.
  void Reset(int16_t cmd);
  // Stores the body length and the body's CRC-32. The last step before sending.
  void End() override;
  size_t GetHeaderSize() const override { return PACKET_HEADER_SIZE; }

  uint32_t GetSequence() const;
  uint32_t GetChecksum() const;

  // Appends a flagged byte block: raw up to kRawBlockLimit bytes, snappy-compressed above.
  void WriteBinary(const char* data, size_t size);
  void WriteBinary(const std::string& data) { WriteBinary(data.data(), data.size()); }
  // Reads a flagged byte block into `data` and returns its (uncompressed) length, or 0 when the
  // block is missing, cut short, corrupt or over kMaxUncompressedBlock. A refused raw block
  // leaves `data` unchanged; after a refused compressed block its contents are unspecified.
  size_t ReadBinary(std::string& data);
};

}  // namespace vantor2
