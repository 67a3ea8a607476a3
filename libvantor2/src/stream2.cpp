/*
 * Builds and reads packets whose header also carries a sequence number and a CRC32 of the body.
 * Reset empties the packet and stamps it with the command and the next number from the shared
 * counter; End fills in length and checksum. Binary blocks start with a flag byte that tells raw
 * from Snappy data, chosen by size on writing and followed on reading.
 */
#include "vantor2/stream2.h"

#include <snappy.h>

#include "vantor2/crc32.h"

namespace vantor2 {

std::atomic<uint32_t> g_session_id{0};

namespace {
constexpr uint8_t kFlagRaw = 0;
constexpr uint8_t kFlagSnappy = 1;
}  // namespace

StreamEx::StreamEx(int16_t cmd) { Reset(cmd); }

StreamEx::StreamEx(NativeStreamPtr data) : StreamFormat(std::move(data)) {}

void StreamEx::Reset(int16_t cmd) {
  Flush();
  // The atomic increment gives concurrent callers different numbers, starting at 1 and wrapping
  // after 32 bits.
  const uint32_t seq = ++g_session_id;
  WriteHeader(PROTOCOL_HEAD_FLAG, 2, PACKET_FLAG_OFFSET);
  WriteHeader(reinterpret_cast<const char*>(&cmd), sizeof(cmd), PACKET_CMD_OFFSET);
  WriteHeader(reinterpret_cast<const char*>(&seq), sizeof(seq), PACKET_SEQ_OFFSET);
}

// Call it after the last write: bytes added later are missing from both the length and the
// checksum.
void StreamEx::End() {
  BasicStream::End();
  const uint32_t crc =
      Crc32(data_->buffer_ + PACKET_HEADER_SIZE, data_->packetsize_ - PACKET_HEADER_SIZE);
  WriteHeader(reinterpret_cast<const char*>(&crc), sizeof(crc), PACKET_CRC_OFFSET);
}

uint32_t StreamEx::GetSequence() const {
  uint32_t seq = 0;
  ReadHeader(reinterpret_cast<char*>(&seq), sizeof(seq), PACKET_SEQ_OFFSET);
  return seq;
}

uint32_t StreamEx::GetChecksum() const {
  uint32_t crc = 0;
  ReadHeader(reinterpret_cast<char*>(&crc), sizeof(crc), PACKET_CRC_OFFSET);
  return crc;
}

void StreamEx::WriteBinary(const char* data, size_t size) {
  if (size <= kRawBlockLimit) {
    Write(kFlagRaw);
    Write(static_cast<uint32_t>(size));
    BasicStream::Write(data, size);
    return;
  }
  Write(kFlagSnappy);
  std::string compressed;
  snappy::Compress(data, size, &compressed);
  // The count is the compressed size, which ReadBinary needs to find the end of the block.
  Write(static_cast<uint32_t>(compressed.size()));
  BasicStream::Write(compressed.data(), compressed.size());
}

size_t StreamEx::ReadBinary(std::string& data) {
  uint8_t flag = 0;
  if (!Read(flag)) return 0;
  if (flag != kFlagSnappy) return StreamFormat::ReadBinary(data);

  uint32_t count = 0;
  const char* block = nullptr;
  if (Read(count) && count >= 1 && count <= Remaining()) {
    block = data_->buffer_ + PACKET_HEADER_SIZE + read_pos_;
    // The position moves past the block before its content is checked, so after a corrupt block
    // the next read starts behind it.
    read_pos_ += count;
  } else {
    count = 0;
  }
  // Validate before allocating: the claimed length of a hostile block could be anything.
  size_t length = 0;
  if (block == nullptr || !snappy::GetUncompressedLength(block, count, &length) ||
      length > kMaxUncompressedBlock || !snappy::IsValidCompressedBuffer(block, count) ||
      !snappy::Uncompress(block, count, &data)) {
    return 0;
  }
  return data.size();
}

}  // namespace vantor2
