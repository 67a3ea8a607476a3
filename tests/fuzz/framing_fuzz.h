#pragma once
// Drives a framing parser with arbitrary bytes, checking what any framing parser must hold:
// every packet is whole and within the buffer, and the packets do not depend on how the input
// was cut into reads.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "vantor2/parser.h"

namespace vantor2_fuzz {

struct Framing {
  vantor2::ParserType type;
  char magic0;
  char magic1;
  size_t header_size;
};

inline std::vector<std::string> Parse(const Framing& framing, const uint8_t* data, size_t size,
                                      size_t piece) {
  std::unique_ptr<vantor2::ProtocolParserInterface> parser(
      vantor2::ProtocolParserInterface::CreateObject(framing.type));
  std::vector<std::string> packets;
  for (size_t pos = 0; pos < size; pos += piece) {
    vantor2::ProtocolParserInterface::Streams out;
    const size_t len = std::min(piece, size - pos);
    const bool ready = parser->ReadStream(reinterpret_cast<const char*>(data) + pos, len, out);
    FUZZ_CHECK(ready == !out.empty());
    for (const auto& packet : out) {
      const size_t packet_size = packet->GetSize();
      FUZZ_CHECK(packet_size >= framing.header_size);
      FUZZ_CHECK(packet_size <= vantor2::PACKET_BUFFER_SIZE);
      FUZZ_CHECK(packet->buffer_[0] == framing.magic0 && packet->buffer_[1] == framing.magic1);
      uint16_t body = 0;
      std::memcpy(&body, packet->buffer_ + 2, sizeof(body));
      FUZZ_CHECK(body + framing.header_size == packet_size);
      packets.emplace_back(packet->buffer_, packet_size);
    }
  }
  return packets;
}

constexpr size_t kByteByByteLimit = 2048;

// The first input byte chooses how the rest is cut; the rest is the byte stream.
inline void FuzzFraming(const Framing& framing, const uint8_t* data, size_t size) {
  if (size == 0) return;
  const size_t piece = 1 + data[0] * 97u;
  const std::vector<std::string> whole = Parse(framing, data + 1, size - 1, size);
  FUZZ_CHECK(Parse(framing, data + 1, size - 1, piece) == whole);
  // One byte per read is the hardest cut, but slow on large inputs; small ones find the same
  // state-machine paths.
  if (size <= kByteByByteLimit) FUZZ_CHECK(Parse(framing, data + 1, size - 1, 1) == whole);
  // Every packet found is a run of the input.
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const std::string& packet : whole) FUZZ_CHECK(input.find(packet) != std::string::npos);
}

}  // namespace vantor2_fuzz
