// The extended framing parser on arbitrary input: framing invariants, and every packet it lets
// through carries the CRC-32 of its body.

#include "framing_fuzz.h"
#include "fuzz_max_len.h"
#include "vantor2/crc32.h"
#include "vantor2/stream2.h"

// Several packets of the largest size in one input.
FUZZ_MAX_LEN(4 * vantor2::PACKET_BUFFER_SIZE)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantor2_fuzz::FuzzFraming(
      {vantor2::STREAMEX_PARSER, 0x0A, 0x0D, vantor2::StreamEx::PACKET_HEADER_SIZE}, data, size);
  if (size == 0) return 0;
  const auto packets = vantor2_fuzz::Parse(
      {vantor2::STREAMEX_PARSER, 0x0A, 0x0D, vantor2::StreamEx::PACKET_HEADER_SIZE}, data + 1,
      size - 1, size);
  for (const std::string& packet : packets) {
    uint32_t carried = 0;
    std::memcpy(&carried, packet.data() + vantor2::StreamEx::PACKET_CRC_OFFSET, sizeof(carried));
    FUZZ_CHECK(carried == vantor2::Crc32(packet.data() + vantor2::StreamEx::PACKET_HEADER_SIZE,
                                         packet.size() - vantor2::StreamEx::PACKET_HEADER_SIZE));
  }
  return 0;
}
